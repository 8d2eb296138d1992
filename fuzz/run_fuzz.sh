#!/usr/bin/env bash
# Builds the fuzz targets with the fuzz preset and runs differential_fuzzer
# for the given number of seconds (default 120).
#
#   fuzz/run_fuzz.sh [seconds] [extra libFuzzer options...]
#
# The fuzzer works in a scratch corpus in the build tree, seeded from
# fuzz/corpus (which is never written to).  Crash reproducers land in
# build/fuzz/fuzz/artifacts/; replay one with
#   build/fuzz/fuzz/differential_fuzzer build/fuzz/fuzz/artifacts/<file>
set -euo pipefail

seconds="${1:-120}"
shift || true

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
cd "$root"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target differential_fuzzer

work="$root/build/fuzz/fuzz"
scratch="$work/corpus"
artifacts="$work/artifacts"
mkdir -p "$scratch" "$artifacts"
cp -n "$here"/corpus/* "$scratch"/ 2>/dev/null || true

log="$work/last_run.log"
echo "Fuzzing for ${seconds}s; log in $log"
# With -jobs=N each worker logs to fuzz-<k>.log in the working directory:
# that is the build tree here, cleared of an earlier run's workers.
rm -f "$work"/fuzz-*.log
set +e
(
  cd "$work"
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}" \
  UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
    "$work/differential_fuzzer" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$@" "$scratch" >"$log" 2>&1
)
status=$?
set -e

tail -n 25 "$log"
workers=("$work"/fuzz-*.log)
if [[ -e "${workers[0]}" ]]; then
  # The run's count is the sum of the workers' own.
  total="$(awk 'match($0, /Done [0-9]+ runs/) { split(substr($0, RSTART, RLENGTH), w, " "); sum += w[2] }
               END { print sum + 0 }' "${workers[@]}")"
  runs="Done $total runs (${#workers[@]} workers)"
else
  runs="$(grep -Eo 'Done [0-9]+ runs' "$log" | tail -n 1 || true)"
fi
if [[ $status -eq 0 && -n "$runs" ]]; then
  echo "No findings. $runs in ${seconds}s."
else
  echo "The fuzzer stopped with status $status (see $log and $artifacts)."
  [[ -n "$runs" ]] && echo "$runs"
  exit 1
fi
