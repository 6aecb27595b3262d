#!/usr/bin/python3
"""Runs one scenario of the X session tier in a session of its own.

    run_scenario.py --norvex PATH [--lang LANG] [--wm jwm|openbox] [--scale FACTOR]
                    [--lab-script PATH] [--shots DIR] SCENARIO

Exit status 0 passed, 1 failed, 77 skipped (no X server can be started, a tool or the
locale is missing, or the scenario needs root), with a message saying why. The scenario
runs under dbus-run-session, so its session bus is its own; the whole run is bounded.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import threading
import time
import traceback

# The tier runs from the source tree; it leaves no compiled files there.
sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP = 77
LIMIT_S = 150
TOOLS = {"Xvfb": "xvfb", "xdotool": "xdotool", "xwininfo": "x11-utils", "xprop": "x11-utils",
         "xclip": "xclip", "dbus-run-session": "dbus", "unshare": "util-linux"}


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--norvex", required=True)
    parser.add_argument("--lang", default="C.UTF-8")
    parser.add_argument("--wm", choices=("jwm", "openbox"), default="jwm")
    parser.add_argument("--scale", type=float, default=1.0,
                        help="QT_SCALE_FACTOR of the program")
    parser.add_argument("--lab-script")
    parser.add_argument("--shots")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--outer", type=int, help=argparse.SUPPRESS)
    parser.add_argument("scenario")
    return parser.parse_args()


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(SKIP)


def missing_prerequisite(args):
    for tool, package in dict(TOOLS, **{args.wm: args.wm}).items():
        if shutil.which(tool) is None:
            return "%s is missing (Debian package %s; scripts/setup.sh --test)" % (tool, package)
    if not os.access("/usr/libexec/at-spi-bus-launcher", os.X_OK):
        return "the accessibility bus is missing (Debian package at-spi2-core)"
    probe = subprocess.run([sys.executable, "-c", "import pyatspi"], capture_output=True)
    if probe.returncode != 0:
        return "%s cannot import pyatspi (Debian package python3-pyatspi)" % sys.executable
    if args.lang not in ("C.UTF-8", "C"):
        known = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
        wanted = args.lang.lower().replace("utf-8", "utf8")
        if wanted not in [k.lower() for k in known]:
            return "the locale %s is not generated (scripts/setup.sh --test)" % args.lang
    return None


def outside(args):
    """Checks what the tier needs, then runs the scenario under a private session bus."""
    reason = missing_prerequisite(args)
    if reason:
        skip(reason)
    inner = subprocess.Popen(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__),
                              "--inside", "--outer", str(os.getpid())] + sys.argv[1:],
                             start_new_session=True)

    def stop(*_):
        inner.terminate()
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    try:
        status = inner.wait(LIMIT_S)
    except subprocess.TimeoutExpired:
        print("FAILED: the scenario took longer than %d s" % LIMIT_S)
        inner.terminate()
        try:
            inner.wait(20)
        except subprocess.TimeoutExpired:
            inner.kill()
        sys.exit(1)
    sys.exit(status)


def watchdog(outer):
    """Ends the session (through SIGTERM, so that it cleans up) when the run that started
    it has gone, killed without a chance to stop it, or when it runs past the limit."""
    deadline = time.monotonic() + LIMIT_S + 10
    while time.monotonic() < deadline:
        try:
            os.kill(outer, 0)
        except ProcessLookupError:
            break
        time.sleep(0.5)
    os.kill(os.getpid(), signal.SIGTERM)


def inside(args):
    sys.path.insert(0, HERE)
    from session import Session, Skip
    import scenarios

    def terminated(*_):
        raise SystemExit(1)
    signal.signal(signal.SIGTERM, terminated)
    threading.Thread(target=watchdog, args=(args.outer,), daemon=True).start()
    if args.scenario not in scenarios.SCENARIOS:
        sys.exit("unknown scenario " + args.scenario)
    session = Session(os.path.abspath(args.norvex), args.lang, args.wm, args.scale)
    try:
        session.start()
        scenarios.SCENARIOS[args.scenario](session, args)
    except Skip as reason:
        skip(str(reason))
    except AssertionError as failure:
        print("FAILED: %s" % failure)
        traceback.print_exc()
        print("norvex's output: " + session.log_of("norvex.log"))
        sys.exit(1)
    finally:
        session.close()
    print("PASSED: " + args.scenario)


if __name__ == "__main__":
    parsed = arguments()
    (inside if parsed.inside else outside)(parsed)
