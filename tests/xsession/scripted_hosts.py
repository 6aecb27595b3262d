"""Scripted NetBIOS hosts on loopback port 137, for the X session tests.

Each host is an address with a behaviour: "answer", "widest" and "many" reply to every
datagram with a node status response built here from a table of names, "silent" reads
and never replies (a query then waits for its timeout). The tables hold what a user must
be able to read: 15-byte names, CP932 double-byte and half-width katakana names, a name
with underscores, every state text; the widest name, suffix, type and state texts that a
host can send, Latin and CP932; and those with every type and state, in more rows than
the list shows at once.
"""

import select
import socket
import struct
import threading
import time

# The hosts on the loopback of the program's network namespace, and what each does.
ANSWERING = "127.0.0.2"
SILENT = "127.0.0.3"
WIDEST = "127.0.0.4"
MANY = "127.0.0.5"
HOSTS = {ANSWERING: "answer", SILENT: "silent", WIDEST: "widest", MANY: "many"}

# (name bytes, suffix, flags); names are exactly 15 bytes, padded with spaces.
ANSWER_NAMES = [
    (b"FIFTEENCHARSNAM", 0x00, 0x0400),
    ("営業部サーバー1".encode("cp932"), 0x20, 0x0600),
    ("ﾈｯﾄﾊﾞｲｵｽﾃｽﾄｻｰﾊﾞ".encode("cp932"), 0x1D, 0x1000),
    (b"\x01\x02__MSBROWSE__\x02", 0x01, 0x8400),
    (b"MMMMMMMMMMMMMMM", 0x1E, 0x8800),
    (b"WORKGROUP      ", 0x00, 0x8400),
]
WIDEST_NAMES = [
    (b"WWWWWWWWWWWWWWW", 0xDD, 0x0600),
    ("ＷＷＷＷＷＷＷW".encode("cp932"), 0xDD, 0x0600),
]
# The widest names with both types and every state: more rows than the list shows at once.
MANY_NAMES = [
    (name, 0xDD, group | state)
    for name in (b"WWWWWWWWWWWWWWW", "ＷＷＷＷＷＷＷW".encode("cp932"))
    for group in (0x0000, 0x8000)
    for state in (0x0200, 0x0400, 0x0800, 0x1000)
]
ANSWER_MAC = bytes([0x00, 0x1B, 0x2C, 0xAD, 0xBE, 0xEF])


def node_status_response(transaction_id, names=ANSWER_NAMES, mac=ANSWER_MAC):
    """A NODE STATUS RESPONSE as a host sends it (RFC 1002 4.2.18)."""
    rr_name = b"\x20" + b"CKAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA" + b"\x00"
    entries = b""
    for name, suffix, flags in names:
        assert len(name) == 15, name
        entries += name + bytes([suffix]) + struct.pack(">H", flags)
    statistics = mac + bytes(40)
    rdata = bytes([len(names)]) + entries + statistics
    header = struct.pack(">HHHHHH", transaction_id, 0x8400, 0, 1, 0, 0)
    return header + rr_name + struct.pack(">HHIH", 0x21, 0x01, 0, len(rdata)) + rdata


def shown_name(name):
    """The name as the list must show it: control bytes as ".", CP932 decoded."""
    return bytes(b if b >= 0x20 else 0x2E for b in name).decode("cp932")


def type_text(flags):
    return "GROUP" if flags & 0x8000 else "UNIQUE"


def state_text(flags):
    text = ""
    for bit, word in ((0x1000, "DeRegistering"), (0x0800, "Name Conflict"),
                      (0x0400, "Registered"), (0x0200, "Permanent Name")):
        if flags & bit:
            text = word
    return text


def expected_rows(names):
    return [[shown_name(n), "<%02X>" % s, type_text(f), state_text(f)] for n, s, f in names]


class ScriptedHosts:
    """Serves the given {address: behaviour} on port 137 in a thread, for a bounded time."""

    def __init__(self, hosts, lifetime_s=300):
        self._sockets = []
        for address, behaviour in hosts.items():
            sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            sock.bind((address, 137))
            self._sockets.append((sock, behaviour))
        self._stop = threading.Event()
        self._lifetime = lifetime_s
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        by_fd = {s.fileno(): (s, b) for s, b in self._sockets}
        deadline = time.monotonic() + self._lifetime
        while not self._stop.is_set() and time.monotonic() < deadline:
            ready, _, _ = select.select(list(by_fd), [], [], 0.2)
            for fd in ready:
                sock, behaviour = by_fd[fd]
                data, peer = sock.recvfrom(2048)
                names = {"answer": ANSWER_NAMES, "widest": WIDEST_NAMES,
                         "many": MANY_NAMES}.get(behaviour)
                if names and len(data) >= 2 and peer[0].startswith("127."):
                    transaction_id = struct.unpack(">H", data[:2])[0]
                    sock.sendto(node_status_response(transaction_id, names), peer)

    def close(self):
        self._stop.set()
        self._thread.join(2)
        for sock, _ in self._sockets:
            sock.close()
