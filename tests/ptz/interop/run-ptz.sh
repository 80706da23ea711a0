#!/bin/sh
# Runs the independent "onvif" npm client against camera-sim's PTZ service.
# Usage: run-ptz.sh <camera-sim binary> <work dir> <package.json of the client>
set -eu

SIM="$1"
WORK="$2"
PACKAGE="$3"
HERE="$(cd "$(dirname "$0")" && pwd)"
USER_NAME=ptz
PASSWORD="ptz-$$"
. "$HERE/../../interop/sim-client.sh"

install_client "$PACKAGE" "$HERE/check-ptz.js" "$HERE/../../interop/check-steps.js"
start_sim "$WORK/sim.out" --auth digest --user "$USER_NAME" --password "$PASSWORD" --log "$WORK/requests.jsonl"
node "$WORK/check-ptz.js" "$PORT" "$USER_NAME" "$PASSWORD"
