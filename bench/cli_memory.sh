#!/usr/bin/env bash
# Peak memory of norvex-cli against the size of its input, on generated files (root):
#   1  10,000,000 distinct addresses of 127.0.0.0/8 in random order from a -f file, so
#      that hardly two neighbours in the list are neighbours on the wire (the costliest
#      list to hold), all refused by the kernel       (target: peak RSS < 100 MB)
#   2  the same list through a FIFO                   (target: peak RSS < 100 MB)
#   3  8,000,000 addresses, every other one of 127.0.0.0/8, in address order
#   4  reading each list alone (target_list_bench), and a list of 10,000,000 addresses
#      anywhere in 1.0.0.0-223.255.255.255 in random order (a /16 seldom holds two)
#   5  a /24 scan with --diff against an earlier file of about 500 MB (250,000 answered
#      hosts, 1,024 of them in the /24's neighbourhood), beside the same scan without it
#      (target: the earlier hosts outside the scan cost nothing kept)
# Every scan is bounded: -t 100 -r 0 --rate 1000000. Prints wall time and peak RSS
# (/usr/bin/time -v) of each.
#
#   bench/cli_memory.sh [path/to/norvex-cli]   (default: build/default/src/cli/norvex-cli;
#   target_list_bench is taken from the same build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x /usr/bin/time ]] || apt-get install -y time >/dev/null
# Everything it sends stays on this machine: it runs inside a namespace with only a loopback.
scripts/offline.sh --check 2>/dev/null || exec scripts/offline.sh "bench/${0##*/}" "$@"
cli=${1:-build/default/src/cli/norvex-cli}
reader=$(dirname "$(dirname "$(dirname "$cli")")")/bench/target_list_bench
for tool in "$cli" "$reader"; do
  [[ -x $tool ]] || { echo "cli_memory.sh: no executable $tool (scripts/build.sh default)" >&2; exit 1; }
done
work=$(mktemp -d /dev/shm/norvex-memory-XXXXXX)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'EOF'
import random, sys
work = sys.argv[1]
rng = random.Random(0x4E56)

def dotted(n):
    return f"{n >> 24}.{(n >> 16) & 255}.{(n >> 8) & 255}.{n & 255}"

base = 127 << 24
with open(f"{work}/random.txt", "w") as out:
    picked = rng.sample(range(1, (1 << 24) - 1), 10_000_000)
    out.write("\n".join(dotted(base + n) for n in picked))
    out.write("\n")
del picked
with open(f"{work}/anywhere.txt", "w") as out:
    picked = rng.sample(range(1 << 24, 224 << 24), 10_000_000)
    out.write("\n".join(dotted(n) for n in picked))
    out.write("\n")
del picked
with open(f"{work}/every-other.txt", "w") as out:
    out.write("\n".join(dotted(base + n) for n in range(2, 16_000_002, 2)))
    out.write("\n")

# An earlier scan's JSON lines as --json writes them for answered hosts: five names, the
# header, record and statistics, about 1 kB a line.
line = (
    '{"address":"%s","host":null,"outcome":"answered","detail":null,"note":null,"fault":null,'
    '"requests":1,"transaction_id":4660,"reply_ms":0.3,'
    '"header":{"transaction_id":4660,"response":true,"opcode":0,"authoritative":true,'
    '"truncated":false,"recursion_desired":false,"recursion_available":false,"broadcast":false,'
    '"rcode":0,"qdcount":0,"ancount":1,"nscount":0,"arcount":0},'
    '"record":{"type":33,"class":1,"ttl":0,"rdlength":137,"num_names":5},'
    '"computer_name":"HOST%06d","workgroup":"LABGROUP","user":null,"mac":"00:1a:2b:3c:4d:5e",'
    '"aliases":[],"names":[%s],"statistics":{"jumpers":0,"test_result":0,"version_number":0,'
    '"period_of_statistics":0,"number_of_crcs":0,"number_alignment_errors":0}}\n')
name = ('{"name":"%s","name_text":"%-15s","raw_name":"%s","suffix":%d,"suffix_text":"<%02X>",'
        '"flags":1024,"type":"%s","group":%s,"node_type":"B","deregistering":false,'
        '"conflict":false,"active":true,"permanent":false,"state":"Registered"}')

def names(i):
    host = "HOST%06d" % i
    entries = []
    for text, suffix, group in ((host, 0, False), (host, 3, False), (host, 32, False),
                                ("LABGROUP", 0, True), ("LABGROUP", 30, True)):
        raw = text.encode().ljust(15).hex().upper()
        entries.append(name % (text, text, raw, suffix, suffix, "GROUP" if group else "UNIQUE",
                               "true" if group else "false"))
    return ",".join(entries)

with open(f"{work}/earlier.jsonl", "w") as out:
    # 1,024 hosts in 127.0.0.0/22, the rest spread over 127.16.0.0/12.
    for i in range(250_000):
        address = base + i if i < 1024 else base + (16 << 16) + i * 2
        out.write(line % (dotted(address), i, names(i)))
EOF

# "wall-s peak-kB exit" of one command, its output thrown away.
measured() {
  local start end status=0
  start=$(date +%s.%N)
  /usr/bin/time -v -o "$work/time" "$@" >/dev/null 2>"$work/err" || status=$?
  end=$(date +%s.%N)
  printf '%.1f %s %s\n' "$(echo "$end - $start" | bc)" \
    "$(awk -F': ' '/Maximum resident/ {print $2}' "$work/time")" "$status"
}

row() {
  local what=$1 wall peak status
  shift
  read -r wall peak status < <(measured "$@")
  printf '%-58s %8s s %9s kB  exit %s\n' "$what" "$wall" "$peak" "$status"
}

bounded=(-q -t 100 -r 0 --rate 1000000)
echo "input: $(du -h "$work/random.txt" | cut -f1) random list, $(du -h "$work/earlier.jsonl" | cut -f1) earlier scan" >&2
row "1  -f 10,000,000 distinct addresses, random order" "$cli" "${bounded[@]}" -f "$work/random.txt"
mkfifo "$work/fifo"
cat "$work/random.txt" >"$work/fifo" &
row "2  the same through a FIFO" "$cli" "${bounded[@]}" -f "$work/fifo"
wait
row "3  -f 8,000,000 addresses, every other one, in order" "$cli" "${bounded[@]}" -f "$work/every-other.txt"
for list in random every-other anywhere; do
  printf '4  %-12s %s\n' "$list" "$("$reader" "$work/$list.txt")"
done
row "5  127.0.0.0/24, no --diff" "$cli" "${bounded[@]}" 127.0.0.0/24
row "5  127.0.0.0/24 --diff with a 500 MB earlier file" "$cli" "${bounded[@]}" 127.0.0.0/24 \
  --diff "$work/earlier.jsonl"
