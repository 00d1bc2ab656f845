#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Shows tests/core_symbols.py and tests/no_observer.py failing on the faults they name, and passing on
what is allowed, on small libraries and programs compiled for the purpose:

- core_symbols: a core library of one object file per floor (engine, textio, driver), one of which
  makes the call of the case (the engine calling platform::Write, the driver calling the heap, ...);
- no_observer: a program that holds a function of a given name, checked against an observation
  header that declares a given name (a renamed observer must still be found).

usage: tests/symbol_checks_test.py CXX
"""
import os
import subprocess
import sys
import tempfile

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
# (the observation header's declarations, the program's function, None when the check must pass or
# what it must say)
OBSERVER_CASES = [
    ("void ObserveLine(int outcome);\n", "int Other() { return 1; }", None),
    ("void ObserveLine(int outcome);\n", "void ObserveLine(int) {}", "the line view left a trace"),
    ("void TellLine(int outcome);\n", "void TellLine(int) {}", "kond::TellLine(int)"),
    ("template <bool On>\nstruct LineSeam {\n  static void Read(int) {}\n};\n",
     "template <bool On> struct LineSeam { static void Read(int); };\n"
     "template <bool On> void LineSeam<On>::Read(int) {}\ntemplate struct LineSeam<false>;",
     "kond::LineSeam<false>::Read(int)"),
    ("// nothing declared\n", "int Other() { return 1; }", "nothing to look for"),
]


def compile_object(cxx, source, obj):
    subprocess.run([cxx, "-std=c++20", "-O0", "-ffreestanding", "-fno-exceptions", "-fno-rtti",
                    "-fno-builtin", "-c", source, "-o", obj], check=True, capture_output=True)


def core_case(cxx, work, floor, call):
    src = os.path.join(work, "src")
    objects = []
    for name, text in FLOOR_FILES.items():
        os.makedirs(os.path.join(src, name), exist_ok=True)
        source = os.path.join(src, name, f"{name}_work.cc")
        with open(source, "w", encoding="utf-8") as f:
            f.write(PLATFORM + text.replace("CALL", call if name == floor else ""))
        objects.append(os.path.join(work, f"{name}_work.cc.o"))
        compile_object(cxx, source, objects[-1])
    library = os.path.join(work, "libcore.a")
    if os.path.exists(library):
        os.remove(library)
    subprocess.run(["ar", "qc", library, *objects], check=True)
    return subprocess.run([sys.executable, os.path.join(HERE, "core_symbols.py"), src, library],
                          capture_output=True, text=True)


def observer_case(cxx, work, header, function):
    header_path = os.path.join(work, "observe.h")
    with open(header_path, "w", encoding="utf-8") as f:
        f.write("#pragma once\nnamespace kond {\n" + header + "}\n")
    source = os.path.join(work, "program.cc")
    with open(source, "w", encoding="utf-8") as f:
        f.write("namespace kond {\n" + function + "\n}\n")
    obj = os.path.join(work, "program.o")
    compile_object(cxx, source, obj)
    return subprocess.run([sys.executable, os.path.join(HERE, "no_observer.py"), "nm", obj, header_path],
                          capture_output=True, text=True)


def main():
    cxx = sys.argv[1]
    failures = 0
    cases = [("core_symbols", f"{floor or 'no floor'} calls {call!r}", says,
              lambda work, floor=floor, call=call: core_case(cxx, work, floor, call))
             for floor, call, says in CORE_CASES]
    cases += [("no_observer", f"header {header!r}, program {function!r}", says,
               lambda work, header=header, function=function: observer_case(cxx, work, header, function))
              for header, function, says in OBSERVER_CASES]
    for check, what, says, run in cases:
        with tempfile.TemporaryDirectory() as work:
            done = run(work)
        ok = done.returncode == 0 if says is None else done.returncode == 1 and says in done.stdout
        if not ok:
            failures += 1
            print(f"FAIL {check}: {what}: expected {'a pass' if says is None else repr(says)}, "
                  f"got {done.returncode}:\n{done.stdout}{done.stderr}")
    print(f"{len(cases)} cases, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
