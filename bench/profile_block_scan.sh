#!/usr/bin/env bash
# Where norvex-cli's time goes on a block of responder hosts (scripts/block.sh; root):
# CPU per answered host, the functions that take it (perf record, cpu-clock sampling, DWARF
# call graphs; this machine has no hardware counters) and the system calls (strace -c).
#
#   bench/profile_block_scan.sh [--format json|summary|csv|table] [--block CIDR]
#                               [--refused] [path/to/norvex-cli]
#
# Defaults: --json on 198.19.0.0/20 (4,096 hosts, all answering). --refused scans the same
# number of kernel-refused addresses in 127.16.0.0/12 instead.
set -euo pipefail
export PATH="$PATH:/usr/sbin:/sbin"
cd "$(dirname "$0")/.."
# Everything it sends stays on this machine: it runs inside a namespace with only a loopback.
scripts/offline.sh --check 2>/dev/null || exec scripts/offline.sh "bench/${0##*/}" "$@"
format=json
block=198.19.0.0/20
refused=
while [[ $# -gt 0 ]]; do
  case $1 in
    --format) format=${2:?}; shift 2 ;;
    --block) block=${2:?}; shift 2 ;;
    --refused) refused=1; shift ;;
    *) break ;;
  esac
done
cli=${1:-build/default/src/cli/norvex-cli}
responder=$(dirname "$(dirname "$(dirname "$cli")")")/tests/block/block_responder
[[ $(id -u) -eq 0 ]] || { echo "profile_block_scan.sh: must run as root" >&2; exit 1; }
[[ -x $cli ]] || { echo "profile_block_scan.sh: no executable $cli" >&2; exit 1; }
for tool in perf strace; do
  command -v $tool >/dev/null || { echo "profile_block_scan.sh: $tool missing" >&2; exit 1; }
done
case $format in
  json | summary | csv) flag=--$format ;;
  table) flag= ;;
  *) echo "profile_block_scan.sh: --format json, summary, csv or table" >&2; exit 2 ;;
esac
bits=${block#*/}
targets=$block
if [[ -n $refused ]]; then targets=127.16.0.0/$bits; fi

id=$((($$ % 200) + 50))
work=$(mktemp -d /dev/shm/norvex-profile-XXXXXX)
trap 'scripts/block.sh down --id $id >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
if [[ -n $refused ]]; then
  scripts/block.sh up --id $id --block 127.16.0.0/12 --empty --owner $$ 2>/dev/null
else
  scripts/block.sh up --id $id --block "$block" --responder "$responder" --owner $$ 2>/dev/null
fi
run() { scripts/block.sh exec --id $id -- "$@"; }

run /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$cli" -q $flag -r 0 "$targets" >"$work/out" || true
read -r wall user sys kb <"$work/time"
hosts=$((1 << (32 - bits)))
printf 'norvex-cli %s on %s: %s hosts, wall %.2f s, user %.2f s, sys %.2f s, %.1f µs CPU per host, peak %s kB, %s bytes out\n' \
  "${flag:-(table)}" "$targets" "$hosts" "$wall" "$user" "$sys" \
  "$(awk -v u="$user" -v s="$sys" -v n="$hosts" 'BEGIN {print (u + s) * 1e6 / n}')" "$kb" \
  "$(wc -c <"$work/out")"

run perf record -q -e cpu-clock -F 4000 --call-graph dwarf,16384 -o "$work/perf.data" \
  "$cli" -q $flag -r 0 "$targets" >/dev/null 2>&1 || true
echo
# head ends the report early, which ends perf with SIGPIPE: that is no failure.
echo "share of samples by library:"
perf report -i "$work/perf.data" --no-children --sort dso --stdio -g none 2>/dev/null |
  grep '%' | head -8 || true
echo
echo "inclusive share of samples (children), top functions:"
perf report -i "$work/perf.data" --children --sort symbol --stdio -g none 2>/dev/null |
  grep '%' | grep -v '0x0000\|0xffff' | sed 's/  */ /g' | cut -c1-110 | head -45 || true

run strace -c -o "$work/strace" "$cli" -q $flag -r 0 "$targets" >/dev/null 2>&1 || true
echo
echo "system calls (strace -c; strace itself slows each call):"
head -12 "$work/strace"
