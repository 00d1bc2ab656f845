#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Checks the FreeDOS package KOND.ZIP that `make dist` writes.

    dist_dos.py --dist DIR --native PROGRAM --version X.Y.Z --work DIR

The FreeDOS layout and its LSM, 8.3 names, ASCII CR LF texts, a README.TXT that speaks of KOND-DOS and
the package's paths, SOURCE/KOND/SOURCES.ZIP holding the source release, the zipped KOND-DOS.COM run
under DOSBox on the zipped example beside the native program, and the README's examples run in DOSBox
as a batch file. Prints what is wrong; exit status 1 when anything is.
"""

from __future__ import annotations

import os
import re
import subprocess
import sys
import tarfile
import tempfile
import zipfile

import dist_common as common  # noqa: E402
from dist_common import fail, member, plain, text_of  # noqa: E402
import backend_dos  # noqa: E402
import emulators  # noqa: E402

def run_dos_examples(archive: zipfile.ZipFile, commands: list[str], work: str) -> dict:
    """Runs the commands in DOSBox as a batch file, with the package unpacked into C:\\FDOS and its
    BIN folder on the PATH; returns the files in the folder the commands ended in."""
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
        f.write(emulators.dosbox_config(root, io))
    env = emulators.dosbox_environment(io)
    # A program that asks for a name waits for the keyboard: the session is given up after a while.
    try:
        subprocess.run([emulators.dosbox_program(), "-conf", config, "-exit"],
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
    return common.folder_files(os.path.join(root, made[0]))


# Every field of the LSM template, in its order; the sites may say "none" (the project has none).
LSM_KEYS = ("Title", "Version", "Entered-date", "Description", "Summary", "Keywords", "Author",
            "Maintained-by", "Primary-site", "Alternate-site", "Original-site", "Platforms", "Copying-policy")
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


def check(opts) -> None:
    path = os.path.join(opts.dist, "KOND.ZIP")
    texts = {"APPINFO/KOND.LSM", "DOC/KOND/README.TXT", "DOC/KOND/LICENSE.TXT", "DOC/KOND/REPORT.SRC"}
    archive = common.check_zip(path, texts | {"BIN/KOND-DOS.COM", "SOURCE/KOND/SOURCES.ZIP"}, texts)
    if archive is None:
        return
    common.check_texts(archive, "DOC/KOND/README.TXT", "DOC/KOND/LICENSE.TXT", "DOC/KOND/REPORT.SRC",
                       opts.version)
    commands = common.check_readme(archive, "DOC/KOND/README.TXT", "dos")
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
    with tempfile.TemporaryDirectory(prefix="kond-dist-") as work:
        program = common.unpack(archive, "BIN/KOND-DOS.COM", os.path.join(work, "program"))
        common.compare_with_native("KOND-DOS.COM", backend_dos.run_all, program,
                                   member(archive, "DOC/KOND/REPORT.SRC"), "REPORT.SRC", opts.native, work)
        files = run_dos_examples(archive, commands, os.path.join(work, "examples"))
    common.check_examples("DOC/KOND/README.TXT", commands, "KOND-DOS",
                          member(archive, "DOC/KOND/REPORT.SRC"), files, opts.native)


def main() -> int:
    opts = common.options(__doc__.split("\n")[0])
    check(opts)
    return common.verdict("dos")


if __name__ == "__main__":
    sys.exit(main())
