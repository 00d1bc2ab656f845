#!/usr/bin/env python3
"""Checks the release files that `make dist` writes into build/dist.

    dist_check.py {deb,win32,dos} --dist DIR --native PROGRAM --version X.Y.Z --work DIR
                  [--windows-build DIR] [--arch ARCH --emulator COMMAND]

deb    the package's file list and control fields, a stripped and hardened binary for the package's
       architecture, lintian with warnings counted as failures, and the packaged kond run on the
       packaged example; --arch checks kond_X.Y.Z_ARCH.deb instead of this machine's, its program run
       through --emulator (split at blanks, such as "qemu-s390x-static -L /usr/s390x-linux-gnu");
win32  kond-X.Y.Z-win32.zip: its listing, 8.3 names, ASCII CR LF texts, and the zipped KOND.EXE run
       under Wine on the zipped example;
dos    KOND.ZIP: the FreeDOS layout and its LSM, 8.3 names, ASCII CR LF texts, and the zipped
       KOND-DOS.COM run under DOSBox on the zipped example.
Programs from a package are compared with the native program run on the same example: the same output
files, byte for byte, the same standard output and exit status. Prints what is wrong; exit status 1
when anything is.
"""

from __future__ import annotations

import argparse
import functools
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


def check_win32(opts) -> None:
    path = os.path.join(opts.dist, f"kond-{opts.version}-win32.zip")
    texts = {"README.TXT", "LICENSE.TXT", "EXAMPLES/REPORT.SRC"}
    archive = check_zip(path, texts | {"KOND.EXE"}, texts)
    if archive is None:
        return
    check_texts(archive, "README.TXT", "LICENSE.TXT", "EXAMPLES/REPORT.SRC", opts.version)
    # The Wine backend wants its launcher beside the program; its Wine prefix stays in --work.
    program_dir = os.path.join(opts.work, "program")
    program = unpack(archive, "KOND.EXE", program_dir)
    import backend_windows
    for helper in (backend_windows.LAUNCHER, backend_windows.ECHO):
        shutil.copyfile(os.path.join(opts.windows_build, helper), os.path.join(program_dir, helper))
    with tempfile.TemporaryDirectory(prefix="kond-dist-") as work:
        compare_with_native("KOND.EXE", backend_windows.run_all, program,
                            member(archive, "EXAMPLES/REPORT.SRC"), "REPORT.SRC", opts.native, work)


LSM_KEYS = ("Title", "Version", "Entered-date", "Description", "Keywords", "Author", "Maintained-by",
            "Platforms", "Copying-policy")


def check_dos(opts) -> None:
    path = os.path.join(opts.dist, "KOND.ZIP")
    texts = {"APPINFO/KOND.LSM", "DOC/KOND/README.TXT", "DOC/KOND/LICENSE.TXT", "DOC/KOND/REPORT.SRC"}
    archive = check_zip(path, texts | {"BIN/KOND-DOS.COM"}, texts)
    if archive is None:
        return
    check_texts(archive, "DOC/KOND/README.TXT", "DOC/KOND/LICENSE.TXT", "DOC/KOND/REPORT.SRC",
                opts.version)
    lines = plain(member(archive, "APPINFO/KOND.LSM")).decode("ascii", "replace").splitlines()
    fields = dict(re.match(r"([A-Za-z-]+):\s*(.*)", line).groups() for line in lines[1:-1]
                  if re.match(r"[A-Za-z-]+:", line))
    if lines[:1] != ["Begin3"] or lines[-1:] != ["End"]:
        fail("KOND.LSM does not run from Begin3 to End")
    for key in LSM_KEYS:
        if not fields.get(key):
            fail(f"KOND.LSM has no {key}")
    if fields.get("Version") != opts.version:
        fail(f"KOND.LSM gives the version {fields.get('Version')!r}, not {opts.version}")
    if not re.fullmatch(r"\d{4}-\d\d-\d\d", fields.get("Entered-date", "")):
        fail(f"KOND.LSM: Entered-date {fields.get('Entered-date')!r} is not YYYY-MM-DD")
    import backend_dos
    with tempfile.TemporaryDirectory(prefix="kond-dist-") as work:
        program = unpack(archive, "BIN/KOND-DOS.COM", os.path.join(work, "program"))
        compare_with_native("KOND-DOS.COM", backend_dos.run_all, program,
                            member(archive, "DOC/KOND/REPORT.SRC"), "REPORT.SRC", opts.native, work)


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
        if text_of(os.path.join(tree, doc, "copyright")) != text_of(os.path.join(SOURCE, "LICENSE")):
            fail("the copyright file is not LICENSE")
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


def main() -> int:
    ap = argparse.ArgumentParser(description="Check the release files of make dist.")
    ap.add_argument("part", choices=("deb", "win32", "dos"))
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
    {"deb": check_deb, "win32": check_win32, "dos": check_dos}[opts.part](opts)
    for p in problems:
        print("FAIL " + p)
    print(f"{opts.part}: " + ("passed" if not problems else f"{len(problems)} problems"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
