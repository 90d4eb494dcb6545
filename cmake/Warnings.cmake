# One place for the compiler warnings of every target.
option(TELTRACE_WERROR "Treat compiler warnings as errors" OFF)

function(teltrace_set_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
        -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
        -Wformat=2)
    # GCC 12 warns about std::string concatenation at -O3 where nothing overlaps (GCC bug 105329).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
    if(TELTRACE_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
