#!/usr/bin/env bash
# norvex-cli with its defaults and with -t auto beside nbtscan with its defaults, on labs of
# nmbd hosts (scripts/lab.sh; root). Paired runs, the three alternating; medians.
#   mixed   50 live + 20 stopped (ICMP port unreachable) + 50 silent   (target: -t auto no
#           slower than the defaults; their grace for late answers, a quarter of -t, keeps
#           them above nbtscan's 1 s)
#   silent  10 silent addresses of the mixed lab: what -t auto costs when nothing answers
#   loss    50 live hosts, each dropping 20 % of UDP/137 each way      (target: ratio <= 1.0,
#           norvex-cli finds >= 99 % of them; nbtscan's count beside it)
#   delay   20 live + 10 silent behind a slow link (vde2's wirefilter, in the order sent):
#           25, 100, 300 and 600 ms +- 20 % each way, and 100 ms with 10 % loss each way at
#           the hosts (target at 600 ms: -t auto finds every host in every run; the defaults
#           name a -t on standard error, and one run with it finds every host)
#   sparse  a /24 where 5 hosts exist and no neighbour owns the other addresses: wall and
#           outcomes of three runs, and whether every address had the same outcome each time
#
#   bench/cli_network_conditions.sh [path/to/norvex-cli] [runs]
# Lab ids: four from NORVEX_BENCH_LAB_ID (default 224 + PID % 8 * 4); the slow links are
# brought up one after another on the fourth.
set -euo pipefail
cd "$(dirname "$0")/.."
# Everything it sends stays on this machine: it runs inside a namespace with only a loopback.
scripts/offline.sh --check 2>/dev/null || exec scripts/offline.sh "bench/${0##*/}" "$@"
cli=${1:-build/default/src/cli/norvex-cli}
runs=${2:-7}
[[ $(id -u) -eq 0 ]] || { echo "cli_network_conditions.sh: must run as root (labs)" >&2; exit 1; }
[[ -x $cli ]] || { echo "cli_network_conditions.sh: no executable $cli" >&2; exit 1; }
command -v nbtscan >/dev/null || { echo "cli_network_conditions.sh: nbtscan missing" >&2; exit 1; }
command -v wirefilter >/dev/null || { echo "cli_network_conditions.sh: vde2 missing" >&2; exit 1; }

base=${NORVEX_BENCH_LAB_ID:-$((224 + $$ % 8 * 4))}
mixed=$base loss=$((base + 1)) sparse=$((base + 2)) slow=$((base + 3))
down() { for id in $mixed $loss $sparse $slow; do scripts/lab.sh down --id "$id" >/dev/null 2>&1 || true; done; }
trap down EXIT
net_of() { echo "198.18.$1"; }
check_route() { # lab id
  local route
  route=$(ip route get "$(net_of "$1").200")
  [[ $route == *" dev nvx$1br "* ]] || { echo "lab $1: not routed to its bridge: $route" >&2; exit 1; }
}
echo "bringing up labs $mixed (mixed), $loss (20 % loss), $sparse (sparse /24)..." >&2
scripts/lab.sh up --id $mixed --hosts 50 --stopped 20 --silent 50 --owner $$ >/dev/null
scripts/lab.sh up --id $loss --hosts 50 --loss 20 --owner $$ >/dev/null
scripts/lab.sh up --id $sparse --hosts 5 --owner $$ >/dev/null
for id in $mixed $loss $sparse; do check_route "$id"; done

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.4f", b - a}'; }
# "seconds found" of one run: wall time and the number of hosts that answered (a summary
# line of an answer ends with its round trip; a malformed one is no find).
ours() {
  local start found
  start=$(now)
  found=$("$cli" -q --summary "$@" 2>/dev/null | grep -v '(malformed' | grep -c '(rtt ' || true)
  echo "$(seconds "$start" "$(now)") $found"
}
theirs() {
  local start found
  start=$(now)
  found=$(nbtscan -q -s , "$@" | grep -c . || true)
  echo "$(seconds "$start" "$(now)") $found"
}
median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
column_of() { printf '%s\n' "${@:2}" | awk -v c="$1" '{print $c}'; }
joined() { printf '%s\n' "$@" | awk '{printf "%s%s", s, $2; s = ","}'; }

printf '%-36s %10s %10s %10s %7s %7s   %s\n' "median of $runs paired runs" "defaults" \
  "-t auto" "nbtscan" "auto/d" "d/nbt" "found: defaults / -t auto / nbtscan"
# Paired runs of one range, the three tools in turn; prints a table row.
paired() { # label range
  local label=$1 range=$2 i d=() a=() t=()
  for ((i = 0; i < runs; i++)); do
    d+=("$(ours "$range")")
    a+=("$(ours -t auto "$range")")
    t+=("$(theirs "$range")")
  done
  local dw aw tw
  dw=$(column_of 1 "${d[@]}" | median)
  aw=$(column_of 1 "${a[@]}" | median)
  tw=$(column_of 1 "${t[@]}" | median)
  printf '%-36s %8.3f s %8.3f s %8.3f s %7.3f %7.3f   %s / %s / %s\n' "$label" "$dw" "$aw" "$tw" \
    "$(awk -v a="$aw" -v b="$dw" 'BEGIN {print a / b}')" \
    "$(awk -v a="$dw" -v b="$tw" 'BEGIN {print a / b}')" \
    "$(joined "${d[@]}")" "$(joined "${a[@]}")" "$(joined "${t[@]}")"
}

paired "mixed: 50 live+20 stopped+50 silent" "$(net_of $mixed).11-130"
paired "silent: 10 addresses nobody has" "$(net_of $mixed).121-130"
paired "loss 20 % each way: 50 live" "$(net_of $loss).11-60"

# What the defaults say on standard error over a slow link, and one run with the -t named.
suggested() { # range
  { "$cli" -q --summary "$1" 2>&1 >/dev/null || true; } |
    sed -n 's/.* -t \([0-9][0-9]*\) or -t auto would have waited.*/\1/p'
}
slow_case() { # label delay loss
  scripts/lab.sh up --id $slow --hosts 20 --silent 10 --delay "$2" --loss "$3" --owner $$ >/dev/null
  check_route $slow
  local range="$(net_of $slow).11-40" named
  paired "$1" "$range"
  named=$(suggested "$range")
  if [[ -n $named ]]; then
    printf '%-36s the defaults name -t %s; one run with it: %s\n' "" "$named" "$(ours -t "$named" "$range")"
  else
    printf '%-36s the defaults name no -t\n' ""
  fi
  scripts/lab.sh down --id $slow >/dev/null 2>&1
}
echo
echo "20 live + 10 silent behind a slow link (one way, +- 20 %):"
slow_case "25 ms" 25+5 0
slow_case "100 ms" 100+20 0
slow_case "300 ms" 300+60 0
slow_case "600 ms" 600+120 0
slow_case "100 ms, 10 % loss each way" 100+20 10

echo
echo "sparse /24 ($(net_of $sparse).1-254, 5 hosts), norvex-cli defaults:"
first=
for i in 1 2 3; do
  start=$(now)
  out=$("$cli" -q --json "$(net_of $sparse).1-254" || true)
  end=$(now)
  outcomes=$(grep -o '"outcome":"[a-z_]*"' <<<"$out" | cut -d'"' -f4)
  counts=$(sort <<<"$outcomes" | uniq -c | awk '{printf "%s %s  ", $2, $1}')
  if [[ -z $first ]]; then first=$outcomes same=-; elif [[ $outcomes == "$first" ]]; then same=yes; else same=NO; fi
  printf '  run %d: %7.4f s   %s  same outcome per address as run 1: %s\n' "$i" \
    "$(seconds "$start" "$end")" "$counts" "$same"
done
