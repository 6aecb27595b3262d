#!/usr/bin/env bash
# norvex-cli beside Samba's nmblookup -A and nbtscan, against two labs of nmbd hosts
# (scripts/lab.sh; root). Prints each figure and its ratio in one table:
#   1  one live host, whole process, vs nmblookup -A              (target: ratio <= 0.5)
#   2  200 live hosts vs nbtscan with its defaults, all answered  (target: ratio <= 0.25)
#   3  50 live + 50 silent + 20 refused, both with timeout 1000 ms and no retry (nbtscan's
#      defaults, which refuse an explicit -m 0),
#      every live host found                                      (target: ratio <= 1.0)
#   4  peak memory of the 200-host scan (/usr/bin/time -v)
#
#   bench/cli_vs_peers.sh [path/to/norvex-cli]   (default: build-cli/src/cli/norvex-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${1:-build-cli/src/cli/norvex-cli}
[[ $(id -u) -eq 0 ]] || { echo "cli_vs_peers.sh: must run as root (labs)" >&2; exit 1; }
[[ -x $cli ]] || { echo "cli_vs_peers.sh: no executable $cli" >&2; exit 1; }
command -v nbtscan >/dev/null || { echo "cli_vs_peers.sh: nbtscan missing (apt-get install nbtscan)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || apt-get install -y time >/dev/null

big=$((200 + $$ % 25))
mixed=$((big + 25))
trap 'scripts/lab.sh down --id $big >/dev/null 2>&1 || true; scripts/lab.sh down --id $mixed >/dev/null 2>&1 || true' EXIT
echo "bringing up lab $big (200 hosts) and lab $mixed (50 + 20 stopped + 50 silent)..." >&2
scripts/lab.sh up --id $big --hosts 200 --owner $$ >/dev/null
scripts/lab.sh up --id $mixed --hosts 50 --stopped 20 --silent 50 --owner $$ >/dev/null
big_net=198.18.$big
mixed_net=198.18.$mixed
client_conf=/tmp/norvex-lab-$big/client/smb.conf

# Wall seconds of a command (its output discarded), as a decimal.
wall() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.6f\n", b - a}'
}
# Median of N runs.
median() {
  local n=$1 i
  shift
  for ((i = 0; i < n; i++)); do wall "$@"; done | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'
}
row() { # label ours theirs target
  printf '%-44s %9.4f s %9.4f s %7.3f   (target <= %s)\n' "$1" "$2" "$3" "$(awk -v a="$2" -v b="$3" 'BEGIN {print a / b}')" "$4"
}

one=$big_net.11
ours1=$(median 9 "$cli" -q "$one")
theirs1=$(median 9 nmblookup -s "$client_conf" -A "$one")

range200=$big_net.11-210
ours2=$(median 5 "$cli" -q --summary "$range200")
theirs2=$(median 5 nbtscan "$range200")
answered2=$("$cli" -q --summary "$range200" | grep -vc '(' || true)
found2=$(nbtscan -q -s , "$range200" | grep -c . || true)

range_mixed=$mixed_net.11-130
ours3=$(median 3 "$cli" -q -t 1000 -r 0 --summary "$range_mixed")
theirs3=$(median 3 nbtscan -t 1000 "$range_mixed")
answered3=$("$cli" -q -t 1000 -r 0 --summary "$range_mixed" | grep -vc '(' || true)
found3=$(nbtscan -q -t 1000 -s , "$range_mixed" | grep -c . || true)

peak_ours=$(/usr/bin/time -v "$cli" -q --summary "$range200" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}')
peak_theirs=$(/usr/bin/time -v nbtscan "$range200" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}')

printf '%-44s %11s %11s %7s\n' "" "norvex-cli" "peer" "ratio"
row "1 host, whole process (vs nmblookup -A)" "$ours1" "$theirs1" 0.5
row "200 live hosts (vs nbtscan defaults)" "$ours2" "$theirs2" 0.25
row "50 live+50 silent+20 refused, t=1000 r=0" "$ours3" "$theirs3" 1.0
printf '%-44s %9s   %9s\n' "  hosts answered of 200" "$answered2" "$found2"
printf '%-44s %9s   %9s\n' "  live hosts found of 50" "$answered3" "$found3"
printf '%-44s %7s kB  %7s kB\n' "peak RSS, 200-host scan" "$peak_ours" "$peak_theirs"
