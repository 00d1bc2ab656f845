#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Builds the Debian source package from the source release alone, as a maintainer does.

    dist_debsrc.py --dist DIR --native PROGRAM --version X.Y.Z --work DIR

kond-X.Y.Z.tar.gz unpacked into an empty folder whose name holds a blank and a letter beyond ASCII
(FOLDER), then `dpkg-buildpackage -us -uc` in it, without a
network (in a network namespace of its own when this runs as root) and with no emulator or browser on
the PATH (Wine, DOSBox, qemu, chromium, node): the build runs the unit tests and
the conformance table; the package it gives holds the same files with the same modes, owners and
contents (compressed ones compared uncompressed; the program, built with other flags, is compared by
what it does: on the example what the native program does) and the same control fields (but the
installed size) as the package of this machine that make dist writes. The language server's package
kond-lsp comes from the same build (its modules built with clang, its bundle made by Debian's esbuild
from the npm packages the source release carries, and its protocol tests run against that bundle),
with the same files, contents and control fields as make dist's, and answers --version. No file of
either package holds a placeholder (@NAME@) left unfilled; both say Multi-Arch: foreign, and make
dist's give the Installed-Size that dpkg-gencontrol counts. The source package names the Standards-Version
and the debhelper compat level current unstable asks for. lintian, with every tag of every level shown,
finds none without an override in the .dsc, the .changes and the two packages; each override's reason
is its own comment (no licence header read into it), and the reason for the fortify tag names every
function the program imports from the C library. blhc finds nothing in the build's log. Built again
with the nocheck profile and option, it builds no unit test and runs none, and gives the same package.
Prints what is wrong; exit status 1 when anything is.
"""

from __future__ import annotations

import gzip
import os
import re
import shutil
import subprocess
import sys
import tarfile

import dist_common as common  # noqa: E402
from dist_common import fail, text_of, tool  # noqa: E402

# The control fields compared with make dist's package (the installed size follows the bytes).
FIELDS = ("Package", "Version", "Architecture", "Multi-Arch", "Maintainer", "Depends", "Section",
          "Priority", "Description")
# The fields a reviewer asks for: each binary package's, and the source package's (.dsc).
BINARY_FIELDS = {"Multi-Arch": "foreign"}
SOURCE_FIELDS = {"Standards-Version": "4.7.4"}
DEBHELPER_COMPAT = "14"
# The folder the source release is unpacked in: a blank and a letter beyond ASCII, which the build must
# take as part of its paths.
FOLDER = "source tree \u00e4"
# The programs, compared by what they do rather than by their bytes (built with other flags, and kond-lsp
# bundled by another esbuild).
PROGRAMS = {"./usr/bin/kond", "./usr/bin/kond-lsp"}
PLACEHOLDER = re.compile(rb"@[A-Z][A-Z_]*@")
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
    work = os.path.join(opts.work, "nocheck", FOLDER)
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



def unpacked_files(deb: str, folder: str) -> dict[str, bytes]:
    """The package's files ("./usr/..."), each its contents (a gzipped one uncompressed), but the programs."""
    subprocess.run(["dpkg-deb", "--extract", deb, folder], check=True)
    found = {}
    for here, _dirs, names in os.walk(folder):
        for name in names:
            path = os.path.join(here, name)
            entry = "./" + os.path.relpath(path, folder)
            if entry in PROGRAMS or os.path.islink(path):
                continue
            found[entry] = gzip.decompress(text_of(path)) if name.endswith(".gz") else text_of(path)
    return found


def same_package(ours: str, theirs: str, name: str, work: str) -> None:
    """The package built from the source package holds what make dist's does, with the same control fields."""
    if common.deb_entries(ours) != common.deb_entries(theirs):
        fail(f"the {name} package built from the source package holds {common.deb_entries(ours)}, make dist's "
             f"{common.deb_entries(theirs)}")
    for field in FIELDS:
        mine, other = (tool("dpkg-deb", "--field", deb, field).strip() for deb in (ours, theirs))
        if mine != other:
            fail(f"{name}'s control field {field} is {mine!r}, make dist's package says {other!r}")
    for field, want in BINARY_FIELDS.items():
        for deb in (ours, theirs):
            if tool("dpkg-deb", "--field", deb, field).strip() != want:
                fail(f"{os.path.basename(deb)} does not say {field}: {want}")
    mine = unpacked_files(ours, os.path.join(work, f"contents-{name}-ours"))
    other = unpacked_files(theirs, os.path.join(work, f"contents-{name}-theirs"))
    for entry in sorted(set(mine) & set(other)):
        if mine[entry] != other[entry]:
            fail(f"{name}'s {entry} built from the source package differs from make dist's")
    for entry, data in sorted(mine.items()):
        if PLACEHOLDER.search(data):
            fail(f"{name}'s {entry} built from the source package holds {PLACEHOLDER.search(data).group().decode()}")


def dpkg_installed_size(deb: str, source: str, work: str) -> str:
    """The Installed-Size dpkg-gencontrol gives the package's files, in a source tree (source's
    debian/control and debian/changelog) where they are laid out as debhelper lays them out."""
    package = tool("dpkg-deb", "--field", deb, "Package").strip()
    tree = os.path.join(work, f"size-{package}")
    root = os.path.join(tree, "debian", package)
    os.makedirs(os.path.join(root, "DEBIAN"))
    subprocess.run(["dpkg-deb", "--extract", deb, root], check=True)
    for name in ("control", "changelog"):
        shutil.copy(os.path.join(source, "debian", name), os.path.join(tree, "debian", name))
    with open(os.path.join(tree, "debian", "substvars"), "w") as f:
        f.write("misc:Depends=\nshlibs:Depends=\n")
    done = subprocess.run(["dpkg-gencontrol", f"-p{package}", f"-Pdebian/{package}", "-Tdebian/substvars",
                           "-O"], cwd=tree, capture_output=True, text=True)
    found = re.search(r"^Installed-Size: (\d+)$", done.stdout, re.M)
    return found.group(1) if found else f"nothing ({done.stderr.strip()})"


def check_source_fields(tree: str, dsc: str) -> None:
    for field, want in SOURCE_FIELDS.items():
        if (got := field_of(dsc, field)) != want:
            fail(f"the source package's {field} is {got!r}, current unstable asks for {want}")
    with open(os.path.join(tree, "debian", "compat"), encoding="utf-8") as f:
        if (level := f.readline().strip()) != DEBHELPER_COMPAT:
            fail(f"the debhelper compat level is {level}, current unstable asks for {DEBHELPER_COMPAT}")


def field_of(control: str, field: str) -> str:
    with open(control, encoding="utf-8") as f:
        found = re.search(rf"^{re.escape(field)}: *(.*)$", f.read(), re.M)
    return found.group(1).strip() if found else ""


def check_overrides(lint_output: str, program: str) -> None:
    """Each override's reason as lintian reads it (the N: lines above an O: line): no licence header in
    it, and the fortify reason naming every function the program imports from the C library."""
    reasons, reason = {}, []
    for line in lint_output.split("\n"):
        if line.startswith("N: "):
            reason.append(line[3:])
        elif line.startswith("O: "):
            tag = line[3:].split(" [")[0]
            if reason:
                reasons[tag] = " ".join(reason)
            reason = []
        else:
            reason = []
    for tag, text in sorted(reasons.items()):
        if "SPDX" in text:
            fail(f"lintian reads a licence header into the reason for {tag}: {text[:120]}")
    fortify = next((t for tag, t in reasons.items() if "hardening-no-fortify-functions" in tag), None)
    if fortify is None:
        fail("lintian shows no reason for hardening-no-fortify-functions")
        return
    imports = re.findall(r"^\s+U (\w+)@", tool("nm", "-D", program), re.M)
    for function in imports:
        name = re.sub(r"64$", "", function)
        if not function.startswith("__") and not re.search(rf"\b{re.escape(name)}\b", fortify):
            fail(f"the reason for hardening-no-fortify-functions does not name {function}, which kond imports")


def check_build_log(log: str) -> None:
    """blhc, the checker of build logs: every compiler line shown, with the distribution's flags."""
    done = subprocess.run(["blhc", log], capture_output=True, text=True)
    if done.returncode != 0 or done.stdout.strip():
        fail(f"blhc finds, in the build's log ({done.returncode}):\n{done.stdout[:3000]}{done.stderr[:500]}")


def check(opts) -> None:
    name = f"kond-{opts.version}"
    found = common.source_and_package(opts)
    if found is None:
        return
    tarball, theirs = found
    arch = tool("dpkg", "--print-architecture").strip()
    folder = os.path.join(opts.work, FOLDER)
    with tarfile.open(tarball) as tar:
        tar.extractall(folder, filter="tar")
    tree = os.path.join(folder, name)
    if not build(opts, tree):
        return
    check_build_log(os.path.join(opts.work, "build.log"))

    base = os.path.join(folder, f"kond_{opts.version}")
    ours = f"{base}_{arch}.deb"
    if not os.path.isfile(ours):
        fail(f"dpkg-buildpackage made no {os.path.basename(ours)}: {sorted(os.listdir(folder))}")
        return
    same_package(ours, theirs, "kond", opts.work)
    check_source_fields(tree, f"{base}.dsc")

    server = os.path.join(folder, f"kond-lsp_{opts.version}_all.deb")
    theirs_server = os.path.join(opts.dist, os.path.basename(server))
    for deb in (theirs, theirs_server):
        counted = dpkg_installed_size(deb, tree, opts.work)
        if tool("dpkg-deb", "--field", deb, "Installed-Size").strip() != counted:
            fail(f"{os.path.basename(deb)} says Installed-Size: "
                 f"{tool('dpkg-deb', '--field', deb, 'Installed-Size').strip()}, dpkg counts {counted}")
    if not os.path.isfile(server):
        fail(f"dpkg-buildpackage made no {os.path.basename(server)}: {sorted(os.listdir(folder))}")
    else:
        same_package(server, theirs_server, "kond-lsp", opts.work)
        lsp_tree = os.path.join(opts.work, "unpacked-lsp")
        subprocess.run(["dpkg-deb", "--extract", server, lsp_tree], check=True)
        with open(os.path.join(lsp_tree, "usr", "share", "doc", "kond-lsp", "copyright"), "rb") as f:
            if f.read() != text_of(os.path.join(tree, "debian", "copyright")):
                fail("kond-lsp's copyright file is not the source release's debian/copyright")
        said = subprocess.run(["node", os.path.join(lsp_tree, "usr", "bin", "kond-lsp"), "--version"],
                              capture_output=True, text=True).stdout.strip()
        if said != f"kond-lsp {opts.version}":
            fail(f"the kond-lsp built from the source package says {said!r} to --version")
        if not re.search(r"^# pass [1-9]\d*\n# fail 0$", text_of(os.path.join(opts.work, "build.log"))
                         .decode("utf-8", "replace"), re.M):
            fail("the package's build did not pass the language server's protocol tests")

    check_nocheck(opts, tarball, theirs, arch)

    # Every tag lintian knows, of every level, pedantic and experimental ones too: only those with a
    # written override (debian/*lintian-overrides, each saying why) may remain.
    # (bookworm's lintian cannot open the files a .dsc or .changes names in a folder whose name holds a
    # letter beyond ASCII: it reads them from links in a folder of its own.)
    lint_folder = os.path.join(opts.work, "lintian")
    os.makedirs(lint_folder)
    for entry in os.listdir(folder):
        if os.path.isfile(os.path.join(folder, entry)):
            os.link(os.path.join(folder, entry), os.path.join(lint_folder, entry))
    checked = [os.path.join(lint_folder, os.path.basename(f))
               for f in (f"{base}.dsc", f"{base}_{arch}.changes", ours, server)]
    lint = subprocess.run(["lintian", "-EvIL", "+pedantic", "--fail-on",
                           "error,warning,info,pedantic,experimental", *checked], capture_output=True, text=True)
    if lint.returncode != 0:
        fail(f"lintian: {lint.stdout}{lint.stderr}")
    # The overridden tags with their reasons (shown, they count as failures to --fail-on).
    lint = subprocess.run(["lintian", "-EvIL", "+pedantic", "--show-overrides", *checked], capture_output=True,
                          text=True)

    unpacked = os.path.join(opts.work, "unpacked")
    subprocess.run(["dpkg-deb", "--extract", ours, unpacked], check=True)
    check_overrides(lint.stdout, os.path.join(unpacked, "usr", "bin", "kond"))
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
