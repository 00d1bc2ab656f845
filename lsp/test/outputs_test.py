#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""The outputs kond.showOutput gives are the native program's files, on the conformance cases that
run through the playground's module: outputs_test.py --native build/native/kond [--server kond-lsp.js]
tests/conformance/cases.txt. Each case's folder is made twice: the native program runs in one, the
server is started on the other with the case's arguments as kond.arguments, and for every file the
native run read whose output it wrote, the server's output must be the same bytes."""
import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CONFORMANCE = os.path.join(HERE, "..", "..", "tests", "conformance")
sys.path.insert(0, CONFORMANCE)
import kondcase  # noqa: E402
from run import prepare_folder, snapshot  # noqa: E402


def quote(arg: str) -> str | None:
    """The argument as it is typed in kond.arguments (the Windows split's quoting), or None."""
    if arg == "":
        return '""'
    if '"' in arg and "'" in arg:
        return None
    if any(c <= " " for c in arg) or "'" in arg:
        return '"' + arg + '"'
    if '"' in arg:
        return "'" + arg + "'"
    return arg


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--native", required=True)
    ap.add_argument("--server")
    ap.add_argument("table")
    opts = ap.parse_args()
    env = dict(os.environ)
    if opts.server:
        env["KOND_LSP"] = os.path.abspath(opts.server)
    cases = [c for c in kondcase.parse_table(opts.table) if "native" in c.builds and not c.host_only("wasm")]
    root = tempfile.mkdtemp(prefix="kond-lsp-outputs-")
    jobs, checks, skipped = [], [], 0
    try:
        for n, case in enumerate(cases, 1):
            setup = case.resolved("native")
            args = [kondcase.arg_bytes(a) for a in setup["args"]]
            typed = []
            for a in args:
                try:
                    typed.append(quote(a.decode("utf-8")))
                except UnicodeDecodeError:
                    typed.append(None)
            # The server takes its arguments as editor text and reads no standard input.
            if setup["stdin"] or None in typed or setup["closed"] or setup["file_size_limit"]:
                skipped += 1
                continue
            native_folder = os.path.join(root, f"N{n:04d}")
            lsp_folder = os.path.join(root, f"L{n:04d}")
            originals = prepare_folder(native_folder, setup)
            prepare_folder(lsp_folder, setup)
            subprocess.run([os.path.abspath(opts.native), *args], cwd=native_folder, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=20)
            after = snapshot(native_folder)
            inputs = sorted(p for p, v in originals.items() if isinstance(v, bytes))
            jobs.append({"folder": lsp_folder, "arguments": " ".join(typed), "inputs": inputs})
            checks.append((case, after, originals))
        listing = os.path.join(root, "jobs.json")
        with open(listing, "w") as f:
            json.dump(jobs, f)
        done = subprocess.run(["node", os.path.join(HERE, "outputs_client.js"), listing], env=env,
                              capture_output=True, text=True, timeout=600)
        if done.returncode != 0:
            print(done.stderr[-2000:])
            return 1
        answers = [json.loads(line) for line in done.stdout.splitlines() if line.strip()]
        passed = failed = compared = 0
        for (case, after, originals), answer in zip(checks, answers):
            problems = []
            for name, got in answer.items():
                if "error" in got or got["output"] is None:
                    continue  # a file this run did not read, or whose output it never began
                compared += 1
                expected = after.get(got["output"])
                data = base64.b64decode(got["base64"])
                if not isinstance(expected, bytes):
                    problems.append(f"{name}: the native run left no file {got['output']}")
                elif expected != data:
                    problems.append(f"{name}: {got['output']} differs: native {expected[:80]!r}, server {data[:80]!r}")
            if problems:
                failed += 1
                print(f"FAIL {case.name} (cases.txt line {case.line})")
                for p in problems:
                    print("    " + p)
            else:
                passed += 1
        print(f"{passed} passed, {failed} failed, {skipped} skipped; {compared} outputs compared")
        return 0 if failed == 0 and compared > 0 else 1
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
