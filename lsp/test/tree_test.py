#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""The server on a real tree of Pascal sources nobody here wrote (Debian's fpc-source, installed by
scripts/install-deps), as a new user starts it: the workspace at the tree's root, no settings, every
Pascal file opened (tree_client.js). tree_test.py --native build/native/kond --server kond-lsp.js
[--tree FOLDER] [--every N]. For each file the native program is run alone on a copy of it, in a folder
of its own, under the name the server hands the core (its own name, or past 40 bytes a short one with
the same part from its first dot on); then
  - no file shows an error unless the program alone ends early on it, and then the error says the
    program's own message;
  - kond.showOutput gives the bytes of the output file the program wrote, and none where it wrote none.
--every N takes every Nth file of the sorted list (all of them by default). The server is traced
(KOND_LSP_TRACE): a client that waits in vain says for what, after the last steps of the server's
analysis and their state."""
import argparse
import base64
import concurrent.futures
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PASCAL = (".pas", ".pp", ".inc", ".lpr", ".dpr")
FILE_NAME = 40  # the longest file name the program takes whole


def core_name(name: bytes) -> bytes:
    if len(name) <= FILE_NAME:
        return name
    dot = name.find(b".")
    rest = name[dot:] if dot >= 0 else b""
    return b"f" + (rest if len(rest) < FILE_NAME else b"")


def native_run(kond, folder, source):
    """The program on a copy of source named as the server names it: (stdout, output bytes or None)."""
    os.makedirs(folder)
    name = core_name(os.path.basename(source).encode())
    with open(source, "rb") as f, open(os.path.join(folder.encode(), name), "wb") as g:
        g.write(f.read())
    done = subprocess.run([kond, name], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
    made = [n for n in os.listdir(folder.encode()) if n != name]
    output = None
    if made:
        with open(os.path.join(folder.encode(), made[0]), "rb") as f:
            output = f.read()
    shutil.rmtree(folder)
    return done.stdout, output


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--native", required=True)
    ap.add_argument("--server")
    ap.add_argument("--tree")
    ap.add_argument("--every", type=int, default=1)
    opts = ap.parse_args()
    tree = opts.tree or (sorted(glob.glob("/usr/share/fpcsrc/*/")) or [None])[-1]
    if not tree or not os.path.isdir(tree):
        print("tree_test: no tree of Pascal sources (scripts/install-deps lsp installs fpc-source)")
        return 1
    names = sorted(os.path.relpath(os.path.join(d, f), tree) for d, _, fs in os.walk(tree)
                   for f in fs if f.lower().endswith(PASCAL) and os.path.isfile(os.path.join(d, f)))
    names = names[::opts.every]
    env = dict(os.environ, KOND_LSP_TRACE="1")
    if opts.server:
        env["KOND_LSP"] = os.path.abspath(opts.server)
    work = tempfile.mkdtemp(prefix="kond-lsp-tree-")
    try:
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            native = list(pool.map(lambda n: native_run(os.path.abspath(opts.native), os.path.join(work, str(n[0])),
                                                        os.path.join(tree, n[1])), enumerate(names)))
        listing = os.path.join(work, "files.json")
        with open(listing, "w") as f:
            json.dump(names, f)
        done = subprocess.run(["node", os.path.join(HERE, "tree_client.js"), tree, listing], env=env,
                              capture_output=True, text=True, timeout=900)
        if done.returncode != 0:
            lines = done.stderr.splitlines()
            trace = [line for line in lines if line.startswith("kond-lsp trace ")]
            print("\n".join(trace[-12:]))
            print("\n".join(line for line in lines if not line.startswith("kond-lsp trace "))[-3000:])
            return 1
        answers = {a["name"]: a for a in map(json.loads, done.stdout.splitlines())}
        problems = []
        deep = sum(1 for n in names if len(n.encode()) > FILE_NAME)
        for name, (said, output) in zip(names, native):
            got = answers.get(name)
            if got is None:
                problems.append(f"{name}: no answer")
                continue
            message = said.decode("latin1").replace("\r", "").replace("\n", " ").strip()
            if got["errors"] and not (message and len(got["errors"]) == 1 and message in got["errors"][0]):
                problems.append(f"{name}: errors {got['errors']!r}, the program says {message!r}")
            data = base64.b64decode(got["base64"]) if got["output"] is not None else None
            if data != output:
                problems.append(f"{name}: the output differs: program {output[:60] if output else output!r}, "
                                f"server {data[:60] if data else data!r}")
        for p in problems[:40]:
            print("FAIL " + p)
        print(f"{len(names)} files of {tree} ({deep} deeper than {FILE_NAME} bytes below it), "
              f"{len(problems)} problems")
        return 0 if not problems and names else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
