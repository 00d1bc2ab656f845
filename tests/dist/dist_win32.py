#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Checks the Windows zip kond-X.Y.Z-win32.zip that `make dist` writes.

    dist_win32.py --dist DIR --native PROGRAM --version X.Y.Z --work DIR --windows-build DIR

Its listing, 8.3 names, ASCII CR LF texts, a README.TXT that speaks of KOND.EXE and the zip, the version
resource of KOND.EXE, the zipped KOND.EXE run under Wine on the zipped example beside the native
program, and the README's examples run under Wine's command prompt (the Windows build folder lends
the Wine launcher). Prints what is wrong; exit status 1 when anything is.
"""

from __future__ import annotations

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

import dist_common as common  # noqa: E402
from dist_common import fail, member  # noqa: E402
import backend_windows  # noqa: E402
import emulators  # noqa: E402

def run_windows_examples(archive: zipfile.ZipFile, top: str, commands: list[str], opts) -> dict:
    """Runs the commands in Wine's command prompt, as a batch file, in the folder `top` that the zip
    unpacks into; returns the files they added there."""
    prefix = os.path.join(opts.work, "program", "wine-prefix")
    env = emulators.wine_environment(prefix)
    emulators.prepare_wine_prefix(prefix, env)
    unpacked = os.path.join(opts.work, "examples")
    shutil.rmtree(unpacked, ignore_errors=True)
    archive.extractall(unpacked)
    if os.listdir(unpacked) != [top]:
        fail(f"the zip unpacks into {sorted(os.listdir(unpacked))}, not the one folder {top}")
        return {}
    folder = os.path.join(unpacked, top)
    packed = {n.upper() for n in os.listdir(folder)}
    with open(os.path.join(folder, "EXAMPLES.BAT"), "wb") as f:
        f.write(b"@echo off\r\n" + "".join(c + "\r\n" for c in commands).encode())
    done = subprocess.run(["wine", "cmd", "/c", "EXAMPLES.BAT"], cwd=folder, env=env, capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=300)
    emulators.stop_wineserver(env)
    if done.returncode != 0:
        fail(f"the README's examples under Wine ended with {done.returncode}: {done.stdout!r} "
             f"{done.stderr[-300:]!r}")
    return common.folder_files(folder, packed | {"EXAMPLES.BAT"})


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


def check(opts) -> None:
    path = os.path.join(opts.dist, f"kond-{opts.version}-win32.zip")
    # Everything lies in one folder, so that unpacking the zip puts nothing loose beside it.
    top = f"kond-{opts.version}-win32"
    readme, licence, example, exe = (f"{top}/{n}" for n in
                                     ("README.TXT", "LICENSE.TXT", "EXAMPLES/REPORT.SRC", "KOND.EXE"))
    texts = {readme, licence, example}
    archive = common.check_zip(path, texts | {exe}, texts, top)
    if archive is None or not texts | {exe} <= set(archive.namelist()):
        return  # what is missing has been told
    common.check_texts(archive, readme, licence, example, opts.version)
    commands = common.check_readme(archive, readme, "win32")
    check_version_resource(member(archive, exe), opts.version)
    # The Wine backend wants its launcher beside the program; its Wine prefix stays in --work.
    program_dir = os.path.join(opts.work, "program")
    program = common.unpack(archive, exe, program_dir)
    for helper in (backend_windows.LAUNCHER, backend_windows.ECHO):
        shutil.copyfile(os.path.join(opts.windows_build, helper), os.path.join(program_dir, helper))
    with tempfile.TemporaryDirectory(prefix="kond-dist-") as work:
        common.compare_with_native("KOND.EXE", backend_windows.run_all, program, member(archive, example),
                                   "REPORT.SRC", opts.native, work)
    files = run_windows_examples(archive, top, commands, opts)
    common.check_examples("README.TXT", commands, "KOND.EXE", member(archive, example), files, opts.native)


def main() -> int:
    opts = common.options(__doc__.split("\n")[0],
                          ("--windows-build", "the Windows build folder (for the Wine launcher)"))
    check(opts)
    return common.verdict("win32")


if __name__ == "__main__":
    sys.exit(main())
