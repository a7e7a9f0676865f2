#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Quillane against nulib2 on four archives, side by side, in one run.

  a: 2,000 files, about 20 MB (text, binary, random; one in ten with a resource fork)
  b: 21,000 small text files
  c: one 210 MB file
  d: 100,000 tiny files in deep folders

Prints one row per target with "met" or "NOT met", then "targets met: K of N" and the rows
not met:
  - list, tree, quillane-quicklook, quillane-mdimport within 1.5x of `nulib2 -t` on a, b, d;
    the hosts also on c (they read only headers); list and tree on c are shown, not counted;
  - their peak memory under 32 MB on every archive;
  - open against `nulib2 -xe`: at most 0.5x on a with 4 or more cores (1.0x with 2 or 3),
    1.0x on b, c, d; and at most 1.2x with one core (both pinned to one CPU);
  - full save (every record compressed again: the mirror's open state is removed first) in
    none, LZW/2, deflate, bzip2 against `nulib2 -aer`: at most 1.0x on a, b, c;
    on d LZW/2 only, at most 0.5x of the time nulib2 took to build d (NAME.nulib2-aer);
  - a save after one change (a file's date) and after one file added, on a and c: at most
    0.1x of our full LZW/2 save;
  - peak memory of open and of every save of c under 64 MB;
  - the mirror on disk within 1.2x of `nulib2 -xe`'s tree;
  - growth from b to d at most 6x for every operation timed on both: our minimum on d over
    our minimum on b.

Timing: the commands compared are run in turn (ours, peer, ours, peer, ...) for up to
--rounds rounds; a group stops early once its rounds have taken --budget seconds (at least
one round), so slow tasks get fewer rounds. Ratios compare the minima (the median ratio is
printed beside them); peak memory is the largest of the rounds. Wall time and peak memory
come from wait4() in bench/timed-run.c (compiled into the work folder on first use), which
starts each command. The core count and the load average are printed at the start and the end.

The archives and the trees they are made from live in the data folder (--data, by default
the work folder): NAME.shk, files-NAME/, NAME.nulib2-aer (the time of `nulib2 -aer` that
made it). Missing ones are made there, once (nulib2 needs over 20 minutes for d, which is
quadratic there); an archive whose NAME.shk.part exists is being made elsewhere and is
skipped. The data folder is only read otherwise. Scratch files go under --work.

Usage: bench/scale-bench.py [--build DIR] [--data DIR] [--work DIR] [--only a,b,c,d]
       [--tasks read,save] [--rounds N] [--budget SECONDS] [--cores K] [--one-cpu CPU]
(--tasks read: list, tree, the hosts, open and mirror size; save: the saves, which need the
open's mirror, so they run the open too. --cores K: run everything on K CPUs of those
allowed (K = 1 makes every open row a one-core row). --one-cpu: the CPU of the one-core open
rows, by default the last one allowed.)
Needs: nulib2, python3, du, a C compiler (cc), a build of quillane-tool and the hosts (by default build/bench,
a Release build made here). Not part of the tests.
"""
import argparse
import concurrent.futures
import dataclasses
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
READ_TASKS = ("list", "tree", "quicklook", "mdimport")
FORMATS = [("none", "0", ["-0"]), ("LZW/2", "3", []), ("deflate", "6", ["-z"]),
           ("bzip2", "7", ["-zz"])]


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


# --- running and timing -------------------------------------------------------------------

@dataclasses.dataclass
class Command:
    """One program to time. `before` runs untimed ahead of each run; `after` gets its output."""
    argv: list
    cwd: str = None
    env: dict = None
    cpus: set = None
    before: object = None
    after: object = None


LAUNCHER = {}  # "path": the compiled bench/timed-run.c


def launcher():
    """bench/timed-run.c, compiled once into the work folder (or the temporary folder)."""
    if "path" not in LAUNCHER:
        source = os.path.join(ROOT, "bench", "timed-run.c")
        folder = LAUNCHER.get("folder") or tempfile.gettempdir()
        target = os.path.join(folder, "timed-run")
        if not os.path.exists(target) or os.path.getmtime(target) < os.path.getmtime(source):
            subprocess.run([os.environ.get("CC", "cc"), "-O2", "-o", target, source], check=True)
        LAUNCHER["path"] = target
    return LAUNCHER["path"]


def run_once(command, output):
    """(wall seconds, peak MB, stdout) of one run of `command`; fails loudly."""
    if command.before:
        command.before()
    allowed = os.sched_getaffinity(0)
    report = output + ".report"
    with open(output, "w+b") as out, tempfile.TemporaryFile() as err:
        if command.cpus:
            os.sched_setaffinity(0, command.cpus)  # the child inherits it
        try:
            subprocess.run([launcher(), report] + command.argv, cwd=command.cwd, env=command.env,
                           stdout=out, stderr=err, check=True)
        finally:
            os.sched_setaffinity(0, allowed)
        with open(report) as f:
            wall, peak_kb, status = f.read().split()
        if status != "0":
            err.seek(0)
            sys.exit("failed (%s): %s\n%s" % (status, " ".join(command.argv),
                                               err.read().decode(errors="replace")[-2000:]))
        out.seek(0)
        text = out.read().decode(errors="replace")
    if command.after:
        command.after(text)
    return float(wall), int(peak_kb) / 1024.0, text


def timed(argv, cwd=None, env=None):
    """(seconds, peak MB, stdout) of one run of argv."""
    with tempfile.TemporaryDirectory() as folder:
        return run_once(Command(argv, cwd, env), os.path.join(folder, "stdout"))


@dataclasses.dataclass
class Sample:
    """The rounds of one command: wall times and the largest peak memory."""
    times: list
    peak_mb: float

    @property
    def best(self):
        return min(self.times)

    @property
    def median(self):
        return statistics.median(self.times)

    @property
    def rounds(self):
        return len(self.times)


def interleaved(commands, rounds, budget, output):
    """Runs the commands in turn, round after round; one Sample per command."""
    times = [[] for _ in commands]
    peaks = [0.0 for _ in commands]
    spent = 0.0
    for _ in range(rounds):
        for i, command in enumerate(commands):
            wall, mb, _ = run_once(command, output)
            times[i].append(wall)
            peaks[i] = max(peaks[i], mb)
            spent += wall
        if spent >= budget:
            break
    return [Sample(t, p) for t, p in zip(times, peaks)]


def disk_kb(path):
    out = subprocess.run(["du", "-sk", path], stdout=subprocess.PIPE, check=True).stdout
    return int(out.split()[0])


def remove_tree(path, workers=8):
    """shutil.rmtree, with the folders some levels down removed side by side: on a loaded disk
    one remover takes minutes for the 100,000 files of d's mirror."""
    if not os.path.lexists(path):
        return
    if not os.path.isdir(path) or os.path.islink(path):
        os.remove(path)
        return
    level = [path]
    while len(level) < 4 * workers:
        below = [entry.path for folder in level if os.path.isdir(folder) and not os.path.islink(folder)
                 for entry in os.scandir(folder)]
        if not any(os.path.isdir(p) and not os.path.islink(p) for p in below):
            break
        level = below
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        list(pool.map(remove_tree_serially, level))
    shutil.rmtree(path, ignore_errors=True)


def remove_tree_serially(path):
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path, ignore_errors=True)
    elif os.path.lexists(path):
        os.remove(path)


def fresh_folder(path):
    remove_tree(path)
    os.makedirs(path)


# --- targets ------------------------------------------------------------------------------

@dataclasses.dataclass
class Row:
    """One target: `value` (a ratio or MB) must stay within `limit`."""
    what: str
    archive: str
    value: float
    limit: float
    kind: str  # "time", "memory", "size" or "growth"
    ours: object = None
    peer: object = None
    counted: bool = True

    @property
    def met(self):
        return self.value < self.limit if self.kind == "memory" else self.value <= self.limit

    @property
    def verdict(self):
        word = "met" if self.met else "NOT met"
        return word if self.counted else "(%s; not a target)" % word


class Results:
    def __init__(self):
        self.rows = []
        self.ours = {}  # (task, archive) -> Sample, for the growth rows

    def time_row(self, task, peer_name, archive, ours, peer, limit, counted=True):
        self.rows.append(Row("%s vs %s" % (task, peer_name), archive, ours.best / max(peer.best, 1e-4),
                             limit, "time", ours, peer, counted))
        self.ours[(task, archive)] = ours

    def memory_row(self, task, archive, sample, limit):
        self.rows.append(Row("memory of " + task, archive, sample.peak_mb, limit, "memory", sample))

    def size_row(self, archive, ours_kb, peer_kb):
        self.rows.append(Row("mirror size vs nulib2 -xe tree", archive, ours_kb / max(peer_kb, 1), 1.2,
                             "size", ours_kb, peer_kb))

    def growth_rows(self):
        tasks = [t for t, n in self.ours if n == "b" and (t, "d") in self.ours]
        for task in tasks:
            b, d = self.ours[(task, "b")], self.ours[(task, "d")]
            self.rows.append(Row("growth b to d of " + task, "b-d", d.best / max(b.best, 1e-4), 6.0,
                                 "growth", b, d))


def seconds(value):
    return "%.1fms" % (value * 1000) if value < 1 else "%.2fs" % value


def columns(row):
    """rounds, ours min, ours median, ours MB, peer min, peer median, peer MB, value, limit"""
    if row.kind == "time":
        ours, peer = row.ours, row.peer
        return (ours.rounds, seconds(ours.best), seconds(ours.median), "%.1f" % ours.peak_mb,
                seconds(peer.best), seconds(peer.median), "%.1f" % peer.peak_mb,
                "%.2fx" % row.value, "%.2fx" % row.limit)
    if row.kind == "memory":
        return (row.ours.rounds, "", "", "%.1f" % row.value, "", "", "", "%.1fMB" % row.value,
                "%.0fMB" % row.limit)
    if row.kind == "size":
        return ("", "%.0fMB" % (row.ours / 1024), "", "", "%.0fMB" % (row.peer / 1024), "", "",
                "%.2fx" % row.value, "%.2fx" % row.limit)
    return ("", "b " + seconds(row.ours.best), "", "", "d " + seconds(row.peer.best), "", "",
            "%.2fx" % row.value, "%.2fx" % row.limit)


LAYOUT = "%-38s %-3s %6s %9s %9s %7s %9s %9s %7s %8s %7s  %s"


def print_table(rows):
    print(LAYOUT % ("target", "arc", "rounds", "ours min", "ours med", "ours MB", "peer min",
                    "peer med", "peer MB", "ratio", "limit", "result"))
    for row in rows:
        line = LAYOUT % ((row.what, row.archive) + columns(row) + (row.verdict,))
        if row.kind == "time":
            line += "  (median ratio %.2fx)" % (row.ours.median / max(row.peer.median, 1e-4))
        print(line)


def print_summary(rows):
    counted = [r for r in rows if r.counted]
    missed = [r for r in counted if not r.met]
    print()
    print("targets met: %d of %d" % (len(counted) - len(missed), len(counted)))
    for r in missed:
        print("  NOT met: %s %s (%.2f%s, limit %.2f%s)" % (
            r.what, r.archive, r.value, " MB" if r.kind == "memory" else "x", r.limit,
            " MB" if r.kind == "memory" else "x"))


# --- the tasks ----------------------------------------------------------------------------

class Bench:
    def __init__(self, args, programs):
        self.args = args
        self.tool, self.quicklook, self.mdimport = programs
        self.results = Results()
        self.cores = len(os.sched_getaffinity(0))

    def group(self, label, commands):
        start = time.monotonic()
        samples = interleaved(commands, self.args.rounds, self.args.budget, self.output)
        print("  %s %s: %d rounds in %.1f s" % (self.name, label, samples[0].rounds,
                                                time.monotonic() - start), file=sys.stderr)
        return samples

    def start_archive(self, name):
        self.name = name
        data = self.args.data
        self.files = os.path.join(data, "files-" + name)
        self.archive = os.path.join(data, name + ".shk")
        self.scratch = os.path.join(self.args.work, "scratch")
        fresh_folder(self.scratch)
        self.output = os.path.join(self.scratch, "stdout")
        self.env = dict(os.environ, TMPDIR=self.scratch)

    def read_tasks(self):
        preview = os.path.join(self.scratch, "preview")
        peer, *ours = self.group("list, tree, hosts", [
            Command(["nulib2", "-t", self.archive]),
            Command([self.tool, "list", self.archive]),
            Command([self.tool, "tree", self.archive]),
            Command([self.quicklook, self.archive, "-o", preview], env=self.env),
            Command([self.mdimport, self.archive], env=self.env)])
        for task, sample in zip(READ_TASKS, ours):
            hosts_only = self.name == "c" and task in ("list", "tree")
            self.results.time_row(task, "nulib2 -t", self.name, sample, peer, 1.5, not hosts_only)
        for task, sample in zip(READ_TASKS, ours):
            self.results.memory_row(task, self.name, sample, 32)
        remove_tree(preview)

    def open_pair(self, cpus=None):
        """Our open and nulib2 -xe in turn; returns both Samples, our last mirror, its tree."""
        extracted = os.path.join(self.scratch, "nulib2-x")
        mirrors = []

        def keep_last(text):
            if mirrors:
                remove_tree(mirrors.pop())
            mirrors.append(text.strip().splitlines()[-1])

        ours, peer = self.group("open" if not cpus else "open on CPU %s" % min(cpus), [
            Command([self.tool, "open", self.archive], env=self.env, cpus=cpus, after=keep_last),
            Command(["nulib2", "-xe", self.archive], cwd=extracted, cpus=cpus,
                    before=lambda: fresh_folder(extracted))])
        return ours, peer, mirrors[0], extracted

    def open_limit(self, cores):
        if cores == 1:
            return 1.2
        return 0.5 if self.name == "a" and cores >= 4 else 1.0

    def open_tasks(self):
        ours, peer, mirror, extracted = self.open_pair()
        self.results.time_row("open", "nulib2 -xe", self.name, ours, peer, self.open_limit(self.cores))
        if self.name == "c":
            self.results.memory_row("open", self.name, ours, 64)
        self.results.size_row(self.name, disk_kb(mirror), disk_kb(extracted))
        remove_tree(extracted)
        if self.cores > 1:
            one, peer_one, other, _ = self.open_pair({self.args.one_cpu})
            self.results.time_row("open, one core", "nulib2 -xe", self.name, one, peer_one, 1.2)
            remove_tree(other)
            remove_tree(extracted)
        return mirror

    def full_saves(self, mirror):
        full_lzw = None
        for label, ours_format, flags in FORMATS:
            if self.name == "d" and label != "LZW/2":
                continue  # nulib2 takes over 20 minutes per save of d
            out = os.path.join(self.scratch, "full-%s.shk" % ours_format)
            theirs_out = os.path.join(self.scratch, "nulib2-%s.shk" % ours_format)
            ours_save = Command([self.tool, "save", mirror, out, "--compression", ours_format],
                                before=lambda: full_save_of(mirror, out))
            if self.name == "d":
                ours, = self.group("save " + label, [ours_save])
                peer = self.build_time()
            else:
                ours, peer = self.group("save " + label, [ours_save, Command(
                    ["nulib2", "-aer"] + flags + [theirs_out, "."], cwd=self.files,
                    before=lambda: remove(theirs_out))])
            remove(out)
            remove(theirs_out)
            peer_name = "nulib2 -aer" if self.name != "d" else "nulib2 -aer (d's build)"
            self.results.time_row("save " + label, peer_name, self.name, ours, peer,
                                  0.5 if self.name == "d" else 1.0)
            if self.name == "c":
                self.results.memory_row("save " + label, self.name, ours, 64)
            if label == "LZW/2":
                full_lzw = ours
        return full_lzw

    def build_time(self):
        with open(os.path.join(self.args.data, self.name + ".nulib2-aer")) as f:
            secs, mb = (float(x) for x in f.read().split())
        return Sample([secs], mb)

    def small_saves(self, full_lzw):
        """A save after one change, and after one file added, of a copy of the archive."""
        copy = os.path.join(self.scratch, "copy.shk")
        shutil.copyfile(self.archive, copy)
        again = timed([self.tool, "open", copy], env=self.env)[2].strip().splitlines()[-1]
        touched = first_file(again)
        count = [0]

        def change():  # a file's modification date is an attribute of its record
            count[0] += 1
            os.utime(touched, (1_000_000_000 + 3600 * count[0],) * 2)

        def add():  # a copy with its attributes (copy2 copies xattrs) is one new record;
            count[0] += 1  # cut to 16 KB, so that on c it measures adding, not compressing
            added = "%sNEW%d" % (touched, count[0])
            shutil.copy2(touched, added)
            if os.path.getsize(added) > 16384:
                os.truncate(added, 16384)

        save = [self.tool, "save", again, copy, "--compression", "3"]
        for task, step in (("save after one change", change), ("save after one added", add)):
            ours, = self.group(task, [Command(save, before=step)])
            self.results.time_row(task, "our full save", self.name, ours, full_lzw, 0.1)
            if self.name == "c":
                self.results.memory_row(task, self.name, ours, 64)


def full_save_of(mirror, out):
    """Before a full save: without the open's record of what the mirror looked like, a save
    cannot tell that a file is unchanged and so copies no record as it is (the archives hold
    LZW/2 records, and an LZW/2 save of an untouched mirror would otherwise copy them all)."""
    remove(os.path.join(mirror, ".QuillaneOpenState"))
    remove(out)


def remove(path):
    if os.path.exists(path):
        os.remove(path)


def first_file(folder):
    for top, _, names in os.walk(folder):
        visible = sorted(n for n in names if not n.startswith("."))
        if visible:
            return os.path.join(top, visible[0])
    sys.exit("scale-bench: no file in the mirror %s" % folder)


# --- set-up -------------------------------------------------------------------------------

def find_programs(build):
    names = ("quillane-tool", "quillane-quicklook", "quillane-mdimport")

    def program(name):
        for place in (os.path.join(build, "bin", name), os.path.join(build, "tools", name, name)):
            if os.path.isfile(place):
                return os.path.abspath(place)
        return None

    if not all(program(n) for n in names):
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                        "-DQUILLANE_BUILD_GUI=OFF", "-DQUILLANE_BUILD_TESTS=OFF"], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "-j3", "--target"] + list(names), check=True,
                       stdout=subprocess.DEVNULL)
    return tuple(program(n) for n in names)


def ensure_archive(data, name):
    """True when NAME.shk is in the data folder (made there if it is missing)."""
    archive = os.path.join(data, name + ".shk")
    if os.path.exists(archive):
        return True
    if os.path.exists(archive + ".part"):
        print("scale-bench: %s.part is still being made; %s skipped" % (archive, name), file=sys.stderr)
        return False
    files = os.path.join(data, "files-" + name)
    if not os.path.isdir(files):
        print("generating %s ..." % name, file=sys.stderr)
        generate(name, files)
    print("nulib2 -aer %s ..." % name, file=sys.stderr)
    secs, mb, _ = timed(["nulib2", "-aer", archive + ".part", "."], cwd=files)
    os.rename(archive + ".part", archive)
    with open(os.path.join(data, name + ".nulib2-aer"), "w") as f:
        f.write("%f %f\n" % (secs, mb))
    return True


def machine(when):
    return "%s: %d cores (%d online), load average %.2f %.2f %.2f, %s" % (
        when, len(os.sched_getaffinity(0)), os.cpu_count(), *os.getloadavg(),
        time.strftime("%H:%M:%S UTC", time.gmtime()))


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "bench"),
                        help="build folder of the programs (default: build/bench, made if missing)")
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "quillane-scale-bench"),
                        help="scratch folder (default: %(default)s)")
    parser.add_argument("--data", help="archives and their trees (default: the work folder)")
    parser.add_argument("--only", default="a,b,c,d", help="archives to run (default: %(default)s)")
    parser.add_argument("--tasks", default="read,save", help="read, save or both (default: both)")
    parser.add_argument("--rounds", type=int, default=5, help="rounds at most (default: %(default)s)")
    parser.add_argument("--budget", type=float, default=60.0,
                        help="seconds after which a group starts no more rounds (default: %(default)s)")
    parser.add_argument("--cores", type=int, help="run everything on this many of the allowed CPUs")
    parser.add_argument("--one-cpu", type=int, help="CPU of the one-core open rows (default: the last)")
    args = parser.parse_args()
    args.tasks = set(args.tasks.split(","))
    if not args.tasks or not args.tasks <= {"read", "save"}:
        parser.error("--tasks takes read, save or both")
    if args.rounds < 1:
        parser.error("--rounds takes a number from 1")
    args.data = os.path.abspath(args.data or args.work)
    args.work = os.path.abspath(args.work)
    allowed = sorted(os.sched_getaffinity(0))
    if args.cores:
        if not 1 <= args.cores <= len(allowed):
            parser.error("--cores takes 1 to %d here" % len(allowed))
        allowed = allowed[:args.cores]
        os.sched_setaffinity(0, allowed)
    if args.one_cpu is None:
        args.one_cpu = allowed[-1]
    elif args.one_cpu not in allowed:
        parser.error("--one-cpu takes one of %s" % allowed)
    return args


def main():
    args = parse_arguments()
    for tool in ("nulib2", "du"):
        if not shutil.which(tool):
            sys.exit("scale-bench: %s is needed" % tool)
    programs = find_programs(args.build)
    os.makedirs(args.work, exist_ok=True)
    LAUNCHER["folder"] = args.work
    print(machine("start"), flush=True)
    print("data %s, work %s, up to %d rounds, %.0f s a group" % (args.data, args.work, args.rounds,
                                                                 args.budget), flush=True)
    bench = Bench(args, programs)
    for name in args.only.split(","):
        if not ensure_archive(args.data, name):
            continue
        print("%s: %s ..." % (time.strftime("%H:%M:%S", time.gmtime()), name), file=sys.stderr)
        bench.start_archive(name)
        if "read" in args.tasks:
            bench.read_tasks()
        mirror = bench.open_tasks()
        if "save" in args.tasks:
            full_lzw = bench.full_saves(mirror)
            if name in ("a", "c"):
                bench.small_saves(full_lzw)
        remove_tree(bench.scratch)
    bench.results.growth_rows()
    print()
    print_table(bench.results.rows)
    print("(times: min and median of the rounds, run in turn with the peer; ratio = our min /"
          " peer min; growth = our min on d / our min on b)")
    if "save" in args.tasks and "d" in args.only.split(","):
        print("(d: the saves in none, deflate and bzip2 are not timed: nulib2 takes over 20"
              " minutes for each)")
    print_summary(bench.results.rows)
    print(machine("end"))


if __name__ == "__main__":
    main()
