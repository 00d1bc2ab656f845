#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Benchmark of the native program: generates its inputs (the same bytes on every machine), builds the
floor program, runs every command several times in turn and prints, for each input, the medians and the
ratio to its floor: the median over the rounds of each round's ratio, so that drift of the machine
between rounds does not enter it.

usage: bench/run.py --kond PATH [--work DIR] [--runs N] [--web DIR]

Inputs (Pascal-like text, CR LF line ends):
  defs100   100 "#define " lines, then a body of about 600,000 lines (about 19 MB) with nested
            conditionals and the defined names standing in many lines
  nodefs    the same body alone
  never200  200 "#define " lines of names that never occur in the body, then the same body
  long      100 "#define " lines, then lines near 255 bytes full of words that look like the names
  short     100 "#define " lines, then 2,000,000 lines of 10 bytes with their line ends
  files     1,000 files of about 20 kB each (parts of the body, 100 definitions in the first), in one run

Ratios (medians of the rounds' ratios, CPU time; a figure at or below its bound meets the target):
  defs100 / floor      at most 1.15  the floor makes the same reads and writes of 256 bytes
  long / floor         at most 1.4
  short / floor        (shown)       the cost of a line
  files / floor        at most 1.2   the floor opens, creates and closes the same files
  never200 / nodefs    at most 1.05  a table of names that never occur costs next to nothing
  defs100 / unifdef    at most 0.12  a peer that drops conditional regions (when it is installed)
With --web DIR (a web build's folder), the WebAssembly core in node (bench/core.js) against the native
program on defs100 and long: the core's run as the page and the server make it, against the native
program's whole run (wall time, its start included):
  defs100 (core)       at most 1.2
Every output is removed before each run, so that each run creates its outputs anew.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR_VERSION = "2"
BODY_LINES = 600_000
LONG_LINES = 80_000
SHORT_LINES = 2_000_000
FILES = 1_000
FILE_LINES = 600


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


def short_lines(rng):
    """Lines of 8 bytes (10 with their line end), some of them with a defined name."""
    words = ["x := 1;", "begin", "end;", "y := y;", "NAME7+1", "{ c }", "NAME42", "i := 0;"]
    return [rng.pick(words).ljust(8) for _ in range(SHORT_LINES)]


def write_input(path, lines):
    with open(path, "wb") as out:
        out.write(("\r\n".join(lines) + "\r\n").encode("ascii"))


def file_names():
    return [f"f{n:04d}.src" for n in range(1, FILES + 1)]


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
    write_input(os.path.join(work, "short.src"), defines + short_lines(Lcg(13)))
    os.makedirs(os.path.join(work, "files"), exist_ok=True)
    # Whole regions of the body, so that each file's conditionals close in it.
    pieces, piece = [], []
    for line in body:
        piece.append(line)
        if len(piece) >= FILE_LINES and sum(1 if l.startswith("#if") else -1 if l == "#endif" else 0 for l in piece) == 0:
            pieces.append(piece)
            piece = []
    for n, name in enumerate(file_names()):
        write_input(os.path.join(work, "files", name), (defines if n == 0 else []) + pieces[n % len(pieces)])
    with open(stamp, "w") as out:
        out.write(GENERATOR_VERSION)


def build_floor(work):
    floor = os.path.join(work, "floor")
    source = os.path.join(HERE, "floor.cc")
    if not os.path.exists(floor) or os.path.getmtime(floor) < os.path.getmtime(source):
        subprocess.run(["g++", "-O2", "-o", floor, source], check=True)
    return floor


def remove_outputs(cwd):
    for name in os.listdir(cwd):
        if name.endswith((".PAS", ".out")):
            os.remove(os.path.join(cwd, name))


def run_once(argv, cwd):
    """Runs one command as a whole process; returns (wall seconds, CPU seconds). The outputs of earlier
    commands are removed and what they wrote is flushed first, so that neither lands on this one."""
    remove_outputs(cwd)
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
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--web", help="a web build's folder: the WebAssembly core in node beside the program")
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    kond = os.path.abspath(args.kond)
    os.makedirs(work, exist_ok=True)
    generate(work)
    floor = build_floor(work)
    files = os.path.join(work, "files")

    def size(path):
        return os.path.getsize(os.path.join(work, path))

    # (command, folder); the floor of an input makes the reads and writes kond makes on it.
    commands = {
        "defs100": ([kond, "-D", "NAME1", "defs100.src"], work),
        "nodefs": ([kond, "nodefs.src"], work),
        "never200": ([kond, "never200.src"], work),
        "long": ([kond, "long.src"], work),
        "short": ([kond, "short.src"], work),
        "files": ([kond] + file_names(), files),
    }
    # kond once per input, for the output sizes the floor programs then write.
    sizes = {}
    for name, (argv, cwd) in commands.items():
        run_once(argv, cwd)
        if name == "files":
            sizes[name] = [(n, size("files/" + n), size("files/" + n[:-4] + ".PAS")) for n in file_names()]
        else:
            sizes[name] = [(argv[-1], size(argv[-1]), size(argv[-1][:-4] + ".PAS"))]

    def floor_of(name):
        argv = [floor]
        for n, i, o in sizes[name]:
            argv += [n, n[:-4] + ".out", str(i), str(o)]
        return argv, commands[name][1]

    for name in ("defs100", "long", "short", "files"):
        commands[name + " floor"] = floor_of(name)
    unifdef = shutil.which("unifdef")
    if unifdef:
        commands["unifdef"] = ([unifdef, "-DNAME1", "-o", "unifdef.out", "defs100.src"], work)

    times = {name: [] for name in commands}
    for _ in range(args.runs):  # one command after the other in each round, so drift hits all alike
        for name, (argv, cwd) in commands.items():
            times[name].append(run_once(argv, cwd))

    def median(name, which):
        return statistics.median(t[which] for t in times[name])

    def ratio(a, b, which):
        return statistics.median(x[which] / y[which] for x, y in zip(times[a], times[b]))

    inputs = {"defs100": size("defs100.src"), "nodefs": size("nodefs.src"), "never200": size("never200.src"),
              "long": size("long.src"), "short": size("short.src"), "files": sum(i for _, i, _ in sizes["files"])}
    print(f"bench: {args.runs} rounds; medians in ms, ratios as the median of the rounds' ratios")
    print(f"  {'input':<16} {'MB':>5} {'kond cpu':>9} {'floor cpu':>10} {'ratio cpu':>10} {'wall':>6}   target")
    rows = [("defs100", "defs100 floor", 1.15), ("long", "long floor", 1.4), ("short", "short floor", None),
            ("files", "files floor", 1.2), ("never200", "nodefs", 1.05)]
    if unifdef:
        rows.append(("defs100", "unifdef", 0.12))
    else:
        print("  (unifdef is not installed: that ratio is left out)")
    for a, b, target in rows:
        cpu = ratio(a, b, 1)
        verdict = "" if target is None else f"at most {target}: " + ("met" if cpu <= target else "NOT met")
        label = a if b.endswith("floor") else f"{a}/{b}"
        print(f"  {label:<16} {inputs[a] / 1e6:5.1f} {1000 * median(a, 1):9.1f} {1000 * median(b, 1):10.1f} "
              f"{cpu:10.3f} {ratio(a, b, 0):6.3f}   {verdict}")
    if args.web:
        node = shutil.which("node")
        if not node or not os.path.exists(os.path.join(args.web, "kond.wasm")):
            print(f"  (no node, or no kond.wasm in {args.web}: the core's figures are left out)")
            return
        print(f"  {'input':<16} {'MB':>5} {'core ms':>9} {'kond wall':>10} {'ratio':>10}          target")
        sys.stdout.flush()
        subprocess.run([node, os.path.join(HERE, "core.js"), "--web", os.path.abspath(args.web), "--kond", kond,
                        "--work", work, "--runs", str(args.runs), "defs100", "long"], check=True)


if __name__ == "__main__":
    main()
