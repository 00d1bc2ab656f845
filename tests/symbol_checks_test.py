#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Shows tests/core_symbols.py and tests/no_observer.py failing on the faults they name, and passing on
what is allowed, on small libraries and programs compiled for the purpose:

- core_symbols: a core library of one object file per floor (engine, textio, driver), one of which
  makes the call of the case (the engine calling platform::Write, the driver calling the heap, ...);
- no_observer: a program that holds a function of a given name, checked against an observation
  header that declares a given name and a pair of cores, the observing one calling the observer's
  functions (a renamed observer, or one declared in another header, must still be found).

usage: tests/symbol_checks_test.py CXX
"""
import os
import subprocess
import sys

from check_cases import run_cases

HERE = os.path.dirname(os.path.abspath(__file__))

PLATFORM = """extern "C" void* malloc(unsigned long);
extern "C" void* memcpy(void*, const void*, unsigned long);
namespace kond::platform {
unsigned short Write(unsigned short, const unsigned char*, int, int*);
int GetCommandLine();
void Exit(int);
}
"""
# Each floor's file, with CALL replaced by the case's call (or by nothing).
FLOOR_FILES = {
    "engine": "namespace kond { int EngineWork(int x) { CALL return x + 1; } }\n",
    "textio": "namespace kond { int DriverWork(int); int TextWork(int x) { CALL return x + 2; } }\n",
    "driver": "namespace kond { int EngineWork(int);\n"
              "int DriverWork(int x) { CALL return EngineWork(x); } }\n",
}
WRITE = "int w; kond::platform::Write(0, nullptr, 0, &w);"
# (floor that makes the call, the call, None when the check must pass or what it must say)
CORE_CASES = [
    (None, "", None),
    ("engine", WRITE, "(engine) reaches outside its floor: kond::platform::Write"),
    ("textio", WRITE, None),
    ("driver", WRITE, "(driver) reaches outside its floor: kond::platform::Write"),
    ("driver", "kond::platform::GetCommandLine();", None),
    ("engine", "kond::platform::GetCommandLine();",
     "reaches outside its floor: kond::platform::GetCommandLine"),
    ("textio", "kond::platform::Exit(1);", None),
    ("engine", "malloc(1);", "reaches outside its floor: malloc"),
    ("engine", "static char a[2]; memcpy(a, a + 1, 1);", None),
    ("textio", "DriverWork(1);", "reaches kond::DriverWork of the floor above (driver)"),
]
# (the observation header's declarations, the observer's functions the observing core calls, the
# program's function, None when the check must pass or what it must say)
OBSERVER_CASES = [
    ("void ObserveLine(int outcome);\n", ["ObserveLine"], "int Other() { return 1; }", None),
    ("void ObserveLine(int outcome);\n", ["ObserveLine"], "void ObserveLine(int) {}",
     "the line view left a trace"),
    ("void TellLine(int outcome);\n", ["TellLine"], "void TellLine(int) {}", "kond::TellLine(int)"),
    # An observer's function declared in another header is found through the core that calls it.
    ("void ObserveLine(int outcome);\n", ["ObserveLine", "ObserveEnd"], "void ObserveEnd(int) {}",
     "kond::ObserveEnd(int)"),
    ("template <bool On>\nstruct LineSeam {\n  static void Read(int) {}\n};\n", ["ObserveLine"],
     "template <bool On> struct LineSeam { static void Read(int); };\n"
     "template <bool On> void LineSeam<On>::Read(int) {}\ntemplate struct LineSeam<false>;",
     "kond::LineSeam<false>::Read(int)"),
    ("// nothing declared\n", ["ObserveLine"], "int Other() { return 1; }", "nothing to look for"),
    ("void ObserveLine(int outcome);\n", [], "int Other() { return 1; }", "no observer found"),
]


def compile_object(cxx, source, obj):
    subprocess.run([cxx, "-std=c++20", "-O0", "-ffreestanding", "-fno-exceptions", "-fno-rtti",
                    "-fno-builtin", "-c", source, "-o", obj], check=True, capture_output=True)


def library(cxx, work, name, sources):
    """WORK/libNAME.a of the SOURCES given as {file name: text}, compiled in WORK."""
    objects = []
    for source, text in sources.items():
        with open(source, "w", encoding="utf-8") as f:
            f.write(text)
        objects.append(os.path.join(work, os.path.basename(source) + ".o"))
        compile_object(cxx, source, objects[-1])
    path = os.path.join(work, f"lib{name}.a")
    if os.path.exists(path):
        os.remove(path)
    subprocess.run(["ar", "qc", path, *objects], check=True)
    return path


def core_case(cxx, work, floor, call):
    src = os.path.join(work, "src")
    sources = {}
    for name, text in FLOOR_FILES.items():
        os.makedirs(os.path.join(src, name), exist_ok=True)
        sources[os.path.join(src, name, f"{name}_work.cc")] = PLATFORM + text.replace(
            "CALL", call if name == floor else "")
    core = library(cxx, work, "core", sources)
    return subprocess.run([sys.executable, os.path.join(HERE, "core_symbols.py"), src, core],
                          capture_output=True, text=True)


def observer_case(cxx, work, header, calls, function):
    header_path = os.path.join(work, "observe.h")
    with open(header_path, "w", encoding="utf-8") as f:
        f.write("#pragma once\nnamespace kond {\n" + header + "}\n")
    # The same core twice: once calling the observer's functions, once calling none.
    cores = []
    for name, seam in (("observing", calls), ("plain", [])):
        text = "".join(f"void {call}(int);\n" for call in seam)
        text += "int Core(int x) { " + "".join(f"{call}(x); " for call in seam) + "return x; }\n"
        source = os.path.join(work, f"{name}.cc")
        cores.append(library(cxx, work, name, {source: f"namespace kond {{\n{text}}}\n"}))
    program = library(cxx, work, "program",
                      {os.path.join(work, "program.cc"): f"namespace kond {{\n{function}\n}}\n"})
    return subprocess.run([sys.executable, os.path.join(HERE, "no_observer.py"), "nm", program, header_path,
                           *cores], capture_output=True, text=True)


def main():
    cxx = sys.argv[1]
    cases = [(f"core_symbols: {floor or 'no floor'} calls {call!r}", says,
              lambda work, floor=floor, call=call: core_case(cxx, work, floor, call))
             for floor, call, says in CORE_CASES]
    cases += [(f"no_observer: header {header!r}, observer {calls}, program {function!r}", says,
               lambda work, header=header, calls=calls, function=function:
               observer_case(cxx, work, header, calls, function))
              for header, calls, function, says in OBSERVER_CASES]
    return run_cases([(what, says, run, lambda out, says=says: says in out) for what, says, run in cases])


if __name__ == "__main__":
    sys.exit(main())
