"""Runs norvex in the fresh network namespace this process was started in (unshare --net),
beside scripted hosts on that namespace's own loopback: the program sends to port 137 of
the typed address, and nothing it sends can leave the namespace.

    netns_norvex.py [--as-user UID:GID] PIDFILE NORVEX [ARGS...]
Writes norvex's pid to PIDFILE, forwards SIGTERM to it and exits with its status.

Without root the namespace comes with a user namespace whose root is the caller
(unshare --map-root-user). --as-user then runs norvex under the caller's own uid in a
nested user namespace: the bus daemons authenticate a client by the uid it claims, which
must be the one the kernel reports for its socket.
"""

import os
import signal
import subprocess
import sys

sys.dont_write_bytecode = True

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scripted_hosts import HOSTS, ScriptedHosts  # noqa: E402


def main():
    args = sys.argv[1:]
    prefix = []
    if args[0] == "--as-user":
        uid, gid = args[1].split(":")
        prefix = ["unshare", "--user", "--map-user=" + uid, "--map-group=" + gid]
        args = args[2:]
    pid_file, command = args[0], prefix + args[1:]
    with open("/proc/self/net/dev") as dev:
        interfaces = [line.split(":")[0].strip() for line in dev.readlines()[2:]]
    if interfaces != ["lo"]:
        sys.exit("netns_norvex: not in an empty network namespace (interfaces %r)" % interfaces)
    ip = next(p for p in ("/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip")
              if os.path.exists(p))
    subprocess.run([ip, "link", "set", "lo", "up"], check=True)
    hosts = ScriptedHosts(HOSTS)
    child = subprocess.Popen(command)
    signal.signal(signal.SIGTERM, lambda *_: child.terminate())
    with open(pid_file + ".tmp", "w") as f:
        f.write(str(child.pid))
    os.rename(pid_file + ".tmp", pid_file)
    status = child.wait()
    hosts.close()
    sys.exit(status if status >= 0 else 128 - status)


if __name__ == "__main__":
    main()
