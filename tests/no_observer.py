#!/usr/bin/env python3
"""Checks that a console program holds no trace of the playground's line view: no symbol of the
observation seam, whatever the build's optimisation. The names looked for are those the seam's header
declares (its functions and types), read from the header itself, so that a renamed observer is still
looked for; a header that yields no name fails the check.

usage: no_observer.py NM PROGRAM OBSERVE_H"""
import re
import subprocess
import sys

# A function declared at namespace scope (`void ObserveLine(...);`) or a type (`struct LineObserver`).
FUNCTION = re.compile(r"^[A-Za-z_][\w:<>,&* ]*?\b([A-Za-z_]\w*)\s*\([^;{]*\)\s*;", re.M)
TYPE = re.compile(r"^(?:template\s*<[^>]*>\s*)?(?:struct|class)\s+([A-Za-z_]\w*)", re.M)


def seam_names(header):
    with open(header, encoding="utf-8") as f:
        text = re.sub(r"//[^\n]*", "", f.read())
    return sorted(set(FUNCTION.findall(text)) | set(TYPE.findall(text)))


def main():
    nm, program, header = sys.argv[1], sys.argv[2], sys.argv[3]
    names = seam_names(header)
    if not names:
        print(f"{header}: no function or type of the observation seam found; nothing to look for")
        return 1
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
