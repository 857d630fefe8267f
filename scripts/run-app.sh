#!/usr/bin/env bash
# Installs what is missing, builds Pallowmere and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --parallel

app=build/release/src/app/pallowmere
if [ ! -x "$app" ]; then
    echo "Everything built; the application itself is not there yet."
    exit 0
fi
exec "$app" "$@"
