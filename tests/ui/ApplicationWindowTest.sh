#!/usr/bin/env bash
# Starts the built application on the X display it is given, waits until its window is on screen, and
# ends it. Its settings and data go to a fresh home folder, never the user's.
# Usage: ApplicationWindowTest.sh <pallowmere executable>
set -euo pipefail

application=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$home/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$application" &
pid=$!

# The top-level window is titled "Pallowmere"; it counts once the X server shows it.
window=
# Up to two minutes: a sanitized build on a loaded machine starts slowly.
for _ in $(seq 600); do
    window=$(xwininfo -root -tree | awk '/"Pallowmere": \(/ { print $1 }') || true
    for id in $window; do
        if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
            window=$id
            break 2
        fi
    done
    window=
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "pallowmere ended before it showed a window" >&2
        wait "$pid" || true
        exit 1
    fi
    sleep 0.2
done

if [ -z "$window" ]; then
    echo "no Pallowmere window appeared" >&2
    kill -KILL "$pid"
    exit 1
fi
xwininfo -id "$window" | grep -E 'Width|Height'

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
# Ended by the signal (128 + 15), or cleanly.
if [ "$status" -ne 0 ] && [ "$status" -ne 143 ]; then
    echo "pallowmere ended with status $status" >&2
    exit 1
fi
