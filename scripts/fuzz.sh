#!/usr/bin/env bash
# Builds the picture fuzz target with clang in its own build folder and runs
# it for a bounded time, seeded with a copy of the shared BMP corpus and a few
# icons, cursors and PNGs made by ImageMagick, under a 256 MiB memory limit.
#
#   scripts/fuzz.sh [seconds]      (default 60)
#
# Inputs that crash, leak, time out or exceed the memory limit are kept in
# build-fuzz/artifacts/ and make the script fail.
#
# An input times out after 5 s. Opening any file is meant to take under 1 s
# in a Release build; this build runs our own code 2 to 7 times slower (the
# sanitizers and coverage) and the toolkit's decoders at their own speed, and
# its slowest legitimate inputs, pictures at the embedded decoders' size
# limit, take about 0.5 s (plus 0.6 s once, the first time the toolkit's
# image formats are set up). So 5 s leaves room on a busy machine and still
# stops any decode that runs for seconds, as the embedded decoders once did.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TESMORA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
testdata="$root/tests/data"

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
# Icons with several sizes, a mask and alpha, with a PNG image inside, a
# cursor and a 16-bit PNG with half-transparent pixels.
if [ -x /usr/bin/convert ]; then
  seeds="$work/corpus"
  /usr/bin/convert -size 48x48 gradient:red-blue \( -size 48x48 xc:none -fill white -draw "circle 24,24 24,4" \) \
    -alpha off -compose copy_opacity -composite -define icon:auto-resize=48,32,16 "$seeds/sizes.ico"
  /usr/bin/convert -size 256x256 xc:red -define icon:auto-resize=256,16 "$seeds/png_inside.ico"
  /usr/bin/convert -size 16x16 pattern:checkerboard -define icon:auto-resize=16 "$seeds/palette.ico"
  /usr/bin/convert -size 32x32 gradient:white-black "$seeds/arrow.cur"
  /usr/bin/convert -size 20x12 gradient:yellow-green -alpha set -channel A -evaluate set 50% +channel "$seeds/half.png"
else
  echo "fuzz.sh: no /usr/bin/convert; no icon, cursor or PNG seeds" >&2
fi

# AddressSanitizer keeps up to 256 MiB of freed memory in quarantine to catch
# late uses, which would count against the memory limit over a long run of
# the toolkit's decoders: a smaller quarantine keeps the limit about what a
# single input costs.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16" \
"$build/fuzz/bmp_fuzz" "$work/corpus" \
  -dict="$root/fuzz/bmp.dict" \
  -max_total_time="$seconds" \
  -rss_limit_mb=256 \
  -malloc_limit_mb=256 \
  -timeout=5 \
  -max_len=65536 \
  -print_final_stats=1 \
  -artifact_prefix="$build/artifacts/"
