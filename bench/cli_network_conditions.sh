#!/usr/bin/env bash
# norvex-cli with its defaults beside nbtscan with its defaults, on three labs of nmbd
# hosts (scripts/lab.sh; root). Paired runs, alternating the two tools; medians.
#   mixed   50 live + 20 stopped (ICMP port unreachable) + 50 silent   (target: ratio <= 1.0)
#   loss    50 live hosts, each dropping 20 % of UDP/137 each way      (target: ratio <= 1.0,
#           norvex-cli finds >= 99 % of them; nbtscan's count beside it)
#   sparse  a /24 where 5 hosts exist and no neighbour owns the other addresses: wall and
#           outcomes of three runs, and whether every address had the same outcome each time
#
#   bench/cli_network_conditions.sh [path/to/norvex-cli] [runs]
# Lab ids: three from NORVEX_BENCH_LAB_ID (default 226 + PID % 10 * 3).
set -euo pipefail
cd "$(dirname "$0")/.."
# Everything it sends stays on this machine: it runs inside a namespace with only a loopback.
scripts/offline.sh --check 2>/dev/null || exec scripts/offline.sh "bench/${0##*/}" "$@"
cli=${1:-build/default/src/cli/norvex-cli}
runs=${2:-7}
[[ $(id -u) -eq 0 ]] || { echo "cli_network_conditions.sh: must run as root (labs)" >&2; exit 1; }
[[ -x $cli ]] || { echo "cli_network_conditions.sh: no executable $cli" >&2; exit 1; }
command -v nbtscan >/dev/null || { echo "cli_network_conditions.sh: nbtscan missing" >&2; exit 1; }

base=${NORVEX_BENCH_LAB_ID:-$((226 + $$ % 10 * 3))}
mixed=$base loss=$((base + 1)) sparse=$((base + 2))
down() { for id in $mixed $loss $sparse; do scripts/lab.sh down --id "$id" >/dev/null 2>&1 || true; done; }
trap down EXIT
net_of() { if (($1 < 256)); then echo 198.18.$1; else echo 198.19.$(($1 - 256)); fi; }
echo "bringing up labs $mixed (mixed), $loss (20 % loss), $sparse (sparse /24)..." >&2
scripts/lab.sh up --id $mixed --hosts 50 --stopped 20 --silent 50 --owner $$ >/dev/null
scripts/lab.sh up --id $loss --hosts 50 --loss 20 --owner $$ >/dev/null
scripts/lab.sh up --id $sparse --hosts 5 --owner $$ >/dev/null
for id in $mixed $loss $sparse; do
  route=$(ip route get "$(net_of "$id").200")
  [[ $route == *" dev nvx${id}br "* ]] || { echo "lab $id: not routed to its bridge: $route" >&2; exit 1; }
done

# "seconds found" of one run: wall time and the number of hosts that answered.
ours() {
  local start end found
  start=$(date +%s.%N)
  found=$("$cli" -q --summary "$@" | grep -vc '(' || true)
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" -v f="$found" 'BEGIN {printf "%.4f %d\n", b - a, f}'
}
theirs() {
  local start end found
  start=$(date +%s.%N)
  found=$(nbtscan -q -s , "$@" | grep -c . || true)
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" -v f="$found" 'BEGIN {printf "%.4f %d\n", b - a, f}'
}
median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# Paired runs of one range; prints a table row.
paired() { # label range
  local label=$1 range=$2 i o=() t=()
  for ((i = 0; i < runs; i++)); do
    o+=("$(ours "$range")")
    t+=("$(theirs "$range")")
  done
  local ow tw of tf
  ow=$(printf '%s\n' "${o[@]}" | awk '{print $1}' | median)
  tw=$(printf '%s\n' "${t[@]}" | awk '{print $1}' | median)
  of=$(printf '%s\n' "${o[@]}" | awk '{print $2}' | median)
  tf=$(printf '%s\n' "${t[@]}" | awk '{print $2}' | median)
  printf '%-34s %8.4f s %8.4f s %6.3f   %9s %9s   (found: %s / %s)\n' "$label" "$ow" "$tw" \
    "$(awk -v a="$ow" -v b="$tw" 'BEGIN {print a / b}')" "$of" "$tf" \
    "$(printf '%s\n' "${o[@]}" | awk '{printf "%s%s", s, $2; s = ","}')" \
    "$(printf '%s\n' "${t[@]}" | awk '{printf "%s%s", s, $2; s = ","}')"
}

printf '%-34s %10s %10s %6s   %9s %9s\n' "median of $runs paired runs" "norvex-cli" "nbtscan" \
  "ratio" "found" "found"
paired "mixed: 50 live+20 stopped+50 silent" "$(net_of $mixed).11-130"
paired "loss 20 % each way: 50 live" "$(net_of $loss).11-60"

echo
echo "sparse /24 ($(net_of $sparse).1-254, 5 hosts), norvex-cli defaults:"
first=
for i in 1 2 3; do
  start=$(date +%s.%N)
  out=$("$cli" -q --json "$(net_of $sparse).1-254" || true)
  end=$(date +%s.%N)
  outcomes=$(grep -o '"outcome":"[a-z_]*"' <<<"$out" | cut -d'"' -f4)
  counts=$(sort <<<"$outcomes" | uniq -c | awk '{printf "%s %s  ", $2, $1}')
  if [[ -z $first ]]; then first=$outcomes same=-; elif [[ $outcomes == "$first" ]]; then same=yes; else same=NO; fi
  printf '  run %d: %7.4f s   %s  same outcome per address as run 1: %s\n' "$i" \
    "$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')" "$counts" "$same"
done
