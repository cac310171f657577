#!/usr/bin/env bash
# Builds the fuzz targets with clang in their own build folder and runs each
# in turn, the given time shared out evenly between them, under a 256 MiB
# memory limit:
#
#   bmp_decoder_fuzz     our BMP decoder alone, with a careless stand-in for
#                        the PNG and JPEG pictures a BMP may carry
#   picture_reader_fuzz  the reader Open and Paste use: BMP, PNG, ICO and CUR
#                        by content, with the real decoders
#   palette_reader_fuzz  the palette readers: GIMP, JASC, hex lists and
#                        pictures by content, and the recent-colours file
#
# The picture readers start from a copy of the shared BMP corpus and a few
# icons, cursors and PNGs made by ImageMagick, with the tokens of
# fuzz/pictures.dict; the palette readers from the palettes in
# tests/data/palettes and two small BMPs, with those of fuzz/palettes.dict.
#
#   scripts/fuzz.sh [seconds]      (default 60, for all targets together)
#
# Inputs that crash, leak, time out or exceed the memory limit are kept in
# build-fuzz/artifacts/ (named after their target) and make the script fail.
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
# The targets, run in turn; each names its seeds and dictionary below.
targets=(bmp_decoder_fuzz picture_reader_fuzz palette_reader_fuzz)
cmake --build "$build" --target "${targets[@]}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"

# Pictures: the BMP Suite, icons with several sizes, a mask and alpha, with a
# PNG image inside, a cursor and a 16-bit PNG with half-transparent pixels.
picture_seeds() {
  local seeds="$1"
  if [ -d "$testdata/bmpsuite" ]; then
    for group in g q b; do
      for file in "$testdata/bmpsuite/$group"/*.bmp; do
        cp "$file" "$seeds/${group}_$(basename "$file")"
      done
    done
  else
    echo "fuzz.sh: no corpus at $testdata/bmpsuite; starting from nothing" >&2
  fi
  if [ -x /usr/bin/convert ]; then
    /usr/bin/convert -size 48x48 gradient:red-blue \( -size 48x48 xc:none -fill white -draw "circle 24,24 24,4" \) \
      -alpha off -compose copy_opacity -composite -define icon:auto-resize=48,32,16 "$seeds/sizes.ico"
    /usr/bin/convert -size 256x256 xc:red -define icon:auto-resize=256,16 "$seeds/png_inside.ico"
    /usr/bin/convert -size 16x16 pattern:checkerboard -define icon:auto-resize=16 "$seeds/palette.ico"
    /usr/bin/convert -size 32x32 gradient:white-black "$seeds/arrow.cur"
    /usr/bin/convert -size 20x12 gradient:yellow-green -alpha set -channel A -evaluate set 50% +channel "$seeds/half.png"
  else
    echo "fuzz.sh: no /usr/bin/convert; no icon, cursor or PNG seeds" >&2
  fi
}

# Palettes: GIMP, JASC and hex files as programs and sites write them, a
# recent-colours file, and two small BMPs of few colours for the pictures' path
# (a picture of thousands of colours makes each run ten times slower).
palette_seeds() {
  local seeds="$1"
  for file in "$testdata/palettes"/*.gpl "$testdata/palettes"/*.pal "$testdata/palettes"/*.hex; do
    [ -e "$file" ] && cp "$file" "$seeds/"
  done
  printf 'Tesmora recent colours 1\n2\n808000\n1a1c2c\n' >"$seeds/recent-colours"
  for file in g/pal1.bmp g/pal8.bmp; do
    [ -e "$testdata/bmpsuite/$file" ] && cp "$testdata/bmpsuite/$file" "$seeds/$(basename "$file")"
  done
  return 0
}

seeds_of() {
  case "$1" in
    bmp_decoder_fuzz | picture_reader_fuzz) picture_seeds "$2" ;;
    palette_reader_fuzz) palette_seeds "$2" ;;
  esac
}

dictionary_of() {
  case "$1" in
    bmp_decoder_fuzz | picture_reader_fuzz) echo "$root/fuzz/pictures.dict" ;;
    palette_reader_fuzz) echo "$root/fuzz/palettes.dict" ;;
  esac
}

# The budget is for the whole run; each target gets its share, at least a
# second.
share=$((seconds / ${#targets[@]}))
[ "$share" -ge 1 ] || share=1

for target in "${targets[@]}"; do
  corpus="$work/$target"
  mkdir -p "$corpus"
  seeds_of "$target" "$corpus"
  echo "== $target, ${share} s"
  # AddressSanitizer keeps up to 256 MiB of freed memory in quarantine to
  # catch late uses, which would count against the memory limit over a long
  # run of the toolkit's decoders: a smaller quarantine keeps the limit about
  # what a single input costs.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16" \
  "$build/fuzz/$target" "$corpus" \
    -dict="$(dictionary_of "$target")" \
    -max_total_time="$share" \
    -rss_limit_mb=256 \
    -malloc_limit_mb=256 \
    -timeout=5 \
    -max_len=65536 \
    -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-"
done
