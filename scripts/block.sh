#!/usr/bin/env bash
# Whole blocks of NetBIOS hosts for scans at scale: one network namespace that holds a block
# of addresses as a local route on its loopback, and a responder answering node status for
# each of them (tests/block/block_responder).
#
#   block.sh up     [--id N] [--block CIDR] [--silent PCT] [--refused PCT] [--threads T]
#                   [--empty] [--owner PID] [--responder PATH] [--uplink-ok]
#   block.sh exec   [--id N] -- COMMAND [ARG...]
#   block.sh down   [--id N]
#   block.sh status [--id N]
#
# Block N (0..255) owns the namespace nvxb<N> and the folder /tmp/norvex-block-<N>/. The block
# (default 198.19.0.0/16) lies inside 198.19.0.0/16, which the labs of scripts/lab.sh never
# use, or inside 127.0.0.0/8. Its addresses exist only inside the namespace: the namespace
# has nothing but its loopback, so nothing sent there can leave it, and this namespace gets
# no route to the block at all. Scanners run inside it through "exec", which first checks
# with `ip route get` that the block's first and last addresses are local there.
#
# Each address answers as a Windows-like host PC-<3rd octet>-<4th octet> in WORKGROUP, stays
# silent, or refuses (ICMP port unreachable), a fixed share of each spread over the block;
# `block_responder --block CIDR --silent S --refused R --list` prints which is which.
# --empty starts no responder: every address of the block is refused by the kernel itself.
# ICMP errors are not rate-limited inside the namespace.
#
# "up" refuses to run in a namespace with a way out of the machine (a default route) unless
# given --uplink-ok: blocks belong inside scripts/offline.sh, with the scanners that use them.
#
# With --owner the responder ends when that process does. The default id comes from
# NORVEX_BLOCK_ID, else 0. Exit codes: 0 done, 1 failure, 2 usage, 3 the id is in use.
set -euo pipefail
export PATH="$PATH:/usr/sbin:/sbin"
root=$(cd "$(dirname "$0")/.." && pwd)

die() {
  echo "block.sh: $*" >&2
  exit 1
}
usage() {
  sed -n '6,10p' "$0" | sed 's/^# *//' >&2
  exit 2
}

command=${1:-}
[[ -n $command ]] || usage
shift
id=${NORVEX_BLOCK_ID:-0}
block=198.19.0.0/16
silent=0
refused=0
threads=1
empty=
owner=
responder=$root/build/default/tests/block/block_responder
uplink_ok=
while [[ $# -gt 0 ]]; do
  case $1 in
    --id) id=${2:?}; shift 2 ;;
    --block) block=${2:?}; shift 2 ;;
    --silent) silent=${2:?}; shift 2 ;;
    --refused) refused=${2:?}; shift 2 ;;
    --threads) threads=${2:?}; shift 2 ;;
    --empty) empty=1; shift ;;
    --owner) owner=${2:?}; shift 2 ;;
    --responder) responder=${2:?}; shift 2 ;;
    --uplink-ok) uplink_ok=1; shift ;;
    --) shift; break ;;
    *) usage ;;
  esac
done
for n in "$id" "$silent" "$refused" "$threads" ${owner:+"$owner"}; do
  [[ $n =~ ^[0-9]+$ ]] || die "not a number: $n"
done
id=$((10#$id))
((id < 256)) || die "block id must be 0..255"
ns=nvxb$id
dir=/tmp/norvex-block-$id
lock=/tmp/norvex-block-$id.lock

need_root() { [[ $(id -u) -eq 0 ]] || die "must run as root (it creates a network namespace)"; }

# The block as first and last address, dotted; fails unless it lies in 198.19.0.0/16 or
# 127.0.0.0/8.
block_bounds() { # cidr
  local addr=${1%/*} bits=${1#*/} a b c d value size first
  [[ $1 == */* && $bits =~ ^[0-9]+$ && $addr =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)\.([0-9]+)$ ]] ||
    die "--block wants ADDRESS/BITS: $1"
  a=${BASH_REMATCH[1]} b=${BASH_REMATCH[2]} c=${BASH_REMATCH[3]} d=${BASH_REMATCH[4]}
  ((a < 256 && b < 256 && c < 256 && d < 256 && bits >= 8 && bits <= 32)) || die "bad block: $1"
  value=$(((a << 24) | (b << 16) | (c << 8) | d))
  size=$((1 << (32 - bits)))
  first=$((value & ~(size - 1) & 0xffffffff))
  if ! { ((bits >= 16 && first >> 16 == (198 << 8 | 19))) || ((first >> 24 == 127)); }; then
    die "a block lies inside 198.19.0.0/16 or 127.0.0.0/8: $1"
  fi
  dotted "$first"
  dotted $((first + size - 1))
}
dotted() { echo "$(($1 >> 24)).$((($1 >> 16) & 255)).$((($1 >> 8) & 255)).$(($1 & 255))"; }

# True when ADDR is a local address on the namespace's loopback.
routes_into_namespace() { # addr
  [[ $(ip -n "$ns" route get "$1" 2>/dev/null) == "local $1 dev lo "* ]]
}

take_lock() {
  exec 9>"$lock"
  flock -w 30 9 || die "block $id is busy"
}

teardown() {
  local pid
  if [[ -f $dir/responder.pid ]]; then
    pid=$(<"$dir/responder.pid")
    # Only the process that this block started, and only while it is still in the namespace.
    if [[ -e /proc/$pid && $(stat -L -c %i "/proc/$pid/ns/net" 2>/dev/null) == \
      $(stat -L -c %i "/run/netns/$ns" 2>/dev/null) ]]; then
      kill -TERM "$pid" 2>/dev/null || true
    fi
  fi
  ip netns del "$ns" 2>/dev/null || true
  rm -rf "$dir"
}

cmd_up() {
  need_root
  [[ -n $uplink_ok ]] || "$root/scripts/offline.sh" --check ||
    die "refusing to bring a block up here: run it inside scripts/offline.sh (or pass --uplink-ok)"
  local bounds first last
  bounds=$(block_bounds "$block") || exit 1
  first=${bounds%$'\n'*} last=${bounds#*$'\n'}
  ((silent + refused <= 100)) || die "--silent plus --refused at most 100"
  if [[ -z $empty ]]; then
    [[ -x $responder ]] || die "no responder at $responder (scripts/build.sh default)"
  fi
  take_lock
  if ip netns list | awk '{print $1}' | grep -qx "$ns"; then
    local prev_owner=
    [[ -f $dir/owner ]] && prev_owner=$(<"$dir/owner")
    if [[ -n $prev_owner && ! -e /proc/$prev_owner ]] || [[ ! -f $dir/ready ]]; then
      teardown
    else
      echo "block.sh: block $id is up (block.sh down --id $id)" >&2
      exit 3
    fi
  fi
  trap 'echo "block.sh: up failed, taking block $id down" >&2; teardown' EXIT
  trap 'exit 1' INT TERM
  mkdir -p "$dir"
  [[ -n $owner ]] && echo "$owner" >"$dir/owner"
  ip netns add "$ns"
  ip netns exec "$ns" sh -c 'echo 1 >/proc/sys/net/ipv6/conf/all/disable_ipv6
    echo 1 >/proc/sys/net/ipv6/conf/default/disable_ipv6
    echo 0 >/proc/sys/net/ipv4/icmp_ratelimit
    echo 10000000 >/proc/sys/net/ipv4/icmp_msgs_per_sec
    echo 10000000 >/proc/sys/net/ipv4/icmp_msgs_burst'
  ip -n "$ns" link set lo up
  if [[ $first != 127.* ]]; then
    ip -n "$ns" route add local "$block" dev lo
  fi
  routes_into_namespace "$first" && routes_into_namespace "$last" ||
    die "$block is not local inside $ns"
  if [[ -z $empty ]]; then
    ip netns exec "$ns" "$responder" --block "$block" --silent "$silent" --refused "$refused" \
      --threads "$threads" ${owner:+--owner "$owner"} </dev/null >"$dir/responder.log" 2>&1 9>&- &
    echo $! >"$dir/responder.pid"
    local deadline=$((SECONDS + 10))
    until grep -qx ready "$dir/responder.log" 2>/dev/null; do
      [[ -e /proc/$(<"$dir/responder.pid") ]] || die "responder ended: $(cat "$dir/responder.log")"
      ((SECONDS < deadline)) || die "responder not ready after 10 s"
      sleep 0.05
    done
  fi
  printf '%s\t%s\t%s\t%s\n' "$block" "$silent" "$refused" "${empty:+empty}" >"$dir/ready"
  trap - EXIT INT TERM
  echo "block $id up: $block ($first-$last) local in namespace $ns" >&2
}

cmd_exec() {
  need_root
  [[ $# -gt 0 ]] || usage
  [[ -f $dir/ready ]] || die "block $id is not up"
  local cidr bounds
  cidr=$(cut -f1 "$dir/ready")
  bounds=$(block_bounds "$cidr") || exit 1
  routes_into_namespace "${bounds%$'\n'*}" && routes_into_namespace "${bounds#*$'\n'}" ||
    die "$cidr does not route into $ns; not running $1"
  exec ip netns exec "$ns" "$@"
}

cmd_down() {
  need_root
  take_lock
  teardown
  echo "block $id down" >&2
}

cmd_status() {
  [[ -f $dir/ready ]] || { echo "block $id: not up" >&2; exit 1; }
  cat "$dir/ready"
}

case $command in
  up) cmd_up ;;
  exec) cmd_exec "$@" ;;
  down) cmd_down ;;
  status) cmd_status ;;
  *) usage ;;
esac
