#!/usr/bin/env bash
# Builds everything and runs the whole test suite, once normally and once under the
# address+undefined sanitizers, then the connect road under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

for preset in default asan; do
  echo "== ${preset}: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "== ${preset}: tests"
  if [ "$preset" = asan ]; then
    # LeakSanitizer's tracer now and then crashes at the exit of a process whose GStreamer threads are
    # still winding down ("Tracer caught signal 11"): a failed test gets one more run.
    ctest --preset "$preset" --repeat until-pass:2
  else
    ctest --preset "$preset"
  fi
done
# The connect and disconnect roads, the pull loop, the cameras' threads, the audio FIFO, capture and encoder and the
# dialogs' toolkit thread once more under ThreadSanitizer (only what they need is built).
echo "== tsan: configure and build the threaded roads"
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target e2e_tests events_unit_tests core_unit_tests audio_unit_tests audio_without_spandsp_tests ui_tests \
  ONVIF_64 vistrel-host camera-sim TnvRTSP_Client
echo "== tsan: tests"
ctest --preset tsan
echo "== all tests passed"
