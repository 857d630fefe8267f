#!/usr/bin/env bash
# The launcher entry validates with desktop-file-validate without a single error, warning or hint.
# Usage: DesktopEntryTest.sh <.desktop file>
set -euo pipefail

report=$(desktop-file-validate "$1" 2>&1) || { echo "$report" >&2; exit 1; }
if [ -n "$report" ]; then
    echo "$report" >&2
    exit 1
fi
