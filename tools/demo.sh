#!/usr/bin/env bash
# Starts Varnex Monitor with a simulated device behind COM1, so the program can be tried
# without hardware. Arguments go to the simulator (see --help): e.g. --protocol qvx, --type 9.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${VARNEX_BUILD:-$here/build}"
sim="$build/tests/sim/varnex-sim"
monitor="$build/src/varnex-monitor"

if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
    echo "Usage: tools/demo.sh [simulator options]"
    echo "Starts varnex-sim (maps it to COM1 in the configuration file) and varnex-monitor."
    echo
    "$sim" --help
    exit 0
fi
for f in "$sim" "$monitor"; do
    [ -x "$f" ] || { echo "demo: $f is missing; build first (see README)" >&2; exit 1; }
done

# The program's configuration file: Qt's generic data location on Linux.
data="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$data"
ini="$data/Varnex_Monitor.ini"

fifo="$(mktemp -u)"
mkfifo "$fifo"
# From a terminal the simulator takes its commands (alarm, rowalarm, record, selftest, ... see
# --help) from this script's input while the program runs.
if [ -t 0 ]; then
    "$sim" --map-port "$ini:1" "$@" <&0 > "$fifo" &
else
    "$sim" --ignore-stdin --map-port "$ini:1" "$@" < /dev/null > "$fifo" &
fi
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; rm -f "$fifo"' EXIT
exec 3< "$fifo"   # kept open: the simulator may print more later
read -r pty <&3
echo "demo: simulated device on $pty, mapped to COM1 in $ini"
echo "demo: choose Einstellungen / Schnittstelle: COM1 and the device's line settings,"
echo "      then Einstellungen / Geräteadresse with the device's address (default 5)."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "demo: no display found; set DISPLAY (or run under xvfb-run)" >&2
    exit 1
fi
[ -t 0 ] && echo "demo: type simulator commands here while the program runs, e.g. \"rowalarm 0 0x500\","
[ -t 0 ] && echo "      \"selftest internal\", \"location -45\", \"clear\" (tools/demo.sh --help lists them)."
"$monitor" < /dev/null
