#!/usr/bin/env bash
# The real viewer under Xvfb: click "Pascal", type the fixture's path into the open-file dialog,
# press Enter, take a screenshot and check that the first three lines show the comment (navy),
# string (green) and number (red) colours, one line each, top to bottom. Then close the window
# as a window manager would and expect exit status 0.
#   viewer-e2e.sh KOLTINTWELL CLOSE-WINDOW FIXTURE WORK-DIR
# Exit status 77 (skipped) only where Xvfb cannot start.
set -euo pipefail

viewer=$1 close_window=$2 fixture=$3 work=$4
mkdir -p "$work"
rm -f "$work"/screen.png "$work"/window.png "$work"/display

fail() { echo "viewer-e2e: FAIL: $*" >&2; exit 1; }
for tool in xdotool import convert; do
    command -v "$tool" > /dev/null || fail "$tool is missing (scripts/install-deps installs it)"
done
command -v Xvfb > /dev/null || { echo "viewer-e2e: SKIP: Xvfb is not installed"; exit 77; }

xvfb_pid= viewer_pid=
cleanup() {
    set +e # a killed child's status must not end the clean-up early
    for pid in $viewer_pid $xvfb_pid; do
        kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null
    done
    return 0
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2> /dev/null || break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "viewer-e2e: SKIP: Xvfb could not start: $(tail -n 3 "$work/xvfb.log" | tr '\n' ' ')"
    exit 77
fi
export DISPLAY=":$(tr -d '\n' < "$work/display")"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
# Under LeakSanitizer, leaks inside the system libraries the X11 platform loads are not ours.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# Waits up to $2 tenths of a second (default 100) for a visible window titled exactly $1
# and prints its id.
find_window() {
    local id
    for _ in $(seq "${2:-100}"); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2> /dev/null | head -n 1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

"$viewer" > "$work/viewer.log" 2>&1 &
viewer_pid=$!
main=$(find_window KolTintwell) || fail "no KolTintwell window appeared; $(cat "$work/viewer.log")"

# Without a window manager there is no frame: the window is 800 x 600, centred on 1024 x 768.
geometry=$(xdotool getwindowgeometry "$main")
echo "$geometry" | grep -q "Position: 112,84 " || fail "window not centred: $geometry"
echo "$geometry" | grep -q "Geometry: 800x600" || fail "window not 800x600: $geometry"
wx=112 wy=84

# The Pascal button is at (68, 2) in the panel, and the panel at (2, 600 - 28).
# A click that comes before the window takes input is lost: click once more if need be.
dialog=
for _ in 1 2; do
    xdotool mousemove --window "$main" 100 585 click 1
    dialog=$(find_window Open 50) && break
done
[ -n "$dialog" ] || fail "no Open dialog after clicking Pascal"
xdotool windowfocus --sync "$dialog"
xdotool type --delay 5 "$fixture"
xdotool key Return
for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Open$' > /dev/null 2>&1 || break
    sleep 0.1
done
xdotool search --onlyvisible --name '^Open$' > /dev/null 2>&1 && fail "the Open dialog did not close on Enter"

# Takes a screenshot and finds where each colour shows in the top-left of the editor: for each
# of navy, green and red, the pixels that are that colour blended with the white background by
# anti-aliasing. A colour's first band of consecutive rows is the first line it is on; written
# to colours.txt as "name pixels exact-pixels top bottom left" for that band.
shoot_and_measure() {
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "800x600+$wx+$wy" +repage "$work/window.png"
    convert "$work/window.png" -crop 400x120+0+0 +repage -depth 8 txt:- | awk -F'[(),: ]+' '
    function abs(v) { return v < 0 ? -v : v }
    function blend(r, g, b, R, G, B,    a, span, p) {
        # the coverage from the channel the colour darkens most; all three channels must agree
        span = 255 - R; p = r
        if (255 - G > span) { span = 255 - G; p = g }
        if (255 - B > span) { span = 255 - B; p = b }
        a = (255 - p) / span
        if (a < 0.3) return 0
        return abs(r - (255 - a * (255 - R))) <= 4 && abs(g - (255 - a * (255 - G))) <= 4 &&
               abs(b - (255 - a * (255 - B))) <= 4
    }
    function note(k, x, y, exact) {
        count[k, y]++; solid[k, y] += exact
        if (!((k, y) in left) || x < left[k, y]) left[k, y] = x
        if (!(k in top) || y < top[k]) top[k] = y
    }
    NR > 1 {
        x = $1; y = $2; r = $3; g = $4; b = $5
        if (blend(r, g, b, 0, 0, 128)) note("navy", x, y, r == 0 && g == 0 && b == 128)
        if (blend(r, g, b, 0, 128, 0)) note("green", x, y, r == 0 && g == 128 && b == 0)
        if (blend(r, g, b, 255, 0, 0)) note("red", x, y, r == 255 && g == 0 && b == 0)
    }
    END {
        for (k in top) {
            n = 0; e = 0; l = 400
            for (y = top[k]; (k, y) in count; y++) {
                n += count[k, y]; e += solid[k, y]
                if (left[k, y] < l) l = left[k, y]
            }
            print k, n, e, top[k], y - 1, l
        }
    }
' > "$work/colours.txt"
}
# Until the editor has painted the three colours, or 5 s have passed.
for _ in $(seq 20); do
    shoot_and_measure
    [ "$(wc -l < "$work/colours.txt")" -ge 3 ] && break
    sleep 0.25
done
cat "$work/colours.txt"

for c in navy green red; do
    grep -q "^$c " "$work/colours.txt" || fail "no $c text in the editor (see $work/window.png)"
done
read -r _ navy_n navy_e navy_top navy_bottom navy_left < <(grep '^navy ' "$work/colours.txt")
read -r _ green_n green_e green_top green_bottom green_left < <(grep '^green ' "$work/colours.txt")
read -r _ red_n red_e red_top red_bottom red_left < <(grep '^red ' "$work/colours.txt")

# Each colour is really drawn (solid pixels, not only fringes) ...
for c in navy green red; do
    n=${c}_n e=${c}_e
    [ "${!n}" -ge 40 ] && [ "${!e}" -ge 3 ] || fail "too little $c: ${!n} pixels, ${!e} exact"
done
# ... each first band within one line (16 px at pixel size 14), starting at the left edge ...
for c in navy green red; do
    t=${c}_top b=${c}_bottom l=${c}_left
    [ $((${!b} - ${!t})) -lt 16 ] || fail "$c spans rows ${!t}..${!b}, more than one line"
    [ "${!l}" -lt 16 ] || fail "$c starts at x=${!l}, not at the start of its line"
done
# ... the comment on the first line, the string on the second, the number on the third.
[ "$navy_top" -ge 2 ] && [ "$navy_top" -lt 20 ] || fail "the comment is not on the first line (row $navy_top)"
[ "$navy_bottom" -lt "$green_top" ] || fail "the string line overlaps the comment line"
[ "$green_bottom" -lt "$red_top" ] || fail "the number line overlaps the string line"
pitch1=$((green_top - navy_top)) pitch2=$((red_top - green_top))
[ "$pitch1" -ge 12 ] && [ "$pitch1" -le 20 ] || fail "comment and string lines $pitch1 px apart"
[ "$pitch2" -ge 12 ] && [ "$pitch2" -le 20 ] || fail "string and number lines $pitch2 px apart"

# Closing the window ends the program with status 0.
"$close_window" "$main" || fail "could not ask the window to close"
status=0
for _ in $(seq 100); do
    kill -0 "$viewer_pid" 2> /dev/null || break
    sleep 0.1
done
kill -0 "$viewer_pid" 2> /dev/null && fail "the viewer is still running after its window was closed"
wait "$viewer_pid" || status=$?
viewer_pid=
[ "$status" -eq 0 ] || fail "the viewer ended with status $status; $(cat "$work/viewer.log")"
echo "viewer-e2e: passed; the window is in $work/window.png"
