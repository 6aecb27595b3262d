"""The program's widgets as a screen reader gets them, over AT-SPI (pyatspi)."""

import pyatspi

from session import wait_for

# Qt gives extents in device-independent pixels, the screen (xdotool, the framebuffer) is
# in device pixels: the program's scale factor (QT_SCALE_FACTOR) converts them.
scale = 1.0


class Node:
    """One accessible object with the few things the tests read of it."""

    def __init__(self, accessible):
        self.acc = accessible

    @property
    def role(self):
        return self.acc.getRoleName()

    @property
    def name(self):
        return self.acc.name

    def states(self):
        return self.acc.getState().getStates()

    @property
    def showing(self):
        return pyatspi.STATE_SHOWING in self.states()

    @property
    def focused(self):
        return pyatspi.STATE_FOCUSED in self.states()

    @property
    def enabled(self):
        return pyatspi.STATE_ENABLED in self.states()

    @property
    def read_only(self):
        return pyatspi.STATE_READ_ONLY in self.states()

    @property
    def extents(self):
        """(x, y, width, height) on the screen, in device pixels."""
        box = self.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        left, top = round(box.x * scale), round(box.y * scale)
        return (left, top, round((box.x + box.width) * scale) - left,
                round((box.y + box.height) * scale) - top)

    @property
    def text(self):
        text = self.acc.queryText()
        return text.getText(0, text.characterCount)

    def children(self):
        return [Node(c) for c in self.acc if c is not None]

    def walk(self):
        yield self
        for child in self.children():
            yield from child.walk()

    def find(self, predicate):
        return [n for n in self.walk() if predicate(n)]

    def find_one(self, what, predicate):
        found = self.find(predicate)
        if len(found) != 1:
            raise AssertionError("%d objects are %s" % (len(found), what))
        return found[0]


def application(pid, timeout_s=30):
    """The program's application object on the accessibility bus."""
    desktop = pyatspi.Registry.getDesktop(0)

    def probe():
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid:
                    return Node(app)
            except Exception:
                continue
        return None
    return wait_for("norvex on the accessibility bus", probe, timeout_s)


def top_window(app, title, timeout_s=20):
    def probe():
        for window in app.children():
            if window.name == title and window.showing:
                return window
        return None
    return wait_for("the window %r over AT-SPI" % title, probe, timeout_s)


class MainWindow:
    """The main window's controls, found by what a user sees of them."""

    def __init__(self, window):
        self.window = window

    def button(self, caption):
        # The access key's ampersand is dropped in the accessible name.
        return self.window.find_one("the button " + caption,
                                    lambda n: n.role == "push button" and n.name == caption)

    @property
    def send(self):
        return self.button("送信(S)")

    @property
    def description(self):
        return self.button("解説(D)")

    @property
    def exit(self):
        return self.button("終了(X)")

    @property
    def target(self):
        """txtAddress: the one text box that shows and that the user can change."""
        return self.window.find_one("the target box",
                                    lambda n: n.role == "text" and n.showing and not n.read_only)

    def result_boxes(self):
        """The computer name, IP address and MAC address boxes, top to bottom."""
        boxes = self.window.find(lambda n: n.role == "text" and n.showing and n.read_only)
        return sorted(boxes, key=lambda n: n.extents[1])

    @property
    def list(self):
        return self.window.find_one("the name list", lambda n: n.role in ("tree", "tree table",
                                                                        "table"))

    def panels(self):
        bar = self.window.find_one("the status bar", lambda n: n.role == "status bar")
        return [n.name for n in sorted(bar.children(), key=lambda n: n.extents[0])]

    def focused(self):
        found = [n for n in self.window.walk() if n.focused]
        return found[0] if len(found) == 1 else None


def table_rows(tree):
    """The list's rows as read through the table interface: each a list of cell nodes."""
    table = tree.acc.queryTable()
    return [[Node(table.getAccessibleAt(r, c)) for c in range(table.nColumns)]
            for r in range(table.nRows)]


def column_headers(tree):
    return sorted((n for n in tree.children() if n.role == "table column header"),
                  key=lambda n: n.extents[0])
