#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the format
# check, the normal build with warnings as errors, the same tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, and a bounded fuzz run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh" test

# Widget tests need no display; the end-to-end test starts its own Xvfb.
export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1
jobs=$(nproc)

echo "== format"
# One clang-format for every release: Debian 12 and 13 both ship 19.1.7 as
# clang-format-19, and their default clang-formats (14, 19) disagree on
# braced initialisers and pointers to members.
mapfile -t sources < <(find core disk app surface tools colours palette formats document info recovery tests bench fuzz \
    -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)
clang-format-19 --dry-run --Werror "${sources[@]}"

echo "== build (warnings are errors)"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESMORA_WERROR=ON -DTESMORA_BENCH=ON >/dev/null
cmake --build build-test -j "$jobs"
ctest --test-dir build-test -j "$jobs" --timeout 600 | tee build-test/ctest.log

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESMORA_WERROR=ON -DTESMORA_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan -j "$jobs" --timeout 900 -LE e2e | tee build-asan/ctest.log

echo "== fuzz (bounded)"
scripts/fuzz.sh "${TESMORA_FUZZ_SECONDS:-60}"

# One closing line for both test runs; a failure above has already stopped the
# script. Skipped tests (root-only checks run by a user, say) are not passes.
total() { grep -oE 'tests failed out of [0-9]+' "$1" | grep -oE '[0-9]+$'; }
skipped() { grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$1" || true; }
all=$(($(total build-test/ctest.log) + $(total build-asan/ctest.log)))
skips=$(($(skipped build-test/ctest.log) + $(skipped build-asan/ctest.log)))
echo "tests: $((all - skips)) passed, ${skips} skipped, 0 failed"
