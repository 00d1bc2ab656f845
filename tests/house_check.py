#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Checks the shape of src/ against the map in ARCHITECTURE.md:

- every include points down the floors or stays on its own floor (programs, driver, engine, textio,
  platform), and each floor includes only what it is allowed of the floors below: the engine no text
  stream and no platform header but the build profile (and the limits), the core no platform
  implementation, the platform layers nothing above them and never a sibling layer's folder;
- the core includes no hosted library header (only the freestanding ones);
- only platform/profile.h reads the macros that choose a build's behaviour: every KOND_ macro that
  cmake/core.cmake defines for a core library;
- no .cc file declares by hand a function that a header declares (it includes the header instead);
- no two units (a .h with its .cc) include each other, directly or round a circle.

Tests (*_test.cc and *_test_support.h) may include what they need, but never a sibling platform layer.

usage: tests/house_check.py SRC [CORE_CMAKE]   (CORE_CMAKE: by default SRC/../cmake/core.cmake)
"""
import fnmatch
import os
import re
import sys

FLOORS = {"programs": 5, "driver": 4, "engine": 3, "textio": 2, "platform": 1}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.M)
# The headers of the platform floor that every floor above it may use: the interface to the system is
# only for the floors that do I/O (see ALLOWED).
PLATFORM_COMMON = ["platform/profile.h", "platform/limits.h"]
# What each floor may include from the floors below its own (its own floor is always allowed, except
# that a platform layer stays in its own folder).
ALLOWED = {
    "programs": ["driver/*", "engine/*", "textio/*", "platform/*"],
    "driver": ["engine/*", "textio/*", "platform/platform.h", *PLATFORM_COMMON],
    "engine": ["textio/fixed_string.h", *PLATFORM_COMMON],
    "textio": ["platform/platform.h", *PLATFORM_COMMON],
    "platform": [],
}
CORE = ("driver", "engine", "textio")
# The C and C++ headers a freestanding implementation provides.
FREESTANDING = {"stddef.h", "stdint.h", "stdbool.h", "stdarg.h", "limits.h", "float.h", "stdalign.h",
                "cstddef", "cstdint", "cstdarg", "climits", "cfloat", "limits", "type_traits", "new",
                "initializer_list", "concepts", "compare", "bit", "version", "source_location"}
PROFILE_HEADER = "platform/profile.h"
# The definitions a cmake file gives a target: target_compile_definitions(TARGET PUBLIC A B=1 ...).
DEFINITIONS = re.compile(r"target_compile_definitions\s*\(([^)]*)\)")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
# A function declaration without a body: `uint16_t Write(Handle handle, ...);`.
DECLARATION = re.compile(r"^[ \t]*(?:\[\[[\w:]+\]\]\s*)?(?:extern \"C\"\s*)?(?!(?:return|if|else|while|for|switch)\b)[A-Za-z_][\w:<>*& ]*"
                         r"\s[*&]?([A-Za-z_]\w*)\s*\([^;{}=]*\)\s*(?:noexcept)?\s*;", re.M)


def build_macros(core_cmake):
    """The KOND_ macros that the core's cmake file defines for a core library."""
    with open(core_cmake, encoding="utf-8") as f:
        text = f.read()
    macros = set()
    for arguments in DEFINITIONS.findall(text):
        macros.update(re.findall(r"\b(KOND_[A-Z0-9_]+)(?==|\s|$)", arguments))
    if not macros:
        raise SystemExit(f"{core_cmake}: no KOND_ macro defined for a core library")
    return macros


def unit_of(path):
    """src-relative path without its ending: a header and its .cc are one unit."""
    return os.path.splitext(path)[0]


def layer_of(path):
    """The platform layer folder (posix, win32, ...) a src-relative path lies in, or None."""
    parts = path.split("/")
    return parts[1] if parts[0] == "platform" and len(parts) > 2 else None


def include_problem(path, target, test):
    """What is wrong with `path` including `target` (both src-relative, '/'-separated), or None."""
    floor, target_floor = path.split("/")[0], target.split("/")[0]
    if target_floor not in FLOORS:
        return f"includes {target}, which is outside src/"
    layer, target_layer = layer_of(path), layer_of(target)
    if target_layer is not None and layer is not None and target_layer != layer:
        return f"includes {target}, a header of another platform layer"
    if test:
        return None
    if FLOORS[target_floor] > FLOORS[floor]:
        return f"includes {target}, a floor above its own"
    if target_floor == floor:
        if floor == "platform" and layer is None and target_layer is not None:
            return f"includes {target}: the platform interface includes no implementation"
        return None
    if not any(fnmatch.fnmatchcase(target, pattern) for pattern in ALLOWED[floor]):
        return f"includes {target}, which the {floor} floor may not use"
    return None


def main():
    src = sys.argv[1]
    core_cmake = sys.argv[2] if len(sys.argv) > 2 else os.path.join(src, "..", "cmake", "core.cmake")
    macros = build_macros(core_cmake)
    reads_macro = re.compile(r"\b(" + "|".join(sorted(macros)) + r")\b")
    units = {}
    problems = []
    declared = {}  # function name -> the header that declares it
    by_hand = []   # (file, function name) declared in a .cc file
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cc")):
                continue
            path = os.path.relpath(os.path.join(folder, name), src).replace(os.sep, "/")
            with open(os.path.join(src, path), encoding="utf-8") as f:
                text = f.read()
            included = INCLUDE.findall(text)
            floor = path.split("/")[0]
            test = name.endswith(("_test.cc", "_test_support.h"))
            for target in included:
                problem = include_problem(path, target, test)
                if problem:
                    problems.append(f"{path}: {problem}")
            if floor in CORE and not test:
                for header in SYSTEM_INCLUDE.findall(text):
                    if header not in FREESTANDING:
                        problems.append(f"{path}: includes <{header}>, a header of the hosted library")
            if path != PROFILE_HEADER and not test:
                for macro in sorted(set(reads_macro.findall(COMMENT.sub("", text)))):
                    problems.append(f"{path}: reads {macro}, which only {PROFILE_HEADER} may read")
            for function in DECLARATION.findall(text):
                if name.endswith(".h"):
                    declared.setdefault(function, path)
                elif not test:
                    by_hand.append((path, function))
            if not test:
                units.setdefault(unit_of(path), set()).update(
                    unit_of(t) for t in included if t.split("/")[0] in FLOORS)
    for path, function in by_hand:
        if function in declared:
            problems.append(f"{path}: declares {function} by hand, which {declared[function]} declares")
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
