# libFuzzer targets (clang only). Everything is built with coverage for the fuzzer and with
# AddressSanitizer and UndefinedBehaviorSanitizer; the fuzz targets link libFuzzer's driver.
option(TELTRACE_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)

if(TELTRACE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TELTRACE_FUZZ needs clang (libFuzzer)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
