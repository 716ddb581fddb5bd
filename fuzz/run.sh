#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in a
# build folder of their own and runs each for a number of executions.
#
#   fuzz/run.sh [--runs N] [--jobs J] [--round R] [--build DIR] [--smoke | --build-only] [TARGET...] [-- LIBFUZZER-OPTIONS...]
#
# TARGET: padreport inputdevices json unitnumber buttons splitreplace timestamp codepage (default: all).
# --runs N   executions per target (default 1000000); --smoke: 5000 each with a fixed seed, the
#            pass the test command runs. --build DIR: the build folder (default build-fuzz).
# --jobs J   J workers per target at once, splitting the executions (default 1).
# --round R  at most R executions per process, a worker starting a fresh one for each round (Qt's
#            JSON parser loses memory on repeated keys, so the JSON targets' processes grow).
# --build-only: configure and build, run nothing (the ordinary build does this for fuzz_smoke).
# New inputs go to DIR/corpus/TARGET (the seeds in fuzz/corpus/TARGET are only read), findings to
# DIR/findings/TARGET-*. Exits non-zero when a target finds something.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
runs=1000000
smoke=0
jobs=1
round=0
build_only=0
targets=()
extra=()
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --round) round=$2; shift 2 ;;
    --smoke) smoke=1; runs=5000; shift ;;
    --build-only) build_only=1; shift ;;
    --) shift; extra=("$@"); break ;;
    -*) echo "run.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
all=(padreport inputdevices json unitnumber buttons splitreplace timestamp codepage)
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
[ "$round" -gt 0 ] || round=$runs

flags="-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DINKVALE_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" --target inkvale_fuzzers
[ $build_only -eq 0 ] || exit 0

options=(-timeout=10 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1)
[ $smoke -eq 1 ] && options+=(-seed=1)
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$build/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/fuzz/lsan.supp
mkdir -p "$build/findings"
failed=()
for t in "${targets[@]}"; do
  work=$build/corpus/$t
  # The smoke pass starts from the seeds alone, so each run does the same work.
  [ $smoke -eq 1 ] && rm -rf "$work"
  mkdir -p "$work"
  # Workers share the corpus folder (libFuzzer reloads it, so each picks up what the others found)
  # and split the executions; each writes a log of its own and runs its share in rounds of at most
  # --round executions, each round a fresh process.
  logs=()
  pids=()
  for ((j = 1; j <= jobs; j++)); do
    if [ "$jobs" -eq 1 ]; then log=$build/findings/$t.log; else log=$build/findings/$t.$j.log; fi
    logs+=("$log")
    : >"$log"
    (
      left=$(((runs + jobs - 1) / jobs))
      while [ "$left" -gt 0 ]; do
        now=$((left < round ? left : round))
        "$build/fuzz/fuzz_$t" "${options[@]}" -runs=$now "${extra[@]}" \
          -artifact_prefix="$build/findings/$t-" "$work" "$root/fuzz/corpus/$t" >>"$log" 2>&1 || exit 1
        left=$((left - now))
      done
    ) &
    pids+=($!)
  done
  result=ok
  for j in "${!pids[@]}"; do
    if ! wait "${pids[$j]}"; then
      result="FOUND (see ${logs[$j]})"
      tail -n 40 "${logs[$j]}" >&2
    fi
  done
  [ "$result" = ok ] || failed+=("$t")
  done_runs=$(cat "${logs[@]}" | sed -n 's/^stat::number_of_executed_units: //p' | awk '{ n += $1 } END { print n }')
  printf '%-14s %12s runs  %s\n' "$t" "${done_runs:-?}" "$result"
done
[ ${#failed[@]} -eq 0 ]
