#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Runs the document benchmarks side by side with nulib2 and prints one table:
#   open:  quillane-tool open ARCHIVE          against  nulib2 -xe ARCHIVE
#   save:  quillane-tool save MIRROR OUT (LZW/2) against  nulib2 -ae OUT FILES (LZW/2)
#   tree:  the display tree build for 10,000 and 100,000 paths (Google Benchmark)
# on a synthetic archive of 2,000 files (about 20 MB of text, binary and random data, some
# with resource forks, in nested folders). Needs cmake, nulib2, hyperfine, python3 and
# Google Benchmark (Debian: cmake nulib2 hyperfine python3 libbenchmark-dev).
# Usage: bench/run-benchmarks.sh [BUILD_DIR]   (default build/bench, a Release build)
# RUNS=N sets hyperfine's runs (10); KEEP_WORK=1 keeps the synthetic files and archive;
# GENERATE_ONLY=1 stops after making them. Run it on a quiet machine: the figures are wall time.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build/bench}
RUNS=${RUNS:-10}
for tool in cmake nulib2 hyperfine python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "run-benchmarks: $tool is needed" >&2; exit 1; }
done

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUILLANE_BUILD_GUI=OFF -DQUILLANE_BUILD_TESTS=OFF >/dev/null 2>&1
cmake --build "$BUILD" -j 4 --target quillane-tool quillane_tree_bench >/dev/null 2>&1
TOOL="$BUILD/tools/quillane-tool/quillane-tool"
TREE_BENCH="$BUILD/bench/quillane_tree_bench"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quillane-bench.XXXXXX")
if [ -n "${KEEP_WORK:-}" ]; then echo "work folder: $WORK" >&2; else trap 'rm -rf "$WORK"' EXIT; fi
mkdir -p "$WORK/files" "$WORK/tmp"

# 2,000 files in nested folders; NAPS names (NAME#TTAAAA, and NAME#TTAAAAr for a resource fork)
# carry the ProDOS types through nulib2 -e.
python3 - "$WORK/files" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(2000)
words = b"the quick brown fox jumps over a lazy dog apple shrinkit prodos volume catalog ".split()
total = 0
for i in range(2000):
    folder = os.path.join(root, "D%02d" % (i % 20), "S%d" % (i % 7))
    os.makedirs(folder, exist_ok=True)
    size = rng.randint(2000, 18000)
    kind = i % 3
    if kind == 0:      # text
        data = b" ".join(rng.choice(words) for _ in range(size // 5))[:size]
        name = "TEXT%04d#040000" % i
    elif kind == 1:    # binary: structured, partly repetitive
        data = bytes((k * 7 + (k >> 5) + i) & 0xFF if (k // 64) % 3 else 0 for k in range(size))
        name = "BIN%04d#062000" % i
    else:              # random
        data = rng.randbytes(size)
        name = "RND%04d#000000" % i
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
    total += len(data)
    if i % 10 == 0:    # one file in ten gets a resource fork
        fork = rng.randbytes(rng.randint(500, 4000))
        with open(os.path.join(folder, name + "r"), "wb") as f:
            f.write(fork)
        total += len(fork)
print("synthetic files: 2000, %.1f MB" % (total / 1e6), file=sys.stderr)
PY

(cd "$WORK/files" && find . -type f | sed 's|^\./||' | sort > "$WORK/list" && xargs nulib2 -ae "$WORK/synthetic.shk" < "$WORK/list" >/dev/null)
echo "synthetic archive: $(wc -c < "$WORK/synthetic.shk") bytes, $(nulib2 -t "$WORK/synthetic.shk" | wc -l) records" >&2

MIRROR=$(TMPDIR="$WORK/keep" sh -c 'mkdir -p "$TMPDIR" && "$0" open "$1"' "$TOOL" "$WORK/synthetic.shk")

export TMPDIR_BENCH="$WORK/tmp"
[ -n "${GENERATE_ONLY:-}" ] && exit 0
hyperfine --runs "$RUNS" --warmup 1 --export-json "$WORK/open.json" \
    --prepare "rm -rf '$WORK/tmp/Quillane' '$WORK/x' && mkdir -p '$WORK/x'" \
    -n "quillane-tool open" "TMPDIR='$WORK/tmp' '$TOOL' open '$WORK/synthetic.shk'" \
    -n "nulib2 -xe" "cd '$WORK/x' && nulib2 -xe '$WORK/synthetic.shk'" >/dev/null 2>"$WORK/hyperfine.log"
hyperfine --runs "$RUNS" --warmup 1 --export-json "$WORK/save.json" \
    --prepare "rm -f '$WORK/out1.shk' '$WORK/out2.shk'" \
    -n "quillane-tool save (LZW/2)" "'$TOOL' save '$MIRROR' '$WORK/out1.shk' --compression 3" \
    -n "nulib2 -ae (LZW/2)" "cd '$WORK/files' && xargs nulib2 -ae '$WORK/out2.shk' < '$WORK/list'" >/dev/null 2>>"$WORK/hyperfine.log"
"$TREE_BENCH" --benchmark_filter='BM_TreeBuild(Nested|Flat)/(10000|100000)$' --benchmark_format=json \
    --benchmark_min_time=0.5 > "$WORK/tree.json" 2>/dev/null

python3 - "$WORK" <<'PY'
import json, sys
work = sys.argv[1]
def pair(name):
    results = json.load(open("%s/%s.json" % (work, name)))["results"]
    return [(r["command"], r["mean"], r["stddev"] or 0.0) for r in results]
print()
print("%-28s %12s %10s" % ("command", "mean (s)", "stddev"))
for name in ("open", "save"):
    (ours, m1, s1), (theirs, m2, s2) = pair(name)
    print("%-28s %12.3f %10.3f" % (ours, m1, s1))
    print("%-28s %12.3f %10.3f" % (theirs, m2, s2))
    ratio = m1 / m2
    print("  -> %s: %.2fx nulib2 (target 1.2x: %s)" % (name, ratio, "met" if ratio <= 1.2 else "NOT met"))
tree = json.load(open("%s/tree.json" % work))["benchmarks"]
print()
print("%-32s %12s" % ("tree build", "time (ms)"))
times = {}
for b in tree:
    if "real_time" not in b or b.get("run_type") == "aggregate":
        continue
    times[b["name"]] = b["real_time"] if b["time_unit"] == "ms" else b["real_time"] / 1e6
    print("%-32s %12.2f" % (b["name"], times[b["name"]]))
import math
for shape in ("Nested", "Flat"):
    a, b = times.get("BM_TreeBuild%s/10000" % shape), times.get("BM_TreeBuild%s/100000" % shape)
    if a and b:
        nlogn = (100000 * math.log(100000)) / (10000 * math.log(10000))
        print("  -> %s: 10k to 100k grows %.1fx; n log n would be %.1fx" % (shape.lower(), b / a, nlogn))
PY
