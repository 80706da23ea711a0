#!/bin/sh
# Runs the independent "onvif" npm client against camera-sim's PTZ service.
# Usage: run-ptz.sh <camera-sim binary> <work dir> <package.json of the client>
set -eu

SIM="$1"
WORK="$2"
PACKAGE="$3"
HERE="$(cd "$(dirname "$0")" && pwd)"
READY_BOUND=50        # tenths of a second camera-sim may take to print its ready line
USER_NAME=ptz
PASSWORD="ptz-$$"

mkdir -p "$WORK"
cp "$PACKAGE" "$HERE/check-ptz.js" "$WORK/"
if [ ! -d "$WORK/node_modules/onvif" ]; then
  (cd "$WORK" && npm install --no-audit --no-fund --loglevel=error)
fi

out="$WORK/sim.out"
: > "$out"
"$SIM" --auth digest --user "$USER_NAME" --password "$PASSWORD" --log "$WORK/requests.jsonl" > "$out" &
SIM_PID=$!
trap 'kill -TERM "$SIM_PID" 2>/dev/null || true; wait "$SIM_PID" 2>/dev/null || true' EXIT INT TERM
i=0
while ! grep -q '"kind":"ready"' "$out"; do
  i=$((i + 1))
  if [ "$i" -gt "$READY_BOUND" ]; then echo "camera-sim did not get ready" >&2; exit 1; fi
  sleep 0.1
done
port=$(sed -n 's/.*"onvif_port":\([0-9]*\).*/\1/p' "$out")
node "$WORK/check-ptz.js" "$port" "$USER_NAME" "$PASSWORD"
