#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Memory of a salvage against the archive's size, side by side with nulib2.

Builds stored archives of incompressible files with nulib2 at two sizes, damages each (a bit
flipped in the data of the second record, the file cut off three quarters in), and runs, under
/usr/bin/time -v, `quillane-tool salvage DAMAGED OUT` and `nulib2 -x DAMAGED` (the peer's own
recovery: it extracts up to the first damaged record). Prints the peak resident memory of each,
their ratio, and how much each grew from the small archive to the large one. A salvage whose
memory does not depend on the archive's size grows by far less than the archive does.

usage: bench/salvage-memory-bench.py [--tool PATH] [--work DIR] [--sizes MB,MB]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

FILE_MB = 4


def peak_kb(args, cwd=None):
    done = subprocess.run(["/usr/bin/time", "-v"] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                          capture_output=True)
    text = done.stderr.decode("utf-8", "replace")
    found = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
    if not found:
        sys.exit("could not read the peak memory of " + " ".join(args) + ":\n" + text)
    return int(found.group(1)), done.returncode


def build(work, megabytes):
    files = work / f"files-{megabytes}"
    files.mkdir(parents=True)
    names = []
    for n in range(megabytes // FILE_MB):
        name = f"F{n:04d}"
        with open(files / name, "wb") as out:
            out.write(os.urandom(FILE_MB * 1024 * 1024))
        names.append(name)
    archive = work / f"intact-{megabytes}.shk"
    subprocess.run(["nulib2", "-a0", str(archive)] + names, cwd=files, check=True,
                   stdout=subprocess.DEVNULL)
    shutil.rmtree(files)
    data = bytearray(archive.read_bytes())
    ids = [m.start() for m in re.finditer(b"\x4e\xf5\x46\xd8", bytes(data))]
    data[ids[1] + 4096] ^= 0x10  # inside the second record's data
    damaged = work / f"damaged-{megabytes}.shk"
    damaged.write_bytes(bytes(data[: len(data) * 3 // 4]))
    archive.unlink()
    return damaged


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", default="build/default/tools/quillane-tool/quillane-tool")
    parser.add_argument("--work", default="/tmp/salvage-memory-bench")
    parser.add_argument("--sizes", default="64,256")
    args = parser.parse_args()
    tool = str(Path(args.tool).resolve())
    work = Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    sizes = [int(s) for s in args.sizes.split(",")]
    rows = []
    for megabytes in sizes:
        damaged = build(work, megabytes)
        out = work / f"out-{megabytes}.shk"
        ours, ours_exit = peak_kb([tool, "salvage", str(damaged), str(out)])
        peer_dir = work / f"nulib2-{megabytes}"
        peer_dir.mkdir()
        theirs, _ = peak_kb(["nulib2", "-x", str(damaged)], cwd=peer_dir)
        tested = subprocess.run(["nulib2", "-i", str(out)], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL).returncode
        rows.append((megabytes, damaged.stat().st_size, ours, theirs, ours_exit, tested,
                     out.stat().st_size if out.exists() else 0))
        shutil.rmtree(peer_dir)
        for path in (damaged, out):
            if path.exists():
                path.unlink()
    print(f"{'archive':>10} {'damaged bytes':>14} {'salvage OUT':>12} {'quillane KB':>12} "
          f"{'nulib2 KB':>10} {'ratio':>6} {'salvage exit':>12} {'nulib2 -i OUT':>13}")
    for megabytes, size, ours, theirs, ours_exit, tested, out_size in rows:
        print(f"{megabytes:>8}MB {size:>14} {out_size:>12} {ours:>12} {theirs:>10} "
              f"{ours / theirs:>6.2f} {ours_exit:>12} {tested:>13}")
    if len(rows) > 1:
        (small, _, ours_small, theirs_small, *_), (large, _, ours_large, theirs_large, *_) = rows[0], rows[-1]
        print(f"growth from {small} MB to {large} MB of archive: quillane-tool salvage "
              f"{ours_large - ours_small:+d} KB, nulib2 -x {theirs_large - theirs_small:+d} KB")
    shutil.rmtree(work, ignore_errors=True)
    return 0 if all(r[4] == 0 and r[5] == 0 for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
