#!/usr/bin/env bash
# Runs a command on a virtual X display of its own. Xvfb picks a free display number itself
# (-displayfd), so several test runs at once never race for the same one, as xvfb-run -a can.
# Usage: run-on-virtual-display.sh <command> [arguments...]
set -euo pipefail

numberFile=$(mktemp)
trap 'rm -f "$numberFile"; [ -n "${server:-}" ] && kill "$server" 2>/dev/null; wait 2>/dev/null || true' EXIT
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$numberFile" 2>/dev/null &
server=$!

# Xvfb writes the display number once it accepts connections.
while ! grep -q '[0-9]' "$numberFile"; do
    if ! kill -0 "$server" 2>/dev/null; then
        echo "Xvfb could not start" >&2
        exit 1
    fi
    sleep 0.1
done
export DISPLAY=":$(tr -dc '0-9' <"$numberFile")"
"$@"
