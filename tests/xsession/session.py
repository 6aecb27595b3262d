"""A real X session for one test: Xvfb on a display it picks itself, a window manager
(jwm or openbox), the accessibility bus, and norvex with its widget tree exported over
AT-SPI, at the scale factor the test asks for (QT_SCALE_FACTOR).

Run under dbus-run-session (see run_scenario.py), so the session bus is private and
goes away with the test. Every process started here is ended by its pid when the
session closes, whatever the outcome.
"""

import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from screen import read_xwd

HERE = os.path.dirname(os.path.abspath(__file__))
SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 1024
# The Japanese font that the package depends on first: the Japanese locale's scenarios see
# the window in it, whatever other Japanese fonts the machine has.
JAPANESE_FONT = "Noto Sans CJK JP"


class Skip(Exception):
    pass


def wait_for(what, probe, timeout_s=20.0, interval_s=0.05):
    """Polls probe() until it returns something truthy; fails after timeout_s."""
    deadline = time.monotonic() + timeout_s
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %.0f s waiting for %s" % (timeout_s, what))
        time.sleep(interval_s)


class Session:
    def __init__(self, norvex, lang, wm="jwm", scale=1.0):
        self.norvex = norvex
        self.lang = lang
        self.wm = wm
        self.scale = scale
        self.tmp = tempfile.mkdtemp(prefix="norvex-xsession-")
        self.processes = []
        self.display = None
        self.app_process = None
        self.app_pid = None
        self.cleanups = []

    # --- processes -------------------------------------------------------------------
    def _start(self, argv, env=None, **kwargs):
        process = subprocess.Popen(argv, env=env or self.env(), stdin=subprocess.DEVNULL,
                                   **kwargs)
        self.processes.append(process)
        return process

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "LC_")) and k not in ("LANG", "LANGUAGE")}
        env.update(LANG=self.lang, HOME=self.tmp, XDG_RUNTIME_DIR=self.tmp,
                   XDG_CONFIG_HOME=os.path.join(self.tmp, "config"))
        if self.display:
            env["DISPLAY"] = self.display
        env.update(extra)
        return env

    def close(self):
        for cleanup in reversed(self.cleanups):
            try:
                cleanup()
            except Exception as failure:  # the processes below must end all the same
                print("cleanup failed: %s" % failure)
        # In its namespace norvex is a grandchild: ended by its own pid first.
        for sig in (signal.SIGTERM, signal.SIGKILL):
            if self.app_pid is not None and self.app_running():
                os.kill(self.app_pid, sig)
                deadline = time.monotonic() + 5
                while self.app_running() and time.monotonic() < deadline:
                    time.sleep(0.05)
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(5)
        shutil.rmtree(self.tmp, ignore_errors=True)

    # --- the session -----------------------------------------------------------------
    def use_japanese_font(self):
        if not subprocess.run(["fc-list", ":family=%s" % JAPANESE_FONT], capture_output=True,
                              text=True).stdout.strip():
            raise Skip("the font %s is missing (Debian package fonts-noto-cjk; "
                       "scripts/setup.sh)" % JAPANESE_FONT)
        folder = os.path.join(self.tmp, "config", "fontconfig")
        os.makedirs(folder)
        with open(os.path.join(folder, "fonts.conf"), "w") as conf:
            conf.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n'
                       '<fontconfig><alias binding="strong"><family>sans-serif</family>'
                       '<prefer><family>%s</family></prefer></alias></fontconfig>\n'
                       % JAPANESE_FONT)

    def start(self):
        if self.lang.startswith("ja_"):
            self.use_japanese_font()
        read_fd, write_fd = os.pipe()
        xvfb = self._start(["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                            "%dx%dx24" % (SCREEN_WIDTH, SCREEN_HEIGHT), "-dpi", "96",
                            "-nolisten", "tcp", "-noreset", "-fbdir", self.tmp],
                           pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                           stderr=open(os.path.join(self.tmp, "xvfb.log"), "w"))
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            if select.select([read_fd], [], [], 0.5)[0]:
                chunk = os.read(read_fd, 16)
                if not chunk:
                    break
                number += chunk
            if xvfb.poll() is not None:
                break
        os.close(read_fd)
        if not number.strip().isdigit():
            raise Skip("no X server could be started (Xvfb: %s)" % self.log_of("xvfb.log"))
        self.display = ":" + number.decode().strip()
        self._start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if self.wm == "jwm":
            jwm_rc = os.path.join(self.tmp, "jwmrc")
            with open(jwm_rc, "w") as rc:
                # A plain frame and title bar, no tray or desktop: only the windows under test.
                rc.write('<?xml version="1.0"?>\n<JWM><FocusModel>click</FocusModel></JWM>\n')
            argv = ["jwm", "-f", jwm_rc]
        else:
            # Openbox as Debian configures it (/etc/xdg/openbox/rc.xml).
            argv = ["openbox", "--sm-disable"]
        self._start(argv, stdout=subprocess.DEVNULL,
                    stderr=open(os.path.join(self.tmp, "wm.log"), "w"))
        wait_for("the window manager", self._wm_running)

    def log_of(self, name):
        try:
            with open(os.path.join(self.tmp, name)) as f:
                return f.read().strip()[-300:] or "no output"
        except OSError:
            return "no log"

    def _wm_running(self):
        out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id" in out

    def run(self, argv, check=True):
        done = subprocess.run(argv, env=self.env(), capture_output=True, text=True, timeout=30)
        if check and done.returncode != 0:
            raise AssertionError("%s failed: %s" % (" ".join(argv), done.stderr.strip()))
        return done.stdout

    def launch(self, in_namespace):
        """Starts norvex; in_namespace puts it in a network namespace of its own beside
        the scripted hosts (scripted_hosts.HOSTS)."""
        env = self.env(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       QT_ACCESSIBILITY="1", QT_SCALE_FACTOR="%g" % self.scale)
        if in_namespace:
            pid_file = os.path.join(self.tmp, "norvex.pid")
            launcher = [sys.executable, os.path.join(HERE, "netns_norvex.py")]
            if os.geteuid() == 0:
                launcher = ["unshare", "--net"] + launcher
            else:
                launcher = ["unshare", "--user", "--map-root-user", "--net"] + launcher + [
                    "--as-user", "%d:%d" % (os.geteuid(), os.getegid())]
            self.app_process = self._start(
                launcher + [pid_file, self.norvex], env=env,
                stderr=open(os.path.join(self.tmp, "norvex.log"), "w"))

            def read_pid():
                if self.app_process.poll() is not None:
                    raise AssertionError("norvex ended at start-up: " + self.log_of("norvex.log"))
                try:
                    with open(pid_file) as f:
                        return int(f.read())
                except (OSError, ValueError):
                    return None
            self.app_pid = wait_for("norvex in its namespace", read_pid)
        else:
            self.app_process = self._start([self.norvex], env=env,
                                           stderr=open(os.path.join(self.tmp, "norvex.log"), "w"))
            self.app_pid = self.app_process.pid

    def app_running(self):
        try:
            with open("/proc/%d/stat" % self.app_pid) as f:
                return f.read().split(") ")[1][0] != "Z"
        except OSError:
            return False

    # --- X windows -------------------------------------------------------------------
    def visible_windows(self):
        """The program's visible X windows (with popups, which have no title)."""
        return {int(w) for w in self.run(["xdotool", "search", "--onlyvisible", "--pid",
                                          str(self.app_pid), "--name", ""],
                                         check=False).split()}

    def windows_titled(self, title):
        """The program's visible top-level windows with exactly this title. The title is
        compared here: xdotool's own name pattern does not match non-ASCII titles."""
        found = []
        for window in self.run(["xdotool", "search", "--onlyvisible", "--pid",
                                str(self.app_pid), "--name", "."], check=False).split():
            name = self.run(["xdotool", "getwindowname", window], check=False)
            if name.rstrip("\n") == title:
                found.append(int(window))
        return found

    def find_window(self, title, timeout_s=30):
        def probe():
            found = self.windows_titled(title)
            return found[0] if len(found) == 1 else None
        return wait_for("one window titled %r" % title, probe, timeout_s)

    def frame_of(self, window):
        """The window manager's frame: the client's ancestor that is a child of the root
        window (under jwm the client's parent, under openbox its grandparent)."""
        while True:
            tree = self.run(["xwininfo", "-id", str(window), "-tree"])
            root = int(re.search(r"Root window id: (0x[0-9a-f]+)", tree).group(1), 16)
            parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1), 16)
            if parent == root:
                return window
            window = parent

    def size_hints(self, window):
        """WM_NORMAL_HINTS as xprop reads them: {"minimum size": (w, h), ...}."""
        out = self.run(["xprop", "-id", str(window), "WM_NORMAL_HINTS"])
        return {name: (int(w), int(h)) for name, w, h in re.findall(
            r"program specified ([a-z ]+?): (-?\d+) by (-?\d+)", out)}

    def net_wm_state(self, window):
        return self.run(["xprop", "-id", str(window), "_NET_WM_STATE"]).split("=")[-1]

    def geometry(self, window):
        info = self.run(["xwininfo", "-id", str(window)])
        field = {k: int(v) for k, v in re.findall(
            r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", info)}
        return (field["Absolute upper-left X"], field["Absolute upper-left Y"],
                field["Width"], field["Height"])

    def settled_geometry(self, window, timeout_s=20):
        """The geometry once it has stopped changing (the window manager and a second
        placement may move the window after it is mapped)."""
        last = [None, 0]

        def probe():
            now = self.geometry(window)
            if now == last[0]:
                last[1] += 1
            else:
                last[0], last[1] = now, 0
            return now if last[1] >= 4 else None
        return wait_for("a settled window geometry", probe, timeout_s, 0.15)

    def activate(self, window):
        self.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)
        wait_for("the window to take the input focus",
                 lambda: self.run(["xdotool", "getactivewindow"], check=False).strip()
                 == str(window), 10)

    def key(self, *keys):
        self.run(["xdotool", "key", "--delay", "30"] + list(keys))

    def type_text(self, text):
        self.run(["xdotool", "type", "--delay", "20", text])

    def click(self, x, y):
        self.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"])

    def picture(self, region):
        """What the screen shows in the (x, y, width, height) region now."""
        return read_xwd(os.path.join(self.tmp, "Xvfb_screen0"), region)

    def settled_picture(self, region, timeout_s=10):
        """The region once drawing has stopped changing it."""
        last = [None]

        def probe():
            now = self.picture(region).rows
            same, last[0] = now == last[0], now
            return same
        wait_for("the screen to settle", probe, timeout_s, 0.2)
