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
#   ROUNDS=N  (default 1) times everything N times in turn and prints each round's ratios.
#   BASELINE=path/to/another/batch_bench  also times that build's check in each round, and stops when
#             its results (--per-file) differ from this build's.
# `mutool draw -F txt` is timed too when mutool is installed.
set -euo pipefail

target=${1:?usage: $0 FOLDER [SPEC] [CONCURRENCY] [UNDETERMINED]}
spec=${2:-baseline-generic}
cpus=$(nproc)
jobs=${3:-$((cpus < 4 ? cpus : 4))}
undetermined=${4:-0}
bench=${BATCH_BENCH:-build/bench/bench/batch_bench}
baseline=${BASELINE:-}
rounds=${ROUNDS:-1}

for tool in pdfinfo pdffonts pdftotext /usr/bin/time "$bench" ${baseline:+"$baseline"}; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

list=$(mktemp)
peaks=$(mktemp)
trap 'rm -f "$list" "$peaks"' EXIT
if [[ -f $target ]]; then
    printf '%s\0' "$target" >"$list"
else
    find -L "$target" -type f -iname '*.pdf' -print0 | sort -z >"$list"
fi

# Fails with the command when it fails.
seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}

pipeline() {
    xargs -0 -P "$jobs" -n 1 sh -c 'pdfinfo "$1"; pdffonts "$1"; pdftotext "$1" -' _ <"$list" 2>/dev/null || true
}
textOnly() {
    xargs -0 -P "$jobs" -n 1 sh -c 'pdftotext "$1" -' _ <"$list" 2>/dev/null || true
}
mutoolText() {
    xargs -0 -P "$jobs" -n 1 sh -c 'mutool draw -q -F txt -o /dev/null "$1"' _ <"$list" 2>/dev/null || true
}
hasMutool=$(command -v mutool >/dev/null && echo yes || echo no)

arguments=(--folder "$target" --spec "$spec" --concurrency "$jobs" --undetermined "$undetermined")
warm=$("$bench" "${arguments[@]}" --per-file)
grep -v $'\t' <<<"$warm"
workerPeak=$(awk '/worker-peak-MB/ { print $4 }' <<<"$warm")
if [[ -n $baseline ]]; then
    if ! diff <(grep $'\t' <<<"$warm") <("$baseline" "${arguments[@]}" --per-file | grep $'\t') >/dev/null; then
        echo "the baseline's results differ from this build's" >&2
        exit 1
    fi
    echo "results (--per-file) the same as the baseline's"
fi

echo "concurrency $jobs"
for ((round = 1; round <= rounds; ++round)); do
    check=$(seconds "$bench" "${arguments[@]}")
    line="round $round: check ${check} s"
    if [[ -n $baseline ]]; then
        before=$(seconds "$baseline" "${arguments[@]}")
        line+=", baseline ${before} s (check / baseline = $(ratio "$check" "$before"))"
    fi
    poppler=$(seconds pipeline)
    text=$(seconds textOnly)
    line+=", pipeline / check = $(ratio "$poppler" "$check"), check / pdftotext = $(ratio "$check" "$text")"
    if [[ $hasMutool == yes ]]; then
        mutool=$(seconds mutoolText)
        line+=", check / mutool = $(ratio "$check" "$mutool")"
    fi
    echo "$line  (pipeline ${poppler} s, pdftotext ${text} s${mutool:+, mutool ${mutool} s})"
done

# Peak resident memory of each pdftotext, apart from the timed runs.
xargs -0 -P "$jobs" -n 1 sh -c '/usr/bin/time -f %M -a -o "$0" pdftotext "$1" - >/dev/null 2>&1' "$peaks" <"$list" || true
textPeak=$(sort -n "$peaks" | tail -1 | awk '{ printf "%.1f", $1 / 1024 }')
echo "peak memory: largest worker ${workerPeak} MB, largest pdftotext ${textPeak} MB  (worker / pdftotext = $(ratio "$workerPeak" "$textPeak"))"
