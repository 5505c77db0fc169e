#!/bin/bash
# Takes the README screenshots of the main window, the update dialog, the
# problems panel's bank.bin line after an update, the Map and Compare
# windows and SDO Setting's register map import.
# Run from the repository after a build, as a user who can open the first
# serial port the dialog lists (Connect must succeed):
#   xvfb-run -s "-screen 0 1000x800x24" bash docs/take-screenshots.sh
# A scratch workspace in /tmp/trellim holds the tool, a project "Plant1"
# and a stand-in updater that sleeps for a few seconds; trellim-cli (built
# beside the tool) then makes a project "Meters" for the later windows.
set -euo pipefail
DOCS=$(cd "$(dirname "$0")" && pwd)
WORK=/tmp/trellim
rm -rf "$WORK" && mkdir -p "$WORK"
cp "$DOCS/../build/bin/trellim" "$WORK/"
printf '#!/bin/sh\nsleep 6\nexit 0\n' > "$WORK/Ser_73915_Update"
chmod +x "$WORK/Ser_73915_Update"
cd "$WORK"

shot() { # window file [crop]: a small PNG with a palette of its own
    import -window "$1" png:- | convert - ${3:+-crop "$3" +repage} -strip +dither -colors 96 -define png:compression-level=9 PNG8:"$DOCS/$2"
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

# The windows of a metering project made by trellim-cli: two meters with
# the same register map, a PDO word of each, a sent image and one change
# since, and an earlier copy of the project to compare with.
kill $APP 2>/dev/null || true
wait $APP 2>/dev/null || true
CLI="$DOCS/../build/bin/trellim-cli"
METERS=PROJECTS/Meters
"$CLI" new "$METERS" >/dev/null
cat > meter-map.csv <<'CSV'
Register,Name,Type,Access,Unit,Scale
30001,Voltage L1,FLOAT,R,V,1
30003,Voltage L2,FLOAT,R,V,1
30007,Current L1,FLOAT,R,A,1
30013,Active power,FLOAT,R,W,1
30071,Frequency,FLOAT,R,Hz,1
40001,Demand period,U16,RW,min,1
CSV
"$CLI" sdo import-map "$METERS" meter-map.csv --device 192.168.0.21 --first-index 0x2100 >/dev/null
"$CLI" sdo import-map "$METERS" meter-map.csv --device 192.168.0.22 --first-index 0x2110 --append >/dev/null
cp -r "$METERS" PROJECTS/Before-change  # no PDO words yet, a shorter name
sed -i '0,/Mnemonic="Frequency"/s//Mnemonic="Freq"/' PROJECTS/Before-change/var.xml
pdo_word() { # word device-last-byte register mnemonic: TP1's word from a meter
    local w=TP1_W$1 ip=""
    for byte in 1 2 3 4; do ip+="<${w}_Add_Dev_IP_B$byte/>"; done
    sed -i "s|$ip<${w}_Add_Data/><${w}_Add_Mnemonic/>|<${w}_Add_Dev_IP_B1>192</${w}_Add_Dev_IP_B1><${w}_Add_Dev_IP_B2>168</${w}_Add_Dev_IP_B2><${w}_Add_Dev_IP_B3>0</${w}_Add_Dev_IP_B3><${w}_Add_Dev_IP_B4>$2</${w}_Add_Dev_IP_B4><${w}_Add_Data>$3</${w}_Add_Data><${w}_Add_Mnemonic>$4</${w}_Add_Mnemonic>|" "$METERS/pdo.xml"
}
pdo_word 1 21 12 "Active power"
pdo_word 2 22 12 "Active power"
# The image as the update dialog keeps it after a run that wrote it.
"$CLI" compose "$METERS" >/dev/null
SHA=$(sha256sum "$METERS/bin/bank.bin" | cut -d' ' -f1)
mkdir -p "$METERS/bin/sent"
cp "$METERS/bin/bank.bin" "$METERS/bin/sent/$SHA.bin"
printf '{"time":"2026-12-10T09:41:12Z","port":"/dev/ttyUSB0","options":"NO NO PW NO","sha256":"%s","size":%d,"exitCode":0,"outcome":"done","version":"%s"}\n' \
    "$SHA" "$(stat -c %s "$METERS/bin/bank.bin")" "$("$CLI" --version | awk '{print $NF}')" > "$METERS/bin/updates.log"
sed -i 's|<TP1_W2_Delta_Send>1000<|<TP1_W2_Delta_Send>500<|' "$METERS/pdo.xml"  # one change since
printf '[lastproj]\nprojectname=/Meters\n' > Trellim.ini

./trellim &
APP=$!
MAIN=$(window_named "Trellim")
sleep 1
xdotool windowsize "$MAIN" 860 552      # room for the whole bank.bin line
sleep 1
shot "$MAIN" problems-sent.png 740x120+10+302

click_in "$MAIN" 695 284                # Map
MAP=$(window_named "Map - ")
xdotool windowmove "$MAP" 0 0
xdotool windowsize "$MAP" 900 790
sleep 1
click_in "$MAP" 222 21                  # Fit Width
sleep 1
shot "$MAP" map-window.png
xdotool windowmove "$MAP" 1000 0        # out of the way
sleep 0.5

click_in "$MAIN" 791 284                # Compare with...: the chooser opens on PROJECTS
window_named "Select the project to compare with" >/dev/null
sleep 0.5
xdotool key Right Down Return           # its first project, Before-change
COMPARE=$(window_named "Compare")
xdotool windowmove "$COMPARE" 0 0
sleep 1
shot "$COMPARE" compare-window.png
xdotool windowmove "$COMPARE" 1000 0
sleep 0.5

click_in "$MAIN" 186 133                # SDO Setting
SDO=$(window_named "SDO")
sleep 1
click_in "$SDO" 244 528                 # Import register map...
window_named "Import register map" >/dev/null
sleep 1
xdotool type --delay 20 "$WORK/meter-map.csv"
xdotool key Return
sleep 2
PREVIEW=$(window_named "Import register map")
xdotool type --delay 20 "192.168.0.23"  # a third meter
xdotool key Tab ctrl+a
xdotool type --delay 20 "\$2120"
sleep 1
shot "$PREVIEW" import-map-preview.png
