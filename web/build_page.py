#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Writes the playground as one self-contained page: the template web/index.html with the style sheet,
the scripts, both WebAssembly modules (base64) and the bundled example put in, so that it works opened
from a file and from any static server, with no network access. The page carries its notice where it
travels as one file: the version, the copyright and the licence (LICENSE) in a comment at its top,
and in its footer.

usage: build_page.py --native kond.wasm --dos kond-dos.wasm --example report.src [--version X.Y.Z]
                     --out index.html
The version defaults to that of NEWS's newest entry (packaging/news version, which checks it against
the project's).
"""

import argparse
import base64
import html
import json
import os
import re
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
# The page's script, one file per section, joined in this order inside one function: the shared
# helpers first, the wiring that makes the sections and starts the page last.
PAGE_PARTS = ("base", "runner", "cards", "kept", "view", "result", "downloads", "sharing", "wiring")


def read(name: str) -> str:
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        return f.read()


# Inside a script element, "</script" in any letter case ends the element, and "<!--" (with a later
# "<script") changes how the rest is read. The data are JSON: every "<" in it stands inside a string,
# where \u003c means the same. The scripts and the style are our own: they must hold none of these.
CLOSERS = re.compile(r"<(?:/script|!--|script|/style)", re.IGNORECASE)


def data(text: str) -> str:
    return text.replace("<", "\\u003c")


def own(name: str) -> str:
    text = read(name)
    found = CLOSERS.search(text)
    if found:
        raise SystemExit(f"web/{name} holds {found.group(0)!r}, which would end its element in the page")
    return text


def page_script() -> str:
    parts = [own(os.path.join("page", f"{name}.js")) for name in PAGE_PARTS]
    return '(function () {\n"use strict";\n\n' + "\n".join(parts) + "})();\n"


def notices(version: str) -> dict[str, str]:
    """The comment at the top of the page and the footer's notice, from LICENSE."""
    with open(os.path.join(HERE, "..", "LICENSE"), encoding="utf-8") as f:
        licence = f.read().strip("\n")
    holder = re.search(r"^Copyright \(c\) (.*)$", licence, re.M).group(1)
    if "--" in licence:
        raise SystemExit("LICENSE holds '--', which would end the page's comment")
    comment = f"<!--\nKOND playground {version}\n\n{licence}\n-->"
    footer = (f"KOND {html.escape(version)} · Copyright © {html.escape(holder)} · "
              f"<details><summary>MIT License</summary><pre>{html.escape(licence)}</pre></details>")
    return {"<!--NOTICE-->": comment, "<!--FOOTER-->": footer}


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("--native", required=True)
    ap.add_argument("--dos", required=True)
    ap.add_argument("--example", required=True)
    ap.add_argument("--version")
    ap.add_argument("--out", required=True)
    opts = ap.parse_args()
    if opts.version is None:
        opts.version = subprocess.run([os.path.join(HERE, "..", "packaging", "news"), "version"],
                                      capture_output=True, text=True, check=True).stdout.strip()

    modules = {}
    for rules, path in (("native", opts.native), ("dos", opts.dos)):
        with open(path, "rb") as f:
            modules[rules] = base64.b64encode(f.read()).decode("ascii")
    with open(opts.example, "rb") as f:
        example = {"name": os.path.basename(opts.example), "text": f.read().decode("latin-1")}

    payload = "window.KOND_MODULES = " + json.dumps(modules, sort_keys=True) + ";\n"
    payload += "window.KOND_EXAMPLE = " + json.dumps(example, sort_keys=True) + ";\n"
    page = read("index.html")
    pieces = {
        "/*STYLE*/": own("style.css"),
        "/*DATA*/": data(payload),
        "/*HOST*/": own("kond.js"),
        "/*PAGE*/": page_script(),
        **notices(opts.version),
    }
    for mark, text in pieces.items():
        if page.count(mark) != 1:
            raise SystemExit(f"web/index.html must hold {mark} exactly once")
        page = page.replace(mark, text)
    os.makedirs(os.path.dirname(os.path.abspath(opts.out)), exist_ok=True)
    with open(opts.out, "w", encoding="utf-8", newline="\n") as f:
        f.write(page)
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
