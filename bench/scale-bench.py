#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Quillane against nulib2 on four archives, side by side, in one run.

  a: 2,000 files, about 20 MB (text, binary, random; one in ten with a resource fork)
  b: 21,000 small text files
  c: one 210 MB file
  d: 100,000 tiny files in deep folders

For each archive: list, tree, quillane-quicklook and quillane-mdimport against `nulib2 -t`;
open against `nulib2 -xe`; full save in every compression nulib2 offers (none, LZW/2, deflate,
bzip2) against `nulib2 -aer`; a save after touching one file, and after adding one, against
the full save; the mirror's size on disk against `nulib2 -xe`'s tree. Wall time and peak memory come from
/usr/bin/time. Prints one table with each ratio and whether the target is met.

The archives are made by nulib2 (-aer, LZW/2) from generated files, once, in the work folder
(kept between runs: nulib2 needs over 20 minutes for d, which is quadratic there); the time of
that build is the `nulib2 -aer` figure for d's LZW/2 save. Not part of the tests.

Usage: bench/scale-bench.py [--build DIR] [--work DIR] [--only a,b,c,d] [--tasks read,save]
(--tasks read: list, tree, the hosts, open and mirror size; save: the saves, which need the
open's mirror, so they run the open too)
Needs: nulib2, python3, /usr/bin/time (Debian: time), a build of quillane-tool and the hosts
(by default build/bench, a Release build made here).
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def generate(kind, root):
    rng = random.Random(15)
    words = b"the quick brown fox jumps over a lazy dog apple shrinkit prodos volume catalog ".split()

    def text(n):
        return b" ".join(rng.choice(words) for _ in range(n // 5 + 1))[:n]

    def put(path, data):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    if kind == "a":
        for i in range(2000):
            folder = os.path.join(root, "D%02d" % (i % 20), "S%d" % (i % 7))
            size = rng.randint(2000, 18000)
            k = i % 3
            if k == 0:
                data, name = text(size), "TEXT%04d#040000" % i
            elif k == 1:
                data = bytes((j * 7 + (j >> 5) + i) & 0xFF if (j // 64) % 3 else 0 for j in range(size))
                name = "BIN%04d#062000" % i
            else:
                data, name = rng.randbytes(size), "RND%04d#000000" % i
            put(os.path.join(folder, name), data)
            if i % 10 == 0:
                put(os.path.join(folder, name + "r"), rng.randbytes(rng.randint(500, 4000)))
    elif kind == "b":
        for i in range(21000):
            put(os.path.join(root, "F%03d" % (i // 100), "SMALL%05d#040000" % i),
                text(rng.randint(200, 2000)))
    elif kind == "c":
        os.makedirs(root, exist_ok=True)
        with open(os.path.join(root, "BIG#060000"), "wb") as f:
            for _ in range(210):
                chunk = bytearray(text(1 << 20))
                for k in range(0, len(chunk), 97):
                    chunk[k] = rng.randrange(256)
                f.write(chunk)
    elif kind == "d":
        for i in range(100000):
            folder = os.path.join(root, "A%d" % (i % 10), "B%d" % (i // 10 % 10),
                                  "C%d" % (i // 100 % 10), "E%d" % (i // 1000 % 10), "G%d" % (i // 10000))
            put(os.path.join(folder, "T%06d" % i), text(rng.randint(1, 64)))


def timed(argv, cwd=None, env=None):
    """(seconds, peak MB, stdout) of one run; fails loudly."""
    with tempfile.NamedTemporaryFile("r") as report:
        full = ["/usr/bin/time", "-f", "%e %M", "-o", report.name] + argv
        start = time.monotonic()
        done = subprocess.run(full, cwd=cwd, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
        wall = time.monotonic() - start
        if done.returncode != 0:
            sys.exit("failed (%d): %s\n%s" % (done.returncode, " ".join(argv),
                                               done.stderr.decode(errors="replace")[-2000:]))
        fields = report.read().split()
    return wall, int(fields[-1]) / 1024.0, done.stdout.decode(errors="replace")


def disk_kb(path):
    out = subprocess.run(["du", "-sk", path], stdout=subprocess.PIPE, check=True).stdout
    return int(out.split()[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "quillane-scale-bench"))
    parser.add_argument("--only", default="a,b,c,d")
    parser.add_argument("--tasks", default="read,save")
    args = parser.parse_args()
    tasks = set(args.tasks.split(","))
    if not tasks or not tasks <= {"read", "save"}:
        sys.exit("scale-bench: --tasks takes read, save or both")
    for tool in ("nulib2", "/usr/bin/time", "du"):
        if not shutil.which(tool):
            sys.exit("scale-bench: %s is needed" % tool)

    def program(name):
        for place in (os.path.join(args.build, "bin", name),
                      os.path.join(args.build, "tools", name, name)):
            if os.path.exists(place):
                return os.path.abspath(place)
        return os.path.abspath(os.path.join(args.build, "bin", name))

    tool, quicklook, mdimport = (program(n) for n in ("quillane-tool", "quillane-quicklook",
                                                      "quillane-mdimport"))
    if not all(os.path.exists(p) for p in (tool, quicklook, mdimport)):
        subprocess.run(["cmake", "-S", ROOT, "-B", args.build, "-DCMAKE_BUILD_TYPE=Release",
                        "-DQUILLANE_BUILD_GUI=OFF", "-DQUILLANE_BUILD_TESTS=OFF"], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", args.build, "-j3", "--target", "quillane-tool",
                        "quillane-quicklook", "quillane-mdimport"], check=True, stdout=subprocess.DEVNULL)
        tool, quicklook, mdimport = (program(n) for n in ("quillane-tool", "quillane-quicklook",
                                                          "quillane-mdimport"))
    work = args.work
    os.makedirs(work, exist_ok=True)
    scratch = os.path.join(work, "scratch")
    print("cores: %d; work folder %s" % (os.cpu_count(), work), file=sys.stderr)

    rows = []  # (task, archive, ours s, ours MB, theirs s, theirs MB, ratio, target)
    ours_by = {}

    def row(task, name, ours, theirs, target, unit="time"):
        if unit == "time":
            ratio = ours[0] / max(theirs[0], 1e-3)
        else:
            ratio = ours[0] / max(theirs[0], 1)
        rows.append((task, name, ours, theirs, ratio, target, unit))
        ours_by[(task, name)] = ours

    for name in args.only.split(","):
        files = os.path.join(work, "files-" + name)
        archive = os.path.join(work, name + ".shk")
        build_time = os.path.join(work, name + ".nulib2-aer")
        if not os.path.exists(archive):
            if not os.path.isdir(files):
                print("generating %s ..." % name, file=sys.stderr)
                generate(name, files)
            print("nulib2 -aer %s ..." % name, file=sys.stderr)
            secs, mb, _ = timed(["nulib2", "-aer", archive, "."], cwd=files)
            with open(build_time, "w") as f:
                f.write("%f %f\n" % (secs, mb))
        with open(build_time) as f:
            built = tuple(float(x) for x in f.read().split())
        shutil.rmtree(scratch, ignore_errors=True)
        os.makedirs(scratch)
        env = dict(os.environ, TMPDIR=scratch)

        if "read" in tasks:
            listing = timed(["nulib2", "-t", archive])
            row("list", name, timed([tool, "list", archive]), listing, 1.5)
            row("tree", name, timed([tool, "tree", archive]), listing, 1.5)
            preview = os.path.join(scratch, "preview")
            row("quicklook", name, timed([quicklook, archive, "-o", preview]), listing, 1.5)
            row("mdimport", name, timed([mdimport, archive]), listing, 1.5)

        extracted = os.path.join(scratch, "nulib2-x")
        os.makedirs(extracted)
        theirs_open = timed(["nulib2", "-xe", archive], cwd=extracted)
        opened = timed([tool, "open", archive], env=env)
        mirror = opened[2].strip().splitlines()[-1]
        row("open", name, opened, theirs_open, 1.0 if name != "a" else 0.5)
        row("mirror size", name, (disk_kb(mirror), 0, ""), (disk_kb(extracted), 0, ""), 1.2, unit="KB")
        shutil.rmtree(extracted)
        if "save" not in tasks:
            shutil.rmtree(scratch, ignore_errors=True)
            continue

        formats = [("none", "0", ["-0"]), ("LZW/2", "3", []), ("deflate", "6", ["-z"]),
                   ("bzip2", "7", ["-zz"])]
        full_lzw = None
        for label, ours_format, flags in formats:
            if name == "d" and label != "LZW/2":
                continue  # nulib2 takes over 20 minutes per save of d
            out = os.path.join(scratch, "full-%s.shk" % ours_format)
            ours = timed([tool, "save", mirror, out, "--compression", ours_format])
            if name == "d":
                theirs = (built[0], built[1], "")
            else:
                theirs_out = os.path.join(scratch, "nulib2-%s.shk" % ours_format)
                theirs = timed(["nulib2", "-aer"] + flags + [theirs_out, "."], cwd=files)
                os.remove(theirs_out)
            row("save " + label, name, ours, theirs, 0.5 if name == "d" else 1.0)
            if label == "LZW/2":
                full_lzw = ours
            os.remove(out)

        # A save after a change: the mirror of a copy of the archive, one file touched (its
        # modification date is an attribute of its record), saved back over the copy.
        copy = os.path.join(scratch, "copy.shk")
        shutil.copyfile(archive, copy)
        again = timed([tool, "open", copy], env=env)[2].strip().splitlines()[-1]
        touched = None
        for top, _, names in os.walk(again):
            visible = [n for n in names if not n.startswith(".")]
            if visible:
                touched = os.path.join(top, visible[0])
                break
        os.utime(touched, (1_000_000_000, 1_000_000_000))
        row("save after one change", name, timed([tool, "save", again, copy, "--compression", "3"]),
            full_lzw, 0.1)
        # And after one file added: a copy of that file with its attributes (shutil.copy2
        # copies extended attributes) under a new name is one new record. It is cut to at most
        # 16 KB, so that on c the row measures adding a file, not compressing a second 210 MB.
        shutil.copy2(touched, touched + "NEW")
        if os.path.getsize(touched + "NEW") > 16384:
            os.truncate(touched + "NEW", 16384)
        row("save after one added", name, timed([tool, "save", again, copy, "--compression", "3"]),
            full_lzw, 0.1)
        shutil.rmtree(scratch, ignore_errors=True)

    print()
    print("%-22s %-3s %10s %9s %10s %9s %8s %7s  %s" % (
        "task", "arc", "ours", "ours MB", "peer", "peer MB", "ratio", "target", "met"))
    for task, name, ours, theirs, ratio, target, unit in rows:
        if unit == "KB":
            print("%-22s %-3s %8.0fMB %9s %8.0fMB %9s %7.2fx %6.2fx  %s" % (
                task, name, ours[0] / 1024, "", theirs[0] / 1024, "", ratio, target,
                "met" if ratio <= target else "NOT met"))
            continue
        print("%-22s %-3s %9.2fs %9.1f %9.2fs %9.1f %7.2fx %6.2fx  %s" % (
            task, name, ours[0], ours[1], theirs[0], theirs[1], ratio, target,
            "met" if ratio <= target else "NOT met"))
    print("(peer: nulib2 -t for list/tree/quicklook/mdimport, nulib2 -xe for open and mirror size,"
          " nulib2 -aer for full saves, our full LZW/2 save for the save after one change)")
    memory = [(t, n, o[1]) for t, n, o, _, _, _, u in rows if u == "time" and n == "c"
              and (t == "open" or t.startswith("save"))]
    for task, name, mb in memory:
        print("memory %-20s %s: %.1f MB (target under 64 MB: %s)" % (
            task, name, mb, "met" if mb < 64 else "NOT met"))
    for task, name, ours, _, _, _, unit in rows:
        if unit == "time" and task in ("list", "tree", "quicklook", "mdimport"):
            print("memory %-20s %s: %.1f MB (target under 32 MB: %s)" % (
                task, name, ours[1], "met" if ours[1] < 32 else "NOT met"))
    growth = sorted({t for t, n in ours_by if n == "b" and (t, "d") in ours_by})
    for task in growth:
        b, d = ours_by[(task, "b")][0], ours_by[(task, "d")][0]
        print("growth b to d %-20s %6.2fx (target at most 6x: %s)" % (
            task, d / max(b, 1e-3), "met" if d / max(b, 1e-3) <= 6 else "NOT met"))


if __name__ == "__main__":
    main()
