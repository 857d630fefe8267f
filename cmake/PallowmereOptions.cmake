# Compiler flags every target of the project shares.
add_library(pallowmere_options INTERFACE)
target_compile_options(pallowmere_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wimplicit-fallthrough -Wformat=2
    # GCC 12 reports null dereferences inside std::string copies once it optimises.
    $<$<CONFIG:Debug>:-Wnull-dereference>)
if(PALLOWMERE_WERROR)
    target_compile_options(pallowmere_options INTERFACE -Werror)
endif()
if(PALLOWMERE_SANITIZE)
    target_compile_options(pallowmere_options INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(pallowmere_options INTERFACE -fsanitize=address,undefined)
endif()
