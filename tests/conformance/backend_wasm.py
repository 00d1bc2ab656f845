# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Runs conformance jobs through the playground's WebAssembly module in node (wasm_runner.js beside this
file, which drives the module through web/kond.js as the page does).

The program is the module (build/web/kond.wasm, or kond-dos.wasm for the wasm-dos build). Each job's
folder is read into the in-memory folder (a file in a subfolder becomes a name with '/' in it), run,
and afterwards the folder is made to hold exactly what the in-memory folder held. With the DOS rules
the command line goes in as the DOS tail, typed as the DOS backend types it. The module's folder
holds files only; cases that set up links or folders, or that are marked needs-host, are skipped by
the runner before they get here.
"""

from __future__ import annotations

import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from backend_dos import command_tail  # noqa: E402
from kondcase import BackendUnavailable, Job, Result, arg_bytes  # noqa: E402

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wasm_runner.js")
# Seconds for node to start and compile the module, on top of the jobs' own allowance.
TIMEOUT_BASE = 30


def _text(data: bytes) -> str:
    """Bytes in the host script's convention: one character per byte."""
    return data.decode("latin-1")


def _read_folder(folder: str) -> dict[str, bytes]:
    files = {}
    for dirpath, _, filenames in os.walk(folder):
        for name in filenames:
            full = os.path.join(dirpath, name)
            files[os.path.relpath(full, folder).replace(os.sep, "/")] = open(full, "rb").read()
    return files


def _request(job: Job, rules: str) -> dict:
    request = {"files": {_text(os.fsencode(p)): _text(b) for p, b in _read_folder(job.folder).items()},
               "stdin": _text(job.stdin or b"")}
    if rules == "dos":
        # The DOS program only ever gets its command tail, so arguments go in as the DOS backend types them.
        request["commandLine"] = _text(command_tail(job))
    elif job.cmdline is not None:
        request["commandLine"] = _text(arg_bytes(job.cmdline))
    else:
        request["args"] = [_text(arg_bytes(a)) for a in job.args or []]
    return request


def _host_path(folder: str, name: bytes) -> str | None:
    """Where a name of the in-memory folder lives in the case folder, or None when it has no place."""
    parts = name.split(b"/")
    if any(p in (b"", b".", b"..") or b"\0" in p for p in parts):
        return None
    return os.path.join(folder, *[os.fsdecode(p) for p in parts])


def _mirror(folder: str, files: dict[str, str]) -> str | None:
    """Makes the case folder hold exactly the in-memory folder's files; returns a problem, or None."""
    wanted = {}
    for name, data in files.items():
        raw = name.encode("latin-1")
        path = _host_path(folder, raw)
        if path is None or path in wanted:
            return f"the in-memory file {raw!r} has no place of its own in a host folder"
        wanted[path] = data.encode("latin-1")
    for path in _read_folder(folder):
        full = os.path.join(folder, *path.split("/"))
        if full not in wanted:
            os.remove(full)
    for path, data in wanted.items():
        try:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        except OSError as e:
            return f"cannot put {path} in the case folder: {e}"
    return None


def run_all(program: str, jobs: list[Job], rules: str = "native") -> list[Result]:
    node = shutil.which("node")
    if node is None:
        raise BackendUnavailable("node is not installed (scripts/install-deps all)")
    work = tempfile.mkdtemp(prefix="kond-wasm-")
    try:
        listing = os.path.join(work, "jobs.json")
        with open(listing, "w", encoding="latin-1") as f:
            json.dump([_request(job, rules) for job in jobs], f)
        try:
            done = subprocess.run([node, RUNNER, program, rules, listing], stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=TIMEOUT_BASE + sum(j.timeout for j in jobs))
            out, trouble = done.stdout, (done.stderr.decode("latin-1")[-1000:] if done.returncode else None)
        except subprocess.TimeoutExpired as e:
            out, trouble = e.stdout or b"", "the node run did not end in time"
        answers = [json.loads(line) for line in out.decode("utf-8").splitlines() if line.strip()]
    finally:
        shutil.rmtree(work, ignore_errors=True)

    results = []
    for n, job in enumerate(jobs):
        if n >= len(answers):
            results.append(Result(stdout=b"", status=-1, stderr=b"",
                                  error=trouble or "no answer from the node run"))
            continue
        answer = answers[n]
        problem = _mirror(job.folder, answer["files"])
        results.append(Result(stdout=answer["stdout"].encode("latin-1"), status=answer["status"], stderr=b"",
                              error=answer.get("error") or problem))
    return results
