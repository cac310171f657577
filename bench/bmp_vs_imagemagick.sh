#!/usr/bin/env bash
# Times opening a 4096 x 4096 24-bit BMP with our reader (read, decode, fit
# into 32 x 32) against ImageMagick reducing the same file to 32 x 32, and
# reports each one's peak memory. Prints a Markdown table for
# docs/performance.md.
#
#   bench/bmp_vs_imagemagick.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR must hold bench/bmp_fit_cli (configure with -DTESMORA_BENCH=ON and
# a release build type); it is built there if missing. RUNS defaults to 5;
# the median is reported.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"
runs="${2:-5}"
side=4096

for tool in /usr/bin/time /usr/bin/convert; do
  if [ ! -x "$tool" ]; then
    echo "bmp_vs_imagemagick.sh: $tool is missing (apt-get install -y time imagemagick)" >&2
    exit 1
  fi
done

if [ ! -x "$build/bench/bmp_fit_cli" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESMORA_BENCH=ON -DTESMORA_TESTS=OFF >/dev/null
  cmake --build "$build" --target bmp_fit_cli
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
big="$work/big.bmp"
"$build/bench/bmp_fit_cli" --make "$big" "$side"
# Both read the file from the page cache.
cat "$big" >/dev/null

# Runs a command RUNS times under /usr/bin/time -v; prints the median wall
# time in milliseconds and the median peak resident set in MiB.
measure() {
  local walls=() rss=() i
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null
    walls+=("$(awk -F': ' '/Elapsed \(wall clock\)/ {
        n = split($2, t, ":"); s = 0; for (j = 1; j <= n; j++) s = s * 60 + t[j]; printf "%.0f", s * 1000 }' "$work/time.txt")")
    rss+=("$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$work/time.txt")")
  done
  local wall_median rss_median
  wall_median="$(printf '%s\n' "${walls[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')"
  rss_median="$(printf '%s\n' "${rss[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')"
  echo "$wall_median $rss_median"
}

read -r ours_ms ours_mib < <(measure "$build/bench/bmp_fit_cli" "$big" "$work/ours.bmp")
read -r magick_ms magick_mib < <(measure /usr/bin/convert "$big" -sample 32x32 "$work/magick.bmp")

file_mib="$(awk -v b="$(stat -c %s "$big")" 'BEGIN { printf "%.1f", b / 1048576 }')"
decoded_mib="$(awk -v s="$side" 'BEGIN { printf "%.1f", s * s * 4 / 1048576 }')"
cat <<REPORT
Machine: $(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo); $(date -u +%Y-%m-%d)
File: ${side} x ${side}, 24 bits, ${file_mib} MiB; one decoded copy (4 bytes a pixel) is ${decoded_mib} MiB.
Median of ${runs} runs, file in the page cache.

| Program | Wall time | Peak resident memory |
|---|---|---|
| bmp_fit_cli (our reader: read, decode, fit) | ${ours_ms} ms | ${ours_mib} MiB |
| \`convert big.bmp -sample 32x32 out.bmp\` (ImageMagick $(/usr/bin/convert -version | awk 'NR == 1 { print $3 }')) | ${magick_ms} ms | ${magick_mib} MiB |
REPORT
