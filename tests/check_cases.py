# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""What the checks share: their verdict (verdict, for core_symbols.py, manual_workflow.py and
pe_hardening.py), and what the tests of the checks share (run_cases, for house_check_test.py and
symbol_checks_test.py): each case runs a check in a folder of its own on a small fault, or on what the
map allows, and must see the check pass or fail saying what it must."""
import tempfile


def run_cases(cases):
    """CASES: (what, expected, run, said): run(folder) runs the check in a fresh folder and returns its
    CompletedProcess (text); expected None means it must pass, otherwise it must end with 1 and
    said(stdout) hold. Prints each case that went otherwise and a summary; returns the exit status."""
    failures = 0
    for what, expected, run, said in cases:
        with tempfile.TemporaryDirectory() as folder:
            done = run(folder)
        ok = done.returncode == 0 if expected is None else done.returncode == 1 and said(done.stdout)
        if not ok:
            failures += 1
            print(f"FAIL {what}: expected {'a pass' if expected is None else repr(expected)}, "
                  f"got {done.returncode}:\n{done.stdout}{done.stderr}")
    print(f"{len(cases)} cases, {failures} failed")
    return 1 if failures else 0


def verdict(problems, passed):
    """Prints each of PROBLEMS, or PASSED when there is none; returns the exit status."""
    for problem in problems:
        print(problem)
    if not problems:
        print(passed)
    return 1 if problems else 0
