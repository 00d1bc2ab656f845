#!/usr/bin/env python3
"""Checks the shape of src/: every include points down the floors or stays on its own floor, the engine
includes no text-stream header, the platform layers include nothing above them, and no two units
(a .h with its .cc) include each other, directly or round a circle.

usage: tests/house_check.py SRC
"""
import os
import re
import sys

FLOORS = {"programs": 5, "driver": 4, "engine": 3, "textio": 2, "platform": 1}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def unit_of(path):
    """src-relative path without its ending: a header and its .cc are one unit."""
    base = os.path.splitext(path)[0]
    return base


def main():
    src = sys.argv[1]
    units = {}
    problems = []
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cc")):
                continue
            path = os.path.relpath(os.path.join(folder, name), src)
            with open(os.path.join(src, path), encoding="utf-8") as f:
                included = INCLUDE.findall(f.read())
            floor = path.split(os.sep)[0]
            test = name.endswith("_test.cc")
            for target in included:
                target_floor = target.split("/")[0]
                if target_floor not in FLOORS:
                    problems.append(f"{path}: includes {target}, which is outside src/")
                    continue
                if not test and FLOORS[target_floor] > FLOORS[floor]:
                    problems.append(f"{path}: includes {target}, a floor above its own")
                if floor == "engine" and target == "textio/text_file.h":
                    problems.append(f"{path}: the engine includes the text streams ({target})")
            if not test:
                units.setdefault(unit_of(path), set()).update(
                    unit_of(t) for t in included if t.split("/")[0] in FLOORS)
    # Circles: a depth-first walk that meets a unit still on its path.
    state = {}
    def walk(unit, path):
        state[unit] = "open"
        for nxt in sorted(units.get(unit, ())):
            if nxt == unit:
                continue
            if state.get(nxt) == "open":
                circle = path[path.index(nxt):] + [nxt]
                problems.append("include circle: " + " -> ".join(circle))
            elif nxt not in state:
                walk(nxt, path + [nxt])
        state[unit] = "done"
    for unit in sorted(units):
        if unit not in state:
            walk(unit, [unit])
    for p in problems:
        print(p)
    print(f"{len(units)} units read, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
