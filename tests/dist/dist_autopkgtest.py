#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""The package's autopkgtests (debian/tests/control) against the built packages, without installing them.

    dist_autopkgtest.py --dist DIR --version X.Y.Z --work DIR

The packages of make dist (kond_X.Y.Z_<arch>.deb for this machine, kond-lsp_X.Y.Z_all.deb) are unpacked
with dpkg-deb into a folder of their own, and each test runs as autopkgtest runs it (its Test-Command
through sh -e, or each of its Tests as debian/tests/NAME, from the source release unpacked, whose
debian/tests/control it is, with AUTOPKGTEST_TMP and AUTOPKGTEST_ARTIFACTS, standard error
counted as a failure unless the test allows it), in a mount namespace of its own where that folder's
usr is laid over /usr (an overlay): the test sees /usr/bin/kond and the package's documents where the
package puts them, and nothing is installed on the machine. The tests' other Depends must be
installed here (scripts/install-deps all); each package must have a test that is not superficial.
Prints what is wrong; exit status 1 when anything is.
"""

from __future__ import annotations

import argparse
import os
import re
import shutil
import subprocess
import sys
import tarfile

# The restrictions a run here honours: the rest need a testbed of their own.
HONOURED = {"superficial", "allow-stderr"}


def paragraphs(path: str) -> list[dict[str, str]]:
    """The control file's paragraphs: field name (in lower case) -> value, continuation lines joined."""
    found, current, last = [], {}, None
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if line.startswith("#"):
                continue
            if not line.strip():
                if current:
                    found.append(current)
                current, last = {}, None
            elif line[0] in " \t" and last:
                current[last] += "\n" + line.strip()
            else:
                name, _, value = line.partition(":")
                last = name.strip().lower()
                current[last] = value.strip()
    if current:
        found.append(current)
    return found


def installed(package: str) -> bool:
    done = subprocess.run(["dpkg-query", "-W", "-f", "${Status}", package], capture_output=True, text=True)
    return done.returncode == 0 and done.stdout.endswith("install ok installed")


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--dist", required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("--work", required=True)
    opts = ap.parse_args()
    problems = []
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True, check=True).stdout.strip()
    work = os.path.abspath(opts.work)
    shutil.rmtree(work, ignore_errors=True)
    root = os.path.join(work, "root")
    os.makedirs(root)
    built = {}
    for package, name in (("kond", f"kond_{opts.version}_{arch}.deb"), ("kond-lsp", f"kond-lsp_{opts.version}_all.deb")):
        deb = os.path.join(opts.dist, name)
        if not os.path.isfile(deb):
            print(f"{deb} is missing (make dist writes it)")
            return 1
        subprocess.run(["dpkg-deb", "--extract", deb, root], check=True)
        built[package] = deb

    # The source release, as autopkgtest unpacks the source package it tests.
    with tarfile.open(os.path.join(opts.dist, f"kond-{opts.version}.tar.gz")) as tar:
        tar.extractall(work, filter="tar")
    source = os.path.join(work, f"kond-{opts.version}")
    tests = []
    for test in paragraphs(os.path.join(source, "debian", "tests", "control")):
        if "tests" in test:
            tests += [dict(test, **{"test-command": os.path.join("debian", "tests", name)}, name=name)
                      for name in re.split(r"[\s,]+", test["tests"]) if name]
        else:
            tests.append(test)
    if not tests:
        problems.append("debian/tests/control holds no test")
    # Each package is tested for what it does, not only for starting: some test that is not superficial
    # depends on it.
    for package in built:
        if not any(package in re.split(r"[\s,]+", t.get("depends", "")) and
                   "superficial" not in t.get("restrictions", "") for t in tests):
            problems.append(f"no test but a superficial one tests {package}")
    # Not root: a user namespace of its own, in which this user may mount.
    namespace = ["unshare", "--mount", "--propagation", "private"]
    if os.geteuid() != 0:
        namespace[1:1] = ["--user", "--map-root-user"]
    for number, test in enumerate(tests, 1):
        command = test.get("test-command")
        what = f"test {number} ({test.get('name', command)[:60]})"
        restrictions = set(re.split(r"[\s,]+", test.get("restrictions", "")) ) - {""}
        if restrictions - HONOURED:
            problems.append(f"{what}: restrictions {sorted(restrictions - HONOURED)} need a testbed of their own")
            continue
        depends = [d.split("(")[0].strip() for d in re.split(r"[,\n]", test.get("depends", "@")) if d.strip()]
        for package in depends:
            if package == "@":
                depends += list(built)
            elif package not in built and not installed(package):
                problems.append(f"{what}: it needs {package}, which is not installed (scripts/install-deps all)")
        tmp = os.path.join(work, f"test{number}", "tmp")
        artifacts = os.path.join(work, f"test{number}", "artifacts")
        os.makedirs(tmp)
        os.makedirs(artifacts)
        env = dict(os.environ, AUTOPKGTEST_TMP=tmp, AUTOPKGTEST_ARTIFACTS=artifacts)
        script = 'mount -t overlay overlay -o lowerdir="$1/usr:/usr" /usr && cd "$2" && exec sh -ec "$3"'
        done = subprocess.run(namespace + ["sh", "-c", script, "sh", root, source, command], env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
        out = done.stdout.decode("utf-8", "replace")
        err = done.stderr.decode("utf-8", "replace")
        if done.returncode != 0:
            problems.append(f"{what}: ended with {done.returncode}:\n{out[-2000:]}{err[-2000:]}")
        elif err and "allow-stderr" not in restrictions:
            problems.append(f"{what}: wrote to standard error:\n{err[-2000:]}")
        else:
            print(f"pass  {what}" + (f": {out.strip().splitlines()[-1]}" if out.strip() else ""))
    for p in problems:
        print(p)
    if not problems:
        shutil.rmtree(work, ignore_errors=True)
    print(f"autopkgtest: {len(tests)} tests, " + ("passed" if not problems else f"{len(problems)} problems"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
