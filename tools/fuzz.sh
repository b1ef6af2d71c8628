#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each for the given seconds (default 600) over its
# corpus (build-fuzz/corpus/<target>, kept between runs) and its seeds. Prints per target the executions, the
# coverage reached and the crashes; exits non-zero when any target crashed, hung (over 10 s), leaked or tripped
# a sanitizer. The failing inputs of the last run are left in build-fuzz/crashes/<target>/.
#   tools/fuzz.sh [seconds-per-target] [target...]
# KORVANE_FUZZ_PARALLEL runs that many targets at once (default 1); KORVANE_JOBS limits the build.
# KORVANE_FUZZ_SEED fixes the fuzzer's random seed (default: a new one each run), so that a short pass tries the
# same inputs on every run and fails only for a fault in the code it is given.
set -euo pipefail
cd "$(dirname "$0")/.."
SECS="${1:-600}"
shift || true
tools/install-deps.sh
BUILD=build-fuzz
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DKORVANE_FUZZ=ON -DKORVANE_BENCHMARKS=OFF >&2
cmake --build "$BUILD" -j "${KORVANE_JOBS:-$(nproc)}" --target korvane_fuzz >&2

if [ $# -gt 0 ]; then TARGETS=("$@"); else mapfile -t TARGETS < "$BUILD/fuzz/targets.txt"; fi
PARALLEL="${KORVANE_FUZZ_PARALLEL:-1}"
mkdir -p "$BUILD/logs"
export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

run_one() {
  local t="$1"
  rm -rf "$BUILD/crashes/$t"
  mkdir -p "$BUILD/corpus/$t" "$BUILD/crashes/$t" "$BUILD/seeds/$t"
  # Every run starts with the seeds and what earlier runs found; new inputs go to the corpus.
  "$BUILD/bin/fuzz_$t" "$BUILD/corpus/$t" "$BUILD/seeds/$t" -dict=fuzz/korvane.dict \
    -max_total_time="$SECS" -timeout=10 -rss_limit_mb=2560 -max_len=1048576 -print_final_stats=1 \
    -artifact_prefix="$BUILD/crashes/$t/" ${KORVANE_FUZZ_SEED:+-seed="$KORVANE_FUZZ_SEED"} \
    > "$BUILD/logs/$t.log" 2>&1
}

for t in "${TARGETS[@]}"; do
  [ -x "$BUILD/bin/fuzz_$t" ] || { echo "no fuzz target $t" >&2; exit 2; }
  while [ "$(jobs -rp | wc -l)" -ge "$PARALLEL" ]; do wait -n || true; done
  echo "fuzzing $t for ${SECS}s" >&2
  ( run_one "$t"; echo $? > "$BUILD/logs/$t.status" ) || echo 1 > "$BUILD/logs/$t.status" &
done
wait

failed=0
printf '%-22s %12s %8s %8s %8s  %s\n' target executions cov features crashes result
for t in "${TARGETS[@]}"; do
  log="$BUILD/logs/$t.log"
  rc=$(cat "$BUILD/logs/$t.status" 2>/dev/null || echo 1)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<< "$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<< "$last")
  crashes=$(find "$BUILD/crashes/$t" -type f | wc -l)
  result=ok
  if [ "$rc" != 0 ]; then result="FAILED (see $log)"; failed=1; fi
  printf '%-22s %12s %8s %8s %8s  %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$crashes" "$result"
done
exit $failed
