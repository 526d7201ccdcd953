#!/usr/bin/env bash
# Process CPU while the program waits for a key (10 s, headless with the real
# clock, and the SDL window under Xvfb), and a start-to-quit run's wall time
# and peak RSS. Usage: bench/idle_and_startup.sh [path/to/virn]
set -euo pipefail
VIRN=$(realpath "${1:-build/virn}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '888\r\n1\r\n0\r\n1\r\n0.001\r\n32766\r\n0\r\n' > MORBVIRN.CFG

# run PREFIX... -- ARGS: prints "wall cpu rss" of the program run
run() {
  /usr/bin/time -o times.txt -f "%e %U %S %M" "$@" >/dev/null 2>&1
  read -r wall user sys rss < times.txt
  echo "$wall $(echo "$user + $sys" | bc) $rss"
}

read -r wall cpu rss <<<"$(run "$VIRN" --video=none --keys=Q)"
echo "headless start-to-quit: wall ${wall} s, peak RSS ${rss} KB"
read -r _ base _ <<<"$(run "$VIRN" --video=none --keys=Q)"
read -r _ idle _ <<<"$(run "$VIRN" --video=none --keys='{WAIT:10}Q')"
echo "headless key wait: $(echo "scale=2; ($idle - $base) * 100 / 10" | bc)% of a core over 10 s"
if command -v xvfb-run >/dev/null; then
  read -r _ base _ <<<"$(run xvfb-run -a "$VIRN" --keys=Q)"
  read -r _ idle _ <<<"$(run xvfb-run -a "$VIRN" --keys='{WAIT:10}Q')"
  echo "SDL window (Xvfb) key wait: $(echo "scale=2; ($idle - $base) * 100 / 10" | bc)% of a core over 10 s"
fi
