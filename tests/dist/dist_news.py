#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Checks that the release files tell the newest release as NEWS does.

    dist_news.py --dist DIR --native PROGRAM --version X.Y.Z --work DIR

NEWS's newest entry names the project's version; the source release's debian/changelog and RPM spec,
the changelogs in this machine's Debian package and in the language server's, and the FreeDOS
package's LSM give the same version and day, and the changelogs the same items. packaging/news, which makes them, refuses a NEWS whose
newest entry is another version than the project's, and a line that is neither heading nor item.
Prints what is wrong; exit status 1 when anything is.
"""

from __future__ import annotations

import datetime
import gzip
import os
import re
import shutil
import subprocess
import sys
import tarfile
import zipfile

import dist_common as common  # noqa: E402
from dist_common import fail, plain, text_of, tool  # noqa: E402

HEADING = re.compile(r"kond (\S+) \((\d{4}-\d\d-\d\d)\)")


def items(lines: list[str], bullet: str) -> list[str]:
    """The items of a changelog entry, each as its words joined by one blank."""
    found = []
    for line in lines:
        if line.strip().startswith(bullet + " "):
            found.append(line.strip()[len(bullet) + 1:])
        elif line.strip() and found:
            found[-1] += " " + line.strip()
    return [" ".join(item.split()) for item in found]


def newest_news() -> tuple[str, str, list[str]]:
    """NEWS's newest entry: version, day and items."""
    lines = text_of(os.path.join(common.SOURCE, "NEWS")).decode().split("\n")
    starts = [n for n, line in enumerate(lines) if HEADING.fullmatch(line)]
    if not starts:
        fail("NEWS has no entry 'kond VERSION (YYYY-MM-DD)'")
        return "", "", []
    version, day = HEADING.fullmatch(lines[starts[0]]).groups()
    end = starts[1] if len(starts) > 1 else len(lines)
    return version, day, items(lines[starts[0] + 1:end], "*")


def debian_entry(text: bytes, work: str) -> tuple[str, str, list[str]]:
    """The newest entry of a Debian changelog: version, day (UTC) and items."""
    path = os.path.join(work, "changelog")
    with open(path, "wb") as f:
        f.write(text)
    version = tool("dpkg-parsechangelog", "-l", path, "-S", "Version").strip()
    stamp = tool("dpkg-parsechangelog", "-l", path, "-S", "Date").strip()
    day = datetime.datetime.strptime(stamp, "%a, %d %b %Y %H:%M:%S %z").astimezone(datetime.timezone.utc)
    changes = tool("dpkg-parsechangelog", "-l", path, "-S", "Changes").split("\n")
    return version, day.strftime("%Y-%m-%d"), items(changes[2:], "*")


def rpm_entry(recipe: str) -> tuple[str, str, str, list[str]]:
    """The RPM recipe's Version and its newest %changelog entry: version-release, day and items."""
    version = re.search(r"^Version:\s*(\S+)$", recipe, re.M)
    log = recipe.partition("\n%changelog\n")[2].strip("\n").split("\n")
    head = re.fullmatch(r"\* (\w{3} \w{3} \d\d \d{4}) .* - (\S+)", log[0])
    if not version or not head:
        fail(f"the RPM spec has no Version or no %changelog entry: {log[:1]}")
        return "", "", "", []
    entry = []
    for line in log[1:]:
        if line.startswith("* "):
            break
        entry.append(line)
    day = datetime.datetime.strptime(head.group(1), "%a %b %d %Y").strftime("%Y-%m-%d")
    return version.group(1), head.group(2), day, items(entry, "-")


# NEWS texts that packaging/news must refuse, with what its message says.
REFUSED = (
    ("kond 9.9.9 (2026-12-23)\n\n  * Another version.\n", "NEWS's newest entry is 9.9.9"),
    ("kond {version} (2026-12-23)\n\n  * An item.\nnot an item\n", "neither a heading nor an item"),
)


def check_refusals(opts) -> None:
    """packaging/news in a copy of the files it reads, with each NEWS it must refuse."""
    tree = os.path.join(opts.work, "refusals")
    shutil.rmtree(tree, ignore_errors=True)
    for name in ("CMakeLists.txt", "debian/control", "packaging/news"):
        os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
        shutil.copy2(os.path.join(common.SOURCE, name), os.path.join(tree, name))
    for template, message in REFUSED:
        news = template.format(version=opts.version)
        with open(os.path.join(tree, "NEWS"), "w") as f:
            f.write(news)
        for form in ("debian", "rpm"):
            done = subprocess.run([os.path.join(tree, "packaging", "news"), form], capture_output=True,
                                  text=True)
            if done.returncode == 0 or message not in done.stderr:
                fail(f"packaging/news {form} took {news!r}: status {done.returncode}, {done.stderr!r}")


def check(opts) -> None:
    check_refusals(opts)
    version, day, news = newest_news()
    if version != opts.version:
        fail(f"NEWS's newest entry is {version}, the project's version {opts.version}")
    name = f"kond-{opts.version}"
    arch = tool("dpkg", "--print-architecture").strip()
    paths = {"source": os.path.join(opts.dist, f"{name}.tar.gz"),
             "deb": os.path.join(opts.dist, f"kond_{opts.version}_{arch}.deb"),
             "lsp": os.path.join(opts.dist, f"kond-lsp_{opts.version}_all.deb"),
             "dos": os.path.join(opts.dist, "KOND.ZIP")}
    for path in paths.values():
        if not os.path.isfile(path):
            fail(f"{path} is missing (make dist writes it)")
            return
    with tarfile.open(paths["source"]) as tar:
        try:
            changelog = tar.extractfile(f"{name}/debian/changelog").read()
            recipe = tar.extractfile(f"{name}/packaging/rpm/kond.spec").read().decode()
        except KeyError as e:
            fail(f"the source release lacks {e}")
            return

    told = {"debian/changelog": debian_entry(changelog, opts.work)}
    unpacked = os.path.join(opts.work, "deb")
    tool("dpkg-deb", "--extract", paths["deb"], unpacked)
    with gzip.open(os.path.join(unpacked, "usr/share/doc/kond/changelog.gz")) as f:
        told["the package's changelog.gz"] = debian_entry(f.read(), opts.work)
    lsp = os.path.join(opts.work, "lsp-deb")
    tool("dpkg-deb", "--extract", paths["lsp"], lsp)
    with gzip.open(os.path.join(lsp, "usr/share/doc/kond-lsp/changelog.gz")) as f:
        told["the language server package's changelog.gz"] = debian_entry(f.read(), opts.work)
    rpm_version, release, rpm_day, rpm_items = rpm_entry(recipe)
    if rpm_version != version:
        fail(f"the RPM spec's Version is {rpm_version!r}, NEWS's {version}")
    told["the RPM spec's %changelog"] = (release.rsplit("-", 1)[0], rpm_day, rpm_items)
    for what, (their_version, their_day, their_items) in told.items():
        if (their_version, their_day) != (version, day):
            fail(f"{what} tells {their_version} of {their_day}, NEWS {version} of {day}")
        if their_items != news:
            fail(f"{what} lists {their_items}, NEWS {news}")

    with zipfile.ZipFile(paths["dos"]) as archive:
        lsm = plain(archive.read("APPINFO/KOND.LSM")).decode("ascii", "replace")
    fields = dict(re.findall(r"^([A-Za-z-]+):\s*(.*)$", lsm, re.M))
    if (fields.get("Version"), fields.get("Entered-date")) != (version, day):
        fail(f"KOND.LSM tells {fields.get('Version')} of {fields.get('Entered-date')}, "
             f"NEWS {version} of {day}")


def main() -> int:
    opts = common.options(__doc__.split("\n")[0])
    check(opts)
    return common.verdict("news")


if __name__ == "__main__":
    sys.exit(main())
