#!/usr/bin/env bash
# Runs a command in a network namespace of its own that has only a loopback: the machine's
# interfaces and routes do not exist there, so nothing the command sends can leave the
# machine. Labs, blocks and X sessions that the command makes hang off this namespace and
# go with it. Started inside such a namespace, it makes another one, just as well.
#
#   scripts/offline.sh COMMAND [ARG...]
#   scripts/offline.sh --check
#
# Refuses to run the command when the new namespace still has a way out. "--check" asks
# the same of the namespace it runs in: it prints the route out and fails when there is
# one. Neither sends a datagram: the kernel is asked for a route to documentation addresses
# (RFC 5737, RFC 3849), which no lab uses. The namespace needs root (unshare --net);
# package installs need the network, so they run outside.
set -euo pipefail
export PATH="$PATH:/usr/sbin:/sbin"

die() {
  echo "offline.sh: $*" >&2
  exit 1
}

# The first route out of this namespace; false when there is none.
way_out() {
  local address route
  for address in 192.0.2.1 198.51.100.1 203.0.113.1 2001:db8::1; do
    if route=$(ip route get "$address" 2>/dev/null); then
      route=${route%%$'\n'*}
      echo "${route% }"
      return 0
    fi
  done
  return 1
}

case ${1:-} in
  "")
    sed -n '7,8p' "$0" | sed 's/^# *//' >&2
    exit 2
    ;;
  --check)
    if route=$(way_out); then die "this namespace has a way out of the machine: $route"; fi
    exit 0
    ;;
esac
[[ $(id -u) -eq 0 ]] || die "needs root: it makes a network namespace (unshare --net)"
exec unshare --net -- bash -c 'ip link set lo up && bash "$0" --check && exec "$@"' "$0" "$@"
