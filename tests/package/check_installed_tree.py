#!/usr/bin/env python3
"""Checks an installed Norvex tree (a DESTDIR install or an unpacked package) the way the
desktop and the distribution see it: every file in its place, both programs run, the man
pages render without warnings, the desktop entry and the metainfo pass their validators,
the icons have their sizes, and bash-completion finds the completion of norvex-cli and
completes the options the program lists in --help.

    check_installed_tree.py ROOT --prefix /usr --app-id ID --version 1.4.0 --source DIR

Prints one line per failed check and exits 1 when any failed, 77 when a tool it needs is
missing (naming the Debian package)."""

import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
TOOLS = {
    "man": "man-db",
    "lexgrog": "man-db",
    "desktop-file-validate": "desktop-file-utils",
    "appstreamcli": "appstream",
    "readelf": "binutils",
    "bash": "bash",
}
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, timeout=60, **kwargs)


def read_text(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", encoding="utf-8") as f:
        return f.read()


def find_page(mandir, name):
    for candidate in (name, name + ".gz"):
        path = os.path.join(mandir, candidate)
        if os.path.isfile(path):
            return path
    return None


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def help_options(cli):
    """The option names that `norvex-cli --help` lists (lines that begin with two blanks
    and a dash; the description follows after two or more blanks)."""
    text = run([cli, "--help"]).stdout
    names = set()
    for line in text.splitlines():
        if re.match(r"^  -", line):
            optform = re.split(r"\s{2,}", line.strip())[0]
            optform = re.sub(r"\s*<[^>]*>", "", optform)
            names.update(n.strip() for n in optform.split(","))
    return names


def man_options(source):
    """The option names that a man page's OPTIONS section gives in its .TP headings."""
    section = re.search(r"^\.SH OPTIONS\n(.*?)^\.SH ", source, re.M | re.S)
    if not section:
        return set()
    names = set()
    for heading in re.findall(r"^\.TP\n(.*)$", section.group(1), re.M):
        names.update(n.replace("\\-", "-") for n in re.findall(r"(?:\\-)+[A-Za-z][\w\\-]*", heading))
    return names


def check_files(root, prefix, app_id, source):
    usr = root + prefix
    for sub in ("bin/norvex-cli", "share/bash-completion/completions/norvex-cli",
                f"share/applications/{app_id}.desktop", f"share/metainfo/{app_id}.metainfo.xml",
                "share/icons/hicolor/scalable/apps/norvex.svg"):
        if not os.path.isfile(os.path.join(usr, sub)):
            fail(f"{prefix}/{sub} is missing")
    for size in ICON_SIZES:
        icon = os.path.join(usr, f"share/icons/hicolor/{size}x{size}/apps/norvex.png")
        if not os.path.isfile(icon):
            fail(f"the {size}x{size} icon is missing")
        elif png_size(icon) != (size, size):
            fail(f"the {size}x{size} icon is a picture of {png_size(icon)}")

    link = os.path.join(usr, "bin/norvex")
    if not os.path.islink(link):
        fail(f"{prefix}/bin/norvex is not a link to the program")
        return None
    target = os.readlink(link)
    if os.path.isabs(target):
        fail(f"{prefix}/bin/norvex links to an absolute path {target}: it breaks outside /")
    program = os.path.realpath(link)
    if not program.startswith(os.path.realpath(usr) + os.sep) or not os.path.isfile(program):
        fail(f"{prefix}/bin/norvex leads to {program}, not a program of the installed tree")
        return None
    folder = os.path.dirname(program)
    help_file = os.path.join(folder, "Norvex.hlp")
    if not os.path.isfile(help_file):
        fail("Norvex.hlp is not beside the program")
    else:
        with open(help_file, "rb") as got, open(os.path.join(source, "resources/Norvex.hlp"), "rb") as want:
            if got.read() != want.read():
                fail("the installed Norvex.hlp differs from resources/Norvex.hlp")
        if os.stat(help_file).st_mode & 0o111:
            fail("the installed Norvex.hlp is executable")
    return program


def check_programs(root, prefix, version, program):
    usr = root + prefix
    shown = run([os.path.join(usr, "bin/norvex"), "--version"]).stdout.strip()
    if shown != f"Norvex {version}":
        fail(f"norvex --version printed {shown!r}, not 'Norvex {version}'")
    # Help and a usage error answer without a display, as the man page says.
    window = os.path.join(usr, "bin/norvex")
    display_free = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    shown = run([window, "--help"], env=display_free)
    if shown.returncode != 0 or not shown.stdout.startswith("Usage: norvex"):
        fail(f"norvex --help exited {shown.returncode} with {shown.stdout[:60]!r}")
    shown = run([window, "--bogus"], env=display_free)
    if shown.returncode != 2 or "unknown option '--bogus'" not in shown.stderr:
        fail(f"norvex --bogus exited {shown.returncode} with {shown.stderr!r}")
    cli = os.path.join(usr, "bin/norvex-cli")
    shown = run([cli, "--version"]).stdout.strip()
    if version not in shown:
        fail(f"norvex-cli --version printed {shown!r}, without {version}")
    # The scanner runs on servers without a desktop: it must not need Qt's Gui or Widgets.
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run(["readelf", "-d", cli]).stdout)
    for library in needed:
        if library.startswith(("libQt6Gui", "libQt6Widgets")):
            fail(f"norvex-cli needs {library}")
    if program and not any(n.startswith("libQt6Widgets") for n in
                           re.findall(r"\[([^\]]+)\]", run(["readelf", "-d", program]).stdout)):
        fail("the installed program is not the window program (no Qt Widgets)")


def check_man_pages(root, prefix, program):
    usr = root + prefix
    mandir = os.path.join(usr, "share/man/man1")
    pages = {name: find_page(mandir, name + ".1") for name in ("norvex", "norvex-cli")}
    for name, page in pages.items():
        if page is None:
            fail(f"man page {name}(1) is missing")
            continue
        # An ASCII terminal (the C locale) and a UTF-8 one render the pages with other
        # output devices and glyph tables.
        for locale in ("C", "C.UTF-8"):
            rendered = run(["man", "--warnings", "-l", page],
                           env=dict(os.environ, MANWIDTH="80", LC_ALL=locale))
            if rendered.returncode != 0 or rendered.stderr.strip():
                fail(f"man --warnings on {name}(1) under LC_ALL={locale}: "
                     f"{rendered.stderr.strip() or rendered.returncode}")
        if f"{name.upper()}(1)" not in rendered.stdout:
            fail(f"{name}(1) does not render its title")
        whatis = run(["lexgrog", page])
        if whatis.returncode != 0 or f'"{name} - ' not in whatis.stdout:
            fail(f"lexgrog finds no whatis line in {name}(1): {whatis.stdout.strip()}")
    if pages["norvex-cli"] and r".BR norvex (1)" not in read_text(pages["norvex-cli"]):
        fail("norvex-cli(1) does not point to norvex(1)")
    if pages["norvex"] and program:
        # The files the page names are where the program and its help file lie.
        text = read_text(pages["norvex"])
        named = re.findall(r"^\.I (/\S+)$", text, re.M)
        if not named:
            fail("norvex(1) names no files")
        for path in named:
            if not os.path.exists(root + path):
                fail(f"norvex(1) names {path}, which the tree does not hold")
    return pages


def check_desktop(root, prefix, app_id, version, program):
    usr = root + prefix
    desktop = os.path.join(usr, f"share/applications/{app_id}.desktop")
    metainfo = os.path.join(usr, f"share/metainfo/{app_id}.metainfo.xml")
    if os.path.isfile(desktop):
        result = run(["desktop-file-validate", desktop])
        if result.returncode != 0 or result.stdout.strip() or result.stderr.strip():
            fail(f"desktop-file-validate: {(result.stdout + result.stderr).strip()}")
        entry = dict(re.findall(r"^([A-Za-z\[\]]+)=(.*)$", read_text(desktop), re.M))
        if not os.path.isfile(os.path.join(usr, "bin", entry.get("Exec", "").split(" ")[0])):
            fail(f"the desktop entry starts {entry.get('Exec')!r}, which bin/ does not hold")
        if entry.get("Icon") != "norvex":
            fail(f"the desktop entry shows icon {entry.get('Icon')!r}")
        # On X the desktop finds a window's entry by its class, which Qt takes from the
        # executable's name, not from the entry's file name.
        if program and entry.get("StartupWMClass") != os.path.basename(program):
            fail(f"the desktop entry's StartupWMClass {entry.get('StartupWMClass')!r} is not "
                 f"the program's window class {os.path.basename(program)!r}")
    if os.path.isfile(metainfo):
        result = run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo])
        if result.returncode != 0:
            fail(f"appstreamcli validate: {(result.stdout + result.stderr).strip()}")
        component = ET.parse(metainfo).getroot()
        summaries = {s.get(XML_LANG, "en") for s in component.findall("summary")}
        if not {"en", "ja"} <= summaries:
            fail(f"the metainfo has summaries in {sorted(summaries)}, not English and Japanese")
        if component.find("screenshots/screenshot/image") is None:
            fail("the metainfo has no screenshot")
        launchable = component.findtext("launchable")
        if not os.path.isfile(os.path.join(usr, "share/applications", launchable or "")):
            fail(f"the metainfo launches {launchable!r}, which is not installed")
        releases = [r.get("version") for r in component.findall("releases/release")]
        if not releases or releases[0] != version:
            fail(f"the metainfo's latest release is {releases[:1]}, not {version}")


# Completions as bash-completion gives them, loaded the way it loads them: by the
# command's name, from the data folders.
COMPLETE = r"""
source "$BASH_COMPLETION"
__load_completion norvex-cli || { echo "LOAD-FAILED"; exit 0; }
complete -p norvex-cli
while IFS= read -r line; do
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    registration=$(complete -p norvex-cli)
    function=${registration#*-F }
    function=${function%% *}
    "$function" norvex-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf 'REPLY'
    for reply in "${COMPREPLY[@]}"; do printf '\t%s' "$reply"; done
    printf '\n'
done
"""


def check_completion(root, prefix):
    usr = root + prefix
    if not os.path.isfile(BASH_COMPLETION):
        fail(f"{BASH_COMPLETION} is missing (Debian package bash-completion)")
        return
    cli = os.path.join(usr, "bin/norvex-cli")
    options = help_options(cli)
    longs = {o for o in options if o.startswith("--")}
    formats = {"--summary", "--json", "--csv", "--hosts", "--lmhosts"}
    if len(longs) < 5 or not formats <= longs:
        fail(f"norvex-cli --help lists too little to complete: {sorted(options)}")
        return
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.mkdir(work)
        for name in ("hosts.txt", "targets.lst"):
            open(os.path.join(work, name), "w").close()
        hostfile = os.path.join(home, "hostfile")
        with open(hostfile, "w") as f:
            f.write("192.0.2.5 norvexlabhost\n")
        cases = [
            # (what is typed, what completion must offer)
            ("norvex-cli --", longs),
            ("norvex-cli -", options),
            ("norvex-cli --js", {"--json"}),
            ("norvex-cli 192.0.2.1 --json --", longs - formats),
            ("norvex-cli --csv -t 500 --", longs - formats),
            ("norvex-cli -f ", {"hosts.txt", "targets.lst"}),
            ("norvex-cli --file h", {"hosts.txt"}),
            ("norvex-cli --file=t", {"targets.lst"}),
            ("norvex-cli --timeout ", {"auto"}),
            ("norvex-cli -t au", {"auto"}),
            ("norvex-cli --retries ", set()),
            ("norvex-cli --lmhosts --", longs - formats),
            ("norvex-cli --codepage cp85", {"cp850", "cp852", "cp855", "cp857"}),
            ("norvex-cli --codepage=utf", {"utf-8"}),
            ("norvex-cli --mac-format ", {"colon", "dash", "plain"}),
            ("norvex-cli --mac-format=d", {"dash"}),
            ("norvex-cli --diff t", {"targets.lst"}),
            ("norvex-cli --discover ", set()),
            ("norvex-cli -r ", set()),
            ("norvex-cli norvexlab", {"norvexlabhost"}),
        ]
        env = dict(os.environ, BASH_COMPLETION=BASH_COMPLETION, HOSTFILE=hostfile,
                   XDG_DATA_DIRS=os.path.join(usr, "share"), HOME=home,
                   BASH_COMPLETION_USER_DIR=os.path.join(home, "none"),
                   PATH=os.path.join(usr, "bin") + os.pathsep + os.environ["PATH"])
        result = subprocess.run(["bash", "--norc", "--noprofile", "-c", COMPLETE], cwd=work, env=env,
                                input="".join(typed + "\n" for typed, _ in cases),
                                capture_output=True, text=True, timeout=60)
        lines = result.stdout.splitlines()
        if not lines or "LOAD-FAILED" in lines[0] or "norvex-cli" not in lines[0]:
            fail(f"bash-completion does not find the completion of norvex-cli: {result.stdout}{result.stderr}")
            return
        replies = [l.split("\t")[1:] for l in lines if l.startswith("REPLY")]
        if len(replies) != len(cases):
            fail(f"completion gave {len(replies)} answers for {len(cases)} cases: {result.stderr}")
            return
        for (typed, want), got in zip(cases, replies):
            got = {g.rstrip("/ ") for g in got}
            if got != want:
                fail(f"completing {typed!r} offers {sorted(got)}, not {sorted(want)}")


def check_man_options(pages, root, prefix):
    """norvex-cli(1) documents exactly the options that norvex-cli --help lists."""
    page = pages.get("norvex-cli")
    if not page:
        return
    listed = help_options(os.path.join(root + prefix, "bin/norvex-cli"))
    documented = man_options(read_text(page))
    if listed != documented:
        fail("norvex-cli(1) and --help disagree: only in --help "
             f"{sorted(listed - documented)}, only in the man page {sorted(documented - listed)}")


def check_changelog(changelog, version):
    with open(changelog, encoding="utf-8") as f:
        first = f.readline()
    found = re.match(r"^norvex \(([^)-]+)(?:-[^)]+)?\)", first)
    if not found or found.group(1) != version:
        fail(f"debian/changelog's latest entry {first.strip()!r} is not version {version}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--app-id", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--changelog", help="debian/changelog, whose version must be the program's")
    args = parser.parse_args()

    missing = sorted({package for tool, package in TOOLS.items() if shutil.which(tool) is None})
    if missing:
        print("SKIP: the installed-tree check needs Debian packages " + ", ".join(missing))
        return 77

    root = os.path.abspath(args.root)
    if args.changelog:
        check_changelog(args.changelog, args.version)
    program = check_files(root, args.prefix, args.app_id, args.source)
    check_programs(root, args.prefix, args.version, program)
    pages = check_man_pages(root, args.prefix, program)
    check_man_options(pages, root, args.prefix)
    check_desktop(root, args.prefix, args.app_id, args.version, program)
    check_completion(root, args.prefix)
    if failures:
        print(f"{len(failures)} check(s) failed in {root}")
        return 1
    print(f"installed tree {root}{args.prefix}: every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
