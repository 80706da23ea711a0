# What the independent-client checks share, sourced by run.sh and tests/ptz/interop/run-ptz.sh once
# they set USER_NAME: the npm client installed into the work dir, and one camera-sim at a time,
# started, waited for and stopped. Both scripts take <camera-sim binary> <work dir> first.

SIM="$1"
WORK="$2"
PASSWORD="$USER_NAME-$$"  # a fresh one each run

READY_BOUND=50        # tenths of a second camera-sim may take to print its ready line

# install_client <package.json> <scripts...>: copies them into the work dir and installs the client
# there once.
install_client() {
  mkdir -p "$WORK"
  cp "$@" "$WORK/"
  if [ ! -d "$WORK/node_modules/onvif" ]; then
    (cd "$WORK" && npm install --no-audit --no-fund --loglevel=error)
  fi
}

SIM_PID=""
stop_sim() {
  if [ -n "$SIM_PID" ]; then
    kill -TERM "$SIM_PID" 2>/dev/null || true
    wait "$SIM_PID" 2>/dev/null || true
    SIM_PID=""
  fi
}
trap stop_sim EXIT INT TERM

# start_sim <output file> <camera-sim arguments...>: starts camera-sim, waits for its ready line and
# sets PORT to the ONVIF port it announces.
start_sim() {
  out="$1"
  shift
  : > "$out"
  "$SIM" "$@" > "$out" &
  SIM_PID=$!
  i=0
  while ! grep -q '"kind":"ready"' "$out"; do
    i=$((i + 1))
    if [ "$i" -gt "$READY_BOUND" ]; then echo "camera-sim did not get ready" >&2; exit 1; fi
    sleep 0.1
  done
  PORT=$(sed -n 's/.*"onvif_port":\([0-9]*\).*/\1/p' "$out")
}
