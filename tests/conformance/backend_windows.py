# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Runs KOND.EXE under Wine.

The Wine prefix lives next to the program (wine-prefix in its build folder) and is created on first use,
without any window or question. One wineserver is kept alive for the whole run and stopped at its end.

Wine would rebuild a program's command line from its own argument list, quoting in its own way, so the
jobs are handed to a small launcher of ours (kond_launcher.exe, built beside KOND.EXE) that passes each
command-line text to the system unchanged and runs the program with standard input and output bound
to files, so every byte the program writes is kept as it is. Before the jobs run, a check sends an
awkward command-line text to kond_echo_command_line.exe and compares what arrived.
"""

from __future__ import annotations

import concurrent.futures
import os
import shutil
import subprocess
import tempfile

import emulators
from kondcase import BackendUnavailable, Job, Result, arg_bytes

LAUNCHER = "kond_launcher.exe"
ECHO = "kond_echo_command_line.exe"
PROGRAM_NAME = b"KOND"
MAX_LAUNCHERS = 8
CHECK_TIMEOUT = 60.0

# Everything but NUL, with quotes, apostrophes, tabs, line ends and high bytes in odd places.
CHECK_TEXT = (b' "my file.c"  it\'s a""b \t\'x\' ' + bytes(range(1, 32)) + b" " + bytes(range(127, 256))
              + b' "unclosed')


def windows_path(path: str) -> bytes:
    """The path as a Windows program sees it through Wine's Z: drive (the Unix root)."""
    return b"Z:" + os.fsencode(os.path.abspath(path)).replace(b"/", b"\\")


def quote_argument(arg: bytes) -> bytes:
    """The argument written so that the program's splitter gives it back exactly."""
    if arg and not any(c <= 32 or c in b"\"'" for c in arg):
        return arg
    # Runs without a double quote go inside double quotes (apostrophes are plain there); runs of double
    # quotes go inside apostrophes. Neighbouring stretches use different quote characters.
    out = bytearray()
    i = 0
    while i < len(arg) or not out:
        j = i
        if i < len(arg) and arg[i] == ord('"'):
            while j < len(arg) and arg[j] == ord('"'):
                j += 1
            out += b"'" + arg[i:j] + b"'"
        else:
            while j < len(arg) and arg[j] != ord('"'):
                j += 1
            out += b'"' + arg[i:j] + b'"'
        i = j
    return bytes(out)


def command_line(job: Job) -> bytes:
    if job.cmdline is not None:
        tail = arg_bytes(job.cmdline)
    else:
        tail = b" ".join(quote_argument(arg_bytes(a)) for a in job.args or [])
    return PROGRAM_NAME + b" " + tail


def _field(data: bytes) -> bytes:
    return str(len(data)).encode() + b":" + data


class _Run:
    """One launcher session: a list of programs to start, one after another."""

    def __init__(self, launcher: str, env: dict):
        self.launcher = launcher
        self.env = env
        self.entries: list[tuple[bytes, bytes, str, bytes, str, float]] = []

    def add(self, program: str, cmdline: bytes, folder: str, stdin: bytes, scratch: str,
            timeout: float, stdin_pipe: bool = False) -> int:
        os.makedirs(scratch, exist_ok=True)
        n = len(self.entries)
        stdin_path = os.path.join(scratch, f"stdin{n}")
        stdout_path = os.path.join(scratch, f"stdout{n}")
        with open(stdin_path, "wb") as f:
            f.write(stdin)
        # "|" in front: the launcher hands the bytes over through a pipe whose writer has gone away.
        stdin_field = (b"|" if stdin_pipe else b"") + windows_path(stdin_path)
        self.entries.append((windows_path(program), cmdline, folder, stdin_field, stdout_path, timeout))
        return n

    def run(self) -> list[Result]:
        launch = bytearray()
        for program, cmdline, folder, stdin_path, stdout_path, timeout in self.entries:
            launch += _field(program) + _field(cmdline) + _field(windows_path(folder))
            launch += _field(stdin_path) + _field(windows_path(stdout_path))
            launch += _field(str(int(timeout * 1000)).encode())
        total = sum(e[5] for e in self.entries) + 60
        # Files rather than pipes: Wine's own background processes may inherit the launcher's
        # descriptors and outlive it, so only the launcher's exit is waited for.
        session = tempfile.mkdtemp(prefix="kond-wine-")
        try:
            names = [os.path.join(session, n) for n in ("list", "statuses", "errors")]
            with open(names[0], "wb") as f:
                f.write(launch)
            with open(names[0], "rb") as i, open(names[1], "wb") as o, open(names[2], "wb") as e:
                launcher = subprocess.Popen(["wine", self.launcher], stdin=i, stdout=o, stderr=e,
                                            env=self.env)
                try:
                    code = launcher.wait(timeout=total)
                except subprocess.TimeoutExpired:
                    launcher.kill()
                    launcher.wait()
                    code = None
            with open(names[1], "rb") as f:
                lines = f.read().decode("ascii", "replace").split()
            with open(names[2], "rb") as f:
                errors = f.read()[-500:]
        finally:
            shutil.rmtree(session, ignore_errors=True)
        if code is None:
            trouble = "the launcher did not finish in time"
        else:
            trouble = f"the launcher ended with {code}: {errors!r}"
        results = []
        for n, entry in enumerate(self.entries):
            stdout_path = entry[4]
            stdout = b""
            if os.path.exists(stdout_path):
                with open(stdout_path, "rb") as f:
                    stdout = f.read()
            if n >= len(lines):
                results.append(Result(stdout=stdout, status=-1, error=trouble))
            elif lines[n] == "T":
                results.append(Result(stdout=stdout, status=-1, error="timeout"))
            elif lines[n].startswith("E"):
                results.append(Result(stdout=stdout, status=-1,
                                      error=f"could not start the program: system error {lines[n][1:]}"))
            else:
                results.append(Result(stdout=stdout, status=int(lines[n])))
        return results


def _check_verbatim(helpers: str, env: dict) -> None:
    scratch = tempfile.mkdtemp(prefix="kond-wine-check-")
    try:
        run = _Run(os.path.join(helpers, LAUNCHER), env)
        sent = b"ECHO" + CHECK_TEXT
        run.add(os.path.join(helpers, ECHO), sent, scratch, b"", scratch, CHECK_TIMEOUT)
        got = run.run()[0]
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if got.status != 0 or got.stdout != sent:
        raise RuntimeError(f"the command line does not reach the program unchanged: sent {sent!r}, "
                           f"got {got.stdout!r} (status {got.status}, {got.error})")


def run_all(program: str, jobs: list[Job]) -> list[Result]:
    program = os.path.abspath(program)
    helpers = os.path.dirname(program)
    for needed in (program, os.path.join(helpers, LAUNCHER), os.path.join(helpers, ECHO)):
        if not os.path.exists(needed):
            raise BackendUnavailable(f"{needed} is missing (the Windows build makes it beside KOND.EXE)")
    if not emulators.wine_available():
        raise BackendUnavailable("wine is not installed (scripts/install-deps all)")

    prefix = os.path.join(helpers, "wine-prefix")
    env = emulators.wine_environment(prefix)
    emulators.prepare_wine_prefix(prefix, env)
    emulators.start_wineserver(env)
    try:
        _check_verbatim(helpers, env)
        count = max(1, min(MAX_LAUNCHERS, os.cpu_count() or 1, (len(jobs) + 7) // 8))
        runs = [_Run(os.path.join(helpers, LAUNCHER), env) for _ in range(count)]
        where = []
        for i, job in enumerate(jobs):
            run = runs[i % count]
            where.append((run, run.add(program, command_line(job), job.folder, job.stdin, job.scratch,
                                       job.timeout, job.stdin_pipe)))
        with concurrent.futures.ThreadPoolExecutor(max_workers=count) as pool:
            outcomes = dict(zip(runs, pool.map(_Run.run, runs)))
        return [outcomes[run][n] for run, n in where]
    finally:
        emulators.stop_wineserver(env)
