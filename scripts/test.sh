#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the tests in passes, each in a build folder of its own:
#   plain  every test                                                  (INKVALE_BUILD_DIR, else build)
#   asan   every test under AddressSanitizer and UndefinedBehaviorSanitizer              (build-asan)
#   tsan   the tests labelled "threaded" under ThreadSanitizer                           (build-tsan)
# INKVALE_PASSES picks the passes (default all three; "plain" alone is the quick run).
# INKVALE_SANITIZE ("address;undefined" or "thread") instead runs one pass of every test with those
# sanitizers in INKVALE_BUILD_DIR.
# Arguments go to ctest in every pass. Each pass runs even when an earlier one failed; the script fails
# when any did.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1

names=()
results=()
failed=0

# run_pass <name> <build folder> <sanitizers> <build target> [ctest arguments...]
run_pass() {
  local name=$1 build=$2 sanitize=$3 target=$4
  shift 4
  local start=$SECONDS result=passed
  echo "== test pass ${name} (${build}${sanitize:+, ${sanitize}})"
  if ! cmake -S . -B "$build" -G Ninja -DINKVALE_SANITIZE="$sanitize" >/dev/null; then
    result="failed to configure"
  elif ! cmake --build "$build" --target "$target"; then
    result="failed to build"
  elif ! (cd "$build" && ctest --output-on-failure -j"$(nproc)" "$@"); then
    result="failed"
  fi
  [ "$result" = passed ] || failed=1
  local took=$((SECONDS - start))
  names+=("$name")
  results+=("$(printf '%-20s %3dm%02ds' "$result" $((took / 60)) $((took % 60)))")
}

if [ -n "${INKVALE_SANITIZE:-}" ]; then
  run_pass "$INKVALE_SANITIZE" "${INKVALE_BUILD_DIR:-build}" "$INKVALE_SANITIZE" all "$@"
else
  passes=(${INKVALE_PASSES:-plain asan tsan})
  for pass in "${passes[@]}"; do
    case $pass in
      plain | asan | tsan) ;;
      *) echo "test.sh: INKVALE_PASSES names plain, asan and tsan, not '$pass'" >&2; exit 2 ;;
    esac
  done
  for pass in "${passes[@]}"; do
    case $pass in
      plain) run_pass plain "${INKVALE_BUILD_DIR:-build}" "" all "$@" ;;
      asan) run_pass asan build-asan "address;undefined" all "$@" ;;
      tsan) run_pass tsan build-tsan thread inkvale_threaded_tests -L threaded "$@" ;;
    esac
  done
fi

echo "== test passes"
for i in "${!names[@]}"; do
  printf '%-8s %s\n' "${names[$i]}" "${results[$i]}"
done
exit $failed
