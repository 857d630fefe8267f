# Compiler flags every target of the project shares.
set(PALLOWMERE_SANITIZER "none" CACHE STRING
    "Sanitizers to build with: none, address (AddressSanitizer and UndefinedBehaviorSanitizer) or thread")
set_property(CACHE PALLOWMERE_SANITIZER PROPERTY STRINGS none address thread)

add_library(pallowmere_options INTERFACE)
target_compile_options(pallowmere_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wimplicit-fallthrough -Wformat=2
    # GCC 12 reports null dereferences inside std::string copies once it optimises.
    $<$<CONFIG:Debug>:-Wnull-dereference>)
if(PALLOWMERE_WERROR)
    target_compile_options(pallowmere_options INTERFACE -Werror)
endif()

if(PALLOWMERE_SANITIZER STREQUAL "address")
    target_compile_options(pallowmere_options INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(pallowmere_options INTERFACE -fsanitize=address,undefined)
elseif(PALLOWMERE_SANITIZER STREQUAL "thread")
    target_compile_options(pallowmere_options INTERFACE -fsanitize=thread)
    target_link_options(pallowmere_options INTERFACE -fsanitize=thread)
elseif(NOT PALLOWMERE_SANITIZER STREQUAL "none")
    message(FATAL_ERROR "PALLOWMERE_SANITIZER must be none, address or thread, not '${PALLOWMERE_SANITIZER}'")
endif()

# libFuzzer steers by coverage, so the libraries under a fuzzer are instrumented as well.
if(PALLOWMERE_BUILD_FUZZERS)
    target_compile_options(pallowmere_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
