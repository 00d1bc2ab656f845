#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""A file past 4 GiB, opened and read by one build of the program.

    large_file.py --build {native,windows,dos} --program PATH [--wrapper COMMAND] --work DIR

The input is a sparse file (it takes a few blocks of disk whatever its size): a first line, then a hole
of zero bytes up to past the 4 GiB offset, then the line end of that hole's long line and a last line.

- native and windows: the whole file is read. The output holds the first line, the hole's line cut to
  its first 255 bytes (zero bytes, kept as they are), and the last line, which lies past 4 GiB.
- dos: the DOS program reads in blocks of 128 bytes through DOSBox, far too slowly to read 4 GiB in a
  test; a file system of DOS holds no file of 4 GiB or more anyway. Its file has a byte 0x1A after the
  first line, which ends the DOS program's input, so the run shows that it opens such a file (which
  DOSBox hands it with its size cut to 32 bits) and reads its start.

--wrapper starts the native program through an emulator (qemu for the 32-bit cross builds, whose
system calls take 32-bit file offsets unless the program asks for 64-bit ones). Exit status 1 when the
output is not what it should be.
"""

from __future__ import annotations

import argparse
import os
import shlex
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "conformance"))

from kondcase import BackendUnavailable, Job  # noqa: E402

FIRST, LAST = b"first line", b"last line"
# The hole's line: it starts after the first line and ends past the 4 GiB offset.
PAST = (1 << 32) + 4096
LINE_CAPACITY = 255


def make_input(path: str, dos: bool) -> None:
    end = b"\r" if dos else b"\n"
    with open(path, "wb") as f:
        f.write(FIRST + end + (b"\x1a" if dos else b""))
        f.truncate(PAST)
        f.seek(PAST)
        f.write(end + LAST + end)
    used = os.stat(path).st_blocks * 512
    if used > (1 << 24):
        raise SystemExit(f"{path} takes {used} bytes of disk: this file system keeps no holes")


def expected(dos: bool) -> bytes:
    if dos:
        return FIRST + b"\r\n"
    return FIRST + b"\r\n" + b"\0" * LINE_CAPACITY + b"\r\n" + LAST + b"\r\n"


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", choices=("native", "windows", "dos"), required=True)
    ap.add_argument("--program", required=True)
    ap.add_argument("--wrapper", help="native only: a command that starts the program, such as an emulator")
    ap.add_argument("--work", required=True)
    opts = ap.parse_args()

    dos = opts.build == "dos"
    shutil.rmtree(opts.work, ignore_errors=True)
    folder, scratch = os.path.join(opts.work, "C0001"), os.path.join(opts.work, "S0001")
    os.makedirs(folder)
    os.makedirs(scratch)
    source = os.path.join(folder, "BIG.SRC")
    make_input(source, dos)
    job = Job(name="a file past 4 GiB", folder=folder, scratch=scratch, args=["-E", "OUT", "BIG.SRC"],
              cmdline=None, stdin=b"", timeout=240.0)
    program = os.path.abspath(opts.program)
    try:
        if opts.build == "native":
            import backend_native
            result = backend_native.run_all(program, [job], wrapper=shlex.split(opts.wrapper or ""))[0]
        elif opts.build == "windows":
            import backend_windows
            # A copy beside its helpers in a folder of its own, so that its Wine prefix (made there on
            # the first run, kept for the next) is no other test's, whose wineserver this run stops.
            own = opts.work.rstrip(os.sep) + ".wine"
            os.makedirs(own, exist_ok=True)
            for name in (os.path.basename(program), backend_windows.LAUNCHER, backend_windows.ECHO):
                shutil.copy2(os.path.join(os.path.dirname(program), name), own)
            result = backend_windows.run_all(os.path.join(own, os.path.basename(program)), [job])[0]
        else:
            import backend_dos
            result = backend_dos.run_all(program, [job])[0]
    except BackendUnavailable as e:
        print(f"cannot run the {opts.build} program here: {e}")
        return 1
    finally:
        # The input takes no disk, but its size alone makes it a burden to anything that copies folders.
        os.remove(source)

    problems = []
    if result.error or result.status != 0 or result.stdout:
        problems.append(f"the run ended with status {result.status} ({result.error}), standard output "
                        f"{result.stdout[:200]!r}")
    output = os.path.join(folder, "BIG.OUT")
    got = open(output, "rb").read() if os.path.exists(output) else None
    if got != expected(dos):
        problems.append(f"BIG.OUT holds {got!r:.600}, not {expected(dos)!r:.600}")
    for p in problems:
        print(p)
    if not problems:
        shutil.rmtree(opts.work, ignore_errors=True)
        print(f"{opts.build}: a file of {PAST + len(LAST) + 2} bytes opened and read")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
