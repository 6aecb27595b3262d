"""The scenarios of the X session tier. Each gets a started Session with norvex not yet
launched, drives the real binary with real key and mouse events, and reads the result
from the X server (frames), the framebuffer (pixels) and AT-SPI (what a screen reader
gets). Expected figures are worked out here from the rules, with literal numbers: the
screen is 1280 × 1024 device pixels (session.py starts Xvfb so). At a scale factor the
rules hold in device-independent pixels, so in device pixels they give the same figures
within one device-independent pixel (s.scale device pixels); the windows' fixed client
sizes, given in twips (15 a pixel), are s.scale times the figures below."""

import os
import subprocess
import time

from gi.repository import GLib

import accessible_tree as at
import scripted_hosts
from scripted_hosts import ANSWERING, MANY, SILENT, WIDEST
from session import Skip, wait_for

# The query's wait is 10 s; a step that must happen "at once" gets far less.
AT_ONCE_S = 5
# Client widths and heights in device-independent pixels: 5460 × 5220 twips (the main
# window's height adds its menu bar), 7470 × 7080 and 6150 × 2895.
MAIN_CLIENT = (364, 348)
REFERENCE_CLIENT = (498, 472)
ABOUT_CLIENT = (410, 193)


def near(s, actual, expected, what):
    """Within one pixel, a device-independent one at a scale factor."""
    if abs(actual - expected) > max(1, s.scale):
        raise AssertionError("%s is %s, expected %s (within %g px)"
                             % (what, actual, expected, max(1, s.scale)))


def start_main(s, in_namespace=True):
    at.scale = s.scale
    s.launch(in_namespace)
    window = s.find_window("Norvex")
    app = at.application(s.app_pid)
    main = at.MainWindow(at.top_window(app, "Norvex"))
    wait_for("the target box to take the focus", lambda: main.target.focused)
    return window, app, main


def settled_frame(s, window):
    return s.settled_geometry(s.frame_of(window))


def query(s, window, main, address):
    """Types the address into the target box with real keys and presses Enter."""
    s.activate(window)
    wait_for("the target box to take the focus", lambda: main.target.focused)
    s.key("ctrl+a", "BackSpace")
    s.type_text(address)
    wait_for("the typed address", lambda: main.target.text == address)
    s.key("Return")


def fixed_and_framed(s, window, client_size, what, menu_bar=False):
    """The window has a frame with a title bar, is not full-screen, its client has its
    fixed size, and the window manager was told that size as minimum and maximum.
    client_size is in device-independent pixels; menu_bar: the height adds a menu bar."""
    frame = settled_frame(s, window)
    client = s.geometry(window)
    faults = []
    if "FULLSCREEN" in s.net_wm_state(window):
        faults.append("it is full-screen")
    if not (frame[2] > client[2] and frame[3] > client[3] + 10):
        faults.append("its frame %r has no title bar around the client %r" % (frame, client))
    width, height = (round(v * s.scale) for v in client_size)
    if abs(client[2] - width) > 1 or not (
            client[3] > height if menu_bar else abs(client[3] - height) <= 1):
        faults.append("its client is %d × %d, expected %d × %s" % (
            client[2], client[3], width, "more than %d" % height if menu_bar else height))
    hints = s.size_hints(window)
    if not (hints.get("minimum size") == hints.get("maximum size") == tuple(client[2:])):
        faults.append("the window manager was told the sizes %r" % hints)
    if faults:
        raise AssertionError("%s: %s" % (what, "; ".join(faults)))
    return frame


def moves_by_its_title_bar(s, window, what):
    """Dragging the title bar moves the frame by as much as the mouse went."""
    fx, fy, fw, _ = settled_frame(s, window)
    client_top = s.geometry(window)[1]
    grab_x, grab_y = fx + fw // 3, fy + (client_top - fy) // 2
    dx, dy = -60, 40
    # As a hand moves: in steps, with pauses for the window manager to follow.
    steps = ["mousemove", "--sync", str(grab_x), str(grab_y), "sleep", "0.2", "mousedown", "1"]
    for step in range(1, 5):
        steps += ["sleep", "0.1", "mousemove", "--sync",
                  str(grab_x + dx * step // 4), str(grab_y + dy * step // 4)]
    s.run(["xdotool"] + steps + ["sleep", "0.2", "mouseup", "1", "mousemove", "0", "0"])
    moved = settled_frame(s, window)
    if (moved[0] - fx, moved[1] - fy) != (dx, dy):
        raise AssertionError("%s: dragging its title bar by %r moved its frame from %r to %r"
                             % (what, (dx, dy), (fx, fy), moved[:2]))


def placement(s, args):
    """The main window comes up framed, not full-screen and of its fixed size, its outer
    frame on the placement rule: centred horizontally, its vertical centre at 42.5 % of
    the screen height; and its title bar moves it."""
    window, _, _ = start_main(s)
    x, y, width, height = fixed_and_framed(s, window, MAIN_CLIENT, "the main window",
                                           menu_bar=True)
    near(s, x, 1280 / 2 - width / 2, "the frame's left")
    near(s, y, 1024 * 0.85 / 2 - height / 2, "the frame's top")
    moves_by_its_title_bar(s, window, "the main window")


def tab_order(s, args):
    """Tab moves through the target box and the three buttons only, Shift+Tab goes back,
    and a click in the list puts the focus back into the target box."""
    window, _, main = start_main(s)
    s.activate(window)
    order = [main.target, main.send, main.description, main.exit, main.target]
    for step, expected in enumerate(order[1:], 1):
        s.key("Tab")
        wait_for("Tab %d to reach %s" % (step, expected.name or "the target box"),
                 lambda: expected.focused)
    s.key("shift+Tab")
    wait_for("Shift+Tab to go back to 終了(X)", lambda: main.exit.focused)
    s.key("shift+Tab")
    wait_for("Shift+Tab to go back to 解説(D)", lambda: main.description.focused)
    x, y, width, height = main.list.extents
    s.click(x + width // 2, y + height // 2)
    wait_for("a click in the list to put the focus into the target box",
             lambda: main.target.focused)


def save_shot(s, args, window, name):
    """With --shots DIR, saves the window with its frame as DIR/NAME-LANG[-scaleF].png."""
    if not args.shots:
        return
    s.run(["xdotool", "mousemove", "0", "0"])
    frame = settled_frame(s, window)
    s.settled_picture(frame)
    os.makedirs(args.shots, exist_ok=True)
    name += "-" + args.lang.split(".")[0].replace("_", "-")
    if s.scale != 1:
        name += "-scale%g" % s.scale
    s.picture(frame).save_png(os.path.join(args.shots, name + ".png"))


def rows_as_read(tree):
    return [[cell.name for cell in row] for row in at.table_rows(tree)]


def cells_readable(s, main, expected_rows, sideways=False):
    """Every cell of the list is on screen inside the list and drawn in full: widening a
    cell's column with the mouse must not change a single pixel of what the cell showed
    (an elided text gains characters where its "…" stood). With sideways, cells past the
    list's right edge are allowed when scrolling the list sideways brings them into view
    whole: for names wider than the window's fixed size leaves room for."""
    tree = main.list
    rows = at.table_rows(tree)
    got = [[cell.name for cell in row] for row in rows]
    if got != expected_rows:
        raise AssertionError("the list reads %r, expected %r" % (got, expected_rows))
    inside, outside = cells_inside(tree, rows)
    faults = []
    if outside and sideways:
        scroll_sideways(s, tree, "right")
        rows_right = at.table_rows(tree)
        inside_right, outside_right = cells_inside(tree, rows_right)
        faults += outside_faults(tree, {at_: outside_right[at_]
                                        for at_ in outside if at_ in outside_right})
        columns = sorted({column for _, column in outside})
        faults += drawn_in_full(s, tree, rows_right, inside_right, columns)
        scroll_sideways(s, tree, "left")
        rows = at.table_rows(tree)
        inside, outside = cells_inside(tree, rows)
        outside = {}
    faults += outside_faults(tree, outside)
    faults += drawn_in_full(s, tree, rows, inside, range(len(rows[0])))
    if faults:
        raise AssertionError("cells not fully readable: " + "; ".join(faults))


def cells_inside(tree, rows):
    """The (row, column) places of the cells showing wholly inside the list, and the
    others with their text and extents."""
    tx, ty, tw, th = tree.extents
    inside, outside = set(), {}
    for r, row in enumerate(rows):
        for c, cell in enumerate(row):
            x, y, w, h = cell.extents
            if cell.showing and x >= tx and y >= ty and x + w <= tx + tw - 1 \
                    and y + h <= ty + th - 1:
                inside.add((r, c))
            else:
                outside[(r, c)] = (cell.name, (x, y, w, h))
    return inside, outside


def outside_faults(tree, outside):
    return ["%r at %r is not inside the list at %r" % (name, extents, tree.extents)
            for name, extents in outside.values()]


def scroll_sideways(s, tree, toward):
    """Clicks the horizontal scroll bar's trough (at the list's bottom edge, beside its
    handle) until the list has scrolled to that end: toward "right" or "left"."""
    x, y, w, h = tree.extents
    first = at.table_rows(tree)[0][0].extents[0]
    click_x = x + w - 30 if toward == "right" else x + 12
    s.run(["xdotool", "mousemove", "--sync", str(click_x), str(y + h - 6),
           "click", "--repeat", "12", "--delay", "40", "1",
           "mousemove", "0", "0"])
    wait_for("the list to scroll to the %s" % toward,
             lambda: at.table_rows(tree)[0][0].extents[0] != first)
    s.settled_picture(tree.extents)


def drawn_in_full(s, tree, rows, inside, columns):
    """Faults of the inside cells of these columns: ink on a row's edge, or more of the
    text showing once the column is widened with the mouse."""
    tx, ty, tw, th = tree.extents
    s.run(["xdotool", "mousemove", "0", "0"])
    s.settled_picture(tree.extents)
    faults = cut_at_row_edges(s, rows, inside)
    for column in reversed(list(columns)):
        header = at.column_headers(tree)[column]
        hx, hy, hw, hh = header.extents
        if hx + hw > tx + tw - 1:
            continue  # its divider is out of view; its cells are reported as outside
        regions = [row[column].extents for row in rows]
        before = [s.picture(r).ink() for r in regions]
        # On the divider: its last device-independent pixel.
        grip = hx + hw - max(1, round(at.scale))
        s.run(["xdotool", "mousemove", "--sync", str(grip), str(hy + hh // 2),
               "mousedown", "1", "mousemove", "--sync", str(grip + 150), str(hy + hh // 2),
               "mouseup", "1", "mousemove", "0", "0"])
        wait_for("column %d to widen under the mouse" % (column + 1),
                 lambda: at.column_headers(tree)[column].extents[2] >= hw + 100)
        s.settled_picture(tree.extents)
        faults += ["%r is cut (widening its column shows more of it)" % row[column].name
                   for r, (row, region, ink) in enumerate(zip(rows, regions, before))
                   if (r, column) in inside and s.picture(region).ink() != ink]
    return faults


def cut_at_row_edges(s, rows, inside):
    """A text drawn in full stays off its cell's top and bottom pixel rows (the row is
    the font's height plus margins); ink on them is a glyph cut by a row too low for the
    font, such as the underscores of "..__MSBROWSE__." or the descender of "g"."""
    faults = []
    for r, row in enumerate(rows):
        for c, cell in enumerate(row):
            if (r, c) not in inside:
                continue
            x, y, w, h = cell.extents
            touched = {ink_y for _, ink_y in s.picture((x, y, w, h)).ink()} & {0, h - 1}
            if touched:
                edges = " and ".join("top" if t == 0 else "bottom" for t in sorted(touched))
                faults.append("%r is cut at its row's %s edge" % (cell.name, edges))
    return faults


def scripted_answer(s, args):
    """A scripted answer with 15-byte, CP932 double-byte and half-width katakana names:
    the list reads as the datagram says and every cell is fully readable."""
    window, _, main = start_main(s)
    query(s, window, main, ANSWERING)
    expected = scripted_hosts.expected_rows(scripted_hosts.ANSWER_NAMES)
    wait_for("the answer's rows", lambda: len(rows_as_read(main.list)) == len(expected))
    boxes = [b.text for b in main.result_boxes()]
    if boxes != ["FIFTEENCHARSNAM", ANSWERING, "001B2CADBEEF"]:
        raise AssertionError("the result boxes read %r" % boxes)
    save_shot(s, args, window, "main-window")
    cells_readable(s, main, expected)


def widest_names(s, args):
    """The widest texts a host can send, 15 W and a CP932 name of full-width W, with the
    widest suffix, type and state, are readable in full too: in the default font they
    need more than the window's fixed width leaves the list, so the list scrolls sideways
    to them, and nothing is cut."""
    window, _, main = start_main(s)
    query(s, window, main, WIDEST)
    expected = scripted_hosts.expected_rows(scripted_hosts.WIDEST_NAMES)
    wait_for("the answer's rows", lambda: len(rows_as_read(main.list)) == len(expected))
    cells_readable(s, main, expected, sideways=True)


def tooltip(app):
    """The text of the program's tooltip on the screen, or None."""
    shown = []
    for widget in app.children():
        # A tooltip that closes while it is read is gone from the bus: it shows nothing.
        try:
            if widget.role == "tool tip" and widget.showing:
                shown.append(widget.name)
        except GLib.GError:
            continue
    return shown[0] if shown else None


def hover(s, app, x, y):
    """Rests the mouse at (x, y), after moving it off the window so that no tooltip
    stays from before."""
    s.run(["xdotool", "mousemove", "0", "0"])
    wait_for("the last tooltip to go", lambda: tooltip(app) is None, 5)
    s.run(["xdotool", "mousemove", "--sync", str(x), str(y)])


def cut_cells(s, args):
    """The widest texts with both types and every state, in more rows than the list
    shows: where the list cannot show a cell whole (its column runs out of view), resting
    the mouse on it shows its whole text as a tooltip, and on a cell shown whole nothing;
    scrolled to the bottom, the last row shows in full above the horizontal scroll bar."""
    window, app, main = start_main(s)
    query(s, window, main, MANY)
    expected = scripted_hosts.expected_rows(scripted_hosts.MANY_NAMES)
    tree = main.list
    wait_for("the answer's rows", lambda: len(rows_as_read(tree)) == len(expected))
    rows = at.table_rows(tree)
    tx, ty, tw, th = tree.extents
    inside, outside = cells_inside(tree, rows)
    # Cells of the rows in view that start inside the list and run out of it sideways.
    cut = {}
    for (r, c), (name, (x, y, w, h)) in sorted(outside.items()):
        if x < tx + tw - 20 * s.scale and ty < y and y + h < ty + th:
            cut.setdefault(name, (x, y, h))
    if not cut:
        raise AssertionError("no cell runs out of the list, which this test needs: %r"
                             % rows_as_read(tree))
    faults = []
    for name, (x, y, h) in cut.items():
        hover(s, app, x + round(6 * s.scale), y + h // 2)
        try:
            wait_for("a tooltip", lambda: tooltip(app) is not None, 5)
        except AssertionError:
            faults.append("%r, cut, has no tooltip" % name)
            continue
        if tooltip(app) != name:
            faults.append("%r, cut, has the tooltip %r" % (name, tooltip(app)))
    whole = rows[0][1]
    if (0, 1) not in inside:
        raise AssertionError("%r is not whole in view" % whole.name)
    x, y, w, h = whole.extents
    hover(s, app, x + w // 2, y + h // 2)
    time.sleep(2)  # well past the toolkit's tooltip delay
    if tooltip(app) is not None:
        faults.append("%r, shown whole, has the tooltip %r" % (whole.name, tooltip(app)))
    faults += last_row_in_full_view(s, tree)
    if faults:
        raise AssertionError("; ".join(faults))


def last_row_in_full_view(s, tree):
    """Scrolls the list to its bottom with the mouse wheel. The last row's suffix cell
    must then show the same pixels as the suffix cell of a row higher up (every row has
    the same suffix): a row half under the scroll bar loses the lower part of its text."""
    tx, ty, tw, th = tree.extents

    def last():
        return at.table_rows(tree)[-1][1].extents
    before = last()
    s.run(["xdotool", "mousemove", "--sync", str(tx + tw // 2), str(ty + th // 2),
           "click", "--repeat", "30", "--delay", "20", "5", "mousemove", "0", "0"])
    wait_for("the list to scroll down", lambda: last() != before)
    s.settled_picture(tree.extents)
    rows = at.table_rows(tree)
    reference = rows[-3][1].extents
    inked = [s.picture(extents).ink() for extents in (reference, rows[-1][1].extents)]
    if not inked[0] or inked[0] != inked[1]:
        return ["scrolled to the bottom, the last row's %r at %r shows %d dark pixels, the "
                "same text two rows up %d" % (rows[-1][1].name, rows[-1][1].extents,
                                               len(inked[1]), len(inked[0]))]
    return []


def copy_names(s, args):
    """The list's context menu copies the rows picked with the mouse (a click and a
    Ctrl+click), or all rows, as tab-separated lines of name, suffix, type and state, into
    the clipboard that other programs read; the focus stays in the target box and the list
    as it was. (A popup menu is no child of the application over AT-SPI: its captions are
    read in the widget tests.)"""
    window, app, main = start_main(s)
    query(s, window, main, ANSWERING)
    expected = scripted_hosts.expected_rows(scripted_hosts.ANSWER_NAMES)
    tree = main.list
    wait_for("the answer's rows", lambda: len(rows_as_read(tree)) == len(expected))

    def centre(row):
        x, y, w, h = at.table_rows(tree)[row][2].extents
        return str(x + w // 2), str(y + h // 2)

    def clipboard():
        return s.run(["xclip", "-o", "-selection", "clipboard"], check=False)

    def copied_with(key, row):
        before, windows = clipboard(), s.visible_windows()
        # No --sync: it would wait for ever where the mouse is already at the row.
        s.run(["xdotool", "mousemove", *centre(row), "click", "3"])
        menu = wait_for("the list's context menu", lambda: s.visible_windows() - windows)
        s.key(key)
        wait_for("the menu to close", lambda: not menu & s.visible_windows(), 5)
        wait_for("the clipboard to change", lambda: clipboard() != before, 5)
        return clipboard()

    def lines(picked):
        return "".join("\t".join(row) + "\n" for row in picked)

    s.run(["xdotool", "mousemove", "--sync", *centre(1), "click", "1"])
    s.run(["xdotool", "mousemove", "--sync", *centre(3), "keydown", "ctrl", "click", "1",
           "keyup", "ctrl"])
    faults = []
    got = copied_with("c", 3)
    if got != lines([expected[1], expected[3]]):
        faults.append("コピー copied %r" % got)
    got = copied_with("a", 0)
    if got != lines(expected):
        faults.append("すべてコピー copied %r" % got)
    if not main.target.focused:
        faults.append("the focus left the target box")
    if rows_as_read(tree) != expected:
        faults.append("the list now reads %r" % rows_as_read(tree))
    if faults:
        raise AssertionError("; ".join(faults))


def message_box_icon(s, args):
    """A message box (a refused target's) carries the program's icon for its title bar,
    the same as the main window's, not the window manager's placeholder."""
    window, app, main = start_main(s)
    query(s, window, main, "not-an-address")
    box = wait_for("the message box", lambda: [w for w in s.windows_titled("Norvex")
                                               if w != window])[0]
    icons = [s.run(["xprop", "-notype", "-id", str(w), "_NET_WM_ICON"]) for w in (window, box)]
    if "Icon (" not in icons[0] or icons[1] != icons[0]:
        raise AssertionError("the message box's icon %r is not the main window's %r"
                             % (icons[1][:80], icons[0][:80]))
    s.key("Return")
    wait_for("the box to close", lambda: s.windows_titled("Norvex") == [window])


def wait_started(main):
    wait_for("the query to wait (送信 disabled)", lambda: not main.send.enabled)


def keys_during_wait(s, args):
    """During a wait the disabled buttons' access keys leave the target text unchanged,
    before and after the timeout; and Alt+D opens no reference window."""
    window, app, main = start_main(s)
    query(s, window, main, SILENT)
    wait_started(main)
    target = main.target.acc.queryText()
    for keys in (["alt+s"], ["alt+d"], ["alt+s", "alt+d", "alt+s"]):
        # Home after the keys: once the caret is at 0, the keys before it have been handled.
        s.key(*keys, "Home")
        wait_for("the keys to be handled", lambda: target.caretOffset == 0)
        if main.target.text != SILENT:
            raise AssertionError("after %s during the wait the target reads %r"
                                 % ("+".join(keys), main.target.text))
        s.key("End")
        wait_for("the caret at the end", lambda: target.caretOffset == len(SILENT))
    if main.send.enabled:
        raise AssertionError("the wait ended before the keys were handled; the machine is "
                             "too slow for this scenario")
    if any(w.name == "Norvex - 解説" for w in app.children()):
        raise AssertionError("Alt+D during the wait opened the reference window")
    wait_for("the timeout's message",
             lambda: "レスポンスがありません！" in main.panels(), 30)
    if main.target.text != SILENT:
        raise AssertionError("after the wait the target reads %r" % main.target.text)
    if not main.send.enabled:
        raise AssertionError("送信 stays disabled after the timeout")


def reference_window(s, args):
    """解説 opens the reference window directly right of the main window with the same
    top edge; when the pair is wider than the screen, the reference window's right edge
    is at the screen's right edge and the main window moves to its left. Minimizing the
    main window hides the reference window, and restoring it leaves it hidden."""
    window, app, main = start_main(s)
    mx, my, mw, mh = settled_frame(s, window)
    x, y, w, h = main.description.extents
    s.click(x + w // 2, y + h // 2)
    reference = s.find_window("Norvex - 解説")
    rx, ry, rw, rh = fixed_and_framed(s, reference, REFERENCE_CLIENT, "the reference window")
    main_now = fixed_and_framed(s, window, MAIN_CLIENT, "the main window", menu_bar=True)
    top = my if my + rh <= 1024 else 1024 - rh
    if mw + mx + rw > 1280:
        main_left, reference_left = 1280 - (rw + mw), 1280 - rw
    else:
        main_left, reference_left = mx, mx + mw
    near(s, ry, top, "the reference window's top")
    near(s, main_now[1], top, "the main window's top")
    near(s, rx, reference_left, "the reference window's left")
    near(s, main_now[0], main_left, "the main window's left")
    save_shot(s, args, reference, "reference-window")
    moves_by_its_title_bar(s, reference, "the reference window")

    s.run(["xdotool", "windowminimize", "--sync", str(window)])
    wait_for("the reference window to hide with the minimized main window",
             lambda: not s.windows_titled("Norvex - 解説"))
    s.activate(window)
    wait_for("the main window restored", lambda: s.windows_titled("Norvex"))
    time.sleep(1)
    if s.windows_titled("Norvex - 解説"):
        raise AssertionError("restoring the main window showed the reference window again")


def about_box(s, args):
    """The File menu's バージョン情報 opens the About box on the placement rule with its
    texts and the focus on OK; Esc closes it and the main window goes on."""
    window, app, main = start_main(s)
    s.activate(window)
    s.key("alt+f")
    wait_for("the File menu", lambda: any(
        n.role == "menu item" and n.name.startswith("バージョン情報") and n.showing
        for n in main.window.walk()))
    s.key("a")
    about = s.find_window("Norvexのﾊﾞｰｼﾞｮﾝ情報")
    x, y, width, height = fixed_and_framed(s, about, ABOUT_CLIENT, "the About box")
    near(s, x, 1280 / 2 - width / 2, "the About box's left")
    near(s, y, 1024 * 0.85 / 2 - height / 2, "the About box's top")
    box = at.top_window(app, "Norvexのﾊﾞｰｼﾞｮﾝ情報")
    labels = [n.name for n in box.walk() if n.role == "label"]
    for text in ("Norvex", "Version 1.4.0", "この製品はフリーソフトウェアです。"):
        if text not in labels:
            raise AssertionError("the About box shows no %r: %r" % (text, labels))
    ok = box.find_one("the OK button", lambda n: n.role == "push button" and n.name == "OK")
    wait_for("the focus on OK", lambda: ok.focused)
    s.key("Escape")
    wait_for("Esc to close the About box",
             lambda: not s.windows_titled("Norvexのﾊﾞｰｼﾞｮﾝ情報"))
    if not s.app_running():
        raise AssertionError("the program ended with the About box")


def exit_during_wait(s, args):
    """終了 clicked with the mouse while a query waits ends the program at once, well
    before the wait's 10 s, with status 0 and no box."""
    window, app, main = start_main(s)
    query(s, window, main, SILENT)
    wait_started(main)
    x, y, w, h = main.exit.extents
    started = time.monotonic()
    s.click(x + w // 2, y + h // 2)
    wait_for("the program to end", lambda: s.app_process.poll() is not None, AT_ONCE_S)
    took = time.monotonic() - started
    if s.app_process.returncode != 0:
        raise AssertionError("the program ended with status %d" % s.app_process.returncode)
    print("ended %.2f s after the click" % took)


def accessible_names(s, args):
    """A screen reader names each box by the label beside it, and the File menu holds
    the four items and a separator line with no text."""
    window, _, main = start_main(s)
    faults = []
    if main.target.name != "コンピュータ名 or IPアドレス":
        faults.append("the target box is named %r" % main.target.name)
    names = [b.name for b in main.result_boxes()]
    if names != ["コンピュータ名", "IPアドレス", "MACアドレス"]:
        faults.append("the result boxes are named %r" % names)
    s.activate(window)
    s.key("alt+f")
    menu = wait_for("the File menu", lambda: [
        n for n in main.window.walk() if n.role == "popup menu" and n.showing])[0]
    items = [(n.role, n.name) for n in menu.children()]
    s.key("Escape")
    if items != [("menu item", "終了(X)"), ("separator", ""), ("menu item", "解説(D)..."),
                 ("menu item", "ヘルプ(H)..."), ("menu item", "バージョン情報(A)...")]:
        faults.append("the File menu reads %r" % items)
    if faults:
        raise AssertionError("; ".join(faults))


def lab_query(s, args):
    """A query typed into the window against a real Samba nmbd host: the list reads what
    nmblookup -A reads from the same host, and every cell is fully readable."""
    if os.geteuid() != 0:
        raise Skip("the lab query needs root: it creates network namespaces")
    for tool in ("nmbd", "nmblookup", "ip"):
        if not any(os.access(os.path.join(d, tool), os.X_OK)
                   for d in os.environ.get("PATH", "").split(":") + ["/usr/sbin", "/sbin"]):
            raise Skip("the lab query needs %s (scripts/setup.sh --test installs it)" % tool)
    lab = Lab(args.lab_script)
    s.cleanups.append(lab.down)
    host = lab.up()
    window, _, main = start_main(s, in_namespace=False)
    route = subprocess.run(["ip", "route", "get", host], capture_output=True, text=True,
                           check=True).stdout
    if "dev %s " % lab.bridge not in route + " ":
        raise AssertionError("%s is not routed to the lab's bridge: %s" % (host, route))
    query(s, window, main, host)
    expected = lab.nmblookup(host)
    wait_for("the answer's rows", lambda: len(rows_as_read(main.list)) == len(expected), 15)
    cells_readable(s, main, expected)


class Lab:
    """One lab of scripts/lab.sh with one running nmbd host, on a free lab id."""

    def __init__(self, script):
        self.script = script
        self.id = None

    def up(self):
        first = os.getpid() % 256  # lab ids: 198.18.<id>.0/24
        for attempt in range(64):
            lab_id = (first + attempt) % 256
            done = subprocess.run([self.script, "up", "--id", str(lab_id), "--hosts", "1",
                                   "--owner", str(os.getpid())],
                                  capture_output=True, text=True, timeout=120)
            if done.returncode == 3:
                continue
            if done.returncode != 0:
                raise AssertionError("lab.sh up failed: " + done.stderr.strip())
            self.id = lab_id
            self.bridge = "nvx%dbr" % lab_id
            with open("/tmp/norvex-lab-%d/hosts" % lab_id) as table:
                fields = table.readline().rstrip("\n").split("\t")
            return fields[0]
        raise AssertionError("no free lab id")

    def nmblookup(self, host):
        out = subprocess.run(["nmblookup", "-s", "/tmp/norvex-lab-%d/client/smb.conf" % self.id,
                              "-A", host], capture_output=True, text=True, timeout=30).stdout
        rows = []
        for line in out.splitlines():
            # "\tNAME            <00> -         B <ACTIVE> "
            if line.startswith("\t") and " - " in line and "<" in line:
                name_part, rest = line[1:].split(" - ", 1)
                name, suffix = name_part[:15], name_part.rstrip()[-4:]
                group = rest.startswith("<GROUP>")
                state = ""
                for word, text in (("<DEREGISTERING>", "DeRegistering"),
                                   ("<CONFLICT>", "Name Conflict"), ("<ACTIVE>", "Registered"),
                                   ("<PERMANENT>", "Permanent Name")):
                    if word in rest:
                        state = text
                rows.append([name, suffix.upper(), "GROUP" if group else "UNIQUE", state])
        if not rows:
            raise AssertionError("nmblookup -A %s read nothing: %s" % (host, out))
        return rows

    def down(self):
        if self.id is not None:
            subprocess.run([self.script, "down", "--id", str(self.id)], capture_output=True,
                           timeout=120)
            self.id = None


SCENARIOS = {f.__name__: f for f in (placement, tab_order, scripted_answer, keys_during_wait,
                                     reference_window, about_box, exit_during_wait,
                                     accessible_names, widest_names, cut_cells, copy_names,
                                     message_box_icon, lab_query)}
