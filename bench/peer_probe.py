#!/usr/bin/python3
"""Side-by-side: trellim-cli probe against a pymodbus client reading the same rows.

Starts DEVICES Modbus TCP stand-ins on 127.0.0.1..127.0.0.DEVICES (one port),
each answering a read of holding or input registers with the registers'
addresses, writes a project whose var.xml holds ROWS rows of the scattered map
of bench_probe (row r on device r % DEVICES, register (7 r) mod 4094, two
registers, the three access types in turn), then times
  - trellim-cli probe PROJECT (its default merging and parallel devices), and
  - pymodbus's asyncio client reading the same rows, one request a row, every
    device at once (the peer),
over RUNS runs each (after one warm-up) and prints min/median/max seconds and
requests per row: the CLI's whole process (start, reading the project) and the
probing it reports itself.

    bench/peer_probe.py TRELLIM_CLI [ROWS [DEVICES [RUNS]]]

Needs Debian's python3-pymodbus (3.x). Loopback only.
"""
import asyncio
import json
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

from pymodbus.client import AsyncModbusTcpClient

PORT = 15502
REGISTERS = 4096


async def serve(host):
    async def handle(reader, writer):
        try:
            while True:
                header = await reader.readexactly(7)
                tid, _, length, unit = struct.unpack(">HHHB", header)
                pdu = await reader.readexactly(length - 1)
                function, address, count = struct.unpack(">BHH", pdu[:5])
                if function in (3, 4) and 1 <= count <= 125:
                    body = struct.pack(">BB", function, 2 * count) + b"".join(
                        struct.pack(">H", (address + i) & 0xFFFF) for i in range(count))
                else:
                    body = struct.pack(">BB", function | 0x80, 1)
                writer.write(struct.pack(">HHHB", tid, 0, len(body) + 1, unit) + body)
                await writer.drain()
        except (asyncio.IncompleteReadError, ConnectionError):
            pass
        finally:
            writer.close()

    return await asyncio.start_server(handle, host, PORT)


def rows_of(rows, devices):
    for r in range(rows):
        yield r, f"127.0.0.{r % devices + 1}", (r * 7) % (REGISTERS - 2), r % 3


def write_project(folder, rows, devices):
    lines = []
    for r, host, address, access in rows_of(rows, devices):
        b = host.split(".")
        lines.append(f'<row Index="${0x2000 + r:04X}" IP_Add_B1="{b[0]}" IP_Add_B2="{b[1]}" IP_Add_B3="{b[2]}" '
                     f'IP_Add_B4="{b[3]}" Address_Word="{address}" Quantity="2" Read_Write="{access}" '
                     f'Mnemonic="r{r}"/>')
    with open(os.path.join(folder, "var.xml"), "w") as f:
        f.write("<C_TO_Customer_Protocol>" + "".join(lines) + "</C_TO_Customer_Protocol>")


async def peer(rows, devices):
    clients = {}
    for d in range(devices):
        client = AsyncModbusTcpClient(f"127.0.0.{d + 1}", port=PORT, timeout=5)
        await client.connect()
        clients[d] = client
    by_device = {d: [] for d in range(devices)}
    for r, host, address, access in rows_of(rows, devices):
        by_device[r % devices].append((address, access))
    answered = 0

    async def read_device(d):
        nonlocal answered
        client = clients[d]
        for address, access in by_device[d]:
            if access == 2:
                reply = await client.read_input_registers(address, 2, slave=255)
            else:
                reply = await client.read_holding_registers(address, 2, slave=255)
            if not reply.isError() and reply.registers == [address, address + 1]:
                answered += 1

    start = time.perf_counter()
    await asyncio.gather(*(read_device(d) for d in range(devices)))
    seconds = time.perf_counter() - start
    for client in clients.values():
        closing = client.close()
        if asyncio.iscoroutine(closing):
            await closing
    return seconds, answered


def figures(name, times, requests_per_row):
    times.sort()
    print(f"{name:<22} {times[0]:8.3f} {statistics.median(times):8.3f} {times[-1]:8.3f} {requests_per_row:12.3f}")


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    cli = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 1400
    devices = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5

    loop = asyncio.new_event_loop()
    servers = [loop.run_until_complete(serve(f"127.0.0.{d + 1}")) for d in range(devices)]
    thread = threading.Thread(target=loop.run_forever, daemon=True)
    thread.start()

    print(f"{rows} rows x 2 registers over {devices} loopback devices, scattered map, {runs} runs")
    print(f"{'':<22} {'min s':>8} {'median s':>8} {'max s':>8} {'requests/row':>12}")
    with tempfile.TemporaryDirectory() as folder:
        write_project(folder, rows, devices)
        times, own, requests = [], [], 0
        for _ in range(runs + 1):
            start = time.perf_counter()
            out = subprocess.run([cli, "probe", "--json", "--port", str(PORT), "--timeout", "5000", folder],
                                 capture_output=True, text=True)
            times.append(time.perf_counter() - start)
            summary = json.loads(out.stdout)["summary"]
            if summary["answered"] != rows:
                print(f"trellim-cli: {summary['answered']} of {rows} rows answered", file=sys.stderr)
            own.append(summary["seconds"])
            requests = summary["requests"]
        figures("trellim-cli (process)", times[1:], requests / rows)
        figures("trellim-cli (probing)", own[1:], requests / rows)
        times = []
        for _ in range(runs + 1):
            seconds, answered = asyncio.run(peer(rows, devices))
            if answered != rows:
                print(f"peer: {answered} of {rows} rows answered", file=sys.stderr)
            times.append(seconds)
        figures("pymodbus (peer)", times[1:], 1.0)
    loop.call_soon_threadsafe(loop.stop)
    return 0


if __name__ == "__main__":
    sys.exit(main())
