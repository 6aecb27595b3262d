#!/usr/bin/env bash
# Fuzzes every libFuzzer target of the asan preset (AddressSanitizer and
# UndefinedBehaviorSanitizer) at once for SECONDS (default 600), the machine's cores shared
# out among them by their speed, then merges what they found into the committed corpora
# (-merge=1: only inputs that reach features the corpus does not) and prints, per target, the executions,
# the executions a second of one worker, the features the corpus now reaches and the
# crashes. Each crash, leak or timeout leaves its input in build/asan/fuzz_run/TARGET/;
# such an input belongs in the corpus and in a test. The targets read bytes and make no
# sockets, so nothing here needs a network namespace.
#   scripts/fuzz.sh [SECONDS]
#   NORVEX_FUZZ_WORKERS=N scripts/fuzz.sh ...   N workers per target
# By default the first tenth of the time (at most 30 s) runs one worker per target; the
# cores are then shared out so that each target gets workers in inverse proportion to the
# executions a second it made, at least one: a slow text target gets the cores a fast
# decoder does not need, so that every target reaches about as many inputs.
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
run=build/asan/fuzz_run
rm -rf "$run"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
declare -A workers

# fuzz NAME FROM TO SECONDS: workers FROM..TO of target NAME, in the background.
fuzz() {
  local name=$1 from=$2 to=$3 time=$4 binary dict corpus seeds w
  IFS=$'\t' read -r binary dict corpus seeds <"build/asan/fuzz_targets/$name"
  read -r -a seed_folders <<<"${seeds//$'\t'/ }"
  mkdir -p "$run/$name/found"
  # The workers share one folder of new inputs and pick up each other's finds.
  for ((w = from; w <= to; ++w)); do
    "$binary" -max_total_time="$time" -max_len=10000 -dict="$dict" -print_final_stats=1 \
      -artifact_prefix="$run/$name/" "$run/$name/found" "$corpus" "${seed_folders[@]}" \
      >"$run/$name/worker$w.log" 2>&1 &
  done
}
# The executions a second of one worker of NAME, from its logs.
per_worker_second() {
  cat "$run/$1"/worker*.log | sed -n 's/^stat::average_exec_per_sec: *//p' |
    awk '{ s += $1; n++ } END { print n ? int(s / n) : 0 }'
}

names=()
for manifest in "${manifests[@]}"; do names+=("$(basename "$manifest")"); done
cores=$(nproc)
if [[ -n ${NORVEX_FUZZ_WORKERS:-} ]]; then
  for name in "${names[@]}"; do workers[$name]=$NORVEX_FUZZ_WORKERS; done
  rest=$seconds
else
  probe=$((seconds / 10 > 30 ? 30 : (seconds / 10 > 0 ? seconds / 10 : 1)))
  rest=$((seconds - probe))
  echo "fuzz.sh: ${#names[@]} targets, one worker each for ${probe} s to weigh them" >&2
  for name in "${names[@]}"; do fuzz "$name" 0 0 "$probe"; done
  wait || true
  # Workers in inverse proportion to speed: share = (1 / rate) / sum of (1 / rate).
  rates=()
  for name in "${names[@]}"; do rates+=("$name $(per_worker_second "$name")"); done
  while read -r name count; do workers[$name]=$count; done < <(
    printf '%s\n' "${rates[@]}" | awk -v cores="$cores" '
      { name[NR] = $1; weight[NR] = 1 / ($2 > 0 ? $2 : 1); sum += weight[NR] }
      END {
        left = cores
        for (i = 1; i <= NR; ++i) {
          n = int(cores * weight[i] / sum); if (n < 1) n = 1
          count[i] = n; left -= n
        }
        # Cores left by rounding down go to the slowest targets first.
        while (left > 0) {
          best = 0
          for (i = 1; i <= NR; ++i) if (!best || weight[i] / count[i] > weight[best] / count[best]) best = i
          ++count[best]; --left
        }
        for (i = 1; i <= NR; ++i) print name[i], count[i]
      }')
fi
if ((rest > 0)); then
  summary=
  for name in "${names[@]}"; do summary+=" $name=${workers[$name]}"; done
  echo "fuzz.sh: ${rest} s with workers${summary}" >&2
  for name in "${names[@]}"; do fuzz "$name" 1 "${workers[$name]}" "$rest"; done
  wait || true
fi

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
  per_second=$(per_worker_second "$name")
  artifacts=("$run/$name"/crash-* "$run/$name"/leak-* "$run/$name"/timeout-* "$run/$name"/oom-*)
  printf '%-22s %8d %13d %14d %9s %8d\n' "$name" "${workers[$name]}" "$executions" \
    "$per_second" "${features:-?}" "${#artifacts[@]}"
  if ((${#artifacts[@]} > 0)); then
    failed=1
    printf '  %s\n' "${artifacts[@]}" >&2
  fi
done
exit "$failed"
