#!/usr/bin/env python3
"""Writes the playground as one self-contained page: the template web/index.html with the style sheet,
the scripts, both WebAssembly modules (base64) and the bundled example put in, so that it works opened
from a file and from any static server, with no network access.

usage: build_page.py --native kond.wasm --dos kond-dos.wasm --example report.src --out index.html
"""

import argparse
import base64
import json
import os
import re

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


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("--native", required=True)
    ap.add_argument("--dos", required=True)
    ap.add_argument("--example", required=True)
    ap.add_argument("--out", required=True)
    opts = ap.parse_args()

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
