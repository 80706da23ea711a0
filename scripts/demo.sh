#!/usr/bin/env bash
# The main job: build, start the bundled camera simulator and let the host harness connect
# to it through the plug-in, printing everything the host receives as JSON lines.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default

work=$(mktemp -d)
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
./build/bin/camera-sim --user admin --password admin123 --auth any >"$work/ready" 2>"$work/sim.log" &
sim_pid=$!
for _ in $(seq 1 100); do
  grep -q '"kind":"ready"' "$work/ready" 2>/dev/null && break
  sleep 0.1
done
port=$(sed -n 's/.*"onvif_port":\([0-9]*\).*/\1/p' "$work/ready" | head -n 1)
[ -n "$port" ] || { echo "camera-sim did not start"; cat "$work/sim.log"; exit 1; }
echo "camera-sim ready on port $port"

./build/bin/vistrel-host onvifsetinfo --host 127.0.0.1 --port "$port" --user admin --password admin123 --command 1
./build/bin/vistrel-host connect --host 127.0.0.1 --port "$port" --user admin --password admin123 --hold 2
./build/bin/vistrel-host stream --host 127.0.0.1 --port "$port" --user admin --password admin123 --frames 50 --decode 1
