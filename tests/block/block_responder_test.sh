#!/usr/bin/env bash
# The block responder against clients that are not ours, inside a block's namespace:
#   - nbtscan finds exactly the addresses that `block_responder --list` calls answering;
#   - Samba's nmblookup -A reads each sampled host's names, flags and MAC as a Windows-like host;
#   - a connected UDP socket gets ECONNREFUSED from a refused address and nothing from a silent
#     one, so the ICMP the responder forges is one that a kernel accepts;
#   - block.sh refuses blocks outside 198.19.0.0/16 and 127.0.0.0/8 and makes no namespace.
# Needs root; exits 77 (skipped) without it.
#
#   block_responder_test.sh path/to/block_responder
set -euo pipefail
export PATH="$PATH:/usr/sbin:/sbin"
responder=${1:?usage: block_responder_test.sh path/to/block_responder}
root=$(cd "$(dirname "$0")/../.." && pwd)
block_sh=$root/scripts/block.sh

for tool in nbtscan nmblookup python3 ip; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done

source "$(dirname "$0")/block_test_common.sh"

# Unsafe blocks: each must fail before any namespace exists.
for bad in 10.0.0.0/16 198.18.0.0/16 198.19.0.0/15 198.20.0.0/16 8.8.8.0/24 198.19.0.0/33; do
  probe=$((200 + RANDOM % 50))
  had=$(ip netns list | awk '{print $1}' | grep -cx "nvxb$probe" || true)
  if "$block_sh" up --id "$probe" --block "$bad" --empty >/dev/null 2>&1; then
    fail "block.sh up accepted $bad"
    "$block_sh" down --id "$probe" >/dev/null 2>&1
  elif ((had == 0)) && ip netns list | awk '{print $1}' | grep -qx "nvxb$probe"; then
    fail "block.sh up left namespace nvxb$probe after refusing $bad"
  fi
done

# A /24 of its own: a third of it silent, a fifth refused, spread over the block.
block_up $(($$ % 256)) "198.19.{}.0/24" --silent 33 --refused 20 --responder "$responder"
prefix=198.19.$id

"$responder" --block "$net" --silent 33 --refused 20 --list >"$work/states"
grep -P '\tanswering$' "$work/states" | cut -f1 | sort >"$work/answering"
grep -P '\tsilent$' "$work/states" | cut -f1 >"$work/silent"
grep -P '\trefused$' "$work/states" | cut -f1 >"$work/refused"
[[ $(wc -l <"$work/states") -eq 256 ]] || fail "--list printed $(wc -l <"$work/states") addresses"
for state in answering silent refused; do
  [[ -s $work/$state ]] || fail "no $state address in the block"
done

"$block_sh" exec --id "$id" -- nbtscan -q -s , "$prefix.0/24" >"$work/nbtscan" 2>/dev/null || true
cut -d, -f1 "$work/nbtscan" | sort -u >"$work/found"
if ! diff -q "$work/answering" "$work/found" >/dev/null; then
  fail "nbtscan found $(wc -l <"$work/found") hosts, not the $(wc -l <"$work/answering") answering: $(diff "$work/answering" "$work/found" | head -5 | tr '\n' ' ')"
fi

mkdir -p "$work/samba"/{lock,state,cache,private,pid,ncalrpc,log}
cat >"$work/smb.conf" <<EOF
[global]
  netbios name = BLOCKTEST
  workgroup = WORKGROUP
  lock directory = $work/samba/lock
  state directory = $work/samba/state
  cache directory = $work/samba/cache
  private dir = $work/samba/private
  pid directory = $work/samba/pid
  ncalrpc dir = $work/samba/ncalrpc
  log file = $work/samba/log/log.%m
  name resolve order = bcast
  wins server =
EOF
for address in $(head -n 3 "$work/answering") $(tail -n 1 "$work/answering"); do
  IFS=. read -r -a octets <<<"$address"
  name=$(printf 'PC-%03d-%03d' "${octets[2]}" "${octets[3]}")
  mac=$(printf '02-4E-56-%02X-%02X-%02X' "${octets[1]}" "${octets[2]}" "${octets[3]}")
  "$block_sh" exec --id "$id" -- timeout 5 nmblookup -s "$work/smb.conf" -A "$address" \
    >"$work/lookup" 2>&1 || true
  expected=$(printf '%s\n' \
    "$(printf '\t%-15s <00> -         B <ACTIVE> ' "$name")" \
    "$(printf '\t%-15s <00> - <GROUP> B <ACTIVE> ' WORKGROUP)" \
    "$(printf '\t%-15s <20> -         B <ACTIVE> ' "$name")" \
    "$(printf '\t%-15s <1e> - <GROUP> B <ACTIVE> ' WORKGROUP)")
  got=$(grep -P '^\t' "$work/lookup" | grep -v 'MAC Address' || true)
  [[ $got == "$expected" ]] || fail "nmblookup -A $address read: $(cat "$work/lookup")"
  grep -q "MAC Address = $mac" "$work/lookup" || fail "nmblookup -A $address: no MAC $mac"
done

# One request on a connected socket each: an answer, ECONNREFUSED or a timeout.
cat >"$work/ask.py" <<'EOF'
import socket, sys
request = bytes.fromhex("30390000000100000000000020434b" + "41" * 30 + "0000210001")
for address in sys.argv[1:]:
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.settimeout(1.0)
    s.connect((address, 137))
    s.send(request)
    try:
        reply = s.recv(1500)
        print(address, "answering" if reply[:2] == request[:2] else "foreign")
    except ConnectionRefusedError:
        print(address, "refused")
    except socket.timeout:
        print(address, "silent")
    s.close()
EOF
sample=$( (head -n 3 "$work/answering"; head -n 3 "$work/silent"; head -n 3 "$work/refused") | tr '\n' ' ')
"$block_sh" exec --id "$id" -- python3 "$work/ask.py" $sample >"$work/asked"
while read -r address state; do
  expected=$(awk -v a="$address" '$1 == a {print $2}' "$work/states")
  [[ $state == "$expected" ]] || fail "$address was $state, --list says $expected"
done <"$work/asked"
[[ $(wc -l <"$work/asked") -eq 9 ]] || fail "asked 9 addresses, got $(wc -l <"$work/asked") outcomes"

finish "block responder: $(wc -l <"$work/answering") answering, $(wc -l <"$work/silent") silent, $(wc -l <"$work/refused") refused, all as listed"
