#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Checks what a distributor does with a release.

    release_check.py source --dist DIR --version X.Y.Z --native PROGRAM --work DIR
    release_check.py export --dist DIR (--windows-build DIR --dos-build DIR --web-build DIR | --make) --work DIR
    release_check.py reproducible --windows-build DIR --dos-build DIR --web-build DIR --lsp-build DIR --work DIR
    release_check.py install --dist DIR --native PROGRAM --work DIR

source        kond-X.Y.Z.tar.gz unpacked into an empty folder holds the tracked files, the Debian
              changelog and the RPM spec, the npm packages the language server bundles (and
              MANIFEST, which lists them), owned by root with fixed
              modes and one time; from it alone, a plain cmake configure, build and ctest with nothing
              but the compiler, CMake, make and the basic tools on the PATH builds the native program
              and its unit tests, nothing else, and passes, and the program gives the same output as
              PROGRAM on the bundled example.
reproducible  packaging/dist run twice, from this tree and from its source release unpacked elsewhere,
              under other umasks, time zones and folders (the programs packed are the same builds):
              both SHA256SUMS and every release file must be the same bytes.
export        an export of the tree as it stands (git archive in a clone, the files of MANIFEST in a
              source release), with neither .git nor MANIFEST: packaging/dist there packs the same
              programs into the same release files as the ones in DIST (the same SHA256SUMS); with
              --make, the export lies in a folder named with blanks and shell-special characters, and
              make dist there builds the programs itself and packs them, again into the same files.
install       make install into a DESTDIR that already holds a few files and folders: the files of
              this machine's package in DIR with their modes (with LICENSE and README.md in place of
              Debian's copyright, changelog, compressed README and lintian override), a stripped
              program, a manual page whose paths follow the prefix and whose examples work from the
              installed files; make uninstall then leaves the DESTDIR as it was.
Prints what is wrong; exit status 1 when anything is.
"""

from __future__ import annotations

import argparse
import os
import shutil
import stat
import subprocess
import sys
import tarfile
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(HERE, "dist"))

import dist_common  # noqa: E402
from dist_common import JOBS, clean_environment, fail, text_of  # noqa: E402

# The files of the source release that packaging/dist makes from NEWS and the version, beside the
# tracked ones: what dpkg-buildpackage and rpmbuild -ta read.
MADE_BY_DIST = ("debian/changelog", "packaging/rpm/kond.spec")
# The npm packages the language server bundles, which the source release carries beside them (their
# notices are checked by tests/dist/dist_notices.py).
VENDORED = "lsp/vendor/node_modules/"
# What make web writes that packaging/dist packs: the page and the files that make it installable
# when served.
SERVED_PAGE = ("index.html", "manifest.webmanifest", "icon.svg", "service-worker.js")


def run(argv: list[str], what: str, **kwargs) -> bool:
    done = subprocess.run(argv, capture_output=True, text=True, **kwargs)
    if done.returncode != 0:
        fail(f"{what}: {' '.join(argv)} ended with {done.returncode}:\n{done.stdout[-3000:]}{done.stderr[-3000:]}")
    return done.returncode == 0


def unpack(tarball: str, folder: str) -> None:
    with tarfile.open(tarball) as tar:
        if hasattr(tarfile, "tar_filter"):
            tar.extractall(folder, filter="tar")
        else:
            tar.extractall(folder)


def fresh(folder: str) -> str:
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def tracked_files() -> list[str] | None:
    """The tracked files of this tree when it is a git clone, else None."""
    try:
        top = subprocess.run(["git", "rev-parse", "--show-toplevel"], cwd=SOURCE, capture_output=True,
                             text=True, check=True).stdout.strip()
        listed = subprocess.run(["git", "ls-files", "-z"], cwd=SOURCE, capture_output=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    if os.path.realpath(top) != os.path.realpath(SOURCE):
        return None
    names = [n.decode() for n in listed.split(b"\0") if n]
    return sorted(n for n in names if os.path.isfile(os.path.join(SOURCE, n)) and n != "MANIFEST")


# What a plain build may run: the compiler and its binary tools, CMake, make, a shell and the basic
# tools of every system (the unit tests use a few).
PLAIN_TOOLS = ("cmake ctest make gmake sh c++ g++ gcc cc cpp as ld ar ranlib nm strip objcopy objdump readelf "
               "sed awk gzip basename cat chmod cp date dirname echo env head ln ls mkdir mktemp mv rm rmdir sort "
               "tail touch tr true false uname wc").split()


def plain_path(folder: str) -> str:
    """Fills FOLDER with links to PLAIN_TOOLS, as the PATH of a machine that has nothing else (no
    python, node, browser, emulator, cross compiler or packer); returns it."""
    for tool in PLAIN_TOOLS:
        found = shutil.which(tool)
        if found:
            os.symlink(found, os.path.join(folder, tool))
    return folder


# ----------------------------------------------------------------------------------------------------

def check_source(opts) -> None:
    name = f"kond-{opts.version}"
    tarball = os.path.join(opts.dist, f"{name}.tar.gz")
    if not os.path.isfile(tarball):
        fail(f"{tarball} is missing (make dist writes it)")
        return
    with tarfile.open(tarball) as tar:
        members = tar.getmembers()
        for m in members:
            if not (m.name == name or m.name.startswith(name + "/")):
                fail(f"{m.name} is not inside {name}/")
            if (m.uid, m.gid, m.uname or "root", m.gname or "root") != (0, 0, "root", "root"):
                fail(f"{m.name} belongs to {m.uname or m.uid}:{m.gname or m.gid}, not root")
            if m.mode not in (0o644, 0o755) or (m.isdir() and m.mode != 0o755):
                fail(f"{m.name} has the mode {oct(m.mode)}")
        times = {m.mtime for m in members}
        if len(times) != 1:
            fail(f"the source release's files have {len(times)} different times")
        files = sorted(m.name[len(name) + 1:] for m in members if m.isfile())
        manifest = tar.extractfile(f"{name}/MANIFEST").read().decode().split()
    if sorted(manifest + ["MANIFEST"]) != files:
        fail(f"MANIFEST does not list the release's files: {sorted(set(manifest) ^ set(files) - {'MANIFEST'})}")
    tracked = tracked_files()
    vendored = [f for f in manifest if f.startswith(VENDORED)]
    if not any(f.endswith("/package.json") for f in vendored):
        fail(f"the source release carries no npm package in {VENDORED}")
    manifest = [f for f in manifest if not f.startswith(VENDORED)]
    if tracked is not None and sorted(tracked + list(MADE_BY_DIST)) != sorted(manifest):
        fail(f"the source release is not the tracked tree: {sorted(set(tracked) ^ set(manifest))[:20]}")

    # Unpacked on its own into an empty folder, with no git above it.
    work = fresh(opts.work)
    unpack(tarball, work)
    tree = os.path.join(work, name)
    build = os.path.join(tree, "build", "native")
    # A distribution's build: a plain configure, build and ctest, with only the compiler, its binary
    # tools, CMake, make and the basic tools on the PATH. It makes the program and its unit tests alone.
    # The tools lie outside the tree: CMake's makefiles cannot call a make whose path holds a blank.
    with tempfile.TemporaryDirectory(prefix="kond-plain-path-") as tools:
        env = clean_environment(GIT_CEILING_DIRECTORIES=work, PATH=plain_path(tools))
        built = (run(["cmake", "-S", tree, "-B", build], "configure", env=env)
                 and run(["cmake", "--build", build, "-j", JOBS], "build", env=env)
                 and run(["ctest", "--output-on-failure", "-j", JOBS], "ctest", cwd=build, env=env))
    if not built:
        return
    others = [n for n in ("sub-builds", "cross", "dist") if os.path.exists(os.path.join(build, n))]
    if others:
        fail(f"the plain build made {others} too")
    example = os.path.join(tree, "examples", "report.src")
    outcome = {}
    for label, program in (("from-release", os.path.join(build, "kond")), ("under-test", opts.native)):
        folder = fresh(os.path.join(work, label))
        shutil.copyfile(example, os.path.join(folder, "report.src"))
        run([program, "-D", "DEBUG", "report.src"], f"{program} on the example", cwd=folder,
            stdin=subprocess.DEVNULL)
        outcome[label] = dist_common.folder_files(folder)
    got, want = outcome["from-release"], outcome["under-test"]
    if got != want or "report.PAS" not in got:
        fail(f"kond built from the source release gives {sorted(got)}, the tested program {sorted(want)}")


# ----------------------------------------------------------------------------------------------------

def dist_run(tree: str, out: str, scratch: str, umask: int, tz: str, windows_build: str,
             dos_build: str, web_build: str, lsp_build: str) -> dict[str, bytes] | None:
    env = clean_environment(TZ=tz, KOND_WINDOWS_BUILD=windows_build, KOND_DOS_BUILD=dos_build,
                            KOND_WEB_BUILD=web_build, KOND_LSP_BUILD=lsp_build, KOND_DIST_DIR=out,
                            KOND_DIST_WORK=scratch)
    if not run(["sh", "-c", f"umask {umask:03o} && exec packaging/dist"], f"packaging/dist in {tree}",
               cwd=tree, env=env):
        return None
    return dist_common.folder_files(out)


def check_reproducible(opts) -> None:
    work = fresh(opts.work)
    first = dist_run(SOURCE, os.path.join(work, "first", "dist"), os.path.join(work, "first", "work"),
                     0o022, "UTC", os.path.abspath(opts.windows_build), os.path.abspath(opts.dos_build),
                     os.path.abspath(opts.web_build), os.path.abspath(opts.lsp_build))
    if first is None:
        return
    tarballs = [n for n in first if n.endswith(".tar.gz")]
    if len(tarballs) != 1:
        fail(f"the release files are {sorted(first)}: expected one source release among them")
        return
    # The second run: the source release unpacked into another folder, private to its owner as a
    # checkout under umask 077 is, in another time zone, and later.
    other = fresh(os.path.join(work, "elsewhere", "checkout"))
    unpack(os.path.join(work, "first", "dist", tarballs[0]), other)
    tree = os.path.join(other, tarballs[0][:-len(".tar.gz")])
    for dirpath, dirnames, filenames in os.walk(tree):
        for entry in dirnames + filenames:
            path = os.path.join(dirpath, entry)
            os.chmod(path, stat.S_IMODE(os.lstat(path).st_mode) & 0o700)
    # The same programs, as builds made under umask 077 leave them.
    builds = {}
    for kind, folder, program in (("windows", opts.windows_build, "KOND.EXE"),
                                  ("dos", opts.dos_build, "KOND-DOS.COM"),
                                  *(("web", opts.web_build, n) for n in SERVED_PAGE),
                                  ("lsp", opts.lsp_build, "kond-lsp.js"),
                                  *(("lsp", opts.lsp_build, n) for n in sorted(os.listdir(opts.lsp_build))
                                    if n.endswith(".vsix"))):
        if kind not in builds:
            builds[kind] = fresh(os.path.join(work, "elsewhere", kind))
        shutil.copyfile(os.path.join(folder, program), os.path.join(builds[kind], program))
        os.chmod(os.path.join(builds[kind], program), 0o700)
    # What lsp/build.js writes beside the server for the source release: the bundled packages and
    # the copyright file that names them.
    shutil.copyfile(os.path.join(opts.lsp_build, "kond-lsp.copyright"),
                    os.path.join(builds["lsp"], "kond-lsp.copyright"))
    shutil.copytree(os.path.join(opts.lsp_build, "vendor"), os.path.join(builds["lsp"], "vendor"))
    second = dist_run(tree, os.path.join(tree, "build", "dist"), os.path.join(tree, "build", "deb"),
                      0o077, "Pacific/Kiritimati", builds["windows"], builds["dos"], builds["web"], builds["lsp"])
    if second is None:
        return
    if first.get("SHA256SUMS") != second.get("SHA256SUMS"):
        fail(f"SHA256SUMS differ:\n{first.get('SHA256SUMS', b'').decode()}\n"
             f"{second.get('SHA256SUMS', b'').decode()}")
    if sorted(first) != sorted(second):
        fail(f"the two runs wrote {sorted(first)} and {sorted(second)}")
    for name in sorted(n for n in first if n in second and first[n] != second[n]):
        fail(f"{name} differs between the two runs")
    print(first.get("SHA256SUMS", b"").decode(), end="")


# ----------------------------------------------------------------------------------------------------

# A folder name that a shell would split, quote or expand, were any path left unquoted.
AWKWARD_FOLDER = "other place 'q' $x & y"


def export_tree(folder: str, dist: str) -> bool:
    """Writes into FOLDER what an export of this tree holds: in a clone, git archive of the tracked
    files as they stand (git stash create commits them without touching anything; it gives nothing
    when they are HEAD's); else the files that the source release in DIST lists in its MANIFEST,
    which are those packaging/dist took from this tree."""
    if tracked_files() is not None:
        made = subprocess.run(["git", "stash", "create"], cwd=SOURCE, capture_output=True, text=True)
        if made.returncode != 0:
            fail(f"git stash create: {made.stderr}")
            return False
        archive = os.path.join(os.path.dirname(folder), "export.tar")
        return (run(["git", "archive", "--format=tar", "-o", archive, made.stdout.strip() or "HEAD"],
                    "git archive", cwd=SOURCE)
                and run(["tar", "-x", "-f", archive, "-C", folder], "unpacking the export"))
    releases = [n for n in os.listdir(dist) if n.startswith("kond-") and n.endswith(".tar.gz")]
    if len(releases) != 1:
        fail(f"{dist} holds {releases}: expected one source release")
        return False
    with tarfile.open(os.path.join(dist, releases[0])) as tar:
        listed = tar.extractfile(f"{releases[0][:-len('.tar.gz')]}/MANIFEST").read().decode()
    for name in [n for n in listed.splitlines() if n]:
        os.makedirs(os.path.join(folder, os.path.dirname(name)), exist_ok=True)
        shutil.copy2(os.path.join(SOURCE, name), os.path.join(folder, name))
    return True


def check_export(opts) -> None:
    want = os.path.join(opts.dist, "SHA256SUMS")
    if not os.path.isfile(want):
        fail(f"{want} is missing (make dist writes it)")
        return
    work = fresh(opts.work)
    tree = os.path.join(work, AWKWARD_FOLDER if opts.make else "export", "kond")
    os.makedirs(tree)
    if not export_tree(tree, opts.dist):
        return
    for left in (".git", "MANIFEST"):
        if os.path.lexists(os.path.join(tree, left)):
            fail(f"the export holds {left}")
            return
    # Without a git above it: the export is not taken for a part of this clone.
    env = clean_environment(GIT_CEILING_DIRECTORIES=work)
    if opts.make:
        ran = run(["make", "--no-print-directory", "dist", f"JOBS={JOBS}"], f"make dist in {tree}", cwd=tree,
                  env=env)
    else:
        env.update(KOND_WINDOWS_BUILD=os.path.abspath(opts.windows_build),
                   KOND_DOS_BUILD=os.path.abspath(opts.dos_build), KOND_WEB_BUILD=os.path.abspath(opts.web_build))
        ran = run(["packaging/dist"], f"packaging/dist in {tree}", cwd=tree, env=env)
    if not ran:
        return
    got = dist_common.folder_files(os.path.join(tree, "build", "dist"))
    if got.get("SHA256SUMS") != text_of(want):
        fail(f"SHA256SUMS of the export differ from {want}:\n{got.get('SHA256SUMS', b'').decode()}\n"
             f"{text_of(want).decode()}")
    print(got.get("SHA256SUMS", b"").decode(), end="")


# ----------------------------------------------------------------------------------------------------

def snapshot(root: str) -> dict[str, object]:
    found = {}
    for dirpath, dirnames, filenames in os.walk(root):
        for entry in dirnames + filenames:
            path = os.path.join(dirpath, entry)
            found[os.path.relpath(path, root)] = "dir" if os.path.isdir(path) else text_of(path)
    return found


# The package's files that make install gives under another name (or not at all: "").
DEBIAN_DOCUMENTS = {"share/doc/kond/copyright": "share/doc/kond/LICENSE",
                         "share/doc/kond/README.md.gz": "share/doc/kond/README.md",
                         "share/doc/kond/changelog.gz": "", "share/lintian/overrides/kond": ""}


def package_files(dist: str) -> list[tuple[str, str]]:
    """The files of this machine's package in the dist folder, under /usr, with their modes."""
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                          check=True).stdout.strip()
    debs = [n for n in os.listdir(dist) if n.startswith("kond_") and n.endswith(f"_{arch}.deb")]
    if len(debs) != 1:
        fail(f"the dist folder {dist} holds {debs}: expected one package for {arch}")
        return []
    return [(name.removeprefix("./usr/"), mode) for name, mode, _owner in dist_common.deb_entries(
        os.path.join(dist, debs[0])) if not mode.startswith("d")]


def check_install(opts) -> None:
    work = fresh(opts.work)
    # The DESTDIR lies where an ordinary user can read it (the manual's examples run as one), whatever
    # the modes of the folders above the build.
    destdir = tempfile.mkdtemp(prefix="kond-install-")
    try:
        os.chmod(destdir, 0o755)
        install_and_uninstall(opts, destdir, os.path.join(work, "build"))
    finally:
        shutil.rmtree(destdir, ignore_errors=True)


def install_and_uninstall(opts, destdir: str, build: str) -> None:
    prefix = "/opt/kond-test"
    # A prefix in use: a program of another package and a manual folder that stay.
    os.makedirs(destdir + prefix + "/bin")
    os.makedirs(destdir + prefix + "/share/man/man1")
    with open(destdir + prefix + "/bin/other", "w") as f:
        f.write("another package's program\n")
    before = snapshot(destdir)
    make = ["make", "--no-print-directory", "-C", SOURCE, f"RELEASE_BUILD={build}", f"JOBS={JOBS}"]
    if not run(make + ["install", f"PREFIX={prefix}", f"DESTDIR={destdir}"], "make install",
               env=clean_environment()):
        return
    installed = sorted((p, stat.filemode(os.stat(os.path.join(destdir, p)).st_mode))
                       for p, v in snapshot(destdir).items() if v != "dir" and p not in before)
    here = destdir + prefix
    # What the package of this machine installs under /usr, here under the prefix, with its modes, but
    # Debian's own documents: make install gives the licence and the README as they stand instead.
    want = sorted((prefix.lstrip("/") + "/" + DEBIAN_DOCUMENTS.get(name, name), mode)
                  for name, mode in package_files(opts.dist) if DEBIAN_DOCUMENTS.get(name, name))
    if installed != want:
        fail(f"make install installed {installed}, the package {want}")
    else:
        sections = subprocess.run(["readelf", "--section-headers", "--wide", here + "/bin/kond"],
                                  capture_output=True, text=True).stdout
        if ".symtab" in sections or ".debug" in sections:
            fail("make install installed kond unstripped")
        page = here + "/share/man/man1/kond.1.gz"
        text = dist_common.render_manual(page).decode("ascii", "replace")
        files = text[text.index("\nFILES\n"):text.index("\nBUGS\n")]
        paths = [w for w in files.split() if w.startswith("/")]
        if not paths or any(not p.startswith(prefix + "/") for p in paths):
            fail(f"the manual's FILES do not follow the prefix {prefix}: {paths}")
        dist_common.run_posix_examples("the installed manual page", page, destdir, prefix, opts.native)
    if run(make + ["uninstall"], "make uninstall", env=clean_environment()):
        after = snapshot(destdir)
        if after != before:
            fail(f"make uninstall left {sorted(set(after) - set(before))} and took "
                 f"{sorted(set(before) - set(after))}")


def main() -> int:
    ap = argparse.ArgumentParser(description="Check what a distributor does with a release.")
    ap.add_argument("part", choices=("source", "reproducible", "export", "install"))
    ap.add_argument("--dist", help="the folder make dist writes (build/dist)")
    ap.add_argument("--version", help="the project's version")
    ap.add_argument("--native", help="the native program under test")
    ap.add_argument("--windows-build", help="the Windows build folder (KOND.EXE)")
    ap.add_argument("--dos-build", help="the DOS build folder (KOND-DOS.COM)")
    ap.add_argument("--web-build", help="the playground's build folder (index.html)")
    ap.add_argument("--make", action="store_true", help="export: make dist builds the programs itself")
    ap.add_argument("--lsp-build", help="the language server's build folder (kond-lsp.js, kond-VERSION.vsix)")
    ap.add_argument("--work", required=True, help="a folder of this test's own")
    opts = ap.parse_args()
    opts.work = os.path.abspath(opts.work)
    if opts.native:
        opts.native = os.path.abspath(opts.native)
    {"source": check_source, "reproducible": check_reproducible, "export": check_export,
     "install": check_install}[opts.part](opts)
    return dist_common.verdict(opts.part)


if __name__ == "__main__":
    sys.exit(main())
