# The program's version in one place: the project version, plus the git commit when built from
# a checkout. A build-time step rewrites build/generated/teltrace/Version.h only when the text
# changes, so a new commit shows without reconfiguring and an unchanged one rebuilds nothing.
set(TELTRACE_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
add_custom_target(teltrace_version_header
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DOUTPUT=${TELTRACE_GENERATED_DIR}/teltrace/Version.h
            -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/WriteVersion.cmake
    BYPRODUCTS ${TELTRACE_GENERATED_DIR}/teltrace/Version.h
    COMMENT "Version header"
    VERBATIM)
add_library(teltrace_version INTERFACE)
target_include_directories(teltrace_version INTERFACE ${TELTRACE_GENERATED_DIR})
add_dependencies(teltrace_version teltrace_version_header)
