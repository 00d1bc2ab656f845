#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Writes the playground as one self-contained page: the template web/index.html with the style sheet,
the scripts, both WebAssembly modules (base64) and the bundled example put in, so that it works opened
from a file and from any static server, with no network access. The page's script is made of the ES
modules of web/page/ and the host kond.js by esbuild (pinned in web/package-lock.json), from main.js,
with the npm packages they use (the editor; the language server's facts and runs take node's path
and Buffer from two packages that give them to a browser). The page carries its notice where it
travels as one file: the version, the copyright and the licence (LICENSE), and the notices of the npm
packages bundled (made by lsp/notices.js from esbuild's list of the bundle's inputs), in a comment at
its top and in its footer.

Beside the page it writes what makes it installable when its folder is served: manifest.webmanifest,
icon.svg and service-worker.js (the page asks for them only when it is served, and only when they are
there, so the page alone is still the whole playground).

usage: build_page.py --native kond.wasm --dos kond-dos.wasm --example report.src [--version X.Y.Z]
                     [--esbuild PROGRAM] --out index.html
The version defaults to that of NEWS's newest entry (packaging/news version, which checks it against
the project's); esbuild defaults to the one web/node_modules holds.
"""

import argparse
import base64
import hashlib
import html
import json
import os
import re
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
# The page's script: the module that starts the page (or, in the page's worker, serves its runs), with
# what it imports: the host of the modules (kond.js) and every section of the page.
PAGE_ENTRY = "page/main.js"
ESBUILD = os.path.join(HERE, "node_modules", ".bin", "esbuild")
# What node's own modules are in the browser: path from a package, Buffer from one, put in where the
# bundled code names it (node_globals.js).
NODE_IN_BROWSER = ["--alias:path=path-browserify", "--inject:./node_globals.js"]


def read(name: str) -> str:
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        return f.read()


# Inside a script element, "</script" in any letter case ends the element, and "<!--" (with a later
# "<script") changes how the rest is read. The data are JSON: every "<" in it stands inside a string,
# where \u003c means the same. The scripts and the style are our own: they must hold none of these.
CLOSERS = re.compile(r"<(?:/script|!--|script|/style)", re.IGNORECASE)


def data(text: str) -> str:
    return text.replace("<", "\\u003c")


def unclosing(name: str, text: str) -> str:
    found = CLOSERS.search(text)
    if found:
        raise SystemExit(f"{name} holds {found.group(0)!r}, which would end its element in the page")
    return text


def own(name: str) -> str:
    return unclosing(f"web/{name}", read(name))


def page_script(esbuild: str) -> tuple[str, str]:
    """The modules bundled into one script, run in a function scope of its own, and the notices of the
    npm packages it holds. esbuild runs in web/, so that the paths it writes in its comments are the
    same wherever the tree stands."""
    if not os.path.exists(esbuild):
        raise SystemExit(f"{esbuild} is missing: scripts/install-deps web installs it")
    with tempfile.TemporaryDirectory() as temp:
        meta = os.path.join(temp, "meta.json")
        out = os.path.join(temp, "page.js")
        done = subprocess.run([esbuild, PAGE_ENTRY, "--bundle", "--format=iife", "--charset=utf8",
                               "--legal-comments=none", "--log-level=warning", f"--metafile={meta}",
                               f"--outfile={out}", *NODE_IN_BROWSER],
                              cwd=HERE, capture_output=True, text=True, encoding="utf-8")
        if done.returncode != 0:
            raise SystemExit(f"esbuild could not bundle web/{PAGE_ENTRY}:\n{done.stderr}")
        said = subprocess.run(["node", "-e", PACKAGE_NOTICES, meta], cwd=HERE, capture_output=True, text=True,
                              encoding="utf-8")
        if said.returncode != 0:
            raise SystemExit(f"the notices of the bundled packages could not be made:\n{said.stderr}")
        with open(out, encoding="utf-8") as f:
            script = f.read()
    return unclosing(f"the bundle of web/{PAGE_ENTRY}", script), said.stdout.strip("\n")


# The notices of the packages a metafile names (its argument), as the language server's are made.
PACKAGE_NOTICES = """
const notices = require("../lsp/notices.js");
const meta = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
const packages = notices.bundled(meta, ".");
process.stdout.write(packages.length ? notices.thirdPartyNotices(packages, "The page's script") : "");
"""


def notices(version: str, packages: str) -> dict[str, str]:
    """The comment at the top of the page and the footer's notice, from LICENSE and the notices of the
    bundled packages."""
    with open(os.path.join(HERE, "..", "LICENSE"), encoding="utf-8") as f:
        licence = f.read().strip("\n")
    holder = re.search(r"^Copyright \(c\) (.*)$", licence, re.M).group(1)
    if "--" in licence:
        raise SystemExit("LICENSE holds '--', which would end the page's comment")
    # Inside a comment only these end it or open another.
    for closer in ("-->", "--!>", "<!--"):
        if closer in packages:
            raise SystemExit(f"a bundled package's notice holds {closer!r}, which would end the page's comment")
    comment = f"<!--\nKOND playground {version}\n\n{licence}\n" + (f"\n{packages}\n" if packages else "") + "-->"
    footer = (f"KOND {html.escape(version)} · Copyright © {html.escape(holder)} · "
              f"<details><summary>MIT License</summary><pre>{html.escape(licence)}</pre></details>")
    if packages:
        footer += (" · <details><summary>Licences of the bundled packages</summary>"
                   f"<pre>{html.escape(packages)}</pre></details>")
    return {"<!--NOTICE-->": comment, "<!--FOOTER-->": footer}


def manifest() -> str:
    """The web app manifest of the served page: its names, where it starts and its icon."""
    return json.dumps({
        "name": "KOND playground",
        "short_name": "KOND",
        "description": "KOND itself, compiled to WebAssembly: try a set of definitions on your files.",
        "start_url": "index.html",
        "scope": "./",
        "display": "standalone",
        "background_color": "#f6f7f9",
        "theme_color": "#2454c6",
        "icons": [{"src": "icon.svg", "sizes": "any", "type": "image/svg+xml", "purpose": "any"}],
    }, indent=2) + "\n"


def write(path: str, text: str) -> None:
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


# The examples to pick besides the report: web/examples/examples.json names each one's key, title, what
# it shows, its arguments, rules and files (paths in web/examples/).
EXAMPLES = os.path.join(HERE, "examples")


def examples() -> list[dict]:
    with open(os.path.join(EXAMPLES, "examples.json"), encoding="utf-8") as f:
        listed = json.load(f)
    out = []
    for example in listed:
        files = []
        for path in example["files"]:
            with open(os.path.join(EXAMPLES, path), "rb") as f:
                files.append({"name": os.path.basename(path), "text": f.read().decode("latin-1")})
        out.append({**example, "files": files})
    return out


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("--native", required=True)
    ap.add_argument("--dos", required=True)
    ap.add_argument("--example", required=True)
    ap.add_argument("--version")
    ap.add_argument("--esbuild", default=ESBUILD)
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
    payload += "window.KOND_EXAMPLES = " + json.dumps(examples(), sort_keys=True) + ";\n"
    page = read("index.html")
    script, packages = page_script(opts.esbuild)
    pieces = {
        "/*STYLE*/": own("style.css"),
        "/*DATA*/": data(payload),
        "/*PAGE*/": script,
        "/*ICON*/": "data:image/svg+xml;base64," + base64.b64encode(read("icon.svg").encode("utf-8")).decode("ascii"),
        **notices(opts.version, packages),
    }
    for mark, text in pieces.items():
        if page.count(mark) != 1:
            raise SystemExit(f"web/index.html must hold {mark} exactly once")
        page = page.replace(mark, text)
    folder = os.path.dirname(os.path.abspath(opts.out))
    os.makedirs(folder, exist_ok=True)
    write(opts.out, page)
    # The service worker's cache is named by the page it keeps: a new page is a new service worker.
    digest = hashlib.sha256(page.encode("utf-8")).hexdigest()[:16]
    worker = read("service-worker.js")
    if worker.count("/*DIGEST*/") != 1:
        raise SystemExit("web/service-worker.js must hold /*DIGEST*/ exactly once")
    write(os.path.join(folder, "service-worker.js"), worker.replace("/*DIGEST*/", digest))
    write(os.path.join(folder, "manifest.webmanifest"), manifest())
    write(os.path.join(folder, "icon.svg"), read("icon.svg"))
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
