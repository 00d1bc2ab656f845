#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Checks that a console program holds no trace of the playground's line view: no symbol of the
observation seam, whatever the build's optimisation. The names looked for are read from what the
sources say, so that a renamed observer is still looked for:

- every function the core built to observe calls outside itself and the plain core does not: the
  observer's functions, wherever a header declares them (driver/observe.h, textio's ObserveEnd, ...);
- every function and type that the seam's header declares (the LineObserver template).

Either source yielding no name fails the check.

usage: no_observer.py NM PROGRAM OBSERVE_H OBSERVING_CORE.a PLAIN_CORE.a"""
import re
import subprocess
import sys

from core_symbols import demangle, members

# A function declared at namespace scope (`void ObserveLine(...);`) or a type (`struct LineObserver`).
FUNCTION = re.compile(r"^[A-Za-z_][\w:<>,&* ]*?\b([A-Za-z_]\w*)\s*\([^;{]*\)\s*;", re.M)
TYPE = re.compile(r"^(?:template\s*<[^>]*>\s*)?(?:struct|class)\s+([A-Za-z_]\w*)", re.M)


def header_names(header):
    with open(header, encoding="utf-8") as f:
        text = re.sub(r"//[^\n]*", "", f.read())
    return set(FUNCTION.findall(text)) | set(TYPE.findall(text))


def outside(library):
    """The mangled names that LIBRARY needs and none of its object files defines."""
    found = members(library).values()
    needed = {name for _, names in found for name in names}
    return needed - {name for names, _ in found for name in names}


def called_names(observing, plain):
    """The bare names of the functions the observing core needs from outside and the plain one does not."""
    extra = demangle(outside(observing) - outside(plain))
    return {re.sub(r"<[^>]*>", "", name).split("::")[-1] for name in extra.values()}


def main():
    nm, program, header, observing, plain = sys.argv[1:6]
    declared, called = header_names(header), called_names(observing, plain)
    if not declared:
        print(f"{header}: no function or type of the observation seam found; nothing to look for")
        return 1
    if not called:
        print(f"{observing}: calls no function that {plain} does not; no observer found, nothing to look for")
        return 1
    names = sorted(declared | called)
    word = re.compile(r"\b(" + "|".join(map(re.escape, names)) + r")\b")
    out = subprocess.run([nm, "-C", program], check=True, capture_output=True, text=True).stdout
    found = [line for line in out.splitlines() if word.search(line)]
    for line in found:
        print("the line view left a trace:", line)
    if not found:
        print(f"{program}: no trace of the line view ({', '.join(names)})")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
