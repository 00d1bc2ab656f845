#!/usr/bin/env python3
"""Checks that the portable core reaches nothing outside itself but the platform interface and the
four memory helpers a compiler may call: no heap, no exceptions, no hosted library.

usage: core_symbols.py LIBRARY.a"""
import re
import subprocess
import sys

ALLOWED = re.compile(r"^(kond::platform::\S.*|memcpy|memset|memmove|memcmp)$")


def symbols(library, *flags):
    out = subprocess.run(["nm", "--format=posix", *flags, library], check=True,
                         capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 2 and not line.endswith(":"):
            names.add((parts[0], parts[1]))
    return names


def main():
    library = sys.argv[1]
    entries = symbols(library)
    defined = {name for name, kind in entries if kind not in ("U", "w", "v")}
    missing = sorted({name for name, kind in entries if kind == "U"} - defined)
    demangled = subprocess.run(["c++filt"], input="\n".join(missing), check=True,
                               capture_output=True, text=True).stdout.split("\n") if missing else []
    foreign = [d for d in demangled if d and not ALLOWED.match(d)]
    for name in foreign:
        print("the core reaches outside itself:", name)
    if not foreign:
        print(f"{library}: the core needs only the platform interface and memory helpers")
    return 1 if foreign else 0


if __name__ == "__main__":
    sys.exit(main())
