#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Writes a .vsix (a zip) again with its entries sorted by name, each stored with the same time and
mode, so that the same extension gives the same bytes: repack_vsix.py FILE EPOCH."""
import sys
import time
import zipfile


def main():
    path, epoch = sys.argv[1], int(sys.argv[2])
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(path) as old:
        entries = [(info.filename, old.read(info)) for info in old.infolist()]
    # [Content_Types].xml stays first, as the package format asks.
    entries.sort(key=lambda e: (e[0] != "[Content_Types].xml", e[0]))
    with zipfile.ZipFile(path, "w") as new:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            info.create_system = 3
            new.writestr(info, data, compresslevel=9)


if __name__ == "__main__":
    main()
