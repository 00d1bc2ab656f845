# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Runs conformance jobs against KOND-DOS.COM inside one headless DOSBox session.

The runner's root (case folders C0001..., scratch folders S0001...) is mounted as drive C:, and a
private folder holding the program, the main batch file and DOSBox's own configuration as D:. Each
case's scratch folder gets its batch file, standard input, standard output and status file; the batch
changes into the case folder, runs the program with < and > redirection and records the exit status
with an IF ERRORLEVEL ladder. The main batch calls them in turn and ends with EXIT. A job whose
status file does not appear within its time is given up: that session is killed and a new one goes on
with the next job.
"""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import emulators  # noqa: E402
from kondcase import Job, Result, arg_bytes  # noqa: E402

# Seconds for DOSBox to start, on top of the first job's own allowance.
TIMEOUT_BASE = 30


def command_tail(job: Job) -> bytes:
    """The tail as typed after the program name: the raw text, or the arguments joined by one blank
    (DOS knows no quoting)."""
    if job.cmdline is not None:
        return arg_bytes(job.cmdline)
    return b" ".join(arg_bytes(a) for a in job.args or [])


def _case_batch(folder: str, scratch: str, tail: bytes) -> bytes:
    here = b"C:\\" + scratch.encode() + b"\\"
    # A percent sign would be taken for a batch variable.
    tail = tail.replace(b"%", b"%%")
    lines = [
        b"@ECHO OFF",
        b"C:",
        b"CD \\" + folder.encode(),
        b"D:\\KOND-DOS.COM" + (b" " + tail if tail else b"")
        + b" < " + here + b"IN.TXT > " + here + b"OUT.TXT",
    ]
    # A redirection on an IF line is made even when the condition is false: only ever append.
    for n in range(255):
        lines.append(b"IF ERRORLEVEL %d IF NOT ERRORLEVEL %d ECHO %d>>" % (n, n + 1, n) + here + b"STATUS.TXT")
    lines.append(b"IF ERRORLEVEL 255 ECHO 255>>" + here + b"STATUS.TXT")
    lines.append(b"D:")
    return b"\r\n".join(lines) + b"\r\n"


def _dos_name(path: str) -> str:
    name = os.path.basename(os.path.normpath(path))
    base, _, ext = name.partition(".")
    if not name or len(base) > 8 or len(ext) > 3 or "." in ext or " " in name:
        raise ValueError(f"folder {name!r} is not an 8.3 name")
    return name.upper()


def _read_status(path: str) -> int | None:
    try:
        with open(path, "rb") as f:
            words = f.read().split()
    except OSError:
        return None
    return int(words[0]) if words and words[0].isdigit() else None


def run_all(program: str, jobs: list[Job]) -> list[Result]:
    if not jobs:
        return []
    dosbox = emulators.dosbox_program()
    roots = {os.path.dirname(os.path.normpath(j.folder)) for j in jobs}
    roots |= {os.path.dirname(os.path.normpath(j.scratch)) for j in jobs}
    if len(roots) != 1:
        raise ValueError("DOS cases and their scratch folders must share one root folder")
    root = roots.pop()

    work = tempfile.mkdtemp(prefix="kond-dosbox-")
    try:
        home = os.path.join(work, "home")
        os.mkdir(home)
        shutil.copyfile(program, os.path.join(work, "KOND-DOS.COM"))
        for job in jobs:
            with open(os.path.join(job.scratch, "IN.TXT"), "wb") as f:
                f.write(job.stdin or b"")
            with open(os.path.join(job.scratch, "RUN.BAT"), "wb") as f:
                f.write(_case_batch(_dos_name(job.folder), _dos_name(job.scratch), command_tail(job)))
        config = os.path.join(work, "kond.conf")
        with open(config, "w") as f:
            f.write(emulators.dosbox_config(root, work))
        env = emulators.dosbox_environment(home)

        errors: dict[int, str] = {}
        first = 0
        # Normally one session runs every job. A job that does not end within its time gets the
        # session killed; a new session goes on with the next job.
        while first < len(jobs):
            first = _session(dosbox, config, work, env, jobs, first, errors)

        results = []
        for number, job in enumerate(jobs):
            try:
                with open(os.path.join(job.scratch, "OUT.TXT"), "rb") as f:
                    stdout = f.read()
            except OSError:
                stdout = b""
            status = _read_status(_status_path(job))
            if number in errors or status is None:
                results.append(Result(stdout=stdout, status=-1 if status is None else status,
                                      error=errors.get(number, "the program did not run to an end")))
            else:
                results.append(Result(stdout=stdout, status=status))
        return results
    finally:
        shutil.rmtree(work, ignore_errors=True)


def _status_path(job: Job) -> str:
    return os.path.join(job.scratch, "STATUS.TXT")


def _session(dosbox, config, work, env, jobs, first, errors) -> int:
    """Runs jobs[first:] in one DOSBox session; returns the index of the first job still to run."""
    main = [b"@ECHO OFF"]
    for job in jobs[first:]:
        main.append(b"CALL C:\\" + _dos_name(job.scratch).encode() + b"\\RUN.BAT")
    main.append(b"EXIT")
    with open(os.path.join(work, "RUN.BAT"), "wb") as f:
        f.write(b"\r\n".join(main) + b"\r\n")

    log = tempfile.TemporaryFile(dir=work)
    box = subprocess.Popen([dosbox, "-conf", config, "-exit"], env=env, cwd=work,
                           stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    current = first
    deadline = time.monotonic() + TIMEOUT_BASE + jobs[current].timeout
    while True:
        ended = box.poll() is not None
        while current < len(jobs) and os.path.exists(_status_path(jobs[current])):
            current += 1
            if current < len(jobs):
                deadline = time.monotonic() + jobs[current].timeout
        if ended:
            break
        if time.monotonic() > deadline:
            box.kill()
            box.wait()
            errors[current] = f"no end after {jobs[current].timeout:g} s"
            return current + 1
        time.sleep(0.05)
    if current < len(jobs):
        # DOSBox ended before the remaining jobs ran: say why, and do not try again.
        log.seek(0)
        text = log.read().decode("latin-1")[-2000:]
        for n in range(current, len(jobs)):
            errors[n] = f"the DOSBox session ended early (status {box.returncode}): {text}"
    return len(jobs)
