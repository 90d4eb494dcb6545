# Run with cmake -P: writes OUTPUT with VERSION and the commit of SOURCE_DIR (none outside git).
set(commit "")
find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=10 HEAD
                    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE commit
                    RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(failed)
        set(commit "")
    else()
        # Changes not committed yet: the commit alone would name a different program.
        execute_process(COMMAND ${GIT_EXECUTABLE} status --porcelain --untracked-files=no
                        WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE changes ERROR_QUIET)
        if(NOT changes STREQUAL "")
            string(APPEND commit "-dirty")
        endif()
    endif()
endif()
if(commit STREQUAL "")
    set(text "${VERSION}")
else()
    set(text "${VERSION} (git ${commit})")
endif()
set(content "// Generated at build time from the project version and the git commit.
#pragma once
#define TELTRACE_VERSION \"${VERSION}\"
#define TELTRACE_COMMIT \"${commit}\"
#define TELTRACE_VERSION_TEXT \"${text}\"
")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
    file(WRITE "${OUTPUT}" "${content}")
endif()
