#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Builds the Debian source package from the source release alone, as a maintainer does.

    dist_debsrc.py --dist DIR --native PROGRAM --version X.Y.Z --work DIR

kond-X.Y.Z.tar.gz unpacked into an empty folder, then `dpkg-buildpackage -us -uc` in it, without a
network (in a network namespace of its own when this runs as root) and with no emulator or browser on
the PATH (Wine, DOSBox, qemu, chromium, node): the build runs the unit tests and
the conformance table; the package it gives holds the same files with the same modes and owners and
the same control fields (but the installed size) as the package of this machine that make dist
writes, and its program does on the example what the native program does. The language server's
package kond-lsp comes from the same build (its modules built with clang, its bundle made by Debian's
esbuild from the npm packages the source release carries), with the same files, control fields and
copyright file as make dist's, and answers --version. lintian, with every tag of every level shown,
finds none without an override in the .dsc, the .changes and the two packages. Built again with the nocheck profile and option, it
builds no unit test and runs none, and gives the same package. Prints what is wrong; exit status 1 when
anything is.
"""

from __future__ import annotations

import os
import re
import shutil
import subprocess
import sys
import tarfile

import dist_common as common  # noqa: E402
from dist_common import fail, text_of, tool  # noqa: E402

# The control fields compared with make dist's package (the installed size follows the bytes).
FIELDS = ("Package", "Version", "Architecture", "Maintainer", "Depends", "Section", "Priority",
          "Description")
# What the build's log shows when the unit tests and the conformance table passed.
UNIT_TESTS_PASSED = "100% tests passed"
CONFORMANCE_PASSED = " passed, 0 failed"


def isolated() -> list[str]:
    """The command prefix that takes the network away: a network namespace, when this may make one."""
    if os.geteuid() == 0 and shutil.which("unshare"):
        return ["unshare", "--net"]
    return []


# The programs the other builds and their tests run, which the package's build must not need (node
# builds the language server, with Debian's esbuild; npm is not needed).
NOT_NEEDED = re.compile(r"wine.*|dosbox|qemu-.*|chromium.*|npm|emcc")


def path_without_emulators(folder: str) -> str:
    """A folder of links to every program on the PATH but those NOT_NEEDED: the PATH of the build."""
    os.makedirs(folder, exist_ok=True)
    for directory in os.environ["PATH"].split(os.pathsep):
        if not os.path.isdir(directory):
            continue
        for name in sorted(os.listdir(directory)):
            link, program = os.path.join(folder, name), os.path.join(directory, name)
            if not NOT_NEEDED.fullmatch(name) and not os.path.lexists(link) and os.access(program, os.X_OK):
                os.symlink(program, link)
    return folder


def build(opts, tree: str) -> bool:
    env = common.clean_environment(PATH=path_without_emulators(os.path.join(opts.work, "path")),
                                   DEB_BUILD_OPTIONS=f"parallel={common.JOBS}")
    log = os.path.join(opts.work, "build.log")
    with open(log, "wb") as out:
        done = subprocess.run(isolated() + ["dpkg-buildpackage", "-us", "-uc"], cwd=tree, env=env,
                              stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    text = text_of(log).decode("utf-8", "replace")
    if done.returncode != 0:
        fail(f"dpkg-buildpackage -us -uc ended with {done.returncode}:\n{text[-3000:]}")
        return False
    if UNIT_TESTS_PASSED not in text:
        fail("the package's build ran no unit tests (no ctest summary in its log)")
    if CONFORMANCE_PASSED not in text:
        fail("the package's build did not pass the conformance table")
    return True


def check_nocheck(opts, tarball: str, theirs: str, arch: str) -> None:
    """The build with the nocheck profile and option: no unit test is built or run, and the package
    holds the same files."""
    work = os.path.join(opts.work, "nocheck")
    os.makedirs(work)
    with tarfile.open(tarball) as tar:
        tar.extractall(work, filter="tar")
    env = common.clean_environment(PATH=path_without_emulators(os.path.join(opts.work, "path")),
                                   DEB_BUILD_OPTIONS=f"nocheck parallel={common.JOBS}")
    done = subprocess.run(isolated() + ["dpkg-buildpackage", "-us", "-uc", "-Pnocheck"],
                          cwd=os.path.join(work, f"kond-{opts.version}"), env=env, capture_output=True,
                          stdin=subprocess.DEVNULL)
    text = (done.stdout + done.stderr).decode("utf-8", "replace")
    if done.returncode != 0:
        fail(f"dpkg-buildpackage -Pnocheck ended with {done.returncode}:\n{text[-3000:]}")
        return
    built = sorted(set(re.findall(r"Built target (unit\w*)", text)))
    if built or UNIT_TESTS_PASSED in text or CONFORMANCE_PASSED in text:
        fail(f"the nocheck build built or ran tests: {built}")
    deb = os.path.join(work, f"kond_{opts.version}_{arch}.deb")
    if not os.path.isfile(deb) or common.deb_entries(deb) != common.deb_entries(theirs):
        fail(f"the nocheck build's package is not make dist's: {sorted(os.listdir(work))}")



def same_package(ours: str, theirs: str, name: str) -> None:
    """The package built from the source package holds what make dist's does, with the same control fields."""
    if common.deb_entries(ours) != common.deb_entries(theirs):
        fail(f"the {name} package built from the source package holds {common.deb_entries(ours)}, make dist's "
             f"{common.deb_entries(theirs)}")
    for field in FIELDS:
        mine, other = (tool("dpkg-deb", "--field", deb, field).strip() for deb in (ours, theirs))
        if mine != other:
            fail(f"{name}'s control field {field} is {mine!r}, make dist's package says {other!r}")

def check(opts) -> None:
    name = f"kond-{opts.version}"
    found = common.source_and_package(opts)
    if found is None:
        return
    tarball, theirs = found
    arch = tool("dpkg", "--print-architecture").strip()
    with tarfile.open(tarball) as tar:
        tar.extractall(opts.work, filter="tar")
    tree = os.path.join(opts.work, name)
    if not build(opts, tree):
        return

    base = os.path.join(opts.work, f"kond_{opts.version}")
    ours = f"{base}_{arch}.deb"
    if not os.path.isfile(ours):
        fail(f"dpkg-buildpackage made no {os.path.basename(ours)}: {sorted(os.listdir(opts.work))}")
        return
    same_package(ours, theirs, "kond")

    server = os.path.join(opts.work, f"kond-lsp_{opts.version}_all.deb")
    theirs_server = os.path.join(opts.dist, os.path.basename(server))
    if not os.path.isfile(server):
        fail(f"dpkg-buildpackage made no {os.path.basename(server)}: {sorted(os.listdir(opts.work))}")
    else:
        same_package(server, theirs_server, "kond-lsp")
        lsp_tree = os.path.join(opts.work, "unpacked-lsp")
        subprocess.run(["dpkg-deb", "--extract", server, lsp_tree], check=True)
        with open(os.path.join(lsp_tree, "usr", "share", "doc", "kond-lsp", "copyright"), "rb") as f:
            if f.read() != text_of(os.path.join(tree, "debian", "copyright")):
                fail("kond-lsp's copyright file is not the source release's debian/copyright")
        said = subprocess.run(["node", os.path.join(lsp_tree, "usr", "bin", "kond-lsp"), "--version"],
                              capture_output=True, text=True).stdout.strip()
        if said != f"kond-lsp {opts.version}":
            fail(f"the kond-lsp built from the source package says {said!r} to --version")

    check_nocheck(opts, tarball, theirs, arch)

    # Every tag lintian knows, of every level, pedantic and experimental ones too: only those with a
    # written override (debian/*lintian-overrides, each saying why) may remain.
    lint = subprocess.run(["lintian", "-EvIL", "+pedantic",
                           "--fail-on", "error,warning,info,pedantic,experimental",
                           f"{base}.dsc", f"{base}_{arch}.changes", ours, server], capture_output=True, text=True)
    if lint.returncode != 0:
        fail(f"lintian: {lint.stdout}{lint.stderr}")

    unpacked = os.path.join(opts.work, "unpacked")
    subprocess.run(["dpkg-deb", "--extract", ours, unpacked], check=True)
    doc = os.path.join(unpacked, "usr", "share", "doc", "kond")
    common.compare_with_native("the source package's kond", common.backend_native.run_all,
                               os.path.join(unpacked, "usr", "bin", "kond"),
                               text_of(os.path.join(doc, "examples", "report.src")), "report.src",
                               opts.native, os.path.join(opts.work, "runs"))


def main() -> int:
    opts = common.options(__doc__.split("\n")[0])
    check(opts)
    return common.verdict("debsrc")


if __name__ == "__main__":
    sys.exit(main())
