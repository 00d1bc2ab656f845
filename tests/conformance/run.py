#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Runs the conformance case table against one build of the program.

    run.py --build {native,windows,dos,wasm,wasm-dos} --program PATH [--wrapper COMMAND] [--list] [--keep]
           [-k TEXT] cases.txt

Every case that applies to the build gets its own folder (C0001, C0002, ...) under one fresh temporary
root, holding its input files byte for byte. All jobs go to the build's backend at once
(backend_<build>.py beside this file; see kondcase.py for the interface). Afterwards each case's
standard output, exit status and files are compared with the table. One report per failing case, then
"N passed, M failed" (", K skipped" when a build skips cases, or the backend could not set a case up
as it says, each named with the reason); the exit status is 0 only when nothing failed. The wasm builds take the cases and expectations of native and dos (kondcase.DERIVED_BUILDS).
--wrapper (native only) starts the program through a command, split at blanks, such as an emulator for
a program built for another architecture: --wrapper "qemu-s390x-static -L /usr/s390x-linux-gnu".
"""

from __future__ import annotations

import argparse
import importlib
import os
import shlex
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import kondcase  # noqa: E402
from kondcase import ABSENT, UNCHANGED, Job, Result, escape_bytes  # noqa: E402


def main(argv=None) -> int:
    ap = argparse.ArgumentParser(description="Run the conformance cases against one build.")
    ap.add_argument("--build", required=True, choices=kondcase.BUILDS + tuple(kondcase.DERIVED_BUILDS))
    ap.add_argument("--program", help="the program to run (needed unless --list)")
    ap.add_argument("--wrapper", help="native only: a command that starts the program, such as an emulator")
    ap.add_argument("--list", action="store_true", help="list the cases of the build and stop")
    ap.add_argument("--keep", action="store_true", help="keep the temporary folders and print where")
    ap.add_argument("-k", dest="filter", default=None, help="only cases whose name holds this text")
    ap.add_argument("--limits", default=kondcase.LIMITS_HEADER,
                    help="the limits header the program was built with (default src/platform/limits.h)")
    ap.add_argument("table")
    opts = ap.parse_args(argv)

    try:
        cases = kondcase.parse_table(opts.table, kondcase.limits_of(opts.limits))
    except (kondcase.TableError, OSError) as e:
        print(f"case table: {e}")
        return 2
    cases_of = kondcase.table_build(opts.build)
    applying = [c for c in cases if cases_of in c.builds and (opts.filter is None or opts.filter in c.name)]
    skipped = [(c, c.host_only(opts.build)) for c in applying if c.host_only(opts.build)]
    selected = [c for c in applying if not c.host_only(opts.build)]

    if opts.list:
        for n, c in enumerate(selected, 1):
            print(f"C{n:04d} {c.name}")
        for c, reason in skipped:
            print(f"skip  {c.name}: {reason}")
        print(f"{len(selected)} cases for {opts.build}" + (f", {len(skipped)} skipped" if skipped else ""))
        return 0

    if not opts.program:
        print("--program is needed")
        return 2
    if opts.wrapper is not None and opts.build != "native":
        print("--wrapper is for the native build only")
        return 2
    program = os.path.abspath(opts.program)
    if not os.path.isfile(program):
        print(f"the program {program} does not exist; build it first (make test builds every program it tests)")
        return 2

    backend_name = "backend_" + opts.build.replace("-", "_")
    try:
        backend = importlib.import_module(backend_name)
    except ModuleNotFoundError as e:
        if e.name != backend_name:
            raise
        print(f"no backend for the {opts.build} build yet: "
              f"tests/conformance/{backend_name}.py is missing")
        return 2

    if not selected and cases_of == "native":
        print("no case applies (0 passed, 0 failed): nothing was checked")
        return 1

    root = tempfile.mkdtemp(prefix=f"kond-{opts.build}-")
    try:
        jobs, prepared = [], []
        for n, case in enumerate(selected, 1):
            setup = case.resolved(cases_of)
            folder = os.path.join(root, f"C{n:04d}")
            scratch = os.path.join(root, f"S{n:04d}")
            os.mkdir(scratch)
            originals = prepare_folder(folder, setup)
            if setup["cmdline"] is not None and cases_of != "native":
                args, cmdline = None, setup["cmdline"]
            else:
                args, cmdline = list(setup["args"]), None
            jobs.append(Job(name=case.name, folder=folder, scratch=scratch, args=args,
                            cmdline=cmdline, stdin=setup["stdin"], stdin_pipe=setup["stdin_pipe"],
                            closed=setup["closed"],
                            file_size_limit=setup["file_size_limit"]))
            prepared.append((case, setup, originals))

        try:
            if opts.wrapper is not None:
                results = backend.run_all(program, jobs, wrapper=shlex.split(opts.wrapper))
            else:
                results = backend.run_all(program, jobs)
        except kondcase.BackendUnavailable as e:
            print(f"the {opts.build} build cannot be run here: {e}")
            return 2
        if len(results) != len(jobs):
            print(f"backend_{opts.build} returned {len(results)} results for {len(jobs)} jobs")
            return 2

        passed = failed = 0
        fold = cases_of == "dos"
        for job, (case, setup, originals), result in zip(jobs, prepared, results):
            if result.skipped:
                skipped.append((case, result.skipped))
                print(f"skip  {case.name} ({os.path.basename(job.folder)}, cases.txt line {case.line}): "
                      f"{result.skipped}")
                continue
            problems = check(setup, originals, job.folder, result, fold)
            if problems:
                failed += 1
                print(f"FAIL {case.name} ({os.path.basename(job.folder)}, cases.txt line {case.line})")
                for p in problems:
                    print("    " + p)
            else:
                passed += 1
        print(f"{passed} passed, {failed} failed" + (f", {len(skipped)} skipped" if skipped else ""))
        if opts.keep:
            print(f"kept: {root}")
        return 0 if failed == 0 else 1
    finally:
        if not opts.keep:
            shutil.rmtree(root, ignore_errors=True)


def prepare_folder(folder: str, setup) -> dict:
    """Creates the case's inputs; returns what each input path was: bytes, 'dir', or ('link', target)."""
    os.mkdir(folder)
    originals: dict = {}
    for d in sorted(setup["dirs"]):
        os.makedirs(os.path.join(folder, d), exist_ok=True)
        originals[d] = "dir"
    for path, data in setup["files"].items():
        full = os.path.join(folder, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        for parent in _parents(path):
            originals.setdefault(parent, "dir")
        with open(full, "wb") as f:
            f.write(data)
        originals[path] = data
    for path, existing in setup["hardlinks"].items():
        os.link(os.path.join(folder, existing), os.path.join(folder, path))
        originals[path] = originals[existing]
    for path, target in setup["symlinks"].items():
        os.symlink(target, os.path.join(folder, path))
        originals[path] = ("link", target)
    return originals


def _parents(path: str):
    parts = path.split("/")[:-1]
    return ["/".join(parts[:i]) for i in range(1, len(parts) + 1)]


def snapshot(folder: str) -> dict:
    """Every entry under the folder: path -> bytes, 'dir', ('link', target) or 'other'."""
    found = {}
    for dirpath, dirnames, filenames in os.walk(folder):
        rel = os.path.relpath(dirpath, folder)
        for name in dirnames + filenames:
            path = name if rel == "." else rel.replace(os.sep, "/") + "/" + name
            full = os.path.join(dirpath, name)
            if os.path.islink(full):
                found[path] = ("link", os.readlink(full))
            elif os.path.isdir(full):
                found[path] = "dir"
            elif os.path.isfile(full):
                with open(full, "rb") as f:
                    found[path] = f.read()
            else:
                found[path] = "other"
    return found


def describe(entry) -> str:
    if entry is None:
        return "absent"
    if entry == "dir":
        return "a folder"
    if isinstance(entry, tuple):
        return f"a symlink to {entry[1]}"
    if isinstance(entry, bytes):
        return escape_bytes(entry)
    return "something else"


def compare_bytes(what: str, expected: bytes, got: bytes) -> list[str]:
    if expected == got:
        return []
    at = next((i for i, (a, b) in enumerate(zip(expected, got)) if a != b), min(len(expected), len(got)))
    lines = [f"{what} differs at byte {at} (expected {len(expected)} bytes, got {len(got)}):"]
    if len(escape_bytes(expected, 10**6)) > 300 or len(escape_bytes(got, 10**6)) > 300:
        lines.append(f"  from byte {max(0, at - 40)}:")
        expected, got = expected[max(0, at - 40):at + 80], got[max(0, at - 40):at + 80]
    lines += [f"  expected {escape_bytes(expected)}", f"       got {escape_bytes(got)}"]
    return lines


def check(setup, originals: dict, folder: str, result: Result, fold: bool) -> list[str]:
    problems: list[str] = []
    if result.error:
        problems.append(f"did not run normally: {result.error}")

    kind, want = setup["stdout"]
    if kind == "bytes":
        problems += compare_bytes("stdout", want, result.stdout)
    elif not want.fullmatch(result.stdout):
        problems += ["stdout does not match the pattern:",
                     f"  pattern  {want.pattern.decode('latin-1')!r}",
                     f"       got {escape_bytes(result.stdout)}"]
    if result.status != setup["status"]:
        problems.append(f"exit status {result.status}, expected {setup['status']}")
    if result.stderr:
        problems.append(f"wrote to standard error: {escape_bytes(result.stderr)}")

    key = (lambda p: p.upper()) if fold else (lambda p: p)
    found = {key(p): (p, v) for p, v in snapshot(folder).items()}
    inputs = {key(p): (p, v) for p, v in originals.items()}
    accounted = set()

    def seen(k):
        accounted.add(k)
        return found.get(k, (None, None))

    for path, want in setup["expect"].items():
        k = key(path)
        real, got = seen(k)
        if want == ABSENT:
            if got is not None:
                problems.append(f"{path} should be absent, but it is {describe(got)}")
            continue
        if want == UNCHANGED:
            if k not in inputs:
                problems.append(f"{path}: 'unchanged' names no input of the case")
                continue
            want = inputs[k][1]
        if isinstance(want, bytes):
            if not isinstance(got, bytes):
                problems.append(f"{path} should hold {escape_bytes(want)}, but it is {describe(got)}")
            else:
                problems += compare_bytes(real, want, got)
        elif got != want:
            problems.append(f"{path} should be {describe(want)}, but it is {describe(got)}")

    for k, (path, original) in inputs.items():
        if k in accounted:
            continue
        _, got = seen(k)
        if got != original:
            problems.append(f"input {path} changed: was {describe(original)}, now {describe(got)}")

    for k, (path, got) in sorted(found.items()):
        if k not in accounted:
            problems.append(f"unexpected {path}: {describe(got)}")
    return problems


if __name__ == "__main__":
    sys.exit(main())
