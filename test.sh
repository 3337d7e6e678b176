#!/usr/bin/env bash
# Installs what is missing, builds, runs every test; then builds the suite
# again with AddressSanitizer and UndefinedBehaviorSanitizer (and the fuzz
# targets with libFuzzer, each replaying its seeds and a fixed number of
# inputs from a fixed seed) and runs it once more. Open-ended fuzzing is
# scripts/fuzz.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps test
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 900

CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DPRM_SANITIZE=ON -DPRM_FUZZ=ON -DPRM_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 1800
