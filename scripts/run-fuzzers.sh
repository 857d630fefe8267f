#!/usr/bin/env bash
# Builds the libFuzzer targets (Clang, ASan and UBSan) and runs each on a scratch copy of its seed
# corpus. Usage: scripts/run-fuzzers.sh [seconds per fuzzer, default 300] [fuzzer name...]
# Inputs that crash are left as crash-* files in the current folder; new finds stay in build/fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-300}"
shift || true

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# name, executable, dictionary (or -), seed folders
fuzzers=(
    "json_reader build/fuzz/fuzz/json_reader_fuzzer - tests/specs/json-corpus"
    "spec_loader build/fuzz/fuzz/spec_loader_fuzzer fuzz/spec-loader.dict resources/specs tests/specs/corpus"
    "pdf_facts build/fuzz/fuzz/pdf/pdf_facts_fuzzer fuzz/pdf/pdf.dict fuzz/pdf/corpus"
)
for entry in "${fuzzers[@]}"; do
    read -r name executable dictionary seeds <<<"$entry"
    if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then
        continue
    fi
    corpus="build/fuzz/corpus/$name"
    mkdir -p "$corpus"
    options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096)
    [ "$dictionary" = "-" ] || options+=(-dict="$dictionary")
    echo "== $name for ${seconds}s"
    # libFuzzer writes new inputs into the first folder only; the seeds stay as they are.
    # shellcheck disable=SC2086
    "$executable" "${options[@]}" "$corpus" $seeds
done
