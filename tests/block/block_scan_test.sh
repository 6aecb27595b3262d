#!/usr/bin/env bash
# Runs a python driver against norvex-cli inside a block of answering hosts of its own, in
# the block's namespace: the driver gets the scanner's path and the block, and says itself
# what it checked. Needs root; exits 77 (skipped) without it.
#
#   block_scan_test.sh RESPONDER NORVEX_CLI CIDR_BITS DRIVER.py [ARG...]
set -euo pipefail
export PATH="$PATH:/usr/sbin:/sbin"
responder=${1:?usage: block_scan_test.sh RESPONDER NORVEX_CLI BITS DRIVER.py [ARG...]}
cli=${2:?}
bits=${3:?}
driver=${4:?}
shift 4
block_sh=$(cd "$(dirname "$0")/../.." && pwd)/scripts/block.sh

if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: needs root (it creates a network namespace)"
  exit 77
fi
command -v python3 >/dev/null || { echo "skipped: python3 missing"; exit 77; }

id=
cleanup() { [[ -n $id ]] && "$block_sh" down --id "$id" >/dev/null 2>&1; }
trap cleanup EXIT
first=$((64 + $$ % 128))
for ((attempt = 0; attempt < 64; attempt++)); do
  try=$(((first + attempt) % 256))
  rc=0
  "$block_sh" up --id "$try" --block "198.19.0.0/$bits" --responder "$responder" --owner $$ \
    2>/dev/null || rc=$?
  if ((rc == 0)); then
    id=$try
    break
  fi
  ((rc == 3)) || { echo "block.sh up failed ($rc)" >&2; exit 1; }
done
[[ -n $id ]] || { echo "no free block id near $first" >&2; exit 1; }
"$block_sh" exec --id "$id" -- python3 "$driver" "$cli" "198.19.0.0/$bits" "$@"
