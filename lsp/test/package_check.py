#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""The language server's two release files in the dist folder: package_check.py --dist DIR --version V.
kond-lsp_V_all.deb: lintian with warnings counted as failures, its files and control fields, listed in
SHA256SUMS, its manual dated as NEWS dates the release, and the packaged /usr/bin/kond-lsp answering an editor on the bundled example (the DEBUG
region faded). kond-V.vsix: its files, the manifest's repository, settings, language, grammar and commands, what
it declares for Restricted Mode and virtual folders, its icon, its changelog (NEWS's), and the server
inside it the same as the packaged one."""
import argparse
import atexit
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
failures = []


def fail(message):
    failures.append(message)
    print("FAIL " + message)


def check_deb(path, version, sums, example):
    lint = subprocess.run(["lintian", "--fail-on", "error,warning", path], capture_output=True, text=True)
    if lint.returncode != 0:
        fail(f"lintian: {lint.stdout}{lint.stderr}")
    listing = subprocess.run(["dpkg-deb", "-c", path], capture_output=True, text=True, check=True).stdout
    files = {line.split()[-1].lstrip("."): line.split()[0] for line in listing.splitlines() if not line.startswith("d")}
    expected = {"/usr/bin/kond-lsp": "-rwxr-xr-x", "/usr/share/man/man1/kond-lsp.1.gz": "-rw-r--r--",
                "/usr/share/doc/kond-lsp/copyright": "-rw-r--r--", "/usr/share/doc/kond-lsp/changelog.gz": "-rw-r--r--"}
    if files != expected:
        fail(f"the package holds {sorted(files.items())}, expected {sorted(expected.items())}")
    fields = {}
    for name in ("Package", "Version", "Architecture", "Depends"):
        fields[name] = subprocess.run(["dpkg-deb", "-f", path, name], capture_output=True, text=True).stdout.strip()
    want = {"Package": "kond-lsp", "Version": version, "Architecture": "all", "Depends": "nodejs (>= 18)"}
    if fields != want:
        fail(f"control fields {fields}, expected {want}")
    if os.path.basename(path) not in sums:
        fail(f"{os.path.basename(path)} is not in SHA256SUMS")
    work = tempfile.mkdtemp(prefix="kond-lsp-deb-")
    atexit.register(shutil.rmtree, work, ignore_errors=True)  # the server is run from it to the end
    subprocess.run(["dpkg-deb", "--extract", path, work], check=True)
    # The manual's date and version are the release's, as NEWS's newest entry tells it.
    with gzip.open(os.path.join(work, "usr", "share", "man", "man1", "kond-lsp.1.gz"), "rt") as f:
        heading = next((line for line in f if line.startswith(".TH ")), "")
    with open(os.path.join(TOP, "NEWS")) as f:
        newest = re.search(r"^kond (\S+) \((\d{4}-\d\d-\d\d)\)$", f.read(), re.M)
    if not newest or heading.split()[3:4] != [newest.group(2)] or f'"kond\\-lsp {version}"' not in heading:
        fail(f"the manual's heading {heading.strip()!r} does not tell NEWS's newest release {newest.groups() if newest else None}")
    server = os.path.join(work, "usr", "bin", "kond-lsp")
    with open(server, "rb") as f:
        if f.readline() != b"#!/usr/bin/node\n":
            fail("/usr/bin/kond-lsp does not start with #!/usr/bin/node")
    said = subprocess.run(["node", server, "--version"], capture_output=True, text=True).stdout.strip()
    if said != f"kond-lsp {version}":
        fail(f"kond-lsp --version says {said!r}")
    helped = subprocess.run(["node", server, "--help"], capture_output=True, text=True)
    if helped.returncode != 0 or not helped.stdout.startswith("usage: kond-lsp [--stdio]\n") \
            or f"kond-lsp {version}" not in helped.stdout:
        fail(f"kond-lsp --help says {helped.stdout!r} (status {helped.returncode})")
    # The packaged server, driven by the editor test's neovim on the bundled example.
    run = subprocess.run([sys.executable, os.path.join(HERE, "editor_test.py"), "nvim", "--server", server,
                          "--example", example], capture_output=True, text=True)
    if run.returncode != 0:
        fail(f"the packaged server in neovim:\n{run.stdout}{run.stderr}")
    return server


def check_vsix(path, version, sums, server):
    if os.path.basename(path) not in sums:
        fail(f"{os.path.basename(path)} is not in SHA256SUMS")
    with zipfile.ZipFile(path) as z:
        names = sorted(z.namelist())
        wanted = sorted(["[Content_Types].xml", "extension.vsixmanifest", "extension/LICENSE.txt", "extension/ThirdPartyNotices.txt", "extension/extension.js",
                         "extension/language-configuration.json", "extension/package.json", "extension/readme.md",
                         "extension/server/kond-lsp.js", "extension/syntaxes/kond.tmLanguage.json",
                         "extension/changelog.md", "extension/icon.png"])
        if names != wanted:
            fail(f"the extension holds {names}, expected {wanted}")
            return
        manifest = json.loads(z.read("extension/package.json"))
        inside = z.read("extension/server/kond-lsp.js")
        icon = z.read("extension/icon.png")
        changelog = z.read("extension/changelog.md").decode()
        vsix_manifest = z.read("extension.vsixmanifest").decode()
    if manifest.get("version") != version:
        fail(f"the extension's version is {manifest.get('version')}")
    # Where its source is kept, as the packager and the marketplace read it (vsce warns without it).
    repository = manifest.get("repository", {})
    if repository.get("type") != "git" or not str(repository.get("url", "")).startswith("https://"):
        fail(f"the extension's manifest names no repository: {repository!r}")
    contributes = manifest.get("contributes", {})
    properties = contributes.get("configuration", {}).get("properties", {})
    settings = sorted(properties)
    if settings != ["kond.arguments", "kond.compile", "kond.compileTimeLimit", "kond.fadeLeftOut", "kond.files",
                    "kond.inlayHints", "kond.rules"]:
        fail(f"the extension's settings are {settings}")
    if properties.get("kond.compile", {}).get("default") != "":
        fail("kond.compile is not empty (off) by default")
    # Restricted Mode: the extension works, but a folder's own settings never name a program to run.
    trust = manifest.get("capabilities", {}).get("untrustedWorkspaces", {})
    if trust.get("supported") != "limited" or trust.get("restrictedConfigurations") != ["kond.compile"]:
        fail(f"untrustedWorkspaces is {trust}, expected limited with kond.compile restricted")
    virtual = manifest.get("capabilities", {}).get("virtualWorkspaces")
    if not (virtual is False or (isinstance(virtual, dict) and virtual.get("supported") is False)):
        fail(f"virtualWorkspaces is {virtual}, expected not supported")
    if manifest.get("icon") != "icon.png" or "<Icon>extension/icon.png</Icon>" not in vsix_manifest:
        fail(f"the extension's icon is {manifest.get('icon')}")
    if icon[:8] != b"\x89PNG\r\n\x1a\n" or icon[16:24] != bytes([0, 0, 0, 128, 0, 0, 0, 128]):
        fail("the icon is not a 128 x 128 PNG")
    news = subprocess.run([os.path.join(TOP, "packaging", "news"), "markdown"], capture_output=True, text=True, check=True).stdout
    if changelog != news or f"## {version} (" not in changelog:
        fail(f"the extension's changelog is not NEWS's:\n{changelog}")
    if "Microsoft.VisualStudio.Services.Content.Changelog" not in vsix_manifest:
        fail("the extension's manifest names no changelog")
    languages = contributes.get("languages", [])
    if [(lang["id"], lang["extensions"]) for lang in languages] != [("kond", [".src"])]:
        fail(f"the extension's languages are {languages}")
    if [g["language"] for g in contributes.get("grammars", [])] != ["kond"]:
        fail("the extension has no grammar for kond")
    if [c["command"] for c in contributes.get("commands", [])] != ["kond.showOutput", "kond.compile"]:
        fail(f"the extension's commands are {contributes.get('commands')}")
    with open(server, "rb") as f:
        packaged = f.read()
    if inside.split(b"\n", 1)[1] != packaged.split(b"\n", 1)[1]:
        fail("the extension's server is not the packaged one")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dist", required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("--example", required=True)
    opts = ap.parse_args()
    sums_path = os.path.join(opts.dist, "SHA256SUMS")
    sums = open(sums_path).read().split() if os.path.isfile(sums_path) else []
    deb = os.path.join(opts.dist, f"kond-lsp_{opts.version}_all.deb")
    vsix = os.path.join(opts.dist, f"kond-{opts.version}.vsix")
    for path in (deb, vsix):
        if not os.path.isfile(path):
            fail(f"{path} is missing (make dist writes it)")
    if not failures:
        server = check_deb(deb, opts.version, sums, opts.example)
        check_vsix(vsix, opts.version, sums, server)
    print("ok" if not failures else f"{len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
