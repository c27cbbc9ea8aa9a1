#!/bin/sh
# Takes the pictures of the user guide again (docs/*.png) by driving the real
# program in a private X server, so they can follow any change of its look.
# Needs Xvfb, xdotool and ImageMagick's import; openbox, when installed, draws
# the window frames. The program runs with a scratch home folder, so it never
# reads or changes the user's own settings.
set -eu

tools=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$tools")
docs="$root/docs"
program="$root/build/release/app/korvane"

for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || {
        echo "make-screenshots: $tool is missing (Debian: xvfb, xdotool, imagemagick)" >&2
        exit 2
    }
done

(cd "$root" && make --no-print-directory release && cmake --build build/release --target korvane)

scratch=$(mktemp -d)
pids=
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT INT TERM

# A display number of our own: the first free one from 70 on.
display=70
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids="$!"
export DISPLAY=":$display"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
    XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8
unset QT_SCALE_FACTOR QT_FONT_DPI 2>/dev/null || true

if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    pids="$pids $!"
    sleep 1
fi

# The survey of the import picture: an identifier column before the coordinates.
cat >"$scratch/stations.csv" <<'EOF'
Station,Longitude,Latitude,Height
Valparaiso,-71.6197,-33.0472,41.2
Santiago,-70.6693,-33.4489,570.0
Mendoza,-68.8272,-32.8895,746.5
Rancagua,-70.7398,-34.1708,498.0
Talca,-71.6554,-35.4264,102.3
EOF

# Waits for a visible window with exactly this title and prints its id.
window() {
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        sleep 0.1
    done
    echo "make-screenshots: no window \"$1\"" >&2
    return 1
}

# Writes the window, with its frame when a window manager drew one.
shot() {
    frame=$(xdotool getwindowpid "$1" >/dev/null 2>&1 && xwininfo_frame "$1") || frame=$1
    sleep 0.5
    import -window "$frame" "$docs/$2"
    echo "Wrote docs/$2"
}

# The frame openbox put around a client window is the client's top ancestor
# below the root window.
xwininfo_frame() {
    id=$1
    while :; do
        parent=$(xwininfo -children -id "$id" 2>/dev/null | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
        rootid=$(xwininfo -root 2>/dev/null | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
        if [ -z "$parent" ] || [ "$parent" = "$rootid" ]; then
            printf '%d\n' "$id"
            return 0
        fi
        id=$parent
    done
}

key() { xdotool key --clearmodifiers "$@"; sleep 0.2; }
type_text() { xdotool type --delay 20 -- "$1"; sleep 0.1; }
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.3; }

"$program" >/dev/null 2>&1 &
pids="$pids $!"

main=$(window Untitled)
sleep 1
# The About window shows at start; a key closes it.
if about=$(xdotool search --onlyvisible --name '^About$' 2>/dev/null | head -n 1) && [ -n "$about" ]; then
    xdotool windowactivate --sync "$about" 2>/dev/null || true
    key Escape
fi

xdotool windowmove --sync "$main" 40 40 || true
xdotool windowactivate --sync "$main" 2>/dev/null || true
sleep 0.5

# The entry table: File > New starts the first row; Return adds the next.
key ctrl+n
datum=$(window "Select Datum")
xdotool windowactivate --sync "$datum" 2>/dev/null || true
key Return
sleep 0.5
first=yes
for point in "-71.6197 -33.0472" "-70.6693 -33.4489" "-68.8272 -32.8895" \
             "10.7522 59.9139" "15.6356 78.2232" "-75 40"; do
    set -- $point
    [ "$first" = yes ] || key Return
    first=no
    type_text "$1"; key Tab
    type_text "$2"
done
# Tab past the last cell ends the edit and keeps it; a click below the rows
# takes the selection away.
key Tab
click "$main" 400 500
shot "$main" entry-table.png

# File > Import Data Table: the file dialog takes the path typed into it.
key ctrl+shift+o
sleep 1
type_text "$scratch/stations.csv"
key Return
parse=$(window "Parse Text File")
sleep 0.5
# Longitude in column 2, latitude in column 3 (places as the window lays them out).
click "$parse" 187 291; type_text 2; key Return
click "$parse" 187 319; type_text 3; key Return
shot "$parse" import-window.png

# Okay; the computed columns come wide enough for their numbers.
click "$parse" 556 365
sleep 1
click "$main" 400 500
shot "$main" parsed-file.png

# The Zone Map tab, scrolled to Europe: Norway's 32V and the Svalbard zones.
click "$main" 205 47
sleep 1
xdotool mousemove --window "$main" 400 360
xdotool keydown shift
for _ in $(seq "${MAP_RIGHT:-17}"); do xdotool click 5; done
xdotool keyup shift
for _ in $(seq "${MAP_DOWN:-5}"); do xdotool click 5; done
shot "$main" zone-map.png

