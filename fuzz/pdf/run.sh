#!/usr/bin/env bash
# Builds the PDF fact-gathering fuzz target with clang's libFuzzer and runs it on a copy of the seed
# corpus. Usage: fuzz/pdf/run.sh [seconds] (default 300).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-300}"
out="build/fuzz-pdf"
mkdir -p "$out/corpus"
cp -n fuzz/pdf/corpus/* "$out/corpus/"
# clang cannot compile qpdf's headers as C++20 against libstdc++ 12 (a vector of an incomplete type
# in a constexpr destructor), so the fuzz build is C++17 with clang's C++20 extensions.
clang++ -std=c++17 -Wno-c++20-extensions -g -O1 -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=undefined -DPOINTERHOLDER_TRANSITION=4 -Isrc -Itests/support \
    fuzz/pdf/PdfFactsFuzzer.cpp src/checking/pdf/*.cpp \
    $(pkg-config --cflags --libs libqpdf poppler-glib) -o "$out/pdf-facts-fuzzer"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
"$out/pdf-facts-fuzzer" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -dict=fuzz/pdf/pdf.dict "$out/corpus"
