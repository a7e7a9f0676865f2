#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes AppleDouble companions to start fuzz_appledouble from: usage OUTDIR [FILE...].

Each FILE (the corpus archives, say) becomes the resource fork of a few companions laid out
as different writers do it: Finder info only, fork only, Finder info plus fork, with file
dates and our attribute list, version 1, an unsorted index."""

import os
import struct
import sys

MAGIC = 0x00051607
RSRC, DATES, FINDER, ATTRS = 2, 8, 9, 0x8051554C


def companion(entries, version=0x00020000, order=None):
    order = order or list(range(len(entries)))
    header = struct.pack(">II16sH", MAGIC, version, b"", len(entries))
    offset = len(header) + 12 * len(entries)
    index, body = b"", b""
    for i in order:
        eid, data = entries[i]
        index += struct.pack(">III", eid, offset + len(body), len(data))
        body += data
    return header + index + body


def attribute_list(pairs):
    out = b""
    for name, value in pairs:
        out += struct.pack(">H", len(name)) + name + struct.pack(">I", len(value)) + value
    return out


def main():
    outdir, files = sys.argv[1], sys.argv[2:]
    os.makedirs(outdir, exist_ok=True)
    finder = b"TEXTpdos" + bytes(24)
    dates = struct.pack(">iiii", 0x2E0C0C00, 0x2E0C0C00, -0x80000000, -0x80000000)
    nufx = bytes(range(64))
    seeds = {
        "finder-only": companion([(FINDER, finder)]),
        "finder-long": companion([(FINDER, finder + b"\0" * 50)]),
        "attributes": companion([(FINDER, finder), (ATTRS, attribute_list(
            [(b"com.apple.NuFX", nufx), (b"org.quillane.CreationDate", bytes(8))]))]),
        "empty-index": companion([]),
    }
    for n, path in enumerate(files):
        with open(path, "rb") as f:
            fork = f.read(64 * 1024)
        seeds[f"fork-{n}"] = companion([(RSRC, fork)])
        seeds[f"both-{n}"] = companion([(FINDER, finder), (DATES, dates), (RSRC, fork)])
        seeds[f"v1-{n}"] = companion([(RSRC, fork[:512]), (FINDER, finder)], version=0x00010000,
                                     order=[1, 0])
    for name, data in seeds.items():
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
