#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Checks that the portable core reaches nothing outside itself but the memory helpers a compiler may
call and, floor by floor, the platform functions that floor is for: no heap, no exceptions, no hosted
library, no I/O in the engine. Each object file of the library belongs to the floor whose folder holds
its source; a symbol it needs from another object file must come from its own floor or one below.

usage: core_symbols.py SRC LIBRARY.a"""
import os
import re
import subprocess
import sys

from check_cases import verdict

FLOORS = {"driver": 3, "engine": 2, "textio": 1}
MEMORY = {"memcpy", "memset", "memmove", "memcmp"}
# The platform functions each floor may call. The engine calls none; the text streams do the reading,
# writing, closing and ending; the driver only asks for the command line.
PLATFORM = {
    "engine": set(),
    "textio": {"OpenRead", "Create", "Read", "Write", "Close", "IsCharacterDevice",
               "StandardInputHandle", "StandardOutputHandle", "ConsoleChar", "Exit"},
    "driver": {"GetCommandLine"},
}
MEMBER = re.compile(r"^.*\[(.+)\]:$")


def members(library):
    """{object file: (defined names, needed names)} of a static library, names mangled."""
    out = subprocess.run(["nm", "--format=posix", "-A", library], check=True,
                         capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        head, _, rest = line.partition(": ")
        match = MEMBER.match(head + ":")
        parts = rest.split()
        if not match or len(parts) < 2:
            continue
        defined, needed = found.setdefault(match.group(1), (set(), set()))
        (needed if parts[1] == "U" else defined).add(parts[0])
    return found


def demangle(names):
    names = sorted(names)
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names), check=True,
                         capture_output=True, text=True).stdout.split("\n")
    # A function's name without its parameters.
    return {name: plain.split("(")[0] for name, plain in zip(names, out)}


def floor_of(src, member):
    source = member[:-2] if member.endswith(".o") else member
    floors = [f for f in FLOORS if os.path.isfile(os.path.join(src, f, source))]
    return floors[0] if len(floors) == 1 else None


def main():
    src, library = sys.argv[1], sys.argv[2]
    found = members(library)
    problems = []
    floors = {}
    for member in found:
        floors[member] = floor_of(src, member)
        if floors[member] is None:
            problems.append(f"{member}: no single source of the core's floors made it")
    if set(floors.values()) != set(FLOORS):
        problems.append(f"{library}: holds no object file of some floor ({sorted(f for f in floors.values() if f)})")
    definer = {name: member for member, (defined, _) in found.items() for name in defined}
    plain = demangle({name for _, needed in found.values() for name in needed})
    for member, (_, needed) in sorted(found.items()):
        floor = floors[member]
        if floor is None:
            continue
        for name in sorted(needed):
            if name in definer:
                other = floors[definer[name]]
                if other is not None and FLOORS[other] > FLOORS[floor]:
                    problems.append(f"{member} ({floor}) reaches {plain[name]} of the floor above ({other})")
                continue
            if name in MEMORY:
                continue
            platform = plain[name].removeprefix("kond::platform::")
            if platform != plain[name] and platform in PLATFORM[floor]:
                continue
            problems.append(f"{member} ({floor}) reaches outside its floor: {plain[name]}")
    return verdict(problems, f"{library}: {len(found)} object files; each floor reaches only the platform "
                             "functions it is for")


if __name__ == "__main__":
    sys.exit(main())
