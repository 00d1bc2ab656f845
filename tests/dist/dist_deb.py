#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Checks the Debian package of the native program that `make dist` writes.

    dist_deb.py --dist DIR --native PROGRAM --version X.Y.Z --work DIR [--arch ARCH --emulator COMMAND]

The package's file list and control fields, a stripped and hardened binary for the package's
architecture, lintian with warnings counted as failures, the machine-readable copyright file, and the
packaged kond run on the packaged example beside the native program; the manual page's examples run as
an ordinary user. --arch checks kond_X.Y.Z_ARCH.deb instead of this machine's, its program run through
--emulator (split at blanks, such as "qemu-s390x-static -L /usr/s390x-linux-gnu").
Prints what is wrong; exit status 1 when anything is.
"""

from __future__ import annotations

import functools
import gzip
import os
import re
import shlex
import subprocess
import sys
import tempfile

import dist_common as common  # noqa: E402
from dist_common import fail, plain, text_of, tool  # noqa: E402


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
    licence = text_of(os.path.join(common.SOURCE, "LICENSE")).decode()
    holder = re.search(r"^Copyright \(c\) (.*)$", licence, re.M).group(1)
    files = [p for p in paragraphs if "Files" in p]
    if [(p["Files"], p.get("Copyright"), p.get("License")) for p in files] != [("*", holder, "Expat")]:
        fail(f"the copyright file's Files paragraphs are {files}, expected * with {holder!r}, Expat")
    texts = [p["License"] for p in paragraphs if "License" in p and "Files" not in p]
    wanted = "Expat\n" + licence[licence.index("Permission"):].rstrip("\n")
    if texts != [wanted]:
        fail(f"the copyright file's licence text is not that of LICENSE: {texts}")


def check(opts) -> None:
    arch = opts.arch or tool("dpkg", "--print-architecture").strip()
    emulator = shlex.split(opts.emulator or "")
    path = os.path.join(opts.dist, f"kond_{opts.version}_{arch}.deb")
    if not os.path.isfile(path):
        fail(f"{path} is missing (make dist writes it)")
        return

    doc = "usr/share/doc/kond/"
    expected = {"usr/bin/kond": "-rwxr-xr-x", "usr/share/man/man1/kond.1.gz": "-rw-r--r--",
                doc + "README.md.gz": "-rw-r--r--", doc + "copyright": "-rw-r--r--",
                doc + "changelog.gz": "-rw-r--r--", doc + "examples/report.src": "-rw-r--r--",
                "usr/share/lintian/overrides/kond": "-rw-r--r--"}
    files = {}
    for name, mode, owner in common.deb_entries(path):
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
        if (done.stdout, done.returncode) != (common.USAGE, 0):
            fail(f"the packaged kond without arguments gave {done.stdout!r}, status {done.returncode}")
        common.compare_with_native("the packaged kond",
                                   functools.partial(common.backend_native.run_all, wrapper=emulator),
                                   program, text_of(os.path.join(tree, doc, "examples", "report.src")),
                                   "report.src", opts.native, work)
        common.run_posix_examples("the manual page", os.path.join(tree, "usr/share/man/man1/kond.1.gz"),
                                  tree, "/usr", opts.native, emulator)


def main() -> int:
    opts = common.options(__doc__.split("\n")[0],
                          ("--arch", "the package's architecture, when not this machine's"),
                          ("--emulator", "the command that runs the package's program (with --arch)"))
    check(opts)
    return common.verdict("deb")


if __name__ == "__main__":
    sys.exit(main())
