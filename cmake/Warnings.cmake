# One place for the compiler warnings of every target.
option(TELTRACE_WERROR "Treat compiler warnings as errors" OFF)

function(teltrace_set_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
        -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
        -Wformat=2)
    if(TELTRACE_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
