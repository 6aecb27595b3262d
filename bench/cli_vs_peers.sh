#!/usr/bin/env bash
# norvex-cli beside Samba's nmblookup -A, nbtscan and a floor of our own, on labs of nmbd
# hosts (scripts/lab.sh) and on whole blocks of responder hosts (scripts/block.sh); root.
# Prints each figure and its ratio in one table:
#   1  one live host, whole process, vs nmblookup -A              (target: ratio <= 0.5)
#   2  200 live hosts vs nbtscan with its defaults, all answered  (target: ratio <= 0.25)
#   3  50 live + 50 silent + 20 refused, both with timeout 1000 ms and no retry (nbtscan's
#      defaults, which refuse an explicit -m 0),
#      every live host found                                      (target: ratio <= 1.0)
#   4  peak memory of the 200-host scan (/usr/bin/time -v)
#   5  a /16 of 65,536 live hosts, --json to a file: at the highest rate (--rate 1000000),
#      at a high one and at the default rate (4,000 a second), wall, CPU (user+sys), peak
#      RSS and answered count beside nbstat_floor (plain C with sendmmsg/recvmmsg, the same
#      socket set-up) at the same rates, and nbtscan's wall and found count
#      (targets: --rate 1000000 CPU per host and wall <= 1.3x the floor, 0 missed; default
#      rate wall <= 1.03x what the rate allows, CPU <= 1.5x the floor)
#   6  a /20 of live hosts and one host: CPU per host beside the floor's, and the fixed
#      start-up                         (targets: /20 CPU per host <= 2x, one host <= 15 ms)
#   7  peak RSS of 1,048,576 targets (127.16.0.0/12, all refused by the kernel in a namespace
#      with only loopback) beside a /16 scan        (targets: each <= 12 MB, ratio <= 1.2)
#   8  a default-rate /16 scan while nbstat_forger sends 100,000 forged answers a second to
#      its port (random ids, sources inside the block, port 137; the port read from
#      /proc/net/udp, or given with --source-port), on the answering block and on one where
#      a third of the hosts are silent: CPU with and without the flood, and every host whose
#      outcome, computer name, workgroup or MAC differs, or that shows the forged answer
#                                                  (targets: ratio <= 1.2, no host changed)
# Each /16 figure is the run of median wall of 3; each flood figure the median CPU of 3.
#
#   [NORVEX_LAB_ID=N] [NORVEX_BLOCK_ID=M] bench/cli_vs_peers.sh
#       [--labs-only | --blocks-only | --flood-only] [path/to/norvex-cli]
#   (default: build/default/src/cli/norvex-cli; the responder and the floor are taken from
#   the same build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
# A package install needs the network, so it comes before going offline.
[[ -x /usr/bin/time ]] || apt-get install -y time >/dev/null
# Everything it sends stays on this machine: it runs inside a namespace with only a loopback.
scripts/offline.sh --check 2>/dev/null || exec scripts/offline.sh "bench/${0##*/}" "$@"
labs=1
blocks=1
flood=1
case ${1:-} in
  --labs-only) blocks= flood=; shift ;;
  --blocks-only) labs= flood=; shift ;;
  --flood-only) labs= blocks=; shift ;;
esac
cli=${1:-build/default/src/cli/norvex-cli}
build=$(dirname "$(dirname "$(dirname "$cli")")")
responder=$build/tests/block/block_responder
floor=$build/bench/nbstat_floor
forger=$build/bench/nbstat_forger
[[ $(id -u) -eq 0 ]] || { echo "cli_vs_peers.sh: must run as root (labs)" >&2; exit 1; }
[[ -x $cli ]] || { echo "cli_vs_peers.sh: no executable $cli" >&2; exit 1; }
command -v nbtscan >/dev/null || { echo "cli_vs_peers.sh: nbtscan missing (apt-get install nbtscan)" >&2; exit 1; }
if [[ -n $blocks$flood ]]; then
  for tool in "$responder" "$floor" "$forger"; do
    [[ -x $tool ]] || { echo "cli_vs_peers.sh: no executable $tool (scripts/build.sh default)" >&2; exit 1; }
  done
fi

# Ids of the labs and blocks: NORVEX_LAB_ID and NORVEX_LAB_ID + 1, NORVEX_BLOCK_ID and
# NORVEX_BLOCK_ID + 1 when given, else taken from this process's id.
if [[ -n ${NORVEX_LAB_ID:-} ]]; then
  big=$NORVEX_LAB_ID
  mixed=$((big + 1))
else
  big=$((200 + $$ % 25))
  mixed=$((big + 25))
fi
block=${NORVEX_BLOCK_ID:-$(($$ % 250))}
empty=$((block + 1))
silent=$((block + 2))
work=/dev/shm/norvex-bench-$$
cleanup() {
  if [[ -n $labs ]]; then
    scripts/lab.sh down --id $big >/dev/null 2>&1 || true
    scripts/lab.sh down --id $mixed >/dev/null 2>&1 || true
  fi
  if [[ -n $blocks$flood ]]; then
    scripts/block.sh down --id $block >/dev/null 2>&1 || true
    scripts/block.sh down --id $empty >/dev/null 2>&1 || true
    scripts/block.sh down --id $silent >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work"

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
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.3f", a / b; else print "-"}'; }

lab_cases() {
  echo "bringing up lab $big (200 hosts) and lab $mixed (50 + 20 stopped + 50 silent)..." >&2
  scripts/lab.sh up --id $big --hosts 200 --owner $$ >/dev/null
  scripts/lab.sh up --id $mixed --hosts 50 --stopped 20 --silent 50 --owner $$ >/dev/null
  local big_net=198.18.$big mixed_net=198.18.$mixed
  local client_conf=/tmp/norvex-lab-$big/client/smb.conf

  local one=$big_net.11 ours1 theirs1
  ours1=$(median 9 "$cli" -q "$one")
  theirs1=$(median 9 nmblookup -s "$client_conf" -A "$one")

  local range200=$big_net.11-210 ours2 theirs2 answered2 found2
  ours2=$(median 5 "$cli" -q --summary "$range200")
  theirs2=$(median 5 nbtscan "$range200")
  answered2=$("$cli" -q --summary "$range200" | grep -v '(malformed' | grep -c '(rtt ' || true)
  found2=$(nbtscan -q -s , "$range200" | grep -c . || true)

  local range_mixed=$mixed_net.11-130 ours3 theirs3 answered3 found3
  ours3=$(median 3 "$cli" -q -t 1000 -r 0 --summary "$range_mixed")
  theirs3=$(median 3 nbtscan -t 1000 "$range_mixed")
  answered3=$("$cli" -q -t 1000 -r 0 --summary "$range_mixed" | grep -v '(malformed' | grep -c '(rtt ' || true)
  found3=$(nbtscan -q -t 1000 -s , "$range_mixed" | grep -c . || true)

  local peak_ours peak_theirs
  peak_ours=$(/usr/bin/time -v "$cli" -q --summary "$range200" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}')
  peak_theirs=$(/usr/bin/time -v nbtscan "$range200" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}')

  printf '%-44s %11s %11s %7s\n' "" "norvex-cli" "peer" "ratio"
  row "1 host, whole process (vs nmblookup -A)" "$ours1" "$theirs1" 0.5
  row "200 live hosts (vs nbtscan defaults)" "$ours2" "$theirs2" 0.25
  row "50 live+50 silent+20 refused, t=1000 r=0" "$ours3" "$theirs3" 1.0
  printf '%-44s %9s   %9s\n' "  hosts answered of 200" "$answered2" "$found2"
  printf '%-44s %9s   %9s\n' "  live hosts found of 50" "$answered3" "$found3"
  printf '%-44s %7s kB  %7s kB\n' "peak RSS, 200-host scan" "$peak_ours" "$peak_theirs"
}

# One measured run inside block ID's namespace: prints "wall cpu peak-kB answered".
# COUNTER is what is counted in the output: answered or refused JSON lines (json, json-refused),
# lines (lines), or the floor's own count of answers or refusals (floor, floor-refused).
measured() { # id counter command...
  local id=$1 counter=$2
  shift 2
  scripts/block.sh exec --id "$id" -- /usr/bin/time -f '%e %U %S %M' -o "$work/time" \
    "$@" >"$work/out" 2>"$work/err" || true
  local answered
  case $counter in
    json) answered=$(grep -c '"outcome":"answered"' "$work/out" || true) ;;
    lines) answered=$(grep -c . "$work/out" || true) ;;
    json-refused) answered=$(grep -c '"outcome":"refused"' "$work/out" || true) ;;
    floor) answered=$(awk '/^answered/ {print $2}' "$work/err") ;;
    floor-refused) answered=$(awk '/^answered/ {print $4}' "$work/err") ;;
  esac
  awk -v n="${answered:-0}" 'END {printf "%s %.2f %s %s\n", $1, $2 + $3, $4, n}' "$work/time"
  rm -f "$work/out"
}
# The run of median wall of three.
median_run() { # id counter command...
  local i
  for ((i = 0; i < 3; i++)); do measured "$@"; done | sort -g | sed -n 2p
}
scan_row() { # label "wall cpu kB answered" floor-run
  local wall cpu kb answered fwall fcpu fanswered
  read -r wall cpu kb answered <<<"$2"
  read -r fwall fcpu _ fanswered <<<"$3"
  local per_host floor_per_host
  per_host=$(awk -v c="$cpu" -v n="$answered" 'BEGIN {if (n > 0) printf "%.1f", c * 1e6 / n; else print "-"}')
  floor_per_host=$(awk -v c="$fcpu" -v n="$fanswered" 'BEGIN {if (n > 0) printf "%.1f", c * 1e6 / n; else print "-"}')
  printf '%-30s %8.2f %8.2f %9s %8s %8s %10s %9s\n' "$1" "$wall" "$cpu" "$kb" "$answered" "$per_host" \
    "$(ratio "$wall" "$fwall")" "$(ratio "$per_host" "$floor_per_host")"
}

block_cases() {
  local net=198.19.0.0/16 rate=100000 size=65536 default_rate=4000
  echo "bringing up block $block ($net, every address answering) and block $empty (127.16.0.0/12, empty)..." >&2
  scripts/block.sh up --id $block --block $net --responder "$responder" --owner $$ 2>/dev/null
  scripts/block.sh up --id $empty --block 127.16.0.0/12 --empty --owner $$ 2>/dev/null

  local floor_free floor_rate cli_free cli_rate floor_default cli_default
  floor_free=$(median_run $block floor "$floor" 198.19.0.0 $size 0 1000)
  floor_rate=$(median_run $block floor "$floor" 198.19.0.0 $size $rate 1000)
  cli_free=$(median_run $block json "$cli" -q --json --all-addresses --rate 1000000 $net)
  cli_rate=$(median_run $block json "$cli" -q --json --all-addresses --rate $rate $net)
  # The default rate takes some 16 s a run: one run each.
  floor_default=$(measured $block floor "$floor" 198.19.0.0 $size $default_rate 1000)
  cli_default=$(measured $block json "$cli" -q --json --all-addresses $net)
  local floor_small cli_small cli_one floor_one
  floor_small=$(median_run $block floor "$floor" 198.19.0.0 4096 0 1000)
  cli_small=$(median_run $block json "$cli" -q --json --all-addresses --rate 1000000 198.19.0.0/20)
  cli_one=$(median_run $block json "$cli" -q --json 198.19.0.1)
  floor_one=$(median_run $block floor "$floor" 198.19.0.1 1 0 1000)
  local nbt=() i
  for ((i = 0; i < 3; i++)); do
    nbt+=("$(measured $block lines nbtscan -q -s , $net)")
  done
  local nbt_run
  nbt_run=$(printf '%s\n' "${nbt[@]}" | sort -g | sed -n 2p)

  local rss16 rss12 floor12
  rss16=$(measured $empty json-refused "$cli" -q --json -r 0 --rate 1000000 127.16.0.0/16)
  rss12=$(measured $empty json-refused "$cli" -q --json -r 0 --rate 1000000 127.16.0.0/12)
  floor12=$(measured $empty floor-refused "$floor" 127.16.0.0 1048576 0 1000)

  echo
  echo "/16 of $size live hosts ($net, block_responder), --json written to a file"
  printf '%-30s %8s %8s %9s %8s %8s %10s %9s\n' "" "wall s" "CPU s" "peak kB" "answered" "µs/host" \
    "wall/floor" "CPU/floor"
  scan_row "norvex-cli, --rate 1000000" "$cli_free" "$floor_free"
  scan_row "nbstat_floor, no rate limit" "$floor_free" "$floor_free"
  scan_row "norvex-cli, --rate $rate" "$cli_rate" "$floor_rate"
  scan_row "nbstat_floor, $rate/s" "$floor_rate" "$floor_rate"
  scan_row "norvex-cli, default rate" "$cli_default" "$floor_default"
  scan_row "nbstat_floor, $default_rate/s" "$floor_default" "$floor_default"
  scan_row "nbtscan (found count)" "$nbt_run" "$floor_free"
  local dwall
  read -r dwall _ <<<"$cli_default"
  printf '%-30s %8s   (target <= 1.03)\n' "default rate wall / allowed" \
    "$(ratio "$dwall" "$(awk -v n=$size -v r=$default_rate 'BEGIN {print n / r}')")"
  local cli_wall nbt_wall
  read -r cli_wall _ <<<"$cli_free"
  read -r nbt_wall _ <<<"$nbt_run"
  printf '%-30s %8s   (answered %d)\n' \
    "norvex-cli wall / nbtscan wall" "$(ratio "$cli_wall" "$nbt_wall")" $size

  echo
  echo "a /20 (4,096 live hosts) and one host, --json to a file"
  printf '%-30s %8s %8s %9s %8s %8s %10s %9s\n' "" "wall s" "CPU s" "peak kB" "answered" "µs/host" \
    "wall/floor" "CPU/floor"
  scan_row "norvex-cli, /20" "$cli_small" "$floor_small"
  scan_row "nbstat_floor, /20" "$floor_small" "$floor_small"
  scan_row "norvex-cli, one host" "$cli_one" "$floor_one"
  scan_row "nbstat_floor, one host" "$floor_one" "$floor_one"
  local owall
  read -r owall _ <<<"$cli_one"
  printf '%-30s %8.1f   (target <= 15 ms)\n' "one host, whole process, ms" "$(awk -v w="$owall" 'BEGIN {print w * 1000}')"

  echo
  echo "peak RSS, every target refused (127.16.0.0/12 in a namespace with only loopback)"
  printf '%-30s %8s %8s %9s %8s\n' "" "wall s" "CPU s" "peak kB" "refused"
  local w c k a
  read -r w c k a <<<"$rss16"
  printf '%-30s %8.2f %8.2f %9s %8s\n' "norvex-cli, /16 (65,536)" "$w" "$c" "$k" "$a"
  local k16=$k
  read -r w c k a <<<"$rss12"
  printf '%-30s %8.2f %8.2f %9s %8s\n' "norvex-cli, /12 (1,048,576)" "$w" "$c" "$k" "$a"
  local k12=$k
  read -r w c k a <<<"$floor12"
  printf '%-30s %8.2f %8.2f %9s %8s\n' "nbstat_floor, /12" "$w" "$c" "$k" "$a"
  local klive
  read -r _ _ klive _ <<<"$cli_free"
  printf '%-30s %8s   (/12 refused over /16 refused; target <= 1.2)\n' "peak RSS ratio" "$(ratio "$k12" "$k16")"
  printf '%-30s %8s   (/12 refused, target <= 12,288 kB)\n' "peak RSS / 12 MB" "$(ratio "$k12" 12288)"
  printf '%-30s %8s   (/12 refused over the live /16 scan above)\n' "" "$(ratio "$k12" "$klive")"
  printf '%-30s %8s   (live /16, target <= 12,288 kB)\n' "peak RSS / 12 MB" "$(ratio "$klive" 12288)"
}

# One default-rate scan of block ID's /16, under a flood of forged answers unless FORGE is
# "none" ("proc": the forger reads the scanner's port, "port": the scanner is given
# --source-port 40137); prints "cpu forged". Each host's outcome, names and MAC go to KEYS.
flood_run() { # id forge keys
  local id=$1 forge=$2 keys=$3 forger_pid= port_args=()
  [[ $forge == port ]] && port_args=(--source-port 40137)
  if [[ $forge != none ]]; then
    # It ends by itself after 60 s should the scan fail; else when told.
    scripts/block.sh exec --id "$id" -- "$forger" 198.19.0.0 65536 100000 60 \
      ${port_args[0]:+--port 40137} 2>"$work/forger" &
    forger_pid=$!
  fi
  scripts/block.sh exec --id "$id" -- /usr/bin/time -f '%e %U %S %M' -o "$work/time" \
    "$cli" -q --json --all-addresses "${port_args[@]}" 198.19.0.0/16 >"$work/out" 2>"$work/err" || true
  local forged=0
  if [[ -n $forger_pid ]]; then
    kill -TERM "$forger_pid" 2>/dev/null || true
    wait "$forger_pid" || true
    forged=$(awk '/^port/ {print $4}' "$work/forger")
  fi
  python3 -c '
import json, sys
for line in sys.stdin:
    h = json.loads(line)
    print(h["address"], h["outcome"], h["computer_name"], h["workgroup"], h["mac"],
          "FORGED" in line)' <"$work/out" | sort >"$keys"
  rm -f "$work/out"
  awk -v f="${forged:-0}" 'END {printf "%.2f %s\n", $2 + $3, f}' "$work/time"
}
# CPU of the median of three runs; KEYS of the last.
flood_median() { # id forge keys
  local i
  for ((i = 0; i < 3; i++)); do flood_run "$@"; done | sort -g | sed -n 2p
}
flood_row() { # label clean-run flooded-run clean-keys flooded-keys
  local cpu forged clean_cpu changed forged_hosts
  read -r clean_cpu _ <<<"$2"
  read -r cpu forged <<<"$3"
  changed=$(comm -3 "$4" "$5" | awk '{print $1}' | sort -u | grep -c . || true)
  forged_hosts=$(awk '$6 == "True"' "$5" | grep -c . || true)
  printf '%-36s %8.2f %8.2f %9s %7s %8s %7s\n' "$1" "$clean_cpu" "$cpu" \
    "$(ratio "$cpu" "$clean_cpu")" "$forged" "$changed" "$forged_hosts"
}

flood_cases() {
  echo "bringing up block $block (198.19.0.0/16, every address answering) and block $silent (a third silent)..." >&2
  scripts/block.sh up --id $block --block 198.19.0.0/16 --responder "$responder" --owner $$ 2>/dev/null ||
    [[ $? -eq 3 ]]
  scripts/block.sh up --id $silent --block 198.19.0.0/16 --silent 33 --responder "$responder" \
    --owner $$ 2>/dev/null
  local clean proc port clean_s proc_s
  clean=$(flood_median $block none "$work/clean")
  proc=$(flood_median $block proc "$work/proc")
  port=$(flood_median $block port "$work/port")
  clean_s=$(flood_median $silent none "$work/clean_s")
  proc_s=$(flood_median $silent proc "$work/proc_s")
  echo
  echo "default-rate /16 scans under 100,000 forged answers a second (nbstat_forger), --json"
  printf '%-36s %8s %8s %9s %7s %8s %7s\n' "" "CPU s" "flooded" "ratio" "forged" "changed" "forged"
  printf '%-36s %8s %8s %9s %7s %8s %7s\n' "" "" "CPU s" "(<= 1.2)" "sent" "hosts" "shown"
  flood_row "every host answers, port from /proc" "$clean" "$proc" "$work/clean" "$work/proc"
  flood_row "every host answers, --source-port" "$clean" "$port" "$work/clean" "$work/port"
  flood_row "a third silent, port from /proc" "$clean_s" "$proc_s" "$work/clean_s" "$work/proc_s"
}

if [[ -n $labs ]]; then lab_cases; fi
if [[ -n $blocks ]]; then block_cases; fi
if [[ -n $flood ]]; then flood_cases; fi
