#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Checks that a 32-bit Windows program is hardened as current Windows programs are, reading its PE
headers itself: the image may be loaded at any address (DYNAMIC_BASE) and carries the base relocations
that make that possible (a non-empty base relocation directory, relocations not stripped), its data is
not executable (NX_COMPAT), and it embeds an application manifest (a resource of type 24) that runs it
with the caller's rights (asInvoker) and names Windows Vista to Windows 10/11 as supported.

usage: pe_hardening.py PROGRAM.EXE"""
import re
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


def main():
    program = sys.argv[1]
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


if __name__ == "__main__":
    sys.exit(main())
