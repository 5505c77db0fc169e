#!/bin/bash
# Takes the README screenshot of the watch (docs/watch.png): SDO Setting
# watching nine rows of a stand-in Modbus device on 127.0.0.1:1502 whose
# registers move, and the trend of three of them. Run from the repository
# after a build:
#   xvfb-run -s "-screen 0 1280x1024x24" bash docs/take-watch-screenshot.sh
set -euo pipefail
DOCS=$(cd "$(dirname "$0")" && pwd)
WORK=/tmp/trellim-watch
rm -rf "$WORK" && mkdir -p "$WORK/PROJECTS"
"$DOCS/../build/bin/trellim-cli" new "$WORK/PROJECTS/Plant1" >/dev/null
printf '[lastproj]\nprojectname=/Plant1\n' > "$WORK/Trellim.ini"
sed -i 's|<Port>502</Port>|<Port>1502</Port>|' "$WORK/PROJECTS/Plant1/pargen.xml"
python3 - "$WORK/PROJECTS/Plant1/var.xml" <<'PY'
import sys
rows = [(0, 1, "Tank level"), (10, 1, "Pump speed"), (20, 1, "Flow"), (30, 1, "Pressure"),
        (40, 1, "Valve position"), (50, 1, "Motor current"), (60, 1, "Setpoint"), (70, 2, "Alarm word"),
        (900, 1, "Spare")]
xml = "<C_TO_Customer_Protocol>\n"
for i, (word, quantity, mnemonic) in enumerate(rows):
    xml += (f'<row Index="{8192 + i}" IP_Add_B1="127" IP_Add_B2="0" IP_Add_B3="0" IP_Add_B4="1" '
            f'Address_Word="{word}" Quantity="{quantity}" Read_Write="0" Mnemonic="{mnemonic}"/>\n')
open(sys.argv[1], "w").write(xml + "</C_TO_Customer_Protocol>\n")
PY

# The device: holding registers 0, 10 and 20 move with time, the others hold 1000 + address.
python3 - <<'PY' &
import math, socketserver, struct, time
start = time.time()
def value(address):
    t = time.time() - start
    if address == 0: return int(700 + 400 * math.sin(t * 2 * math.pi / 12))
    if address == 10: return 1450 + (60 if int(t) % 2 else 0)
    if address == 20: return int(800 + 150 * math.sin(t * 2 * math.pi / 6))
    return 1000 + address
class Device(socketserver.BaseRequestHandler):
    def handle(self):
        pending = b""
        while data := self.request.recv(1024):
            pending += data
            while len(pending) >= 12:
                transaction, _, _, unit, function, address, count = struct.unpack(">HHHBBHH", pending[:12])
                pending = pending[12:]
                words = b"".join(struct.pack(">H", value(address + i) & 0xFFFF) for i in range(count))
                pdu = struct.pack(">BB", function, len(words)) + words
                self.request.sendall(struct.pack(">HHHB", transaction, 0, len(pdu) + 1, unit) + pdu)
class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True
Server(("127.0.0.1", 1502), Device).serve_forever()
PY
DEVICE=$!

click_in() { # window x y
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}
window_named() { xdotool search --sync --onlyvisible --name "$1" | head -1; }

"$DOCS/../build/bin/trellim" --workspace "$WORK" &
APP=$!
trap 'kill $APP $DEVICE 2>/dev/null || true' EXIT
MAIN=$(window_named "Trellim")
sleep 1
click_in "$MAIN" 185 133                # SDO Setting
SDO=$(window_named "SDO Setting")
sleep 1
click_in "$SDO" 347 526                 # Watch
sleep 2
click_in "$SDO" 42 565                  # rows 1 to 3 of the watch
eval "$(xdotool getwindowgeometry --shell "$SDO")"
xdotool keydown shift mousemove $((X + 42)) $((Y + 605)) click 1 keyup shift
click_in "$SDO" 220 522                 # Plot
TREND=$(window_named "Trend")
xdotool windowmove "$SDO" 0 0
xdotool windowmove "$TREND" 720 0
xdotool windowsize "$TREND" 560 720
sleep 35
import -window root png:- | convert - \( -clone 0 -crop 718x720+0+0 +repage \) \( -clone 0 -crop 560x720+720+0 +repage \) \
    -delete 0 +append -strip +dither -colors 96 -define png:compression-level=9 PNG8:"$DOCS/watch.png"
