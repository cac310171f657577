#!/usr/bin/env bash
# Builds the BMP fuzz target with clang in its own build folder and runs it
# for a bounded time, seeded with a copy of the shared BMP corpus, under a
# 256 MiB memory limit.
#
#   scripts/fuzz.sh [seconds]      (default 60)
#
# Inputs that crash, leak, time out or exceed the memory limit are kept in
# build-fuzz/artifacts/ and make the script fail.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TESMORA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
testdata="${TESMORA_TESTDATA_DIR:-$root/../shared/testdata}"

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESMORA_FUZZ=ON -DTESMORA_TESTS=OFF -DTESMORA_BENCH=OFF -DTESMORA_SANITIZE=OFF >/dev/null
cmake --build "$build" --target bmp_fuzz

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$build/artifacts"
if [ -d "$testdata/bmpsuite" ]; then
  for group in g q b; do
    for file in "$testdata/bmpsuite/$group"/*.bmp; do
      cp "$file" "$work/corpus/${group}_$(basename "$file")"
    done
  done
else
  echo "fuzz.sh: no corpus at $testdata/bmpsuite; starting from nothing" >&2
fi

"$build/fuzz/bmp_fuzz" "$work/corpus" \
  -dict="$root/fuzz/bmp.dict" \
  -max_total_time="$seconds" \
  -rss_limit_mb=256 \
  -malloc_limit_mb=256 \
  -timeout=20 \
  -max_len=65536 \
  -print_final_stats=1 \
  -artifact_prefix="$build/artifacts/"
