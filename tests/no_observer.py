#!/usr/bin/env python3
"""Checks that a console program holds no trace of the playground's line view: no symbol of the line
observer, whatever the build's optimisation.

usage: no_observer.py NM PROGRAM"""
import subprocess
import sys


def main():
    nm, program = sys.argv[1], sys.argv[2]
    out = subprocess.run([nm, "-C", program], check=True, capture_output=True, text=True).stdout
    found = [line for line in out.splitlines() if "bserve" in line]
    for line in found:
        print("the line view left a trace:", line)
    if not found:
        print(f"{program}: no trace of the line view")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
