# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Runs the native program directly: one process per job, in the job's folder, without a shell.

run_all(program, jobs, wrapper) starts each run through the wrapper command instead (its words come
before the program's path), such as an emulator for a program built for another architecture:
["qemu-aarch64-static", "-L", "/usr/aarch64-linux-gnu"].
"""

from __future__ import annotations

import os
import resource
import subprocess

from kondcase import Job, Result, arg_bytes

_DESCRIPTORS = {"stdin": 0, "stdout": 1}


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

    special = job.closed or job.file_size_limit is not None
    try:
        done = subprocess.run(argv, cwd=job.folder, input=job.stdin, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=job.timeout,
                              preexec_fn=start if special else None)
    except subprocess.TimeoutExpired as e:
        return Result(stdout=e.stdout or b"", status=-1, stderr=e.stderr,
                      error=f"no end after {job.timeout:g} s")
    note = f"killed by signal {-done.returncode}" if done.returncode < 0 else None
    return Result(stdout=done.stdout, status=done.returncode, stderr=done.stderr, error=note)
