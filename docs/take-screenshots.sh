#!/bin/bash
# Takes the README screenshots of the main window and the update dialog.
# Run from the repository after a build, as a user who can open the first
# serial port the dialog lists (Connect must succeed):
#   xvfb-run -s "-screen 0 1000x800x24" bash docs/take-screenshots.sh
# A scratch workspace in /tmp/trellim holds the tool, a project "Plant1"
# and a stand-in updater that sleeps for a few seconds.
set -euo pipefail
DOCS=$(cd "$(dirname "$0")" && pwd)
WORK=/tmp/trellim
rm -rf "$WORK" && mkdir -p "$WORK"
cp "$DOCS/../build/bin/trellim" "$WORK/"
printf '#!/bin/sh\nsleep 6\nexit 0\n' > "$WORK/Ser_73915_Update"
chmod +x "$WORK/Ser_73915_Update"
cd "$WORK"

shot() { # window file: a small PNG with a palette of its own
    import -window "$1" png:- | convert - -strip +dither -colors 96 -define png:compression-level=9 PNG8:"$DOCS/$2"
}
click_in() { # window x y
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}
window_named() { xdotool search --sync --onlyvisible --name "$1" | head -1; }

./trellim &
APP=$!
trap 'kill $APP 2>/dev/null || true' EXIT
MAIN=$(window_named "Trellim")
sleep 1

click_in "$MAIN" 186 57                 # New project
window_named "New project" >/dev/null
xdotool type --delay 30 "Plant1"
xdotool key Return
sleep 1
click_in "$MAIN" 186 171                # PDO Setting: OK writes pdo.xml
PDO=$(window_named "PDO")
eval "$(xdotool getwindowgeometry --shell "$PDO")"
click_in "$PDO" $((WIDTH - 154)) $((HEIGHT - 22))
sleep 1
shot "$MAIN" main-window.png

click_in "$MAIN" 186 247                # Update Device
DIALOG=$(window_named "Update Firmware")
sleep 1
click_in "$DIALOG" 221 98               # Connect
sleep 1
shot "$DIALOG" update-connected.png
click_in "$DIALOG" 309 191              # Next
sleep 0.5
click_in "$DIALOG" 179 147              # Execute update firmware
sleep 2.5
shot "$DIALOG" update-running.png
sleep 5
shot "$DIALOG" update-ended.png
