#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""The manual's LIMITS section says the program's limits, as src/platform/limits.h names them.

- doc/kond.1 writes every number of its LIMITS section but an exit status as the name of a limit
  (@KOND_LIMIT_Name@, which the build fills in), so that no number there is a copy;
- the page the build made names no limit that limits.h lacks and leaves none unfilled;
- rendered as the manual and as each zip's README (groff, -rW1, -rD1), each limit a user meets stands
  as the tag of its own paragraph with its words (the definitions, a name's, a file name's, a value's
  and a line's length), no other number tags a paragraph there, and the message of a run with one
  definition too many carries the number of definitions.

usage: manual_limits.py --source doc/kond.1 --page BUILT_PAGE --limits src/platform/limits.h
"""
import argparse
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "conformance"))
from kondcase import limits_of  # noqa: E402

PLACEHOLDER = re.compile(r"@KOND_LIMIT_([A-Za-z]+)@")
# The limits a user meets, and words of the paragraph that names each.
SAID = [
    ("MaxDefines", "definitions in one run"),
    ("NameLength", "characters of a name"),
    ("FileNameLength", "of a file name"),
    ("ValueLength", "characters of a value"),
    ("LineLength", "bytes of a line"),
]


def source_section(text, heading):
    """The lines of a roff source's section, comments left out."""
    lines = text.split("\n")
    start = lines.index(f".SH {heading}")
    end = next(i for i in range(start + 1, len(lines)) if lines[i].startswith(".SH "))
    return [line for line in lines[start + 1:end] if not line.startswith('.\\"')]


def rendered_paragraphs(page, register):
    """The tagged paragraphs of the rendered LIMITS section: (tag, text with its blanks made one)."""
    out = subprocess.run(["groff", "-man", "-Tascii", "-P-cbou", *register, page],
                         capture_output=True, text=True, check=True).stdout.split("\n")
    start = out.index("LIMITS")
    end = next(i for i in range(start + 1, len(out)) if out[i][:1].isalpha())
    paragraphs, current = [], None
    for line in out[start + 1:end]:
        tagged = re.match(r"^ {7}(\S+)(?: {2,}(.*))?$", line)
        if tagged and not line.startswith(" " * 8):
            current = [tagged.group(1), tagged.group(2) or ""]
            paragraphs.append(current)
        elif line.startswith(" " * 14) and current is not None:
            current[1] += " " + line.strip()
        else:
            current = None
    return [(tag, " ".join(text.split())) for tag, text in paragraphs]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--page", required=True)
    ap.add_argument("--limits", required=True)
    opts = ap.parse_args()
    limits = limits_of(opts.limits)
    problems = []

    with open(opts.source, encoding="utf-8") as f:
        section = source_section(f.read(), "LIMITS")
    for line in section:
        for name in PLACEHOLDER.findall(line):
            if name not in limits:
                problems.append(f"{opts.source}: LIMITS names @KOND_LIMIT_{name}@, which limits.h does not name")
        # An exit status is no limit.
        copied = re.findall(r"\d+", re.sub(r"exit status \d+", "", PLACEHOLDER.sub("", line)))
        if copied:
            problems.append(f"{opts.source}: LIMITS writes {', '.join(copied)} as a number: {line!r}")
    with open(opts.page, encoding="utf-8") as f:
        if "@KOND_LIMIT_" in f.read():
            problems.append(f"{opts.page}: a limit is left unfilled")

    for register in ([], ["-rW1"], ["-rD1"]):
        where = f"{opts.page} {' '.join(register) or 'as the manual'}"
        paragraphs = rendered_paragraphs(opts.page, register)
        wanted = {str(limits[name]) for name, _ in SAID}
        for tag, text in paragraphs:
            if tag not in wanted:
                problems.append(f"{where}: LIMITS tags a paragraph {tag}, no limit of limits.h: {text}")
        for name, words in SAID:
            if not any(tag == str(limits[name]) and words in text for tag, text in paragraphs):
                problems.append(f"{where}: LIMITS has no paragraph {limits[name]} ({name}) on '{words}'")
        message = f"Maximum # of defines ({limits['MaxDefines']}) exceeded."
        if not any(message in text for _, text in paragraphs):
            problems.append(f"{where}: LIMITS does not say the message '{message}'")

    for p in problems:
        print(p)
    print(f"{len(SAID)} limits of {opts.limits} checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
