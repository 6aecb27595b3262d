#!/usr/bin/env bash
# Fuzzes every libFuzzer target of the asan preset (AddressSanitizer and
# UndefinedBehaviorSanitizer) at once for SECONDS (default 600), the machine's cores shared
# out among them, then merges what they found into the committed corpora (-merge=1: only
# inputs that reach features the corpus does not) and prints, per target, the executions,
# the executions a second of one worker, the features the corpus now reaches and the
# crashes. Each crash, leak or timeout leaves its input in build/asan/fuzz_run/TARGET/;
# such an input belongs in the corpus and in a test. The targets read bytes and make no
# sockets, so nothing here needs a network namespace.
#   scripts/fuzz.sh [SECONDS]
#   NORVEX_FUZZ_WORKERS=N scripts/fuzz.sh ...   N workers per target (default: cores / targets)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: SECONDS must be a positive number" >&2; exit 2; }

# The seeds first: that configures the preset, which lists its targets in fuzz_targets/.
scripts/build.sh asan norvex_capture_seeds norvex_datagram_seeds >/dev/null
shopt -s nullglob
manifests=(build/asan/fuzz_targets/*)
((${#manifests[@]} > 0)) || { echo "fuzz.sh: build/asan has no fuzz targets" >&2; exit 1; }
targets=()
for manifest in "${manifests[@]}"; do targets+=("fuzz_$(basename "$manifest")"); done
scripts/build.sh asan "${targets[@]}" >/dev/null
workers=${NORVEX_FUZZ_WORKERS:-$(($(nproc) / ${#manifests[@]}))}
((workers >= 1)) || workers=1

run=build/asan/fuzz_run
rm -rf "$run"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "fuzz.sh: ${#manifests[@]} targets, $workers workers each, ${seconds} s" >&2
for manifest in "${manifests[@]}"; do
  name=$(basename "$manifest")
  IFS=$'\t' read -r binary dict corpus seeds <"$manifest"
  read -r -a seed_folders <<<"${seeds//$'\t'/ }"
  mkdir -p "$run/$name/found"
  # The workers share one folder of new inputs and pick up each other's finds.
  for ((w = 1; w <= workers; ++w)); do
    "$binary" -max_total_time="$seconds" -max_len=10000 -dict="$dict" -print_final_stats=1 \
      -artifact_prefix="$run/$name/" "$run/$name/found" "$corpus" "${seed_folders[@]}" \
      >"$run/$name/worker$w.log" 2>&1 &
  done
done
wait || true

printf '%-22s %8s %13s %14s %9s %8s\n' target workers executions "exec/s/worker" features crashes
failed=0
for manifest in "${manifests[@]}"; do
  name=$(basename "$manifest")
  IFS=$'\t' read -r binary dict corpus seeds <"$manifest"
  "$binary" -merge=1 -max_len=10000 "$corpus" "$run/$name/found" >"$run/$name/merge.log" 2>&1
  # The features of the corpus as committed now, read once over.
  features=$("$binary" -runs=0 -max_len=10000 "$corpus" 2>&1 |
    sed -n 's/.*INITED.* ft: \([0-9]*\).*/\1/p' | tail -n 1)
  executions=$(cat "$run/$name"/worker*.log | sed -n 's/^stat::number_of_executed_units: *//p' |
    awk '{ s += $1 } END { print s + 0 }')
  per_second=$(cat "$run/$name"/worker*.log | sed -n 's/^stat::average_exec_per_sec: *//p' |
    awk '{ s += $1; n++ } END { print n ? int(s / n) : 0 }')
  artifacts=("$run/$name"/crash-* "$run/$name"/leak-* "$run/$name"/timeout-* "$run/$name"/oom-*)
  printf '%-22s %8d %13d %14d %9s %8d\n' "$name" "$workers" "$executions" \
    "$per_second" "${features:-?}" "${#artifacts[@]}"
  if ((${#artifacts[@]} > 0)); then
    failed=1
    printf '  %s\n' "${artifacts[@]}" >&2
  fi
done
exit "$failed"
