#!/bin/sh
# Runs the independent "onvif" npm client against camera-sim's PTZ service.
# Usage: run-ptz.sh <camera-sim binary> <work dir> <package.json of the client>
set -eu

HERE="$(cd "$(dirname "$0")" && pwd)"
USER_NAME=ptz
. "$HERE/../../interop/sim-client.sh"

install_client "$3" "$HERE/check-ptz.js" "$HERE/../../interop/check-steps.js"
start_sim "$WORK/sim.out" --auth digest --user "$USER_NAME" --password "$PASSWORD" --log "$WORK/requests.jsonl"
node "$WORK/check-ptz.js" "$PORT" "$USER_NAME" "$PASSWORD"
