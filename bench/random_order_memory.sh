#!/usr/bin/env bash
# Peak memory of norvex-cli's random order, which keeps nothing per target: a random-order
# scan of 127.0.0.0/8 (16,777,214 targets, every one refused by the kernel, each scan in a
# network namespace of its own with only a loopback, no responder and no limit on ICMP
# errors) beside scans of a /16 there in the given and in random order. Prints wall time, requests a second and peak
# RSS of each, and the ratio of the /8's peak to the /16's (target: ratio <= 1.2). Root.
#
#   bench/random_order_memory.sh [path/to/norvex-cli]
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${1:-build/default/src/cli/norvex-cli}
[[ $(id -u) -eq 0 ]] || { echo "random_order_memory.sh: needs root" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs a command in a namespace of its own that has nothing but a loopback.
alone() { # command...
  unshare --net -- sh -c '
    ip link set lo up || exit 1
    if ip route get 192.0.2.1 >/dev/null 2>&1; then
      echo "random_order_memory.sh: the namespace has a way out" >&2; exit 1
    fi
    echo 0 >/proc/sys/net/ipv4/icmp_ratelimit
    echo 10000000 >/proc/sys/net/ipv4/icmp_msgs_per_sec
    echo 10000000 >/proc/sys/net/ipv4/icmp_msgs_burst
    exec "$@"' alone "$@"
}

# Prints "wall peak-kB lines" of one scan.
measured() { # targets options...
  alone /usr/bin/time -f '%e %M' -o "$work/time" \
    "$cli" -q --json --rate 1000000 -r 0 -t 500 "$@" >"$work/out" 2>/dev/null || true
  echo "$(tail -n 1 "$work/time") $(wc -l <"$work/out")"
}

printf '%-34s %9s %12s %10s %10s\n' scan targets requests/s wall_s peak_kB
row() { # label result
  local wall kb lines
  read -r wall kb lines <<<"$2"
  printf '%-34s %9d %12.0f %10.2f %10d\n' "$1" "$lines" "$(echo "$lines / $wall" | bc -l)" "$wall" "$kb"
}
given16=$(measured 127.1.0.0/16)
row "/16, given order" "$given16"
random16=$(measured 127.1.0.0/16 --order random --seed 1)
row "/16, random order" "$random16"
random8=$(measured 127.0.0.0/8 --order random --seed 1)
row "127.0.0.0/8, random order" "$random8"
printf 'peak RSS ratio /8 random to /16 random: %.2f\n' \
  "$(echo "$(cut -d' ' -f2 <<<"$random8") / $(cut -d' ' -f2 <<<"$random16")" | bc -l)"
