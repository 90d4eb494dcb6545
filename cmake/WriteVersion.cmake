# Run with cmake -P: writes OUTPUT with VERSION and the commit of SOURCE_DIR (none outside git).
set(commit "")
find_package(Git QUIET)
if(GIT_FOUND)
    # Only the source folder's own checkout counts: sources unpacked inside another one are
    # not built from its commit.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
                    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE top
                    RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed)
        file(REAL_PATH "${top}" top)
        file(REAL_PATH "${SOURCE_DIR}" source)
        if(NOT top STREQUAL source)
            set(failed 1)
        endif()
    endif()
    if(NOT failed)
        execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=10 HEAD
                        WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE commit
                        RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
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
