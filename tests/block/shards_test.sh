#!/usr/bin/env bash
# norvex-cli's shares of a whole /16 of responder hosts, inside a block's namespace: four
# processes, each asking one share of the same random order at once, give every address of
# the block exactly once between them, and their merged JSON lines hold the outcomes and
# names of one whole scan of the block; the outcomes follow the responder's own list.
# Needs root; exits 77 (skipped) without it.
#
#   shards_test.sh path/to/norvex-cli path/to/block_responder
set -euo pipefail
export PATH="$PATH:/usr/sbin:/sbin"
cli=${1:?usage: shards_test.sh path/to/norvex-cli path/to/block_responder}
responder=${2:?usage: shards_test.sh path/to/norvex-cli path/to/block_responder}
root=$(cd "$(dirname "$0")/../.." && pwd)
block_sh=$root/scripts/block.sh

source "$(dirname "$0")/block_test_common.sh"
for tool in jq ip; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done

block_up $((($$ + 128) % 256)) 198.19.0.0/16 --silent 5 --refused 10 --threads 2 \
  --responder "$responder"

# The four shares at once, then the whole block, in the block's namespace only.
scan=(--json -q --rate 20000 -t 500 -r 3 --order random --seed 20)
"$block_sh" exec --id "$id" -- bash -c '
  cli=$1 work=$2; shift 2
  for k in 1 2 3 4; do "$cli" 198.19.0.0/16 "$@" --shard "$k/4" >"$work/share$k" & done
  wait' _ "$cli" "$work" "${scan[@]}" || true
"$block_sh" exec --id "$id" -- "$cli" "$net" "${scan[@]}" >"$work/whole" || true

summary() { jq -r '[.address, .outcome, .computer_name // "-", .mac // "-"] | @tsv' | sort; }
cat "$work"/share? | summary >"$work/merged"
summary <"$work/whole" >"$work/once"
cut -f1 "$work/merged" | uniq -d >"$work/twice"
[[ ! -s $work/twice ]] || fail "$(wc -l <"$work/twice") addresses asked by two shares, e.g. $(head -1 "$work/twice")"
[[ $(wc -l <"$work/merged") -eq 65534 ]] || fail "the shares gave $(wc -l <"$work/merged") of 65534 addresses"
for k in 1 2 3 4; do
  lines=$(wc -l <"$work/share$k")
  ((lines == 16383 || lines == 16384)) || fail "share $k has $lines addresses"
done
if ! diff -q "$work/merged" "$work/once" >/dev/null; then
  fail "merged shares differ from one scan: $(diff "$work/merged" "$work/once" | head -6 | tr '\n' ' ')"
fi
"$responder" --block "$net" --silent 5 --refused 10 --list |
  awk -F'\t' '{ sub(/^answering$/, "answered", $2); sub(/^silent$/, "no_reply", $2); print $1 "\t" $2 }' |
  sort >"$work/listed"
cut -f1,2 "$work/once" | grep -v -P '\t(198\.19\.0\.0|198\.19\.255\.255)\t' >"$work/outcomes" || true
grep -v -P '^(198\.19\.0\.0|198\.19\.255\.255)\t' "$work/listed" >"$work/expected" || true
if ! diff -q "$work/outcomes" "$work/expected" >/dev/null; then
  fail "outcomes differ from the responder's list: $(diff "$work/outcomes" "$work/expected" | head -6 | tr '\n' ' ')"
fi

finish "4 shares of $net: $(wc -l <"$work/merged") addresses once each, merged equal to one scan"
