#!/bin/sh
# Runs the independent "onvif" npm client against camera-sim, with HTTP Digest, with WS-Security,
# with HTTP Digest on a camera without media2, and with HTTP Digest on a camera that hangs up on a
# POST without a body and takes each nonce once (as strict embedded camera servers do).
# Usage: run.sh <camera-sim binary> <work dir>. The npm packages go into the work dir.
set -eu

SIM="$1"
WORK="$2"
HERE="$(cd "$(dirname "$0")" && pwd)"
READY_BOUND=50        # tenths of a second camera-sim may take to print its ready line
USER_NAME=interop
PASSWORD="interop-$$"

mkdir -p "$WORK"
cp "$HERE/package.json" "$HERE/check.js" "$WORK/"
if [ ! -d "$WORK/node_modules/onvif" ]; then
  (cd "$WORK" && npm install --no-audit --no-fund --loglevel=error)
fi

SIM_PID=""
stop_sim() {
  if [ -n "$SIM_PID" ]; then
    kill -TERM "$SIM_PID" 2>/dev/null || true
    wait "$SIM_PID" 2>/dev/null || true
    SIM_PID=""
  fi
}
trap stop_sim EXIT INT TERM

# run_mode <auth mode> <scenario file> <label>
run_mode() {
  mode="$1"
  scenario="$2"
  label="$3"
  out="$WORK/sim-$label.out"
  log="$WORK/requests-$label.jsonl"
  : > "$out"
  : > "$log"
  "$SIM" --auth "$mode" --user "$USER_NAME" --password "$PASSWORD" --clock-offset 3600 \
         --scenario "$scenario" --log "$log" > "$out" &
  SIM_PID=$!
  i=0
  while ! grep -q '"kind":"ready"' "$out"; do
    i=$((i + 1))
    if [ "$i" -gt "$READY_BOUND" ]; then echo "camera-sim did not get ready" >&2; exit 1; fi
    sleep 0.1
  done
  port=$(sed -n 's/.*"onvif_port":\([0-9]*\).*/\1/p' "$out")
  if ! node "$WORK/check.js" "$port" "$USER_NAME" "$PASSWORD" "$label"; then
    echo "camera-sim ($label) saw, last first:" >&2
    tail -n 20 "$log" | cut -c1-400 | tac >&2
    exit 1
  fi
  stop_sim
}

run_mode digest "$HERE/scenario.json" digest
run_mode wsse "$HERE/scenario.json" wsse
# A camera without media2: the client must find its profiles and stream through media1.
run_mode digest "$HERE/scenario-media1.json" digest-media1
# Strict Digest: the independent client must log in on it too, or the camera is the one at fault.
run_mode digest "$HERE/scenario-strict-digest.json" digest-strict
