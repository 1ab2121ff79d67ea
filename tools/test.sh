#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test, then
# builds the fuzzers with clang and runs each for a bounded time. Any failure fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash tools/setup.sh

jobs="$(nproc)"
build="build/test-asan"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DEMBERLINE_SANITIZE=ON -DEMBERLINE_BENCH=ON
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
bash tools/with_xvfb.sh ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600

# Parameters set from other threads while audio runs: race-free under ThreadSanitizer.
tsan="build/test-tsan"
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DEMBERLINE_TSAN=ON
cmake --build "$tsan" -j "$jobs" --target effect_thread_tests
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" "$tsan/tests/effect/effect_thread_tests"
# Our KOVA host renders the test module's effect on an audio thread while controls and meters move.
cmake --build "$tsan" -j "$jobs" --target kova_host_thread_tests
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" "$tsan/tests/kova/kova_host_thread_tests"
# The host library's group lock, unlocked renders and deletes that wait for them: race-free too.
cmake --build "$tsan" -j "$jobs" --target hostcore_thread_tests
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" "$tsan/tests/hostcore/hostcore_thread_tests"
# A KOVA process rendered on the engine's thread while the host sets controls and reads meters.
cmake --build "$tsan" -j "$jobs" --target hostprocess_thread_tests
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" "$tsan/tests/hostprocess/hostprocess_thread_tests"

fuzz="build/fuzz"
CC=clang CXX=clang++ cmake -S . -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEMBERLINE_FUZZ=ON \
  -DEMBERLINE_TESTS=ON
cmake --build "$fuzz" -j "$jobs" --target fuzzers
fuzz_seconds="${FUZZ_SECONDS:-60}"
for fuzzer in "$fuzz"/tests/fuzz/*_fuzzer; do
  [ -x "$fuzzer" ] || continue
  name="$(basename "$fuzzer")"
  corpus="$fuzz/corpus-$name"
  mkdir -p "$corpus"
  echo "Fuzzing $name for ${fuzz_seconds}s"
  "$fuzzer" -max_total_time="$fuzz_seconds" -max_len=8192 -print_final_stats=1 "$corpus" tests/fuzz/corpus
done
echo "All tests passed."
