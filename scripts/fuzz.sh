#!/usr/bin/env bash
# Builds the libFuzzer targets of the parsers (the fuzz preset: clang, AddressSanitizer + UBSan) and
# runs each for N seconds (default 300) on a copy of its stored corpus, as many at once as there are
# processors, then reports per target. A finding (crash, sanitizer report, leak, time-out, memory
# blow-up) makes the script exit non-zero and leaves the input that shows it.
#
#   scripts/fuzz.sh [seconds]
#   FUZZ_JOBS=n        targets run at once (default: nproc)
#   FUZZ_TARGETS=re    only the targets whose name matches the extended regular expression
#   FUZZ_ARGS="..."    more libFuzzer options for every run (e.g. "-fork=1 -ignore_crashes=1")
#   FUZZ_MERGE=1       afterwards, adds to each stored corpus the inputs of its run that widen its
#                      coverage (libFuzzer's -merge=1 keeps the fewest that do)
#
# Work folders: build-fuzz/fuzz-runs/<target>/ with corpus/ (the stored corpus and what the run
# added), findings/ (crash-*, leak-*, timeout-*, oom-* inputs) and log. Without FUZZ_MERGE the
# stored corpora are only read; a finding joins its corpus minimised (-minimize_crash=1) once mended.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-300}"
jobs="${FUZZ_JOBS:-$(nproc)}"
only="${FUZZ_TARGETS:-.}"
extra="${FUZZ_ARGS:-}"
# An input taking longer than this is a hang; a run growing past this much memory is a blow-up.
readonly kInputTimeoutSeconds=10
readonly kRssLimitMb=1024

echo "== fuzz: configure and build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-4}"

# GLib's one-time allocations are no finding (the tests' own suppressions).
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
table=build-fuzz/fuzz/targets.txt
runs=build-fuzz/fuzz-runs
mkdir -p "$runs"

run_one() {
  local name=$1 binary=$2 corpus=$3 max_len=$4
  local dir="$runs/$name"
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/findings"
  cp -r "$corpus"/. "$dir/corpus/"
  local options=(-max_total_time="$seconds" -timeout="$kInputTimeoutSeconds" -rss_limit_mb="$kRssLimitMb"
                 -print_final_stats=1 -artifact_prefix="$dir/findings/")
  [ "$max_len" != 0 ] && options+=(-max_len="$max_len")
  # shellcheck disable=SC2086  # FUZZ_ARGS is a list of options
  "$binary" "${options[@]}" $extra "$dir/corpus" >"$dir/log" 2>&1 || true
  if [ "${FUZZ_MERGE:-0}" = 1 ]; then
    local merge=(-merge=1 -timeout="$kInputTimeoutSeconds" -rss_limit_mb="$kRssLimitMb")
    [ "$max_len" != 0 ] && merge+=(-max_len="$max_len")
    "$binary" "${merge[@]}" "$corpus" "$dir/corpus" >"$dir/merge.log" 2>&1 || true
  fi
}

names=()
while read -r name binary corpus max_len; do
  [ -n "$name" ] || continue
  [[ "$name" =~ $only ]] || continue
  names+=("$name")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "== fuzz: $name for ${seconds}s"
  run_one "$name" "$binary" "$corpus" "$max_len" </dev/null &
done <"$table"
wait

echo "== fuzz: results (target, executions per second, coverage and corpus at start -> end, finding)"
failed=0
for name in "${names[@]}"; do
  dir="$runs/$name"
  stored=$(grep -E "^$name " "$table" | awk '{print $3}')
  rate=$(grep -oE 'exec/s:? [0-9]+|average_exec_per_sec: +[0-9]+' "$dir/log" | tail -1 | grep -oE '[0-9]+$' || true)
  covs=$(grep -oE 'cov: [0-9]+' "$dir/log" | grep -oE '[0-9]+' || true)
  before=$(find "$stored" -maxdepth 1 -type f | wc -l)
  after=$(find "$dir/corpus" -maxdepth 1 -type f | wc -l)
  finding=$(find "$dir/findings" -type f | head -1)
  printf '%-24s %8s exec/s  cov %5s -> %-5s  corpus %3s -> %-5s %s\n' "$name" "${rate:-?}" \
    "$(head -1 <<<"$covs")" "$(tail -1 <<<"$covs")" "$before" "$after" "${finding:-ok}"
  # A run that neither finished its time nor left an input still failed (it could not start).
  if [ -n "$finding" ] || ! grep -qE 'Done [0-9]+ runs|INFO: fuzzed for' "$dir/log"; then
    failed=1
    grep -m1 -E 'ERROR: |runtime error|Deadly signal' "$dir/log" | sed 's/^/    /' || true
    echo "    log: $dir/log"
  fi
done
exit "$failed"
