# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""What the checks of the release files share: the list of problems and the verdict, the options,
running a packaged program on the bundled example beside the native program, the manual page as each
platform's text and its examples, and the zips' common checks.

Programs from a package are compared with the native program run on the same example: the same output
files, byte for byte, the same standard output and exit status. The examples of a manual page or a
README are run as they stand there, and each run of the program in them is repeated by the native
program with the same arguments: the files they leave must be the same (names compared without
letter case).
"""

from __future__ import annotations

import argparse
import gzip
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "conformance"))

import backend_native  # noqa: E402
from kondcase import BackendUnavailable, Job  # noqa: E402
from run import snapshot  # noqa: E402

USAGE = b"usage: KOND [-E ext] [-D defname] flnm [flnm2] [flnm3] ...\r\n"
# The runs made on the bundled example, each in a folder holding only the example.
EXAMPLE_RUNS = (["-D", "DEBUG", "{name}"], ["-E", "OUT", "{name}"])

problems: list[str] = []
# The jobs a build that a check starts may run at once.
JOBS = os.environ.get("JOBS", "4")


def fail(text: str) -> None:
    problems.append(text)


def text_of(path: str) -> bytes:
    with open(path, "rb") as f:
        return f.read()


# ----------------------------------------------------------------------------------------------------
# Running a program on the example, compared with the native program.

def run_example(backend_run_all, program: str, example: bytes, name: str, root: str) -> list:
    """Runs the example commands; returns (standard output, status, folder contents) for each."""
    os.makedirs(root)
    jobs = []
    for n, args in enumerate(EXAMPLE_RUNS, 1):
        folder, scratch = os.path.join(root, f"C{n:04d}"), os.path.join(root, f"S{n:04d}")
        os.mkdir(folder)
        os.mkdir(scratch)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(example)
        jobs.append(Job(name=" ".join(args), folder=folder, scratch=scratch,
                        args=[a.format(name=name) for a in args], cmdline=None, stdin=b"",
                        timeout=60.0))
    results = backend_run_all(program, jobs)
    return [(r.stdout, r.status, r.error, snapshot(j.folder)) for j, r in zip(jobs, results)]


def compare_with_native(what: str, backend_run_all, program: str, example: bytes, name: str,
                        native: str, work: str) -> None:
    try:
        got = run_example(backend_run_all, program, example, name, os.path.join(work, "package"))
    except BackendUnavailable as e:
        fail(f"{what} cannot be run here: {e}")
        return
    want = run_example(backend_native.run_all, native, example, name, os.path.join(work, "native"))
    for args, (out, status, error, files), (n_out, n_status, _, n_files) in zip(EXAMPLE_RUNS, got, want):
        command = " ".join(args).format(name=name)
        if error:
            fail(f"{what} {command}: did not run normally: {error}")
        if (out, status) != (n_out, n_status):
            fail(f"{what} {command}: standard output {out!r} and status {status}, "
                 f"the native program gave {n_out!r} and {n_status}")
        if sorted(files) != sorted(n_files):
            fail(f"{what} {command}: left {sorted(files)} in its folder, the native program "
                 f"{sorted(n_files)}")
        for differing in sorted(p for p in files if p in n_files and files[p] != n_files[p]):
            fail(f"{what} {command}: {differing} differs from the native program's")
        if len(n_files) != 2:
            fail(f"{what} {command}: expected the example and one output file, found {sorted(files)}")


# ----------------------------------------------------------------------------------------------------
# The manual page as each platform's text, and its examples

# What each text must name, and the paths and program names of the other platforms it must not.
PLATFORM_TEXT = {
    "deb": {"program": b"kond", "foreign": (b"KOND.EXE", b"KOND-DOS", b"C:\\", b"EXAMPLES\\",
                                            b"DOC\\KOND", b"%DOSDIR%")},
    "win32": {"program": b"KOND.EXE", "foreign": (b"/usr/", b"/share/", b"KOND-DOS", b"C:\\FDOS",
                                                  b"DOC\\KOND", b"%DOSDIR%", b"report.src",
                                                  b"KOND(1)", b"User Commands")},
    "dos": {"program": b"KOND-DOS", "foreign": (b"/usr/", b"/share/", b"KOND.EXE", b"EXAMPLES\\",
                                                b"report.src", b"KOND(1)", b"User Commands")},
}


def render_manual(page: str) -> bytes:
    """A manual page file (plain or gzipped) as the text a terminal shows, without highlighting."""
    source = gzip.open(page).read() if page.endswith(".gz") else text_of(page)
    done = subprocess.run(["groff", "-man", "-Tascii", "-P-cbou"], input=source, capture_output=True,
                          check=True)
    return done.stdout


SECTIONS = (b"NAME", b"SYNOPSIS", b"DESCRIPTION", b"OPTIONS", b"EXIT STATUS", b"LIMITS", b"EXAMPLES",
            b"FILES", b"BUGS", b"AUTHORS", b"COPYRIGHT", b"SEE ALSO")


def check_platform_text(what: str, text: bytes, platform: str) -> None:
    rules = PLATFORM_TEXT[platform]
    headings = [line for line in plain(text).split(b"\n") if line[:1].isalpha()]
    for section in SECTIONS:
        if section not in headings:
            fail(f"{what} has no section {section.decode()}")
    if not re.search(rb"(?<![\w.-])" + re.escape(rules["program"]) + rb"(?![\w.-])", text):
        fail(f"{what} does not name the program {rules['program'].decode()}")
    for foreign in rules["foreign"]:
        if foreign in text:
            fail(f"{what} speaks of {foreign.decode()!r}, which is not there on this platform")
    for number, line in enumerate(plain(text).split(b"\n"), 1):
        if len(line) > 80:
            fail(f"{what}: line {number} is {len(line)} columns wide: {line.decode('ascii', 'replace')}")


def example_commands(text: bytes) -> list[str]:
    """The commands of the EXAMPLES section: the lines indented deeper than its text."""
    lines = plain(text).decode("ascii", "replace").split("\n")
    try:
        start = lines.index("EXAMPLES") + 1
    except ValueError:
        return []
    commands = []
    for line in lines[start:]:
        if line and not line[0].isspace():
            break
        if line.startswith(" " * 8) and line.strip():
            commands.append(line.strip())
    return commands


def folder_files(folder: str, leave_out: set[str] = frozenset()) -> dict[str, bytes]:
    """The files of a folder (not below it), but those whose names in capitals are left out."""
    found = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.isfile(path) and name.upper() not in leave_out:
            found[name] = text_of(path)
    return found


def capitals(files: dict[str, bytes]) -> dict[str, bytes]:
    return {name.upper(): data for name, data in files.items()}


def check_examples(what: str, commands: list[str], program: str, example: bytes, files: dict,
                   native: str) -> None:
    """files: what the examples left in the folder they ran in. The native program repeats each run
    of `program` in the examples with the same arguments, in a folder that holds the example under
    the name the examples copied it to; both folders must end the same."""
    runs = [c.split()[1:] for c in commands if c.split()[0].upper() == program.upper()]
    if len(runs) < 3:
        fail(f"{what}: expected three runs of {program} in EXAMPLES, found {commands}")
        return
    copies = [name for name, data in files.items() if data == example]
    if len(copies) != 1:
        fail(f"{what}: the examples left {sorted(files)}: expected one copy of the example among them")
        return
    with tempfile.TemporaryDirectory(prefix="kond-examples-") as folder:
        with open(os.path.join(folder, copies[0]), "wb") as f:
            f.write(example)
        for args in runs:
            before = len(os.listdir(folder))
            done = subprocess.run([native] + args, cwd=folder, capture_output=True, stdin=subprocess.DEVNULL)
            if done.returncode != 0 or done.stdout or len(os.listdir(folder)) == before:
                fail(f"{what}: {program} {' '.join(args)} writes no new file without a message here "
                     f"(status {done.returncode}, {done.stdout!r})")
        want = capitals(folder_files(folder))
    files = capitals(files)
    if sorted(files) != sorted(want):
        fail(f"{what}: the examples left {sorted(files)}, the native program {sorted(want)}")
    for name in sorted(n for n in files if n in want and files[n] != want[n]):
        fail(f"{what}: {name} from the examples differs from the native program's")


def run_posix_examples(what: str, page: str, tree: str, prefix: str, native: str,
                       emulator: list[str] = ()) -> None:
    """Runs the examples of an installed manual page, as an ordinary user when this is root. `tree`
    holds the installed files under `prefix` (a package unpacked, or a DESTDIR): the commands take
    them from there, and find kond first on the PATH (with an emulator, a script that runs the
    installed kond through it)."""
    text = render_manual(page)
    check_platform_text(what, text, "deb")
    commands = example_commands(text)
    here = os.path.join(tree, prefix.lstrip("/"))
    example = text_of(os.path.join(here, "share", "doc", "kond", "examples", "report.src"))
    script = "set -e\n" + "\n".join(c.replace(prefix + "/", here + "/") for c in commands) + "\n"
    with tempfile.TemporaryDirectory(prefix="kond-examples-") as work:
        folder = os.path.join(work, "mine")
        os.mkdir(folder)
        env = dict(os.environ, PATH=os.path.join(here, "bin") + os.pathsep + os.environ["PATH"])
        if emulator:
            emulated = os.path.join(work, "emulated")
            os.mkdir(emulated)
            with open(os.path.join(emulated, "kond"), "w") as f:
                f.write("#!/bin/sh\nexec " + shlex.join(list(emulator) + [os.path.join(here, "bin", "kond")])
                        + ' "$@"\n')
            os.chmod(emulated, 0o755)
            os.chmod(os.path.join(emulated, "kond"), 0o755)
            env["PATH"] = emulated + os.pathsep + env["PATH"]
        argv = ["sh", "-c", script]
        if os.geteuid() == 0 and shutil.which("setpriv"):
            # The installed files stay root's, as they would be; only the folder is the user's.
            for path in (work, folder):
                os.chmod(path, 0o755)
            os.chown(folder, 65534, 65534)
            argv = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + argv
            env["HOME"] = folder
        done = subprocess.run(argv, cwd=folder, env=env, capture_output=True, stdin=subprocess.DEVNULL,
                              timeout=60)
        if done.returncode != 0 or done.stdout:
            fail(f"{what}: the examples {commands} ended with status {done.returncode}, wrote "
                 f"{done.stdout!r} {done.stderr!r}")
        files = folder_files(folder)
    check_examples(what, commands, "kond", example, files, native)


def check_readme(archive: zipfile.ZipFile, readme: str, platform: str) -> list[str]:
    """The README's checks of its own; returns its example commands."""
    text = member(archive, readme)
    check_platform_text(readme, text, platform)
    return example_commands(text)


# ----------------------------------------------------------------------------------------------------
# The zips

NAME_8_3 = re.compile(r"[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?")


# How DOS and Windows make a zip: each entry "made by MS-DOS" (0) with the DOS attribute of a folder
# or of a file to be archived, and no extra fields.
MADE_BY_DOS = 0
FOLDER_ATTRIBUTE = 0x10
ARCHIVE_ATTRIBUTE = 0x20


def check_zip(path: str, expected: set[str], texts: set[str], top: str = "") -> zipfile.ZipFile | None:
    """The zip holds the files `expected` (full names) with a folder entry for each folder, all of
    them DOS entries, below the folder `top` when one is given, named 8.3 in capitals below it; the
    `texts` are ASCII with CR LF."""
    if not os.path.isfile(path):
        fail(f"{path} is missing (make dist writes it)")
        return None
    archive = zipfile.ZipFile(path)
    entries = {i.filename for i in archive.infolist()}
    names = {n for n in entries if not n.endswith("/")}
    if names != expected:
        fail(f"{os.path.basename(path)} holds {sorted(names)}, expected {sorted(expected)}")
    folders = {n[:n.rindex("/") + 1] for n in entries if "/" in n.rstrip("/")}
    folders |= {top + "/"} if top else set()
    missing = folders - entries
    if missing:
        fail(f"{os.path.basename(path)} has no folder entry for {sorted(missing)}")
    for info in archive.infolist():
        attribute = FOLDER_ATTRIBUTE if info.is_dir() else ARCHIVE_ATTRIBUTE
        if (info.create_system, info.external_attr, info.extra) != (MADE_BY_DOS, attribute, b""):
            fail(f"{info.filename}: made by system {info.create_system} with attributes "
                 f"{info.external_attr:#x} and extra fields {info.extra!r}, not a DOS entry with "
                 f"{attribute:#x}")
    for name in sorted(entries):
        parts = name.rstrip("/").split("/")
        if top:
            if parts[0] != top:
                fail(f"{name} is not inside the folder {top}")
            parts = parts[1:]
        for part in parts:
            if not NAME_8_3.fullmatch(part):
                fail(f"{name}: {part!r} is no 8.3 name in capitals")
    for name in sorted(texts & names):
        data = archive.read(name)
        if not data.endswith(b"\r\n") or data.count(b"\n") != data.count(b"\r\n") \
                or data.count(b"\r") != data.count(b"\r\n"):
            fail(f"{name}: not every line ends with CR LF")
        if any(b > 0x7E or (b < 0x20 and b not in b"\r\n") for b in data):
            fail(f"{name}: holds bytes other than printable ASCII and line ends")
    return archive


def plain(data: bytes) -> bytes:
    return data.replace(b"\r\n", b"\n")


def member(archive: zipfile.ZipFile, name: str) -> bytes:
    """The member's bytes; empty when it is missing (check_zip has said so)."""
    try:
        return archive.read(name)
    except KeyError:
        return b""


def check_texts(archive: zipfile.ZipFile, readme: str, licence: str, example: str, version: str) -> None:
    """The manual as text, the licence and the example, each the source file with CR LF."""
    page = member(archive, readme)
    for needed in (b"NAME", b"SYNOPSIS", b"OPTIONS", b"EXIT STATUS", b"LIMITS", b"EXAMPLES",
                   USAGE.rstrip(), b"kond " + version.encode()):
        if needed not in page:
            fail(f"{readme}: {needed.decode()!r} is missing (is it the manual page?)")
    if plain(member(archive, licence)) != text_of(os.path.join(SOURCE, "LICENSE")):
        fail(f"{licence} is not LICENSE")
    if plain(member(archive, example)) != text_of(os.path.join(SOURCE, "examples", "report.src")):
        fail(f"{example} is not examples/report.src")


def unpack(archive: zipfile.ZipFile, name: str, folder: str) -> str:
    os.makedirs(folder, exist_ok=True)
    target = os.path.join(folder, os.path.basename(name))
    with open(target, "wb") as f:
        f.write(member(archive, name))
    return target


def clean_environment(**extra: str) -> dict:
    """The environment without the make or ctest run this check was started from, and with `extra`."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "SOURCE_DATE_EPOCH", "DESTDIR")
           and not k.startswith("CTEST_") and not k.startswith("DEB_")}
    env["JOBS"] = JOBS
    env.update(extra)
    return env


def tool(*argv: str) -> str:
    return subprocess.run(argv, check=True, capture_output=True, text=True).stdout


def source_and_package(opts) -> tuple[str, str] | None:
    """The source release and this machine's Debian package in opts.dist, with opts.work emptied for
    a build from them; None (and a failure told) when make dist has not written both."""
    tarball = os.path.join(opts.dist, f"kond-{opts.version}.tar.gz")
    arch = tool("dpkg", "--print-architecture").strip()
    deb = os.path.join(opts.dist, f"kond_{opts.version}_{arch}.deb")
    for needed in (tarball, deb):
        if not os.path.isfile(needed):
            fail(f"{needed} is missing (make dist writes it)")
            return None
    shutil.rmtree(opts.work, ignore_errors=True)
    os.makedirs(opts.work)
    return tarball, deb


def deb_entries(deb: str) -> list[tuple[str, str, str]]:
    """A Debian package's entries as dpkg-deb lists them, in name order: the name ("./usr/..."),
    the mode as ls shows it ("-rwxr-xr-x") and the owner ("root/root")."""
    found = []
    for line in tool("dpkg-deb", "--contents", deb).splitlines():
        mode, owner, _size, _date, _time, name = line.split(None, 5)
        found.append((name, mode, owner))
    return sorted(found)


def options(description: str, *extra: tuple[str, str]) -> argparse.Namespace:
    """The options every check takes, and `extra` (name, help) of its own; the work folder made."""
    ap = argparse.ArgumentParser(description=description)
    ap.add_argument("--dist", required=True, help="the folder make dist writes (build/dist)")
    ap.add_argument("--native", required=True, help="the native program the others are compared with")
    ap.add_argument("--version", required=True, help="the project's version")
    ap.add_argument("--work", required=True, help="a folder of this test's own, kept between runs")
    for name, text in extra:
        ap.add_argument(name, help=text)
    opts = ap.parse_args()
    opts.native = os.path.abspath(opts.native)
    opts.work = os.path.abspath(opts.work)
    os.makedirs(opts.work, exist_ok=True)
    return opts


def verdict(part: str) -> int:
    """Prints every problem found and the part's verdict; the exit status."""
    for p in problems:
        print("FAIL " + p)
    print(f"{part}: " + ("passed" if not problems else f"{len(problems)} problems"))
    return 1 if problems else 0

