#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Benchmark of the native program: generates its inputs (the same bytes on every machine), builds the
floor program, runs every command several times in turn and prints the medians and the ratios that
matter.

usage: bench/run.py --kond PATH [--work DIR] [--runs N]

Inputs (Pascal-like text, CR LF line ends):
  defs100   100 "#define " lines, then a body of about 600,000 lines (about 21 MB) with nested
            conditionals and the defined names standing in many lines
  nodefs    the same body alone
  never200  200 "#define " lines of names that never occur in the body, then the same body
  long      100 "#define " lines, then lines near 255 bytes full of words that look like the names

Ratios (of medians; a figure below its bound meets the target):
  defs100 / floor          at most 1.3   the floor makes the same reads and as many writes of 256 bytes
  never200 / nodefs        at most 1.05  a table of names that never occur costs next to nothing
  defs100 / unifdef        at most 0.12  a peer that drops conditional regions (when it is installed)
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR_VERSION = "1"
BODY_LINES = 600_000
LONG_LINES = 80_000


class Lcg:
    """A fixed pseudo-random sequence (64-bit linear congruential), the same in every Python."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def below(self, n):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) & 0xFFFFFFFFFFFFFFFF
        return (self.state >> 33) % n

    def pick(self, items):
        return items[self.below(len(items))]


IDENTIFIERS = ["count", "total", "index", "buffer", "result", "value", "line", "item", "x", "y",
               "Limit", "MaxSize", "first", "last", "ch", "done", "name", "offset", "width", "height"]
KEYWORDS = ["begin", "end;", "repeat", "until done;", "else", "then"]


def defined_name(k):
    return f"NAME{k}"


def body_lines(rng):
    """The shared body: statements, comments, blocks, and conditionals nested up to three deep that
    name NAME1 to NAME150 (so some are defined in defs100 and some never are)."""
    lines = []
    depth = 0
    while len(lines) < BODY_LINES:
        r = rng.below(100)
        indent = "  " * (1 + depth + rng.below(3))
        if r < 3 and depth < 3:
            directive = "#ifdef " if rng.below(3) else "#ifndef "
            lines.append(directive + defined_name(1 + rng.below(150)))
            depth += 1
        elif r < 6 and depth > 0:
            lines.append("#endif")
            depth -= 1
        elif r < 30:
            a, b = rng.pick(IDENTIFIERS), rng.pick(IDENTIFIERS)
            lines.append(f"{indent}{a} := {defined_name(1 + rng.below(100))} + {b};")
        elif r < 45:
            a = rng.pick(IDENTIFIERS)
            lines.append(f"{indent}if {a} > {rng.below(1000)} then {rng.pick(IDENTIFIERS)} := {a} - 1;")
        elif r < 55:
            lines.append(f"{indent}writeln('{rng.pick(IDENTIFIERS)} = ', {rng.pick(IDENTIFIERS)});")
        elif r < 65:
            lines.append(f"{indent}{{ {rng.pick(IDENTIFIERS)} keeps the {rng.pick(IDENTIFIERS)} }}")
        elif r < 72:
            lines.append("")
        elif r < 85:
            lines.append(f"{indent}{rng.pick(KEYWORDS)}")
        else:
            a = rng.pick(IDENTIFIERS)
            lines.append(f"{indent}for {a} := 1 to {rng.pick(IDENTIFIERS)} do Process({a}, {rng.below(64)});")
    lines.extend(["#endif"] * depth)
    return lines


def long_lines(rng):
    """Lines near 255 bytes of words that are the names, contain them or are contained in them."""
    words = []
    for k in range(1, 101):
        n = defined_name(k)
        words += [n + "x", "x" + n, n[:-1], n + "_", "NAM", n]
    lines = []
    for _ in range(LONG_LINES):
        line = ""
        while True:
            word = rng.pick(words)
            if len(line) + len(word) + 1 > 250 + rng.below(6):
                break
            line += word + " "
        lines.append(line)
    return lines


def write_input(path, lines):
    with open(path, "wb") as out:
        out.write(("\r\n".join(lines) + "\r\n").encode("ascii"))


def generate(work):
    stamp = os.path.join(work, "inputs.version")
    if os.path.exists(stamp) and open(stamp).read() == GENERATOR_VERSION:
        return
    print("bench: generating inputs", flush=True)
    body = body_lines(Lcg(11))
    defines = [f"#define {defined_name(k)} value{k}" for k in range(1, 101)]
    never = [f"#define NOTUSED{k:03d} never{k}" for k in range(1, 201)]
    assert not any("NOTUSED" in line for line in body)
    write_input(os.path.join(work, "defs100.src"), defines + body)
    write_input(os.path.join(work, "nodefs.src"), body)
    write_input(os.path.join(work, "never200.src"), never + body)
    write_input(os.path.join(work, "long.src"), defines + long_lines(Lcg(12)))
    with open(stamp, "w") as out:
        out.write(GENERATOR_VERSION)


def build_floor(work):
    floor = os.path.join(work, "floor")
    source = os.path.join(HERE, "floor.cc")
    if not os.path.exists(floor) or os.path.getmtime(floor) < os.path.getmtime(source):
        subprocess.run(["g++", "-O2", "-o", floor, source], check=True)
    return floor


def run_once(argv, cwd):
    """Runs one command as a whole process; returns (wall seconds, CPU seconds). What earlier commands
    wrote is flushed first, so that its write-back does not land on this one."""
    os.sync()
    start = time.perf_counter()
    process = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode not in (0, 1):  # unifdef ends with 1 when it changed something
        sys.exit(f"bench: {' '.join(argv)} ended with {process.returncode}")
    return wall, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--kond", required=True)
    parser.add_argument("--work", default=os.path.join(HERE, "..", "build", "bench"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    kond = os.path.abspath(args.kond)
    os.makedirs(work, exist_ok=True)
    generate(work)
    floor = build_floor(work)

    def size(name):
        return os.path.getsize(os.path.join(work, name))

    commands = {
        "defs100": [kond, "-D", "NAME1", "defs100.src"],
        "nodefs": [kond, "nodefs.src"],
        "never200": [kond, "never200.src"],
        "long": [kond, "long.src"],
    }
    # kond once per input, for the output sizes the floor programs then write.
    for argv in commands.values():
        run_once(argv, work)
    commands["floor"] = [floor, "defs100.src", "floor.out", str(size("defs100.src")), str(size("defs100.PAS"))]
    commands["long floor"] = [floor, "long.src", "floor.out", str(size("long.src")), str(size("long.PAS"))]
    unifdef = shutil.which("unifdef")
    if unifdef:
        commands["unifdef"] = [unifdef, "-DNAME1", "-o", "unifdef.out", "defs100.src"]

    times = {name: [] for name in commands}
    for _ in range(args.runs):  # one command after the other in each round, so drift hits all alike
        for name, argv in commands.items():
            times[name].append(run_once(argv, work))

    wall = {name: statistics.median(t[0] for t in runs) for name, runs in times.items()}
    cpu = {name: statistics.median(t[1] for t in runs) for name, runs in times.items()}
    print(f"bench: medians of {args.runs} runs (seconds)")
    print(f"  {'command':<12} {'wall':>8} {'cpu':>8}   input MB")
    inputs = {"defs100": "defs100.src", "nodefs": "nodefs.src", "never200": "never200.src", "long": "long.src",
              "floor": "defs100.src", "long floor": "long.src", "unifdef": "defs100.src"}
    for name in commands:
        print(f"  {name:<12} {wall[name]:8.3f} {cpu[name]:8.3f}   {size(inputs[name]) / 1e6:6.1f}")

    print("bench: ratios of medians (wall, cpu; target)")
    rows = [("defs100 / floor", "defs100", "floor", 1.3),
            ("never200 / nodefs", "never200", "nodefs", 1.05),
            ("long / long floor", "long", "long floor", None)]
    if unifdef:
        rows.append(("defs100 / unifdef", "defs100", "unifdef", 0.12))
    else:
        print("  (unifdef is not installed: that ratio is left out)")
    for label, a, b, target in rows:
        verdict = ""
        if target is not None:
            verdict = f"at most {target}: " + ("met" if wall[a] / wall[b] <= target else "NOT met")
        print(f"  {label:<18} {wall[a] / wall[b]:6.3f} {cpu[a] / cpu[b]:6.3f}   {verdict}")


if __name__ == "__main__":
    main()
