#!/bin/sh
# Runs the independent "onvif" npm client against camera-sim, with HTTP Digest, with WS-Security,
# with HTTP Digest on a camera without media2, and with HTTP Digest on a camera that hangs up on a
# POST without a body and takes each nonce once (as strict embedded camera servers do).
# Usage: run.sh <camera-sim binary> <work dir>. The npm packages go into the work dir.
set -eu

HERE="$(cd "$(dirname "$0")" && pwd)"
USER_NAME=interop
. "$HERE/sim-client.sh"

install_client "$HERE/package.json" "$HERE/check.js" "$HERE/check-steps.js"

# run_mode <auth mode> <scenario file> <label>
run_mode() {
  mode="$1"
  scenario="$2"
  label="$3"
  log="$WORK/requests-$label.jsonl"
  : > "$log"
  start_sim "$WORK/sim-$label.out" --auth "$mode" --user "$USER_NAME" --password "$PASSWORD" --clock-offset 3600 \
            --scenario "$scenario" --log "$log"
  if ! node "$WORK/check.js" "$PORT" "$USER_NAME" "$PASSWORD" "$label"; then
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
