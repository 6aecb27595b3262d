"""ICMP errors that quote the scanner's port but name an address it never asked
(parameter problem, fragmentation needed, protocol unreachable), forged from a raw socket
all through a scan of answering hosts: every host must still be "answered". Run inside
the block's namespace, as root.

    stray_icmp.py NORVEX_CLI CIDR [SCANS]
"""

import ipaddress
import json
import socket
import struct
import subprocess
import sys
import threading
import time

cli, cidr = sys.argv[1], sys.argv[2]
scans = int(sys.argv[3]) if len(sys.argv) > 3 else 3
hosts = [str(a) for a in ipaddress.ip_network(cidr).hosts()]
NEVER_ASKED = "198.18.255.7"  # outside the block; nothing is sent there
KINDS = ((12, 0, "parameter problem"), (3, 4, "fragmentation needed"),
         (3, 2, "protocol unreachable"))
IP_RECVERR = 11


def checksum(data):
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack(f"!{len(data) // 2}H", data))
    total = (total >> 16) + (total & 0xFFFF)
    return ~(total + (total >> 16)) & 0xFFFF


def forged_error(icmp_type, code, port, destination):
    """The ICMP error about a datagram from 127.0.0.1:port to destination:137."""
    quoted = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + 8 + 50, 0x1234, 0, 64, 17, 0,
                         socket.inet_aton("127.0.0.1"), socket.inet_aton(destination))
    quoted = quoted[:10] + struct.pack("!H", checksum(quoted)) + quoted[12:]
    quoted += struct.pack("!HHHH", port, 137, 8 + 50, 0)
    rest = struct.pack("!HH", 0, 576) if (icmp_type, code) == (3, 4) else b"\0" * 4
    header = struct.pack("!BBH", icmp_type, code, 0) + rest
    message = header + quoted
    return message[:2] + struct.pack("!H", checksum(message)) + message[4:]


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("0.0.0.0", 0))
        return probe.getsockname()[1]


raw = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP)

# The forgery reaches a socket as the kernel's own errors do: one of each kind, queued
# with the address it quotes; otherwise the scans below would prove nothing.
with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as witness:
    witness.setsockopt(socket.IPPROTO_IP, IP_RECVERR, 1)
    witness.bind(("0.0.0.0", 0))
    for icmp_type, code, name in KINDS:
        raw.sendto(forged_error(icmp_type, code, witness.getsockname()[1], NEVER_ASKED),
                   ("127.0.0.1", 0))
        time.sleep(0.01)
        try:
            _, _, _, quoted = witness.recvmsg(512, 512, socket.MSG_ERRQUEUE | socket.MSG_DONTWAIT)
        except BlockingIOError:
            sys.exit(f"FAIL: a forged {name} did not reach a socket")
        if quoted[0] != NEVER_ASKED:
            sys.exit(f"FAIL: a forged {name} quoted {quoted[0]}, not {NEVER_ASKED}")

failures = []
for scan in range(scans):
    port = free_port()
    done = threading.Event()
    forged = [0]

    def forge():
        # Bounded: at most 20,000 errors, one every 100 us or so, while the scan runs.
        while not done.is_set() and forged[0] < 20000:
            icmp_type, code, _ = KINDS[forged[0] % len(KINDS)]
            raw.sendto(forged_error(icmp_type, code, port, NEVER_ASKED), ("127.0.0.1", 0))
            forged[0] += 1
            time.sleep(0.0001)

    forger = threading.Thread(target=forge)
    forger.start()
    time.sleep(0.05)
    result = subprocess.run([cli, "--json", "-q", "--source-port", str(port), "-t", "2000",
                             "-r", "1", "--rate", "2000", cidr],
                            capture_output=True, timeout=60)
    done.set()
    forger.join()
    records = [json.loads(line) for line in result.stdout.splitlines()]
    unanswered = [r for r in records if r["outcome"] != "answered"]
    print(f"scan {scan + 1}: {len(records)} hosts, {len(records) - len(unanswered)} answered, "
          f"{forged[0]} forged errors, exit {result.returncode}")
    if len(records) != len(hosts):
        failures.append(f"scan {scan + 1}: {len(records)} records for {len(hosts)} hosts")
    for record in unanswered[:5]:
        failures.append(f"scan {scan + 1}: {record['address']} {record['outcome']}: "
                        f"{record['detail']}")
    if result.returncode != 0:
        failures.append(f"scan {scan + 1}: exit status {result.returncode}")
for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
