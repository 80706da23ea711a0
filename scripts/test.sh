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
  ctest --preset "$preset"
done
# The connect and disconnect roads once more under ThreadSanitizer
# (only what they need is built).
echo "== tsan: configure and build the connect road"
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target e2e_tests ONVIF_64 vistrel-host camera-sim TnvRTSP_Client
echo "== tsan: tests"
ctest --preset tsan
echo "== all tests passed"
