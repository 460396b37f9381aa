#!/usr/bin/env bash
# Starts Varnex Monitor with a simulated device behind COM1, so the program can be tried
# without hardware. Arguments go to the simulator (see --help): e.g. --protocol qvx, --type 9.
#
# The program runs with a configuration folder of its own, made for this run and removed
# afterwards: the user's own Varnex_Monitor.ini is never read or written. The port settings
# in it already match the simulated device, so only the device address is left to choose.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${VARNEX_BUILD:-$here/build}"
sim="$build/tests/sim/varnex-sim"
monitor="$build/src/varnex-monitor"

if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
    echo "Usage: tools/demo.sh [simulator options]"
    echo "Starts varnex-sim behind COM1 and varnex-monitor with a configuration of its own,"
    echo "set to COM1 and the simulated device's line settings."
    echo
    "$sim" --help
    exit 0
fi
for f in "$sim" "$monitor"; do
    [ -x "$f" ] || { echo "demo: $f is missing; build first (see README)" >&2; exit 1; }
done
# Before anything is started or written.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "demo: no display found; set DISPLAY (or run under xvfb-run)" >&2
    exit 1
fi

# The simulated device's protocol, line settings and address, as the simulator reads them.
protocol=modbus baud=9600 parity=e address=5
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
    arg="${args[i]}" value=""
    case "$arg" in
        --*=*) value="${arg#*=}" arg="${arg%%=*}" ;;
        --protocol|--baud|--parity|--address) value="${args[i + 1]:-}" ;;
    esac
    case "$arg" in
        --protocol) protocol="$value" ;;
        --baud) baud="$value" ;;
        --parity) parity="$value" ;;
        --address) address="$value" ;;
    esac
done
if [ "$protocol" = "qvx" ]; then
    baud=9600 frame=",e,7,1" settings="QVX-Protokoll"
else
    frame=",$parity,8,1"
    case "$parity" in n) p=no ;; o) p=odd ;; *) p=even ;; esac
    settings="$baud Baud, 8 Data, $p, 1 Stop"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/varnex-demo-XXXXXX")"
sim_pid=""
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
data="$work/data"   # the program's common application-data folder for this run
mkdir -p "$data"
ini="$data/Varnex_Monitor.ini"
# The settings the interface dialog would store, and the first-start defaults of the rest.
printf '[RS485]\r\nCOM= 1\r\nBAUD= %s\r\nFRAME=%s\r\n[BATTERIE_PARA]\r\nU_MODUL=10,73\r\nON_ROFF=0\r\nROFF_VAL=20000\r\nANZ_MODULE=36\r\nMODUL_BER=5000\r\n' \
    "$baud" "$frame" > "$ini"

fifo="$work/sim.out"
mkfifo "$fifo"
# From a terminal the simulator takes its commands (alarm, rowalarm, record, selftest, ... see
# --help) from this script's input while the program runs.
if [ -t 0 ]; then
    "$sim" --map-port "$ini:1" "$@" <&0 > "$fifo" &
else
    "$sim" --ignore-stdin --map-port "$ini:1" "$@" < /dev/null > "$fifo" &
fi
sim_pid=$!
exec 3< "$fifo"   # kept open: the simulator may print more later
if ! read -r pty <&3; then
    echo "demo: the simulator did not start" >&2
    exit 1
fi
echo "demo: simulated device on $pty behind COM1 ($settings), bus address $address"
echo "demo: the program runs with its own settings in $data (yours are not touched)."
echo "demo: choose Einstellungen / Geräteadresse, enter $address, Übernehmen."
[ -t 0 ] && echo "demo: type simulator commands here while the program runs, e.g. \"rowalarm 0 0x500\","
[ -t 0 ] && echo "      \"selftest internal\", \"location -45\", \"clear\" (tools/demo.sh --help lists them)."
XDG_DATA_HOME="$data" "$monitor" < /dev/null
