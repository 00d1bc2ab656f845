#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""The playground as a release file: build/dist/kond-<version>-playground.html is the page of make web,
byte for byte, and building the page again from the same modules gives the same bytes (nothing of the
build's time or place is inside), so every rebuild of a release is identical. The page carries its
notice: a comment at its top with the version and LICENSE as it stands, and a footer with the version,
the copyright and the licence; both also hold the notice of each npm package the page's script bundles
(each package whose files the bundle's own comments name). build/dist/kond-<version>-playground.zip is
the folder kond-<version>-playground, to serve: the same page as index.html and the files that make it
installable there (manifest.webmanifest, icon.svg, service-worker.js), each as make web writes it, and
nothing else; the rebuild gives those files again too.

usage: page_release_check.py --dist DIR --web DIR --version V --example FILE
"""
import argparse
import html
import os
import re
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
BUILDER = os.path.join(HERE, "..", "..", "web", "build_page.py")
# What the served page asks for beside it, written there by make web.
SERVED = ("index.html", "manifest.webmanifest", "icon.svg", "service-worker.js")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def notice_problems(page, version):
    licence = read(os.path.join(HERE, "..", "..", "LICENSE")).decode("utf-8").strip("\n")
    holder = re.search(r"^Copyright \(c\) (.*)$", licence, re.M).group(1)
    top = re.match(r"<!DOCTYPE html>\n<!--\n(.*?)\n-->\n", page, re.S)
    footer = re.search(r'<footer>.*?<div class="notice">(.*?)</div></footer>', page, re.S)
    if not top or f"KOND playground {version}" not in top.group(1) or licence not in top.group(1):
        return ["the page does not open with a comment holding its version and LICENSE"]
    if not footer or not all(html.escape(t) in footer.group(1) for t in (version, holder, licence)):
        return ["the page's footer does not show the version, the copyright and the licence"]
    problems = []
    bundled = sorted(set(re.findall(r"^[ \t]*// node_modules/((?:@[^/\n]+/)?[^/\n]+)/", page, re.M)))
    if not bundled:
        problems.append("the page's script names no npm package it bundles")
    for name in bundled:
        heading = re.compile(rf"^{re.escape(name)} \S+ \(.*\)$", re.M)
        if not heading.search(top.group(1)) or not heading.search(html.unescape(footer.group(1))):
            problems.append(f"the page bundles {name} but its notice is not in the page's comment and footer")
    return problems


def served_problems(released, folder, web):
    """What is wrong with the zip of the folder to serve: it holds the folder and in it each served
    file as the web build has it, and nothing else."""
    if not os.path.exists(released):
        return [f"{released} is missing (make dist writes it)"]
    with zipfile.ZipFile(released) as archive:
        names = archive.namelist()
        wanted = sorted([folder + "/"] + [f"{folder}/{name}" for name in SERVED])
        if sorted(names) != wanted:
            return [f"{released} holds {sorted(names)}, not {wanted}"]
        return [f"{released}: {name} differs from {web}/{name}" for name in SERVED
                if archive.read(f"{folder}/{name}") != read(os.path.join(web, name))]


def main():
    ap = argparse.ArgumentParser()
    for name in ("--dist", "--web", "--version", "--example"):
        ap.add_argument(name, required=True)
    opts = ap.parse_args()
    page = read(os.path.join(opts.web, "index.html"))
    failures = []
    checks = 0

    def checked(problems):
        nonlocal checks
        checks += 1
        failures.extend(problems)

    checked(notice_problems(page.decode("utf-8"), opts.version))
    released = os.path.join(opts.dist, f"kond-{opts.version}-playground.html")
    if not os.path.exists(released):
        checked([f"{released} is missing (make dist writes it)"])
    else:
        checked([f"{released} differs from {opts.web}/index.html"] if read(released) != page else [])
    checked(served_problems(os.path.join(opts.dist, f"kond-{opts.version}-playground.zip"),
                    f"kond-{opts.version}-playground", opts.web))
    with tempfile.TemporaryDirectory() as work:
        again = os.path.join(work, "sub dir", "index.html")
        subprocess.run([sys.executable, BUILDER, "--native", os.path.join(opts.web, "kond.wasm"),
                        "--dos", os.path.join(opts.web, "kond-dos.wasm"), "--example", opts.example,
                        "--out", again], check=True)
        checked([f"building the page again gives other bytes of {name}" for name in SERVED
                 if read(os.path.join(work, "sub dir", name)) != read(os.path.join(opts.web, name))])
    for f in failures:
        print(f"FAIL {f}")
    print(f"{len(failures)} failed of {checks} checks")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
