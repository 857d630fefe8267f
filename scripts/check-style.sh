#!/usr/bin/env bash
# Checks the formatting of every C++ file, then runs clang-tidy (.clang-tidy) over the sources in src/
# with the compile commands of the ci build, which must have been built first. Files are listed with
# find, not git, so that the check also runs in a copy of the tree that is no Git checkout.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/ci

# Both checks run, so that one report shows everything to mend.
status=0
cxxFiles() { find "$@" -type f \( -name '*.h' -o -name '*.cpp' \) | LC_ALL=C sort; }
cxxFiles src tests bench fuzz | xargs clang-format --dry-run --Werror || status=1

if [ ! -f "$build/compile_commands.json" ]; then
    echo "check-style.sh: build the ci preset first" >&2
    exit 1
fi

# Clang cannot read qpdf's headers as C++20 against libstdc++ 12 (a vector of an incomplete type in a
# constexpr destructor), so the sources that include them, as the build's dependency records show,
# are read as C++17 with C++20 extensions.
mapfile -t qpdfReaders < <(ninja -C "$build" -t deps | awk '
    /^[^ ]/ { source = ""; next }
    source == "" { source = $1; next }
    /\/qpdf\// { print source }' | sort -u)
mapfile -t sources < <(cxxFiles src | grep -E '\.cpp$' | sed "s|^|$PWD/|")
asCXX20=()
asCXX17=()
for source in "${sources[@]}"; do
    if [[ " ${qpdfReaders[*]} " == *" $source "* ]]; then
        asCXX17+=("$source")
    else
        asCXX20+=("$source")
    fi
done

# run-clang-tidy takes a pattern of the files to check; this one matches exactly the paths given.
pathPattern() { (IFS='|' && echo "^(${*//./\\.})\$"); }
tidy() {
    run-clang-tidy -p "$build" -j "$(nproc)" -quiet "$@" | sed '/^clang-tidy /d'
}
tidy "$(pathPattern "${asCXX20[@]}")" || status=1
if [ ${#asCXX17[@]} -gt 0 ]; then
    tidy -extra-arg=-std=c++17 -extra-arg=-Wno-c++20-extensions "$(pathPattern "${asCXX17[@]}")" || status=1
fi
exit "$status"
