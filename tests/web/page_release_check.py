#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""The playground as a release file: build/dist/kond-<version>-playground.html is the page of make web,
byte for byte, and building the page again from the same modules gives the same bytes (nothing of the
build's time or place is inside), so every rebuild of a release is identical. The page carries its
notice: a comment at its top with the version and LICENSE as it stands, and a footer with the version,
the copyright and the licence; both also hold the notice of each npm package the page's script bundles
(each package whose files the bundle's own comments name).

usage: page_release_check.py --dist DIR --web DIR --version V --example FILE
"""
import argparse
import html
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
BUILDER = os.path.join(HERE, "..", "..", "web", "build_page.py")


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


def main():
    ap = argparse.ArgumentParser()
    for name in ("--dist", "--web", "--version", "--example"):
        ap.add_argument(name, required=True)
    opts = ap.parse_args()
    page = read(os.path.join(opts.web, "index.html"))
    failures = notice_problems(page.decode("utf-8"), opts.version)
    released = os.path.join(opts.dist, f"kond-{opts.version}-playground.html")
    if not os.path.exists(released):
        failures.append(f"{released} is missing (make dist writes it)")
    elif read(released) != page:
        failures.append(f"{released} differs from {opts.web}/index.html")
    with tempfile.TemporaryDirectory() as work:
        again = os.path.join(work, "sub dir", "index.html")
        subprocess.run([sys.executable, BUILDER, "--native", os.path.join(opts.web, "kond.wasm"),
                        "--dos", os.path.join(opts.web, "kond-dos.wasm"), "--example", opts.example,
                        "--out", again], check=True)
        if read(again) != page:
            failures.append("building the page again gives other bytes")
    for f in failures:
        print(f"FAIL {f}")
    print(f"{3 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
