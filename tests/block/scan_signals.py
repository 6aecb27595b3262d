"""SIGINT, SIGTERM and SIGHUP in the middle of a block scan, into a pipe whose reader is
slow (the scanner blocks in a write when the signal comes) and into a file (records held
in the buffer): what was written must be whole JSON lines, the hosts from the block's first
on in target order, and the exit status 128 + the signal. Under a pseudo-terminal the
progress line must be erased. Run inside the block's namespace.

    scan_signals.py NORVEX_CLI CIDR [RUNS]
"""

import ipaddress
import json
import os
import pty
import random
import select
import signal
import subprocess
import sys
import tempfile
import time

cli, cidr = sys.argv[1], sys.argv[2]
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 2
network = ipaddress.ip_network(cidr)
hosts = [str(a) for a in network.hosts()]
command = [cli, "--json", "-q", "-t", "300", "-r", "1", cidr]
failures = []


def check(label, data, status, sig):
    """The problems of one run's output; the number of records."""
    problems = []
    if status != 128 + sig:
        problems.append(f"exit status {status}, not {128 + sig}")
    if data and not data.endswith(b"\n"):
        problems.append(f"ends in a cut record: ...{data[-60:]!r}")
    lines = data.split(b"\n")[:-1] if data else []
    for number, line in enumerate(lines):
        try:
            record = json.loads(line)
        except ValueError as error:
            problems.append(f"line {number + 1} is no JSON ({error}): {line[:80]!r}")
            break
        if number >= len(hosts) or record.get("address") != hosts[number]:
            problems.append(f"line {number + 1} is {record.get('address')}, not host {number + 1}")
            break
    if not lines:
        problems.append("nothing written before the signal's stop")
    elif len(lines) == len(hosts):
        problems.append("the scan was done before the signal: not a test of it")
    for problem in problems:
        failures.append(f"{label}: {problem}")
    return len(lines)


def into_pipe(sig):
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    data = bytearray()
    signal_at = time.monotonic() + random.uniform(0.4, 1.2)
    # A slow reader until the signal: the pipe fills and the scanner waits in write().
    while time.monotonic() < signal_at:
        data += os.read(process.stdout.fileno(), 4096)
        time.sleep(0.01)
    process.send_signal(sig)
    while chunk := os.read(process.stdout.fileno(), 1 << 16):
        data += chunk
    return bytes(data), process.wait(timeout=30)


def into_file(sig):
    with tempfile.TemporaryFile() as out:
        process = subprocess.Popen(command, stdout=out, stderr=subprocess.DEVNULL)
        time.sleep(random.uniform(0.2, 0.8))
        process.send_signal(sig)
        status = process.wait(timeout=30)
        out.seek(0)
        return out.read(), status


def on_terminal(sig):
    """Standard error on a pseudo-terminal (the progress line), the records into a file.
    Also returns what the terminal showed."""
    main, side = pty.openpty()
    with tempfile.TemporaryFile() as out:
        process = subprocess.Popen([c for c in command if c != "-q"], stdout=out, stderr=side,
                                   env=dict(os.environ, TERM="xterm"))
        os.close(side)
        shown = bytearray()
        signal_at = time.monotonic() + random.uniform(0.4, 0.8)
        while process.poll() is None or select.select([main], [], [], 0)[0]:
            if time.monotonic() > signal_at:
                process.send_signal(sig)
                signal_at = float("inf")
            if select.select([main], [], [], 0.05)[0]:
                try:
                    shown += os.read(main, 4096)
                except OSError:
                    break
        os.close(main)
        out.seek(0)
        return out.read(), process.wait(timeout=30), bytes(shown)


tally = {}
for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
    for sink, run_once in (("pipe", into_pipe), ("file", into_file)):
        whole = 0
        records = []
        for run in range(runs):
            before = len(failures)
            data, status = run_once(sig)
            records.append(check(f"{sig.name} into a {sink}, run {run + 1}", data, status, sig))
            whole += len(failures) == before
        tally[f"{sig.name} {sink}"] = (whole, records)
    data, status, shown = on_terminal(sig)
    label = f"{sig.name} with the progress line on a terminal"
    before = len(failures)
    check(label, data, status, sig)
    if b" done, " not in shown or not shown.endswith(b"\r\x1b[K"):
        failures.append(f"{label}: the line was not erased: ...{shown[-80:]!r}")
    tally[f"{sig.name} pty"] = (int(len(failures) == before), [])

for name, (whole, records) in tally.items():
    counts = f", records {min(records)}-{max(records)} of {len(hosts)}" if records else ""
    print(f"{name}: {whole} of {runs if records else 1} runs whole{counts}")
for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
