#!/usr/bin/env bash
# Installs what is missing, builds Pallowmere and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --parallel --target pallowmere

exec build/release/bin/pallowmere "$@"
