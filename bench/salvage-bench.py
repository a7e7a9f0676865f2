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
            # A Binary II file whose members are archives is listed by nulib2 as Binary II
            # (no "Recs:"): its members, not NuFX records, are what nulib2 extracts.
            if run(["nulib2", "-i", str(path)])[0] == 0 and "Recs:" in run(["nulib2", "-v", str(path)])[1]:
                originals.append(path)
    else:
        print(f"{corpus}: no corpus; only built archives", file=sys.stderr)
    built = build_archives(work / "built")
    originals += built
    joiner = built[0].read_bytes() if built else b""
    joiner_files = extracted(built[0], work / "ref-joiner")[1] if built else {}

    rows = []
    totals = {"copies": 0, "quillane": 0, "nulib2": 0, "fewer": 0, "mismatch": 0, "crash": 0,
              "undetected": 0, "peer_crash": 0}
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
            code, peer_files = extracted(copy, work / "nulib2")
            peer = intact_records(peer_files, expected)
            peer_crashed = code == "hang" or (isinstance(code, int) and code < 0)
            # quillane-tool salvage, then the result extracted by nulib2.
            out = work / "salvaged.shk"
            if out.exists():
                out.unlink()
            code, stdout, _ = run([args.tool, "salvage", str(copy), str(out)])
            crashed = code == "hang" or (isinstance(code, int) and code not in (0, 1))
            ours = set()
            mismatched = undetected = 0
            if not crashed and out.exists():
                if run(["nulib2", "-i", str(out)])[0] != 0:
                    mismatched += 1
                _, files = extracted(out, work / "ours")
                ours = intact_records(files, expected)
                for key in record_keys(files) - ours:
                    forks = [n for n in (key, key + "_rsrc_") if n in files]
                    # Damage no check can see (no CRC covers it): nulib2 reads the same bytes.
                    if all(peer_files.get(n) == files[n] for n in forks):
                        undetected += 1
                    else:
                        mismatched += 1
            totals["copies"] += 1
            totals["quillane"] += len(ours)
            totals["nulib2"] += len(peer)
            totals["fewer"] += len(ours) < len(peer)
            totals["mismatch"] += mismatched > 0
            totals["undetected"] += undetected
            totals["crash"] += crashed
            totals["peer_crash"] += peer_crashed
            identical = "yes" if mismatched == 0 else f"NO ({mismatched})"
            if undetected:
                identical += f", {undetected} undetectable"
            note = ("CRASH/HANG " if crashed else "") + ("(nulib2 crashed or hung)" if peer_crashed else "")
            rows.append((original.name, label, len(ours), len(peer), identical, note))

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
                 f"{totals['mismatch']}; records with damage no check detects (same bytes from nulib2): "
                 f"{totals['undetected']}; quillane-tool crashes or hangs: {totals['crash']}; "
                 f"nulib2 crashes or hangs: {totals['peer_crash']}")
    text = "\n".join(lines)
    print(text)
    if args.table:
        Path(args.table).write_text(text + "\n")
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if totals["fewer"] == 0 and totals["mismatch"] == 0 and totals["crash"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
