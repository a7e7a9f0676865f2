#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Damaged archives: records recovered by `quillane-tool salvage` against records `nulib2 -x`
extracts from the same damaged file.

Damaged copies are made of every corpus archive that nulib2 reads intact and of archives built
here with nulib2 (stored and LZW/2): truncations at 25/50/75/90 %, a flipped bit in a record
header, a flipped bit in a record's data, a zeroed 512-byte block in the middle, and two
archives joined. For each copy the script counts the records whose forks, extracted with
nulib2 -x, are byte-identical to the undamaged original's: from the damaged file itself
(nulib2's own recovery) and from the archive salvage wrote. A recovered record whose forks
differ from the original, a crash (signal) or a hang (60 s) is reported as a failure.

usage: bench/salvage-bench.py [--tool PATH] [--corpus DIR] [--work DIR] [--table FILE]
"""

import argparse
import hashlib
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

TIMEOUT = 60


def run(args, cwd=None):
    try:
        done = subprocess.run(args, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=TIMEOUT)
        return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode(
            "utf-8", "replace")
    except subprocess.TimeoutExpired:
        return "hang", "", ""


def extracted(archive, folder):
    """Files nulib2 -x makes of an archive: {relative path: sha256}."""
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    code, _, _ = run(["nulib2", "-x", str(archive)], cwd=folder)
    files = {}
    for path in folder.rglob("*"):
        if path.is_file():
            files[str(path.relative_to(folder))] = hashlib.sha256(path.read_bytes()).hexdigest()
    return code, files


def record_keys(files):
    """Records among extracted files: a resource fork "NAME_rsrc_" belongs to NAME."""
    return {name[: -len("_rsrc_")] if name.endswith("_rsrc_") else name for name in files}


def intact_records(files, reference):
    """Records whose every extracted fork equals the reference's (and nothing is missing)."""
    good = set()
    for key in record_keys(files):
        forks = [n for n in (key, key + "_rsrc_") if n in reference or n in files]
        if forks and all(files.get(n) == reference.get(n) for n in forks):
            good.add(key)
    return good


def record_offsets(tool, archive):
    code, out, _ = run([tool, "test", "--json", str(archive)])
    if code not in (0, 1):
        return []
    return [r["offset"] for r in json.loads(out)["records"]]


def damaged_copies(data, offsets, other):
    """(label, bytes) for each kind of damage."""
    copies = []
    for percent in (25, 50, 75, 90):
        copies.append((f"truncated {percent}%", data[: len(data) * percent // 100]))
    if len(offsets) >= 1:
        middle = offsets[len(offsets) // 2]
        flipped = bytearray(data)
        flipped[middle + 22] ^= 0x10  # the file type, covered by the header CRC
        copies.append(("header bit flip", bytes(flipped)))
        nxt = offsets[len(offsets) // 2 + 1] if len(offsets) // 2 + 1 < len(offsets) else len(data)
        spot = max(middle + 1, nxt - max(1, (nxt - middle) // 3))
        flipped = bytearray(data)
        flipped[min(spot, len(data) - 1)] ^= 0x04
        copies.append(("data bit flip", bytes(flipped)))
    zeroed = bytearray(data)
    start = max(0, len(data) // 2 - 256)
    zeroed[start:start + 512] = bytes(min(512, len(data) - start))
    copies.append(("zeroed block", bytes(zeroed)))
    copies.append(("two joined", data + other))
    return copies


def build_archives(folder):
    """Archives built here, as the tests build theirs: text and binary files, both forks."""
    rng = random.Random(1989)
    made = []
    for label, flags in (("built-stored.shk", "-a0"), ("built-lzw2.shk", "-a")):
        source = folder / ("src-" + label)
        source.mkdir(parents=True)
        names = []
        for i in range(12):
            name = f"FILE{i:02d}.{'TXT' if i % 2 else 'BIN'}"
            size = rng.randrange(200, 9000)
            if i % 2:
                body = bytes(rng.choice(b"HELLO APPLE II SHRINKIT \r0123456789") for _ in range(size))
            else:
                body = bytes(rng.randrange(256) for _ in range(size))
            (source / name).write_bytes(body)
            names.append(name)
        archive = folder / label
        code, _, err = run(["nulib2", flags, str(archive)] + names, cwd=source)
        if code == 0:
            made.append(archive)
        else:
            print(f"could not build {label}: {err}", file=sys.stderr)
    return made


def main():
    parser = argparse.ArgumentParser()
    here = Path(__file__).resolve().parent.parent
    parser.add_argument("--tool", default=str(here / "build/default/tools/quillane-tool/quillane-tool"))
    parser.add_argument("--corpus", default=str(here.parent / "shared/corpus")
                        if (here.parent / "shared/corpus").is_dir() else "/work/shared/corpus")
    parser.add_argument("--work", default=None)
    parser.add_argument("--table", default=None, help="also write the table to this file")
    args = parser.parse_args()
    if not shutil.which("nulib2"):
        sys.exit("nulib2 is needed")
    work = Path(args.work or tempfile.mkdtemp(prefix="salvage-bench-"))
    work.mkdir(parents=True, exist_ok=True)

    originals = []
    corpus = Path(args.corpus)
    if corpus.is_dir():
        for path in sorted(p for p in corpus.rglob("*") if p.is_file() and p.parent != corpus):
            if run(["nulib2", "-i", str(path)])[0] == 0:
                originals.append(path)
    else:
        print(f"{corpus}: no corpus; only built archives", file=sys.stderr)
    built = build_archives(work / "built")
    originals += built
    joiner = built[0].read_bytes() if built else b""
    joiner_files = extracted(built[0], work / "ref-joiner")[1] if built else {}

    rows = []
    totals = {"copies": 0, "quillane": 0, "nulib2": 0, "fewer": 0, "mismatch": 0, "crash": 0}
    for original in originals:
        data = original.read_bytes()
        offsets = record_offsets(args.tool, original)
        _, reference = extracted(original, work / "ref")
        other = joiner if original not in built[:1] else (built[1].read_bytes() if len(built) > 1 else b"")
        for label, damaged in damaged_copies(data, offsets, other):
            copy = work / "damaged.shk"
            copy.write_bytes(damaged)
            expected = dict(reference)
            if label == "two joined":
                extra = joiner_files if other is joiner else extracted(built[1], work / "ref2")[1]
                for name, digest in extra.items():
                    expected.setdefault(name, digest)
            # nulib2 on the damaged file itself.
            code, files = extracted(copy, work / "nulib2")
            peer = intact_records(files, expected)
            crashed = code == "hang" or (isinstance(code, int) and code < 0)
            # quillane-tool salvage, then the result extracted by nulib2.
            out = work / "salvaged.shk"
            if out.exists():
                out.unlink()
            code, stdout, _ = run([args.tool, "salvage", str(copy), str(out)])
            ours_claimed = int(stdout.split()[0].replace(",", "")) if stdout.strip() else 0
            ours = set()
            mismatched = 0
            if code == "hang" or (isinstance(code, int) and code not in (0, 1)):
                crashed = True
            elif out.exists():
                if run(["nulib2", "-i", str(out)])[0] != 0:
                    mismatched += 1
                _, files = extracted(out, work / "ours")
                ours = intact_records(files, expected)
                mismatched += len(record_keys(files)) - len(ours)
            mismatched += max(0, ours_claimed - len(ours)) if not mismatched else 0
            totals["copies"] += 1
            totals["quillane"] += len(ours)
            totals["nulib2"] += len(peer)
            totals["fewer"] += len(ours) < len(peer)
            totals["mismatch"] += mismatched > 0
            totals["crash"] += crashed
            rows.append((original.name, label, len(ours), len(peer),
                         "yes" if mismatched == 0 else f"NO ({mismatched})",
                         "CRASH/HANG" if crashed else ""))

    width = max(len(r[0]) for r in rows) if rows else 10
    lines = [f"{'archive':<{width}}  {'damage':<16} {'quillane':>8} {'nulib2':>7}  identical",
             "-" * (width + 46)]
    for name, label, ours, peer, identical, note in rows:
        lines.append(f"{name:<{width}}  {label:<16} {ours:>8} {peer:>7}  {identical} {note}".rstrip())
    lines.append("-" * (width + 46))
    lines.append(f"{'total':<{width}}  {str(totals['copies']) + ' copies':<16} {totals['quillane']:>8} "
                 f"{totals['nulib2']:>7}")
    ratio = totals["quillane"] / totals["nulib2"] if totals["nulib2"] else float("inf")
    lines.append(f"records recovered: quillane-tool salvage {totals['quillane']}, nulib2 -x "
                 f"{totals['nulib2']} (ratio {ratio:.2f}); copies where quillane recovered fewer: "
                 f"{totals['fewer']}; copies with a recovered record not identical: "
                 f"{totals['mismatch']}; crashes or hangs: {totals['crash']}")
    text = "\n".join(lines)
    print(text)
    if args.table:
        Path(args.table).write_text(text + "\n")
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if totals["fewer"] == 0 and totals["mismatch"] == 0 and totals["crash"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
