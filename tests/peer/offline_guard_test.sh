#!/usr/bin/env bash
# As root the suite makes labs, blocks and X sessions and sends to them; it must do so
# where nothing can leave the machine:
#   - the kernel knows no route from here to an address outside every lab (documentation
#     addresses, RFC 5737 and RFC 3849; asking for a route sends nothing), so a root run
#     outside scripts/offline.sh fails the suite;
#   - where there is a default route, lab.sh up and block.sh up refuse. That namespace's
#     default route leads into its own loopback, so even a lab that came up there by
#     mistake could send nothing out.
# Needs root; exits 77 (skipped) without it.
set -uo pipefail
export PATH="$PATH:/usr/sbin:/sbin"
root=$(cd "$(dirname "$0")/../.." && pwd)

if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: needs root (without it the suite makes no labs, blocks or namespaces)"
  exit 77
fi
command -v ip >/dev/null || { echo "skipped: ip missing (Debian package iproute2)"; exit 77; }

faults=()
for address in 192.0.2.1 198.51.100.1 203.0.113.1 2001:db8::1; do
  if route=$(ip route get "$address" 2>&1); then
    route=${route%%$'\n'*}
    faults+=("this namespace has a way out of the machine: ip route get $address: $route")
  fi
done

id=$(($$ % 256))
with_default_route() { # command...
  unshare --net -- bash -c 'ip link set lo up && ip route add default dev lo && exec "$@"' _ "$@"
}
for up in "lab.sh up --id $id --hosts 0 --stopped 1" "block.sh up --id $id --empty"; do
  read -ra words <<<"$up"
  out=$(with_default_route "$root/scripts/${words[0]}" "${words[@]:1}" 2>&1 >/dev/null)
  status=$?
  if [[ $status -ne 1 || $out != *"refusing to bring a ${words[0]%.sh} up here"* ]]; then
    faults+=("$up with a default route: exit $status: $out")
    if [[ $status -eq 0 ]]; then "$root/scripts/${words[0]}" down --id "$id" >/dev/null 2>&1; fi
  fi
done

if ((${#faults[@]})); then
  printf 'FAIL: %s\n' "${faults[@]}" >&2
  exit 1
fi
echo "no way out of this namespace; lab.sh and block.sh refuse a namespace with one"
