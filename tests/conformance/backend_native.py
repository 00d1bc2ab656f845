# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Runs the native program directly: one process per job, in the job's folder, without a shell.

run_all(program, jobs, wrapper) starts each run through the wrapper command instead (its words come
before the program's path), such as an emulator for a program built for another architecture:
["qemu-aarch64-static", "-L", "/usr/aarch64-linux-gnu"].

A job that closes standard streams starts, in the child whose streams were closed, a shell that looks
whether they are still closed once the process has started, and only then becomes the program (exec).
A library preloaded into every process (LD_PRELOAD: libfaketime keeps a file of its own open from its
start) may take the lowest free descriptor, which is the closed stream's: the program would then start
with that stream open on the library's file, and the case cannot be run as it says. The job is then
reported skipped, with what took the stream.
"""

from __future__ import annotations

import os
import resource
import subprocess

from kondcase import Job, Result, arg_bytes

_DESCRIPTORS = {"stdin": 0, "stdout": 1}
_STREAM_NAMES = {0: "standard input", 1: "standard output"}
# sh -c GUARD sh N... -- PROGRAM ARGS: a descriptor N that is open once the shell runs is named on
# standard error after the mark, with what it is, and the shell ends; otherwise it becomes the program.
# (The test and the shell's own start open no file.)
_GUARD = ('while [ "$1" != -- ]; do if [ -e "/proc/self/fd/$1" ]; then '
          'printf "%s %s %s\\n" "$0" "$1" "$(readlink "/proc/$$/fd/$1")" >&2; exit 125; fi; shift; done; '
          'shift; exec "$@"')
_TAKEN = "kond-closed-stream-taken"


def run_all(program: str, jobs: list[Job], wrapper: list[str] = ()) -> list[Result]:
    return [run_one(program, job, wrapper) for job in jobs]


def run_one(program: str, job: Job, wrapper: list[str] = ()) -> Result:
    if job.args is None:
        return Result(stdout=b"", status=-1, error="a raw command line cannot be given to the native build")
    argv = [w.encode() for w in wrapper] + [program.encode()] + [arg_bytes(a) for a in job.args]

    def start():
        # Runs in the child once its pipes are in place, just before the program starts.
        if job.file_size_limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (job.file_size_limit, job.file_size_limit))
        for stream in job.closed:
            os.close(_DESCRIPTORS[stream])

    if job.closed:
        numbers = sorted(_DESCRIPTORS[stream] for stream in job.closed)
        argv = [b"/bin/sh", b"-c", _GUARD.encode(), _TAKEN.encode()] + [b"%d" % n for n in numbers] + [b"--"] + argv
    special = job.closed or job.file_size_limit is not None
    try:
        done = subprocess.run(argv, cwd=job.folder, input=job.stdin, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=job.timeout,
                              preexec_fn=start if special else None)
    except subprocess.TimeoutExpired as e:
        return Result(stdout=e.stdout or b"", status=-1, stderr=e.stderr,
                      error=f"no end after {job.timeout:g} s")
    if job.closed and done.returncode == 125 and done.stderr.startswith(_TAKEN.encode() + b" "):
        _, number, what = done.stderr.decode("utf-8", "replace").rstrip("\n").split(" ", 2)
        preload = os.environ.get("LD_PRELOAD")
        return Result(stdout=b"", status=-1, skipped=(
            f"{_STREAM_NAMES[int(number)]} is not closed when the program starts: {what} took it"
            + (f" (LD_PRELOAD={preload})" if preload else "")))
    note = f"killed by signal {-done.returncode}" if done.returncode < 0 else None
    return Result(stdout=done.stdout, status=done.returncode, stderr=done.stderr, error=note)
