#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Checks that a 32-bit Windows program is hardened as current Windows programs are, reading its PE
headers itself: the image may be loaded at any address (DYNAMIC_BASE) and carries the base relocations
that make that possible (a non-empty base relocation directory, relocations not stripped), its data is
not executable (NX_COMPAT), and it embeds an application manifest (a resource of type 24) that runs it
with the caller's rights (asInvoker) and names Windows Vista to Windows 10/11 as supported.

The image's own relocations are also shown to be complete: `rebase` moves a copy of it by a given
distance exactly as a loader does when the preferred address is taken (every address the table names
is moved, and the preferred address with them), so that the copy, which Wine then maps at its new
address, can be run through the conformance table.

usage: pe_hardening.py check PROGRAM.EXE
       pe_hardening.py rebase PROGRAM.EXE COPY.EXE --delta 0x10000000 [--beside FILE ...]
         (--beside: files copied into the copy's folder, such as the test launcher)"""
import argparse
import os
import re
import shutil
import struct
import sys

DYNAMIC_BASE = 0x0040
NX_COMPAT = 0x0100
RELOCS_STRIPPED = 0x0001
RESOURCE_DIRECTORY = 2
BASE_RELOCATION_DIRECTORY = 5
MANIFEST_TYPE = 24
SUPPORTED_OS = {
    "e2011457-1546-43c5-a5fe-008deee3d3f0": "Windows Vista",
    "35138b9a-5d96-4fbd-8e2d-a2440225f93a": "Windows 7",
    "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38": "Windows 8",
    "1f676c76-80e1-4239-95bb-83d0f6d0da78": "Windows 8.1",
    "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a": "Windows 10 and 11",
}


class Image:
    """The headers of a PE file and a way to read by relative virtual address."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, sections, _, _, _, optional_size, self.characteristics = struct.unpack_from(
            "<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        if self.magic != 0x10B:
            raise ValueError(f"not a 32-bit image (optional header magic {self.magic:#x})")
        self.dll_characteristics = struct.unpack_from("<H", data, optional + 70)[0]
        count = struct.unpack_from("<I", data, optional + 92)[0]
        self.directories = [struct.unpack_from("<II", data, optional + 96 + 8 * i) for i in range(count)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, virtual_size, address, raw_size, raw_offset = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode("ascii", "replace"), address,
                                  max(virtual_size, raw_size), raw_offset, raw_size))

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def read(self, rva, size):
        for _, address, span, raw_offset, raw_size in self.sections:
            if address <= rva and rva + size <= address + span:
                at = rva - address
                if at + size > raw_size:
                    raise ValueError(f"bytes at {rva:#x} lie outside the file")
                return self.data[raw_offset + at:raw_offset + at + size]
        raise ValueError(f"no section holds {rva:#x}..{rva + size:#x}")


def resources_of_type(image, wanted):
    """The data of every resource of one type: [(name id, language id, bytes)]."""
    root, size = image.directory(RESOURCE_DIRECTORY)
    if root == 0 or size == 0:
        return []

    def entries(offset):
        named, numbered = struct.unpack_from("<HH", image.read(root + offset + 12, 4))
        for i in range(named + numbered):
            ident, target = struct.unpack_from("<II", image.read(root + offset + 16 + 8 * i, 8))
            yield ident, target

    found = []
    for type_id, type_target in entries(0):
        if type_id != wanted or not type_target & 0x80000000:
            continue
        for name_id, name_target in entries(type_target & 0x7FFFFFFF):
            if not name_target & 0x80000000:
                continue
            for language, leaf in entries(name_target & 0x7FFFFFFF):
                if leaf & 0x80000000:
                    continue
                data_rva, data_size = struct.unpack_from("<II", image.read(root + leaf, 8))
                found.append((name_id, language, image.read(data_rva, data_size)))
    return found


def problems_of(data):
    problems = []
    image = Image(data)
    if not image.dll_characteristics & DYNAMIC_BASE:
        problems.append(f"DllCharacteristics {image.dll_characteristics:#06x} lacks DYNAMIC_BASE (0x0040)")
    if not image.dll_characteristics & NX_COMPAT:
        problems.append(f"DllCharacteristics {image.dll_characteristics:#06x} lacks NX_COMPAT (0x0100)")
    if image.characteristics & RELOCS_STRIPPED:
        problems.append(f"Characteristics {image.characteristics:#06x}: the relocations are stripped")
    relocations, size = image.directory(BASE_RELOCATION_DIRECTORY)
    if relocations == 0 or size < 8:
        problems.append("no base relocation directory: the image cannot be moved")
    else:
        page, block = struct.unpack_from("<II", image.read(relocations, 8))
        if block < 8 or block > size:
            problems.append(f"the first base relocation block ({page:#x}, {block} bytes) is malformed")
    manifests = resources_of_type(image, MANIFEST_TYPE)
    if len(manifests) != 1 or manifests[0][0] != 1:
        problems.append(f"want one application manifest (resource type 24, id 1); found {len(manifests)}"
                        + (f" with id {manifests[0][0]}" if len(manifests) == 1 else ""))
    else:
        text = manifests[0][2].decode("utf-8", "replace")
        if not re.search(r'<requestedExecutionLevel\s+level="asInvoker"', text):
            problems.append("the manifest does not run the program asInvoker")
        ids = {m.lower() for m in re.findall(r'<supportedOS\s+Id="\{([0-9a-fA-F-]+)\}"', text)}
        for guid, system in SUPPORTED_OS.items():
            if guid not in ids:
                problems.append(f"the manifest does not name {system} as supported")
    return problems


IMAGE_REL_BASED_ABSOLUTE = 0  # padding of a block
IMAGE_REL_BASED_HIGHLOW = 3   # a 32-bit address


def rebased(data, delta):
    """The image moved by delta bytes through its own base relocations, and how many were applied."""
    image = Image(data)
    moved = bytearray(data)

    def file_offset(rva):
        for _, address, span, raw_offset, raw_size in image.sections:
            if address <= rva and rva + 4 <= address + min(span, raw_size):
                return raw_offset + rva - address
        raise ValueError(f"a relocation at {rva:#x} lies outside the file's sections")

    table, size = image.directory(BASE_RELOCATION_DIRECTORY)
    if table == 0 or size == 0:
        raise ValueError("no base relocation directory")
    at = applied = 0
    while at < size:
        page, block = struct.unpack_from("<II", image.read(table + at, 8))
        if block < 8:
            raise ValueError(f"a base relocation block of {block} bytes")
        for i in range((block - 8) // 2):
            entry = struct.unpack_from("<H", image.read(table + at + 8 + 2 * i, 2))[0]
            kind, offset = entry >> 12, entry & 0xFFF
            if kind == IMAGE_REL_BASED_ABSOLUTE:
                continue
            if kind != IMAGE_REL_BASED_HIGHLOW:
                raise ValueError(f"a base relocation of kind {kind}, which a 32-bit image does not use")
            where = file_offset(page + offset)
            value = struct.unpack_from("<I", moved, where)[0]
            struct.pack_into("<I", moved, where, (value + delta) & 0xFFFFFFFF)
            applied += 1
        at += block
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    base = struct.unpack_from("<I", data, pe + 24 + 28)[0]
    struct.pack_into("<I", moved, pe + 24 + 28, (base + delta) & 0xFFFFFFFF)
    return bytes(moved), applied


def check(program):
    with open(program, "rb") as f:
        data = f.read()
    try:
        problems = problems_of(data)
    except (ValueError, struct.error) as e:
        problems = [f"cannot read the PE headers: {e}"]
    for p in problems:
        print(f"{program}: {p}")
    if not problems:
        print(f"{program}: DYNAMIC_BASE with relocations, NX_COMPAT, manifest asInvoker for Vista to 11")
    return 1 if problems else 0


def rebase(program, copy, delta, beside):
    with open(program, "rb") as f:
        data = f.read()
    try:
        moved, applied = rebased(data, delta)
    except (ValueError, struct.error) as e:
        print(f"{program}: cannot move the image: {e}")
        return 1
    if applied == 0:
        print(f"{program}: its relocation table moves no address")
        return 1
    folder = os.path.dirname(os.path.abspath(copy))
    os.makedirs(folder, exist_ok=True)
    with open(copy, "wb") as f:
        f.write(moved)
    for name in beside:
        shutil.copy(name, folder)
    print(f"{copy}: {program} moved by {delta:#x} through its {applied} relocations")
    return 0


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    checking = commands.add_parser("check")
    checking.add_argument("program")
    moving = commands.add_parser("rebase")
    moving.add_argument("program")
    moving.add_argument("copy")
    moving.add_argument("--delta", type=lambda text: int(text, 0), required=True)
    moving.add_argument("--beside", nargs="*", default=[])
    args = parser.parse_args()
    if args.command == "check":
        return check(args.program)
    return rebase(args.program, args.copy, args.delta, args.beside)


if __name__ == "__main__":
    sys.exit(main())
