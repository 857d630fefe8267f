#!/usr/bin/env bash
# Peak memory of the worker against pdftotext's, file by file: each PDF of FOLDER (or the one file
# given) is checked alone at concurrency 1 by `batch_bench --folder FILE`, whose `worker-peak-MB` is
# the worker's own peak, and read by `/usr/bin/time -f %M pdftotext FILE -`. Prints one line per file
# (worker / pdftotext, both in MB, the file), sorted by the ratio, then the median and the worst ratio
# and how many files are within 2x.
#
#   bench/compare-memory.sh FOLDER|FILE [SPEC-ID-OR-FILE]
#   BATCH_BENCH=path/to/batch_bench  (default: build/bench/bench/batch_bench)
#   WORKER=path/to/pallowmere-check-worker  checks with another build's worker
#   JOBS=N  files measured side by side (default 2); each measurement is of one process alone
set -euo pipefail

target=${1:?usage: $0 FOLDER|FILE [SPEC]}
export spec=${2:-baseline-generic}
export bench=${BATCH_BENCH:-build/bench/bench/batch_bench}
export worker=${WORKER:-}
jobs=${JOBS:-2}

for tool in pdftotext /usr/bin/time "$bench"; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

# One line: ratio, worker MB, pdftotext MB, file; or a line starting "failed" when the check failed.
measure() {
    local file=$1 out checked text
    if ! out=$("$bench" --folder "$file" --spec "$spec" --concurrency 1 ${worker:+--worker "$worker"} 2>&1); then
        echo "failed $file"
        return
    fi
    checked=$(awk '/worker-peak-MB/ { print $4 }' <<<"$out")
    text=$(/usr/bin/time -f %M -o /dev/fd/3 pdftotext "$file" - 3>&1 >/dev/null 2>/dev/null | tail -1)
    awk -v w="$checked" -v t="$text" -v f="$file" 'BEGIN { t /= 1024; printf "%.2f %.1f %.1f %s\n", w / t, w, t, f }'
}
export -f measure

lines=$(if [[ -f $target ]]; then printf '%s\0' "$target"; else find -L "$target" -type f -iname '*.pdf' -print0; fi |
    xargs -0 -P "$jobs" -I{} bash -c 'measure "$1"' _ {} | sort -n)
echo "worker/pdftotext worker-MB pdftotext-MB file"
grep -v '^failed' <<<"$lines" || true
if grep '^failed' <<<"$lines" >&2; then
    echo "the check failed on the files above; they are left out" >&2
fi
grep -v '^failed' <<<"$lines" | awk '
    { ratio[NR] = $1; line[NR] = $0; if ($1 <= 2) ++within }
    END {
        if (NR == 0) exit 1
        median = NR % 2 ? ratio[(NR + 1) / 2] : (ratio[NR / 2] + ratio[NR / 2 + 1]) / 2
        printf "files %d, median %.2f, worst %s, within 2x %d\n", NR, median, line[NR], within
    }'
