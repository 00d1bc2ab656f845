#!/usr/bin/env python3
"""Checks the release files that `make dist` writes into build/dist.

    dist_check.py {deb,win32,dos,sums} --dist DIR --native PROGRAM --version X.Y.Z --work DIR
                  [--windows-build DIR] [--arch ARCH --emulator COMMAND]

deb    the package's file list and control fields, a stripped and hardened binary for the package's
       architecture, lintian with warnings counted as failures, the machine-readable copyright file,
       and the packaged kond run on the packaged example; the manual page's examples run as an
       ordinary user; --arch checks kond_X.Y.Z_ARCH.deb instead of this machine's, its program run
       through --emulator (split at blanks, such as "qemu-s390x-static -L /usr/s390x-linux-gnu");
win32  kond-X.Y.Z-win32.zip: its listing, 8.3 names, ASCII CR LF texts, a README.TXT that speaks of
       KOND.EXE and the zip, the version resource of KOND.EXE, and the zipped KOND.EXE run under Wine
       on the zipped example, and the README's examples run under Wine's command prompt;
dos    KOND.ZIP: the FreeDOS layout and its LSM, 8.3 names, ASCII CR LF texts, a README.TXT that
       speaks of KOND-DOS and the package's paths, SOURCE/KOND/SOURCES.ZIP holding the source release,
       the zipped KOND-DOS.COM run under DOSBox on the zipped example, and the README's examples run
       in DOSBox as a batch file;
sums   SHA256SUMS lists every other file of the dist folder, with its right checksum.
Programs from a package are compared with the native program run on the same example: the same output
files, byte for byte, the same standard output and exit status. The examples of a manual page or a
README are run as they stand there, and each run of the program in them is repeated by the native
program with the same arguments: the files they leave must be the same (names compared without
letter case). Prints what is wrong; exit status 1 when anything is.
"""

from __future__ import annotations

import argparse
import functools
import gzip
import hashlib
import os
import re
import shlex
import shutil
import subprocess
import struct
import sys
import tarfile
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(HERE, "conformance"))

import backend_native  # noqa: E402
from kondcase import BackendUnavailable, Job  # noqa: E402
from run import snapshot  # noqa: E402

USAGE = b"usage: KOND [-E ext] [-D defname] flnm [flnm2] [flnm3] ...\r\n"
# The runs made on the bundled example, each in a folder holding only the example.
EXAMPLE_RUNS = (["-D", "DEBUG", "{name}"], ["-E", "OUT", "{name}"])

problems: list[str] = []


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


def check_zip(path: str, expected: set[str], texts: set[str]) -> zipfile.ZipFile | None:
    if not os.path.isfile(path):
        fail(f"{path} is missing (make dist writes it)")
        return None
    archive = zipfile.ZipFile(path)
    entries = {i.filename for i in archive.infolist()}
    names = {n for n in entries if not n.endswith("/")}
    if names != expected:
        fail(f"{os.path.basename(path)} holds {sorted(names)}, expected {sorted(expected)}")
    for name in sorted(entries):
        for part in name.rstrip("/").split("/"):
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


def run_windows_examples(archive: zipfile.ZipFile, commands: list[str], opts) -> dict:
    """Runs the commands in Wine's command prompt, as a batch file, in a folder holding the unpacked
    zip; returns the files they added there."""
    import backend_windows
    prefix = os.path.join(opts.work, "program", "wine-prefix")
    env = backend_windows._environment(prefix)
    backend_windows._prepare_prefix(prefix, env)
    folder = os.path.join(opts.work, "examples")
    shutil.rmtree(folder, ignore_errors=True)
    archive.extractall(folder)
    packed = {os.path.basename(n).upper() for n in archive.namelist() if "/" not in n}
    with open(os.path.join(folder, "EXAMPLES.BAT"), "wb") as f:
        f.write(b"@echo off\r\n" + "".join(c + "\r\n" for c in commands).encode())
    done = subprocess.run(["wine", "cmd", "/c", "EXAMPLES.BAT"], cwd=folder, env=env, capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=300)
    subprocess.run(["wineserver", "-k"], env=env, check=False, timeout=60, capture_output=True)
    if done.returncode != 0:
        fail(f"the README's examples under Wine ended with {done.returncode}: {done.stdout!r} {done.stderr[-300:]!r}")
    return folder_files(folder, packed | {"EXAMPLES.BAT"})


def run_dos_examples(archive: zipfile.ZipFile, commands: list[str], work: str) -> dict:
    """Runs the commands in DOSBox as a batch file, with the package unpacked into C:\\FDOS and its
    BIN folder on the PATH; returns the files in the folder the commands ended in."""
    import backend_dos
    root, io = os.path.join(work, "drive-c"), os.path.join(work, "drive-d")
    os.makedirs(io)
    archive.extractall(os.path.join(root, "FDOS"))
    before = set(os.listdir(root))
    batch = [b"@ECHO OFF", b"SET PATH=C:\\FDOS\\BIN", b"C:", b"CD \\"] + [c.encode() for c in commands]
    batch += [b"CD > D:\\WHERE.TXT", b"EXIT"]
    with open(os.path.join(io, "RUN.BAT"), "wb") as f:
        f.write(b"\r\n".join(batch) + b"\r\n")
    config = os.path.join(io, "kond.conf")
    with open(config, "w") as f:
        f.write(backend_dos.CONFIG.format(root=root, io=io))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=io)
    # A program that asks for a name waits for the keyboard: the session is given up after a while.
    try:
        subprocess.run([shutil.which(backend_dos.DOSBOX) or backend_dos.DOSBOX, "-conf", config, "-exit"],
                       env=env, cwd=io, stdin=subprocess.DEVNULL, capture_output=True, timeout=90)
    except subprocess.TimeoutExpired:
        pass
    try:
        where = text_of(os.path.join(io, "WHERE.TXT")).decode("ascii", "replace").strip()
    except OSError:
        fail(f"the README's examples did not run to their end in DOSBox: {commands}")
        return {}
    made = sorted(set(os.listdir(root)) - before)
    if not re.fullmatch(r"C:\\[A-Z0-9_-]{1,8}", where) or len(made) != 1 or made[0].upper() != where[3:]:
        fail(f"the README's examples ended in {where}, expected a folder of their own (made {made})")
        return {}
    return folder_files(os.path.join(root, made[0]))


# The version resource of a PE file: the root of .rsrc, type 16 (version), its first name and language.

def pe_version_resource(data: bytes) -> bytes | None:
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        return None
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    rsrc_rva, _ = struct.unpack_from("<II", data, directories + 2 * 8)
    table = optional + optional_size
    for n in range(sections):
        _name, vsize, vaddr, _rsize, raw = struct.unpack_from("<8sIIII", data, table + 40 * n)
        if vaddr <= rsrc_rva < vaddr + vsize:
            base = raw + (rsrc_rva - vaddr)
            delta = vaddr - raw
            break
    else:
        return None

    def entries(offset):
        named, numbered = struct.unpack_from("<12xHH", data, base + offset)
        for i in range(named + numbered):
            ident, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * i)
            yield ident, target

    def first(offset, wanted=None):
        for ident, target in entries(offset):
            if wanted is None or ident == wanted:
                return target
        return None

    level = first(0, 16)
    for _ in range(2):
        if level is None or not level & 0x80000000:
            return None
        level = first(level & 0x7FFFFFFF)
    if level is None:
        return None
    rva, size = struct.unpack_from("<II", data, base + level)
    return data[rva - delta:rva - delta + size]


def version_strings(block: bytes) -> tuple[tuple[int, ...], dict[str, str]]:
    """The fixed file version (four numbers) and the strings of a VS_VERSIONINFO block."""
    strings = {}
    fixed = ()

    def walk(offset, end, depth):
        nonlocal fixed
        while offset + 6 <= end:
            length, value_length, kind = struct.unpack_from("<HHH", block, offset)
            if length == 0:
                return
            key_end = offset + 6
            while block[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = block[offset + 6:key_end].decode("utf-16-le")
            value = (key_end + 2 + 3) & ~3
            if key == "VS_VERSION_INFO" and value_length >= 52:
                ms, ls = struct.unpack_from("<II", block, value + 8)
                fixed = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
            if depth == 3 and kind == 1:
                text = block[value:value + 2 * value_length].decode("utf-16-le").rstrip("\0")
                strings[key] = text
            children = (value + (value_length * (2 if kind == 1 else 1)) + 3) & ~3
            if key in ("VS_VERSION_INFO", "StringFileInfo") or depth == 2:
                walk(children, offset + length, depth + 1)
            offset = (offset + length + 3) & ~3

    walk(0, len(block), 0)
    return fixed, strings


def check_version_resource(program: bytes, version: str) -> None:
    block = pe_version_resource(program)
    if block is None:
        fail("KOND.EXE has no version resource")
        return
    fixed, strings = version_strings(block)
    numbers = tuple(int(n) for n in version.split(".")) + (0,)
    if fixed != numbers:
        fail(f"KOND.EXE: the fixed file version is {fixed}, expected {numbers}")
    want = {"ProductName": "KOND", "ProductVersion": version, "FileVersion": version,
            "OriginalFilename": "KOND.EXE"}
    for key, value in want.items():
        if strings.get(key) != value:
            fail(f"KOND.EXE: version string {key} is {strings.get(key)!r}, expected {value!r}")
    if "MIT" not in strings.get("LegalCopyright", ""):
        fail(f"KOND.EXE: LegalCopyright {strings.get('LegalCopyright')!r} does not name the licence")


def check_win32(opts) -> None:
    path = os.path.join(opts.dist, f"kond-{opts.version}-win32.zip")
    texts = {"README.TXT", "LICENSE.TXT", "EXAMPLES/REPORT.SRC"}
    archive = check_zip(path, texts | {"KOND.EXE"}, texts)
    if archive is None:
        return
    check_texts(archive, "README.TXT", "LICENSE.TXT", "EXAMPLES/REPORT.SRC", opts.version)
    commands = check_readme(archive, "README.TXT", "win32")
    check_version_resource(member(archive, "KOND.EXE"), opts.version)
    # The Wine backend wants its launcher beside the program; its Wine prefix stays in --work.
    program_dir = os.path.join(opts.work, "program")
    program = unpack(archive, "KOND.EXE", program_dir)
    import backend_windows
    for helper in (backend_windows.LAUNCHER, backend_windows.ECHO):
        shutil.copyfile(os.path.join(opts.windows_build, helper), os.path.join(program_dir, helper))
    with tempfile.TemporaryDirectory(prefix="kond-dist-") as work:
        compare_with_native("KOND.EXE", backend_windows.run_all, program,
                            member(archive, "EXAMPLES/REPORT.SRC"), "REPORT.SRC", opts.native, work)
    files = run_windows_examples(archive, commands, opts)
    check_examples("README.TXT", commands, "KOND.EXE", member(archive, "EXAMPLES/REPORT.SRC"), files,
                   opts.native)


# Every field of the LSM template, in its order; the sites may say "none" (the project has none).
LSM_KEYS = ("Title", "Version", "Entered-date", "Description", "Keywords", "Author", "Maintained-by",
            "Primary-site", "Alternate-site", "Original-site", "Platforms", "Copying-policy")
LSM_SITES = ("Primary-site", "Alternate-site", "Original-site")


def check_sources_zip(data: bytes, tarball: str) -> None:
    """SOURCE/KOND/SOURCES.ZIP holds the source release: the same files with the same bytes."""
    import io
    if not os.path.isfile(tarball):
        fail(f"{tarball} is missing (make dist writes it)")
        return
    with tarfile.open(tarball) as tar:
        want = {m.name: tar.extractfile(m).read() for m in tar.getmembers() if m.isfile()}
    try:
        sources = zipfile.ZipFile(io.BytesIO(data))
    except zipfile.BadZipFile:
        fail("SOURCE/KOND/SOURCES.ZIP is no zip")
        return
    got = {i.filename: sources.read(i) for i in sources.infolist() if not i.filename.endswith("/")}
    if sorted(got) != sorted(want):
        fail(f"SOURCES.ZIP and {os.path.basename(tarball)} hold different files: "
             f"{sorted(set(got) ^ set(want))[:10]}")
    for name in sorted(n for n in got if n in want and got[n] != want[n]):
        fail(f"SOURCES.ZIP: {name} differs from the source release's")


def check_dos(opts) -> None:
    path = os.path.join(opts.dist, "KOND.ZIP")
    texts = {"APPINFO/KOND.LSM", "DOC/KOND/README.TXT", "DOC/KOND/LICENSE.TXT", "DOC/KOND/REPORT.SRC"}
    archive = check_zip(path, texts | {"BIN/KOND-DOS.COM", "SOURCE/KOND/SOURCES.ZIP"}, texts)
    if archive is None:
        return
    check_texts(archive, "DOC/KOND/README.TXT", "DOC/KOND/LICENSE.TXT", "DOC/KOND/REPORT.SRC",
                opts.version)
    commands = check_readme(archive, "DOC/KOND/README.TXT", "dos")
    check_sources_zip(member(archive, "SOURCE/KOND/SOURCES.ZIP"),
                      os.path.join(opts.dist, f"kond-{opts.version}.tar.gz"))
    lines = plain(member(archive, "APPINFO/KOND.LSM")).decode("ascii", "replace").splitlines()
    fields = dict(re.match(r"([A-Za-z-]+):\s*(.*)", line).groups() for line in lines[1:-1]
                  if re.match(r"[A-Za-z-]+:", line))
    if lines[:1] != ["Begin3"] or lines[-1:] != ["End"]:
        fail("KOND.LSM does not run from Begin3 to End")
    keys = [re.match(r"([A-Za-z-]+):", line).group(1) for line in lines[1:-1]
            if re.match(r"[A-Za-z-]+:", line)]
    if tuple(keys) != LSM_KEYS:
        fail(f"KOND.LSM has the fields {keys}, the template {list(LSM_KEYS)}")
    for key in LSM_KEYS:
        if not fields.get(key):
            fail(f"KOND.LSM: {key} is empty")
    for key in LSM_SITES:
        if fields.get(key) != "none":
            fail(f"KOND.LSM: {key} is {fields.get(key)!r}: the project has no site")
    if any("@" in value for value in fields.values()):
        fail("KOND.LSM gives an address: the project has none")
    if fields.get("Version") != opts.version:
        fail(f"KOND.LSM gives the version {fields.get('Version')!r}, not {opts.version}")
    if not re.fullmatch(r"\d{4}-\d\d-\d\d", fields.get("Entered-date", "")):
        fail(f"KOND.LSM: Entered-date {fields.get('Entered-date')!r} is not YYYY-MM-DD")
    import backend_dos
    with tempfile.TemporaryDirectory(prefix="kond-dist-") as work:
        program = unpack(archive, "BIN/KOND-DOS.COM", os.path.join(work, "program"))
        compare_with_native("KOND-DOS.COM", backend_dos.run_all, program,
                            member(archive, "DOC/KOND/REPORT.SRC"), "REPORT.SRC", opts.native, work)
        files = run_dos_examples(archive, commands, os.path.join(work, "examples"))
    check_examples("DOC/KOND/README.TXT", commands, "KOND-DOS", member(archive, "DOC/KOND/REPORT.SRC"),
                   files, opts.native)


# ----------------------------------------------------------------------------------------------------
# The Debian package

def tool(*argv: str) -> str:
    return subprocess.run(argv, check=True, capture_output=True, text=True).stdout


# What the ELF header of each architecture's program says: class, data (byte order) and machine.
ELF_HEADERS = {
    "amd64": ("ELF64", "little endian", "Advanced Micro Devices X86-64"),
    "arm64": ("ELF64", "little endian", "AArch64"),
    "armhf": ("ELF32", "little endian", "ARM"),
    "i386": ("ELF32", "little endian", "Intel 80386"),
    "s390x": ("ELF64", "big endian", "IBM S/390"),
    "ppc64el": ("ELF64", "little endian", "PowerPC64"),
}
# The package that provides each library a program may need.
LIBRARY_PACKAGES = {"libc.so.6": "libc6", "libm.so.6": "libc6", "libgcc_s.so.1": "libgcc-s1",
                    "libstdc++.so.6": "libstdc++6"}


def check_depends(depends: str, program: str) -> None:
    """Depends names, each with a lowest version and no architecture, the packages of the libraries
    the program needs, and nothing else."""
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", tool("readelf", "--dynamic", program))
    unknown = [lib for lib in needed if lib not in LIBRARY_PACKAGES and not lib.startswith("ld")]
    if unknown:
        fail(f"usr/bin/kond needs {unknown}, which this check knows no package of")
    wanted = {LIBRARY_PACKAGES.get(lib, "libc6") for lib in needed}
    named = set()
    for part in depends.split(","):
        m = re.fullmatch(r"\s*([a-z0-9][a-z0-9+.-]+) \(>= [0-9][0-9.~+-]*\)\s*", part)
        if not m:
            fail(f"Depends: {part.strip()!r} is not a package with its lowest version")
            continue
        named.add(m.group(1))
    if named != wanted:
        fail(f"Depends is {depends!r}: expected {sorted(wanted)}, the packages of {needed}")


def check_copyright(data: bytes) -> None:
    """The machine-readable format: a header naming the format, every file under the Expat licence
    with the copyright of LICENSE, and the licence's text as LICENSE has it."""
    paragraphs = []
    for block in plain(data).decode("utf-8").strip("\n").split("\n\n"):
        fields, key = {}, None
        for line in block.split("\n"):
            if line.startswith(" ") and key:
                fields[key] += "\n" + ("" if line.strip() == "." else line[1:])
            else:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
        paragraphs.append(fields)
    if not paragraphs[0].get("Format", "").endswith("/copyright-format/1.0/"):
        fail(f"the copyright file does not name its format: {paragraphs[0]}")
    licence = text_of(os.path.join(SOURCE, "LICENSE")).decode()
    holder = re.search(r"^Copyright \(c\) (.*)$", licence, re.M).group(1)
    files = [p for p in paragraphs if "Files" in p]
    if [(p["Files"], p.get("Copyright"), p.get("License")) for p in files] != [("*", holder, "Expat")]:
        fail(f"the copyright file's Files paragraphs are {files}, expected * with {holder!r}, Expat")
    texts = [p["License"] for p in paragraphs if "License" in p and "Files" not in p]
    wanted = "Expat\n" + licence[licence.index("Permission"):].rstrip("\n")
    if texts != [wanted]:
        fail(f"the copyright file's licence text is not that of LICENSE: {texts}")


def check_sums(opts) -> None:
    path = os.path.join(opts.dist, "SHA256SUMS")
    if not os.path.isfile(path):
        fail(f"{path} is missing (make dist writes it)")
        return
    listed = {}
    for line in text_of(path).decode().splitlines():
        digest, _, name = line.partition("  ")
        listed[name] = digest
    present = sorted(n for n in os.listdir(opts.dist) if n != "SHA256SUMS")
    if sorted(listed) != present:
        fail(f"SHA256SUMS lists {sorted(listed)}, the folder holds {present}")
    for name in sorted(n for n in listed if n in present):
        if hashlib.sha256(text_of(os.path.join(opts.dist, name))).hexdigest() != listed[name]:
            fail(f"SHA256SUMS: the checksum of {name} is wrong")
    if f"kond-{opts.version}.tar.gz" not in present:
        fail(f"the source release kond-{opts.version}.tar.gz is missing")


def check_deb(opts) -> None:
    arch = opts.arch or tool("dpkg", "--print-architecture").strip()
    emulator = shlex.split(opts.emulator or "")
    path = os.path.join(opts.dist, f"kond_{opts.version}_{arch}.deb")
    if not os.path.isfile(path):
        fail(f"{path} is missing (make dist writes it)")
        return

    doc = "usr/share/doc/kond/"
    expected = {"usr/bin/kond": "-rwxr-xr-x", "usr/share/man/man1/kond.1.gz": "-rw-r--r--",
                doc + "README.md": "-rw-r--r--", doc + "copyright": "-rw-r--r--",
                doc + "changelog.gz": "-rw-r--r--", doc + "examples/report.src": "-rw-r--r--"}
    files = {}
    for line in tool("dpkg-deb", "--contents", path).splitlines():
        mode, owner, _size, _date, _time, name = line.split(None, 5)
        if owner != "root/root":
            fail(f"{name} belongs to {owner}")
        if not mode.startswith("d"):
            files[name.removeprefix("./")] = mode
    if files != expected:
        fail(f"the package holds {sorted(files.items())}, expected {sorted(expected.items())}")

    fields = {name: tool("dpkg-deb", "--field", path, name).strip()
              for name in ("Package", "Version", "Architecture", "Maintainer", "Installed-Size",
                           "Depends", "Section", "Priority", "Description")}
    for name, want in (("Package", "kond"), ("Version", opts.version), ("Architecture", arch)):
        if fields[name] != want:
            fail(f"control field {name} is {fields[name]!r}, expected {want!r}")
    synopsis, _, extended = fields["Description"].partition("\n")
    if not synopsis or len(synopsis) > 80 or synopsis.lower().startswith("kond") or not extended.strip():
        fail(f"Description needs a synopsis (not starting with the package name) and a long text: "
             f"{fields['Description']!r}")
    for name in ("Maintainer", "Installed-Size", "Section", "Priority"):
        if not fields[name]:
            fail(f"control field {name} is empty")

    lint = subprocess.run(["lintian", "--fail-on", "error,warning", path], capture_output=True, text=True)
    if lint.returncode != 0:
        fail(f"lintian: {lint.stdout}{lint.stderr}")

    with tempfile.TemporaryDirectory(prefix="kond-deb-") as work:
        os.chmod(work, 0o755)  # the manual's examples read the unpacked package as another user
        tree = os.path.join(work, "tree")
        subprocess.run(["dpkg-deb", "--extract", path, tree], check=True)
        program = os.path.join(tree, "usr", "bin", "kond")
        header = tool("readelf", "--file-header", program)
        got = tuple(re.search(rf"^\s*{key}:\s*(.*?)\s*$", header, re.M).group(1)
                    for key in ("Class", "Data", "Machine"))
        want = ELF_HEADERS.get(arch)
        if want is None or got[0] != want[0] or not got[1].endswith(want[1]) or got[2] != want[2]:
            fail(f"usr/bin/kond is {got}, not a program for {arch} {want}")
        check_depends(fields["Depends"], program)
        sections = tool("readelf", "--section-headers", "--wide", program)
        if ".symtab" in sections or ".debug" in sections:
            fail("usr/bin/kond is not stripped")
        dynamic = tool("readelf", "--dynamic", "--program-headers", "--wide", program)
        for mark in ("GNU_RELRO", "BIND_NOW", "PIE"):
            if mark not in dynamic:
                fail(f"usr/bin/kond lacks {mark}: not built with the hardening flags")
        check_copyright(text_of(os.path.join(tree, doc, "copyright")))
        with gzip.open(os.path.join(tree, "usr/share/man/man1/kond.1.gz")) as f:
            page = f.read()
        if not re.search(rb'^\.TH KOND 1 \S+ "kond ' + re.escape(opts.version.encode()) + b'"', page, re.M):
            fail("the manual page's footer does not name the version")
        done = subprocess.run(emulator + [program], capture_output=True)
        if (done.stdout, done.returncode) != (USAGE, 0):
            fail(f"the packaged kond without arguments gave {done.stdout!r}, status {done.returncode}")
        compare_with_native("the packaged kond", functools.partial(backend_native.run_all, wrapper=emulator),
                            program,
                            text_of(os.path.join(tree, doc, "examples", "report.src")), "report.src",
                            opts.native, work)
        run_posix_examples("the manual page", os.path.join(tree, "usr/share/man/man1/kond.1.gz"), tree,
                           "/usr", opts.native, emulator)


def main() -> int:
    ap = argparse.ArgumentParser(description="Check the release files of make dist.")
    ap.add_argument("part", choices=("deb", "win32", "dos", "sums"))
    ap.add_argument("--dist", required=True, help="the folder make dist writes (build/dist)")
    ap.add_argument("--native", required=True, help="the native program the others are compared with")
    ap.add_argument("--version", required=True, help="the project's version")
    ap.add_argument("--work", required=True, help="a folder of this test's own, kept between runs")
    ap.add_argument("--windows-build", help="the Windows build folder (for the Wine launcher)")
    ap.add_argument("--arch", help="deb: the package's architecture, when not this machine's")
    ap.add_argument("--emulator", help="deb: the command that runs the package's program (with --arch)")
    opts = ap.parse_args()
    opts.native = os.path.abspath(opts.native)
    os.makedirs(opts.work, exist_ok=True)
    {"deb": check_deb, "win32": check_win32, "dos": check_dos, "sums": check_sums}[opts.part](opts)
    return verdict(opts.part)


def verdict(part: str) -> int:
    """Prints every problem found and the part's verdict; the exit status."""
    for p in problems:
        print("FAIL " + p)
    print(f"{part}: " + ("passed" if not problems else f"{len(problems)} problems"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
