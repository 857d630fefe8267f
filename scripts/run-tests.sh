#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# warnings as errors, and runs every test through CTest. The batch engine's tests also run in a
# small ThreadSanitizer build of their own, and the format and clang-tidy checks run before the suite,
# so the suite's summary is the last thing printed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset ci
cmake --build --preset ci --parallel "$(nproc)"
# ThreadSanitizer cannot share a build with AddressSanitizer.
cmake --preset tsan >/dev/null
cmake --build --preset tsan --parallel "$(nproc)"
# The sanitizers lift the worker's memory limit; a plain build of the worker's tests checks it.
cmake --preset limits >/dev/null
cmake --build --preset limits --parallel "$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
scripts/check-style.sh

pids=()
# glib's slice allocator hands memory between threads through atomics of its own, which ThreadSanitizer
# cannot see in an uninstrumented glib; plain malloc it can.
for test in checking_CheckEngineTest checking_CheckWorkerTest checking_FileCheckTest checking_PageSplitTest \
    checking_WorkerSandboxTest; do
    G_SLICE=always-malloc build/tsan/tests/checking/$test &
    pids+=($!)
done
# The worker's sandbox allows other calls in a plain build than under the sanitizers.
for test in checking_CheckWorkerTest checking_WorkerSandboxTest; do
    build/limits/tests/checking/$test &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid"
done

ctest --preset ci --parallel "$(nproc)"
