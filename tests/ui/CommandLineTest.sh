#!/usr/bin/env bash
# The command line is answered without a display and without starting the window: --help and
# --version print and end with status 0, an unknown option is named and ends with status 2.
# Usage: CommandLineTest.sh <pallowmere executable>
set -euo pipefail

application=$1
output=$(mktemp -d)
trap 'rm -rf "$output"' EXIT
run() {
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$application" "$@" >"$output/out" 2>"$output/err" ||
        status=$?
}
fail() {
    echo "$*" >&2
    echo "--- stdout" >&2
    cat "$output/out" >&2
    echo "--- stderr" >&2
    cat "$output/err" >&2
    exit 1
}

for option in --help -h; do
    run "$option"
    [ "$status" -eq 0 ] || fail "$option ended with status $status"
    grep -q '^Usage: .*pallowmere \[options\]' "$output/out" || fail "$option printed no usage"
    grep -q -- '--version' "$output/out" || fail "$option does not list --version"
    if grep -q -- 'platform' "$output/out"; then fail "$option lists Qt's own options"; fi
done

for option in --version -v; do
    run "$option"
    [ "$status" -eq 0 ] || fail "$option ended with status $status"
    grep -Eq '^Pallowmere [0-9A-Za-z.+~-]+$' "$output/out" || fail "$option printed no version"
done

for option in --no-such-option --help-all; do
    run "$option"
    [ "$status" -eq 2 ] || fail "$option ended with status $status"
    grep -q -- "Unknown option '${option#--}'" "$output/err" || fail "$option is not named"
done

# Qt's own options still reach it, and --help still wins over them.
run -platform offscreen --help
[ "$status" -eq 0 ] || fail "-platform offscreen --help ended with status $status"
