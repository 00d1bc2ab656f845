#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""The notices of every npm package bundled in the release files, against the bundles' own inputs.

    dist_notices.py --dist DIR --lsp-build DIR --version X.Y.Z

The packages are read here from esbuild's lists of each bundle's inputs (kond-lsp.meta.json and
extension.meta.json in the language server's build): the package folder of every input under a
node_modules. Then:
- the copyright file of kond-lsp_X.Y.Z_all.deb has a paragraph for each package the server bundles,
  naming its files where the source release holds them, with the licence text of its licence file;
- the source release kond-X.Y.Z.tar.gz carries each of those packages in lsp/vendor/node_modules,
  with its licence file, and its debian/copyright is that same copyright file;
- the extension's ThirdPartyNotices.txt (kond-X.Y.Z.vsix) names each package of both bundles (the
  extension's script and the server inside it), with its version and licence text.
The check is also shown failing: the same files with one package's notice taken out must be refused.
Prints what is wrong; exit status 1 when anything is.
"""

from __future__ import annotations

import argparse
import io
import json
import os
import re
import subprocess
import sys
import tarfile
import zipfile

VENDOR = "lsp/vendor/node_modules"
LICENCE = re.compile(r"(licen[cs]e|copying)(\.(md|txt))?", re.I)


def bundled(meta_path: str) -> set[str]:
    """The package folders of a bundle's inputs, as paths from the folder the bundle was built in."""
    with open(meta_path) as f:
        inputs = json.load(f)["inputs"]
    folders = set()
    for name in inputs:
        parts = name.split("/")
        if "node_modules" not in parts:
            continue
        at = len(parts) - 1 - parts[::-1].index("node_modules")
        length = 2 if parts[at + 1].startswith("@") else 1
        folders.add("/".join(parts[:at + 1 + length]))
    return folders


def package_name(folder: str) -> str:
    parts = folder.split("/")
    return "/".join(parts[-2:]) if parts[-2].startswith("@") else parts[-1]


def licence_of(files: dict[str, bytes], folder: str) -> str | None:
    """The licence file's text in a package folder (files: path -> bytes of a tree)."""
    names = sorted(p for p in files if os.path.dirname(p) == folder and LICENCE.fullmatch(os.path.basename(p)))
    return files[names[0]].decode("utf-8").replace("\r\n", "\n").strip() if names else None


def words(text: str) -> list[str]:
    return text.split()


def check_copyright(copyright: str, packages: dict[str, str]) -> list[str]:
    """packages: name -> licence text. The copyright file must hold a Files paragraph for each."""
    problems = []
    paragraphs = {}
    for paragraph in re.split(r"\n\s*\n", copyright):
        first = paragraph.split("\n", 1)[0]
        if first.startswith(f"Files: {VENDOR}/"):
            paragraphs[first[len(f"Files: {VENDOR}/"):].removesuffix("/*")] = paragraph
    for name, licence in sorted(packages.items()):
        paragraph = paragraphs.get(name)
        if paragraph is None:
            problems.append(f"the copyright file has no paragraph for {name}")
            continue
        body = "\n".join(line[1:] if line.startswith(" ") else line for line in paragraph.split("\n"))
        if "\nLicense: " not in paragraph or " ".join(words(licence)) not in " ".join(
                w for w in words(body) if w != "."):
            problems.append(f"the copyright file's paragraph for {name} lacks its licence text")
    for name in sorted(set(paragraphs) - set(packages)):
        problems.append(f"the copyright file names {name}, which the server does not bundle")
    return problems


def check_notices(notices: str, packages: dict[str, tuple[str, str]]) -> list[str]:
    """packages: name -> (version, licence text). ThirdPartyNotices.txt must name each with its text."""
    problems = []
    flat = " ".join(words(notices))
    for name, (version, licence) in sorted(packages.items()):
        heading = re.search(rf"^{re.escape(name)} {re.escape(version)} \(", notices, re.M)
        if heading is None:
            problems.append(f"ThirdPartyNotices.txt does not name {name} {version}")
        elif " ".join(words(licence)) not in flat:
            problems.append(f"ThirdPartyNotices.txt lacks the licence text of {name}")
    return problems


def without_package(text: str, start: str, end: str) -> str:
    """The text with the part from the line starting with `start` up to the next `end` taken out."""
    at = text.index(start)
    after = text.find(end, at + len(start))
    return text[:at] + (text[after:] if after >= 0 else "")


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--dist", required=True)
    ap.add_argument("--lsp-build", required=True)
    ap.add_argument("--version", required=True)
    opts = ap.parse_args()
    problems: list[str] = []

    name = f"kond-{opts.version}"
    with tarfile.open(os.path.join(opts.dist, f"{name}.tar.gz")) as tar:
        source = {m.name[len(name) + 1:]: tar.extractfile(m).read() for m in tar.getmembers() if m.isfile()}
    deb = os.path.join(opts.dist, f"kond-lsp_{opts.version}_all.deb")
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True, check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        copyright = tar.extractfile("./usr/share/doc/kond-lsp/copyright").read().decode()
    with zipfile.ZipFile(os.path.join(opts.dist, f"{name}.vsix")) as z:
        names = z.namelist()
        notices = z.read("extension/ThirdPartyNotices.txt").decode() \
            if "extension/ThirdPartyNotices.txt" in names else ""
    if not notices:
        problems.append("the extension holds no ThirdPartyNotices.txt")

    # The server's packages, read from the source release's copies (which must hold each).
    server = {}
    for folder in sorted(bundled(os.path.join(opts.lsp_build, "kond-lsp.meta.json"))):
        package = package_name(folder)
        licence = licence_of(source, f"{VENDOR}/{package}")
        if f"{VENDOR}/{package}/package.json" not in source or licence is None:
            problems.append(f"the source release does not carry {package} with its licence in {VENDOR}")
            continue
        server[package] = licence
    if not server:
        problems.append("the server bundles no npm package: kond-lsp.meta.json lists none")
    problems += check_copyright(copyright, server)
    if source.get("debian/copyright", b"").decode() != copyright:
        problems.append("the source release's debian/copyright is not kond-lsp's copyright file")

    # Every package of the extension's script and of the server, from the folders the build took them.
    top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    extension = {}
    for meta in ("extension.meta.json", "kond-lsp.meta.json"):
        for folder in bundled(os.path.join(opts.lsp_build, meta)):
            with open(os.path.join(top, folder, "package.json")) as f:
                version = json.load(f)["version"]
            files = {os.path.join(folder, n): open(os.path.join(top, folder, n), "rb").read()
                     for n in os.listdir(os.path.join(top, folder)) if os.path.isfile(os.path.join(top, folder, n))}
            extension[package_name(folder)] = (version, licence_of(files, folder) or "")
    problems += check_notices(notices, extension)

    # The check refuses the same files with one package left out of each.
    if server and not problems:
        dropped = sorted(server)[0]
        fewer = without_package(copyright, f"Files: {VENDOR}/{dropped}/*", "\n\n")
        if not any(dropped in p for p in check_copyright(fewer, server)):
            problems.append(f"the copyright check passes a copyright file without {dropped}")
        first = sorted(extension)[0]
        fewer = without_package(notices, f"{first} {extension[first][0]} (", "\n" + "-" * 78)
        if not any(first in p for p in check_notices(fewer, extension)):
            problems.append(f"the notices check passes a ThirdPartyNotices.txt without {first}")

    for p in problems:
        print(p)
    if not problems:
        print(f"notices: {len(server)} packages in kond-lsp's copyright file, {len(extension)} in the "
              f"extension's ThirdPartyNotices.txt")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
