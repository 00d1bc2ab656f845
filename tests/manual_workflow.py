#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""The manual's examples, end to end, with the compiler the output is for: each command of the manual's
EXAMPLES section run on the bundled example, and each file it writes compiled with the Free Pascal
compiler and run; the compiled program must print what the manual says that file holds (the debug
lines, or the release line instead). The commands must stand in the manual as written here.

usage: manual_workflow.py --kond PROGRAM --example report.src --manual kond.1 --fpc FPC --work DIR
"""
import argparse
import os
import shutil
import subprocess
import sys

DEBUG = "debug build\nlines per page: 60\nMonthly report, version 1.4\n"
RELEASE = "release build\nMonthly report, version 1.4\n"
# The manual's commands for the native program, and what each file they write prints once compiled.
COMMANDS = [
    (["-D", "DEBUG", "report.src"], {"report.PAS": DEBUG}),
    (["-E", "OUT", "report.src"], {"report.OUT": RELEASE}),
    (["-E", "TXT", "report.src", "-E", "INC", "-D", "DEBUG", "report.src"],
     {"report.TXT": RELEASE, "report.INC": DEBUG}),
]


def manual_commands(manual):
    """The native program's command lines in the manual's examples, with troff's escapes undone."""
    with open(manual, encoding="utf-8") as f:
        lines = f.read().split("\n")
    found = []
    for line in lines:
        text = line.removeprefix(".el ").replace("\\-", "-").strip()
        if text.startswith("kond "):
            found.append(text)
    return found


def run(argv, cwd):
    return subprocess.run(argv, cwd=cwd, capture_output=True, timeout=120)


def main():
    parser = argparse.ArgumentParser()
    for option in ("--kond", "--example", "--manual", "--fpc", "--work"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    kond = os.path.abspath(args.kond)
    problems = []
    in_manual = manual_commands(args.manual)
    shutil.rmtree(args.work, ignore_errors=True)
    for number, (arguments, outputs) in enumerate(COMMANDS, 1):
        command = " ".join(["kond", *arguments])
        if command not in in_manual:
            problems.append(f"the manual does not show {command!r} (it shows {in_manual})")
        folder = os.path.join(args.work, f"command{number}")
        os.makedirs(folder)
        shutil.copyfile(args.example, os.path.join(folder, "report.src"))
        done = run([kond, *arguments], folder)
        if done.returncode != 0 or done.stdout:
            problems.append(f"{command}: exit status {done.returncode}, standard output {done.stdout!r}")
            continue
        written = sorted(set(os.listdir(folder)) - {"report.src"})
        if written != sorted(outputs):
            problems.append(f"{command}: wrote {written}, the manual says {sorted(outputs)}")
        for name, expected in sorted(outputs.items()):
            if name not in written:
                continue
            # Each file compiled in a folder of its own: the compiler names the program after it.
            build = os.path.join(folder, name + ".build")
            os.makedirs(build)
            shutil.copyfile(os.path.join(folder, name), os.path.join(build, name))
            compiled = run([args.fpc, "-vew", "-oprogram", name], build)
            program = os.path.join(build, "program")
            if compiled.returncode != 0 or not os.path.isfile(program):
                problems.append(f"{command}: {name} does not compile:\n"
                                f"{compiled.stdout.decode(errors='replace')}{compiled.stderr.decode(errors='replace')}")
                continue
            ran = run([program], build)
            printed = ran.stdout.decode(errors="replace")
            if ran.returncode != 0 or printed != expected:
                problems.append(f"{command}: the program compiled from {name} ended with {ran.returncode} and "
                                f"printed {printed!r}, not {expected!r}")
    for p in problems:
        print(p)
    if not problems:
        print(f"{len(COMMANDS)} commands of the manual: every file they write compiles and prints what it promises")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
