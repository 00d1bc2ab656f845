#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Checks that every file of the tree says under which licence it stands: `reuse lint` passes on the
tracked files (or, in a source release, the files MANIFEST lists), copied alone into --work so that
nothing a build leaves in the tree counts; and LICENSES/MIT.txt, the licence that REUSE reads, is
LICENSE as it stands.

    reuse_check.py --work DIR

Prints what is wrong; exit status 1 when anything is.
"""

from __future__ import annotations

import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def tree_files() -> list[str]:
    """The files of the tree: git's in a clone, MANIFEST's (and MANIFEST) in a source release."""
    done = subprocess.run(["git", "rev-parse", "--show-toplevel"], cwd=SOURCE, capture_output=True,
                          text=True)
    if done.returncode == 0 and os.path.realpath(done.stdout.strip()) == os.path.realpath(SOURCE):
        listed = subprocess.run(["git", "ls-files", "-z"], cwd=SOURCE, capture_output=True, check=True).stdout
        names = [n.decode() for n in listed.split(b"\0") if n]
    else:
        with open(os.path.join(SOURCE, "MANIFEST")) as f:
            names = f.read().split("\n") + ["MANIFEST"]
    return sorted(n for n in names if n and os.path.isfile(os.path.join(SOURCE, n)))


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--work", required=True, help="a folder of this test's own")
    opts = ap.parse_args()
    problems = []
    texts = []
    for name in ("LICENSE", os.path.join("LICENSES", "MIT.txt")):
        with open(os.path.join(SOURCE, name), "rb") as f:
            texts.append(f.read())
    if texts[0] != texts[1]:
        problems.append("LICENSES/MIT.txt is not LICENSE")
    tree = os.path.join(os.path.abspath(opts.work), "tree")
    shutil.rmtree(tree, ignore_errors=True)
    for name in tree_files():
        os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
        shutil.copyfile(os.path.join(SOURCE, name), os.path.join(tree, name))
    lint = subprocess.run(["reuse", "--root", tree, "lint"], capture_output=True, text=True)
    if lint.returncode != 0:
        problems.append(f"reuse lint:\n{lint.stdout}{lint.stderr}")
    for p in problems:
        print("FAIL " + p)
    print("reuse: " + ("passed" if not problems else f"{len(problems)} problems"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
