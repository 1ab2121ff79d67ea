#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test, runs
# the thread tests under ThreadSanitizer, then runs each fuzzer for a bounded time. Any failure fails
# the run. The sanitized trees are built with clang, which compiles them in about half the time g++
# takes; the same tree builds the fuzzers, so they need no build of their own. The Release build of
# tools/run.sh, which makes the plug-ins users install, stays with g++.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/script_arguments.sh"
takes_no_arguments 'usage: tools/test.sh
    installs what building and testing need when it is missing (tools/setup.sh --tests), builds
    the comma-decimal locale the number tests want in build/locale/ when the machine has none,
    checks the include structure, builds everything with AddressSanitizer and
    UndefinedBehaviorSanitizer in build/test-asan/ and runs every test, runs the thread tests under
    ThreadSanitizer (build/test-tsan/) and each fuzzer for FUZZ_SECONDS seconds (60)' "$@"
cd "$root"
bash tools/setup.sh --tests
# The number-formatting tests prove independence from a comma-decimal locale. When the machine has
# none, one is built in the build folder and the tests find it there; the machine's locales stay as
# they are.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [ ! -d build/locale/de_DE.UTF-8 ]; then
    rm -rf build/locale/partial
    mkdir -p build/locale
    localedef -i de_DE -f UTF-8 build/locale/partial
    mv build/locale/partial build/locale/de_DE.UTF-8
  fi
  export LOCPATH="$root/build/locale"
fi
# Includes run one way through the rooms; checked before anything is built.
bash tools/check_layout.sh

jobs="$(nproc)"
build="build/test-asan"
# Line tables are all that sanitizer reports need; full debug information makes the build far slower.
debug_flags=(-DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1)
# Each test program runs as a few ctest tests of many cases rather than one per case: a sanitized
# program takes longer to start than most of its cases take to run.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${debug_flags[@]}" -DEMBERLINE_SANITIZE=ON \
  -DEMBERLINE_BENCH=ON -DEMBERLINE_FUZZ=ON -DEMBERLINE_TEST_SHARDS=4 -DEMBERLINE_WERROR=ON -DEMBERLINE_LIBRARY_PCH=ON
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
bash tools/with_xvfb.sh ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600

# Code shared between threads, race-free under ThreadSanitizer: parameters and programs set from
# host threads while audio runs, the editor opened and closed while the host renames and restores
# programs, editors of several instances opened at once on threads of their own (headless and on
# X11 windows, hence the private display), the plug-in libraries of two editions loaded side by side
# with editors on threads of their own (after which the host's X error handlers are in place and
# still reached once the libraries are unloaded), the host library's group lock and unlocked renders,
# processes and adapters rendered while controls, meters and state change.
tsan="build/test-tsan"
tsan_tests=(effect/effect_thread_tests effect/program_thread_tests editor/editor_thread_tests
            hostcore/hostcore_thread_tests hostprocess/hostprocess_thread_tests kova/kova_host_thread_tests
            adapter/adapter_thread_tests)
CC=clang CXX=clang++ cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${debug_flags[@]}" -DEMBERLINE_TSAN=ON \
  -DEMBERLINE_WERROR=ON -DEMBERLINE_LIBRARY_PCH=ON
targets=()
for t in "${tsan_tests[@]}"; do [ -f "tests/$(dirname "$t")/CMakeLists.txt" ] && targets+=("$(basename "$t")"); done
cmake --build "$tsan" -j "$jobs" --target "${targets[@]}"
for t in "${tsan_tests[@]}"; do
  [ -x "$tsan/tests/$t" ] || continue
  echo "ThreadSanitizer: $t"
  # The settings root CTest gives the same programs: the plug-ins they load keep per-user settings.
  VOQ_SETTINGS_ROOT="$root/$tsan/test-settings" TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    bash tools/with_xvfb.sh "$tsan/tests/$t"
done

fuzz="$build/tests/fuzz"
fuzz_seconds="${FUZZ_SECONDS:-60}"
# Each fuzzer for its bounded time, as many at once as there are cores; a failure shows its log.
# Every committed seed folder goes to every fuzzer: each finds its own among them, and the others'
# inputs cost it a moment at the start.
fuzz_one() {
  local fuzzer="$1" name
  [ -x "$fuzzer" ] || return 0
  name="$(basename "$fuzzer")"
  mkdir -p "$fuzz/corpus-$name"
  if "$fuzzer" -max_total_time="$fuzz_seconds" -max_len=8192 -print_final_stats=1 "$fuzz/corpus-$name" \
       tests/*/corpus > "$fuzz/$name.log" 2>&1; then
    echo "Fuzzed $name for ${fuzz_seconds}s: $(grep -m1 'number_of_executed_units' "$fuzz/$name.log")"
  else
    cat "$fuzz/$name.log"
    echo "Fuzzer $name failed"
    return 1
  fi
}
export -f fuzz_one
export fuzz fuzz_seconds
printf '%s\n' "$fuzz"/*_fuzzer | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$1"' _ {}
echo "All tests passed."
