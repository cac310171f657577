#!/usr/bin/env bash
# Writes docs/screenshot.png from the real editor on its own Xvfb, with a
# small face drawn through the pointer, so the README's picture is always of
# the program as it is. Builds the editor first when needed.
# Usage: scripts/screenshot.sh [OUTPUT.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs/screenshot.png}
"$root/scripts/setup.sh" test
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESMORA_TESTS=OFF >/dev/null
cmake --build "$root/build" --target tesmora
binary=$root/build/app/tesmora

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Polls a command until it succeeds; a loaded machine is only slower.
wait_for() {
    local what=$1
    shift
    local deadline=$((SECONDS + 60))
    until "$@"; do
        if ((SECONDS > deadline)); then
            echo "screenshot.sh: timed out waiting for $what" >&2
            exit 1
        fi
        sleep 0.1
    done
}

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for "Xvfb" test -s "$work/display"
export DISPLAY=:$(tr -d '[:space:]' <"$work/display")

# No desktop settings of whoever runs this may change the picture.
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
env -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS \
    -u QT_FONT_DPI -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION \
    QT_QPA_PLATFORM=xcb HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8 NO_AT_BRIDGE=1 \
    "$binary" >"$work/tesmora.log" 2>&1 &
app_pid=$!

find_window() { window=$(xdotool search --onlyvisible --name '^Tesmora' 2>/dev/null | head -n 1) && [[ -n $window ]]; }
wait_for "the editor's window" find_window
eval "$(xdotool getwindowgeometry --shell "$window")" # X Y WIDTH HEIGHT
# The client area lies below the menu bar and is 320 pixels high.
client_x=$X
client_y=$((Y + HEIGHT - 320))

shot() { /usr/bin/import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -depth 8 "ppm:$1"; }
# Colour of an image pixel as the actual-size view shows it.
image_pixel() {
    /usr/bin/import -window root -crop "1x1+$((client_x + 320 + $1))+$((client_y + 20 + $2))" +repage \
        -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}'
}
pixel_is() { [[ $(image_pixel "$1" "$2") == "$3" ]]; }
wait_for "the blank image" pixel_is 0 0 '#808000'

tool() {
    local -A place=([line]="41 4" [fillrects]="41 32" [en]="8 60")
    read -r bx by <<<"${place[$1]}"
    xdotool mousemove --sync $((client_x + 296 + bx + 16)) $((client_y + 64 + by + 14)) click 1
}
# Drags on the magnified view from one image pixel to another.
drag() {
    xdotool mousemove --sync $((client_x + 20 + 8 * $1)) $((client_y + 20 + 8 * $2)) mousedown 1
    xdotool mousemove --sync $((client_x + 20 + 8 * $3)) $((client_y + 20 + 8 * $4)) mouseup 1
}

tool en
drag 3 3 28 28
tool fillrects
drag 10 10 12 13
drag 19 10 21 13
tool line
drag 9 20 16 24
drag 16 24 23 19
# The last line's first pixel shows once everything before it has been drawn.
wait_for "the drawing" pixel_is 16 24 '#000000'
xdotool mousemove --sync 0 0

# Two equal pictures in a row: nothing is still being painted.
mkdir -p "$(dirname "$out")"
shot "$work/a.ppm"
stable() {
    shot "$work/b.ppm"
    if cmp -s "$work/a.ppm" "$work/b.ppm"; then return 0; fi
    mv "$work/b.ppm" "$work/a.ppm"
    return 1
}
wait_for "the window to settle" stable
# No time stamps in the file: an unchanged window gives an unchanged file.
/usr/bin/convert "$work/a.ppm" -strip -define png:exclude-chunks=date,time "$out"
echo "wrote $out (${WIDTH} x ${HEIGHT})"
