#!/usr/bin/env bash
# Times the full check against what a filer could script with poppler-utils instead, in the same run
# and at the same parallelism:
#   pipeline:  pdfinfo + pdffonts + pdftotext per file
#   text only: pdftotext per file
# and prints the ratios (pipeline / check above 1 and check / pdftotext below 1 mean the check is
# faster), and the peak memory of the largest worker against that of pdftotext on the largest file.
#
#   bench/compare-poppler.sh FOLDER [SPEC-ID-OR-FILE] [CONCURRENCY] [UNDETERMINED]
# UNDETERMINED is how many files of FOLDER are known to be undetermined (0); any other count stops the
# comparison, whose figures would be void.
#   BATCH_BENCH=path/to/batch_bench  (default: build/bench/bench/batch_bench)
#
# FOLDER may also be a single PDF file, which compares one large file with pdftotext alone.
set -euo pipefail

target=${1:?usage: $0 FOLDER [SPEC] [CONCURRENCY]}
spec=${2:-baseline-generic}
cpus=$(nproc)
jobs=${3:-$((cpus < 4 ? cpus : 4))}
undetermined=${4:-0}
bench=${BATCH_BENCH:-build/bench/bench/batch_bench}

for tool in pdfinfo pdffonts pdftotext /usr/bin/time "$bench"; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

list=$(mktemp)
peaks=$(mktemp)
trap 'rm -f "$list" "$peaks"' EXIT
if [[ -f $target ]]; then
    printf '%s\0' "$target" >"$list"
else
    find "$target" -type f -iname '*.pdf' -print0 | sort -z >"$list"
fi

# Fails with the command when it fails.
seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

pipeline() {
    xargs -0 -P "$jobs" -n 1 sh -c 'pdfinfo "$1"; pdffonts "$1"; pdftotext "$1" -' _ <"$list" 2>/dev/null || true
}
textOnly() {
    xargs -0 -P "$jobs" -n 1 sh -c 'pdftotext "$1" -' _ <"$list" 2>/dev/null || true
}

check=("$bench" --folder "$target" --spec "$spec" --concurrency "$jobs" --undetermined "$undetermined")
warm=$("${check[@]}")
echo "$warm"
workerPeak=$(awk '/worker-peak-MB/ { print $4 }' <<<"$warm")
check=$(seconds "${check[@]}")
poppler=$(seconds pipeline)
text=$(seconds textOnly)
# Peak resident memory of each pdftotext, apart from the timed runs.
xargs -0 -P "$jobs" -n 1 sh -c '/usr/bin/time -f %M -a -o "$0" pdftotext "$1" - >/dev/null 2>&1' "$peaks" <"$list" || true
textPeak=$(sort -n "$peaks" | tail -1 | awk '{ printf "%.1f", $1 / 1024 }')

echo "concurrency $jobs"
echo "full check      ${check} s"
echo "poppler pipeline ${poppler} s  (pipeline / check = $(awk -v a="$poppler" -v b="$check" 'BEGIN { printf "%.2f", a / b }'))"
echo "pdftotext alone ${text} s  (check / pdftotext = $(awk -v a="$check" -v b="$text" 'BEGIN { printf "%.2f", a / b }'))"
echo "peak memory     largest worker ${workerPeak} MB, largest pdftotext ${textPeak} MB  (worker / pdftotext = $(awk -v a="$workerPeak" -v b="$textPeak" 'BEGIN { printf "%.2f", a / b }'))"
