#!/usr/bin/env bash
# Builds everything and runs the whole test suite, once normally and once under the
# address+undefined sanitizers.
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
echo "== all tests passed"
