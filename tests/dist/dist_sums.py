#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Checks SHA256SUMS of the release files: it lists every other file of the dist folder, with its right
checksum, and the source release is among them.

    dist_sums.py --dist DIR --native PROGRAM --version X.Y.Z --work DIR

Prints what is wrong; exit status 1 when anything is.
"""

from __future__ import annotations

import hashlib
import os
import sys

import dist_common as common  # noqa: E402
from dist_common import fail, text_of  # noqa: E402


def check(opts) -> None:
    path = os.path.join(opts.dist, "SHA256SUMS")
    if not os.path.isfile(path):
        fail(f"{path} is missing (make dist writes it)")
        return
    listed = {}
    for line in text_of(path).decode().splitlines():
        digest, _, name = line.partition("  ")
        listed[name] = digest
    present = sorted(n for n in os.listdir(opts.dist) if n != "SHA256SUMS")
    if sorted(listed) != present:
        fail(f"SHA256SUMS lists {sorted(listed)}, the folder holds {present}")
    for name in sorted(n for n in listed if n in present):
        if hashlib.sha256(text_of(os.path.join(opts.dist, name))).hexdigest() != listed[name]:
            fail(f"SHA256SUMS: the checksum of {name} is wrong")
    if f"kond-{opts.version}.tar.gz" not in present:
        fail(f"the source release kond-{opts.version}.tar.gz is missing")


def main() -> int:
    opts = common.options(__doc__.split("\n")[0])
    check(opts)
    return common.verdict("sums")


if __name__ == "__main__":
    sys.exit(main())
