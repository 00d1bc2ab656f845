#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Builds the RPM from the source release alone, as a packager does.

    dist_rpm.py --dist DIR --native PROGRAM --version X.Y.Z --work DIR

`rpmbuild -ta kond-X.Y.Z.tar.gz` in a top folder of its own under --work, without resolving build
dependencies (--nodeps): its %check runs the unit tests and the conformance table; the package holds
the files of make dist's package of this machine, with their modes, and the licence (its own
documents: the README, not Debian's copyright file and changelog); its program does
on the example what the native program does; rpmlint, with the spec's own rpmlintrc, finds no error
and no warning in the binary and the source package. Prints what is wrong; exit status 1 when anything is.
"""

from __future__ import annotations

import glob
import os
import subprocess
import sys
import tarfile

import dist_common as common  # noqa: E402
from dist_common import fail, text_of, tool  # noqa: E402
from dist_debsrc import CONFORMANCE_PASSED, UNIT_TESTS_PASSED  # noqa: E402

# Where RPMs keep the licence, beside the files of the Debian package (in a folder named kond or,
# with older rpm settings, kond-VERSION).
LICENCES = "/usr/share/licenses/"


def rpm_files(rpm: str) -> list[tuple[str, str]]:
    """The package's files (not folders, not the build-id links) with their modes, as `rpm -qlv`
    lists them."""
    found = []
    for line in tool("rpm", "-qlvp", rpm).splitlines():
        mode, *_rest, name = line.split()
        if mode.startswith("-") and not name.startswith("/usr/lib/.build-id/"):
            found.append((name, mode))
    return sorted(found)


# Debian's own documents in its package, and what the RPM holds in their place ("": nothing; its
# changelog is the spec's, its licence in the licence folder).
DEBIAN_DOCUMENTS = {"/usr/share/doc/kond/README.md.gz": "/usr/share/doc/kond/README.md",
                    "/usr/share/doc/kond/copyright": "", "/usr/share/doc/kond/changelog.gz": "",
                    "/usr/share/lintian/overrides/kond": ""}


def deb_files(deb: str) -> list[tuple[str, str]]:
    """The Debian package's files (not folders) with their modes, named as rpm names them, but for
    Debian's own documents."""
    found = [(name.removeprefix("."), mode) for name, mode, _owner in common.deb_entries(deb)
             if mode.startswith("-")]
    return sorted((DEBIAN_DOCUMENTS.get(name, name), mode) for name, mode in found
                  if DEBIAN_DOCUMENTS.get(name, name))


def check(opts) -> None:
    name = f"kond-{opts.version}"
    found = common.source_and_package(opts)
    if found is None:
        return
    tarball, deb = found
    top = os.path.join(opts.work, "top")
    os.makedirs(top)
    log = os.path.join(opts.work, "build.log")
    env = common.clean_environment()
    with open(log, "wb") as out:
        done = subprocess.run(["rpmbuild", "-ta", "--nodeps", "--define", f"_topdir {top}",
                               "--define", f"_smp_mflags -j{common.JOBS}", tarball], env=env, stdout=out,
                              stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    text = text_of(log).decode("utf-8", "replace")
    if done.returncode != 0:
        fail(f"rpmbuild -ta ended with {done.returncode}:\n{text[-3000:]}")
        return
    if UNIT_TESTS_PASSED not in text:
        fail("the RPM's %check ran no unit tests (no ctest summary in its log)")
    if CONFORMANCE_PASSED not in text:
        fail("the RPM's %check did not pass the conformance table")
    binaries = glob.glob(os.path.join(top, "RPMS", "*", f"kond-{opts.version}-*.rpm"))
    sources = glob.glob(os.path.join(top, "SRPMS", f"kond-{opts.version}-*.src.rpm"))
    if len(binaries) != 1 or len(sources) != 1:
        fail(f"rpmbuild made {binaries} and {sources}: expected one package and one source package")
        return

    got = rpm_files(binaries[0])
    licences = [(n.rsplit("/", 1)[1], m) for n, m in got if n.startswith(LICENCES)]
    if licences != [("LICENSE", "-rw-r--r--")]:
        fail(f"the RPM's licence files are {licences}, expected LICENSE alone")
    want = deb_files(deb)
    if [f for f in got if not f[0].startswith(LICENCES)] != want:
        fail(f"the RPM holds {got}, expected {want} and the licence")

    with tarfile.open(tarball) as tar:
        rpmlintrc = tar.extractfile(f"{name}/packaging/rpm/kond.rpmlintrc").read()
    with open(os.path.join(opts.work, "kond.rpmlintrc"), "wb") as f:
        f.write(rpmlintrc)
    lint = subprocess.run(["rpmlint", "-r", os.path.join(opts.work, "kond.rpmlintrc"), binaries[0],
                           sources[0]], capture_output=True, text=True)
    if lint.returncode != 0 or " 0 errors, 0 warnings" not in lint.stdout:
        fail(f"rpmlint: {lint.stdout}{lint.stderr}")

    unpacked = os.path.join(opts.work, "unpacked")
    os.makedirs(unpacked)
    cpio = subprocess.run(["rpm2cpio", binaries[0]], capture_output=True, check=True).stdout
    subprocess.run(["cpio", "-idm", "--quiet"], input=cpio, cwd=unpacked, check=True)
    common.compare_with_native("the RPM's kond", common.backend_native.run_all,
                               os.path.join(unpacked, "usr", "bin", "kond"),
                               text_of(os.path.join(unpacked, "usr", "share", "doc", "kond", "examples",
                                                    "report.src")),
                               "report.src", opts.native, os.path.join(opts.work, "runs"))


def main() -> int:
    opts = common.options(__doc__.split("\n")[0])
    check(opts)
    return common.verdict("rpm")


if __name__ == "__main__":
    sys.exit(main())
