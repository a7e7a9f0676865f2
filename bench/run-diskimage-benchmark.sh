#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Disk image listing, side by side with nulib2 on the same archives:
#   open:  probe and list (with the copy of the image the reader keeps) an 800K floppy and
#          32 MB volumes of 1,250, 2,500 and 5,000 files in nested folders (in process)
#   walk:  the directory walk alone on the same 32 MB volumes: it grows with the files
#   tree:  quillane-tool tree ARCHIVE (open, extract, list the disk's files) against
#          nulib2 -v ARCHIVE (which lists the disk record only), for the 800K and the 32 MB disk
# Needs cmake, nulib2, hyperfine and Google Benchmark (Debian: libbenchmark-dev). Not a test:
# the figures are wall time, run it on a quiet machine.
# Usage: bench/run-diskimage-benchmark.sh [BUILD_DIR]   (default build/bench, a Release build)
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build/bench}
RUNS=${RUNS:-10}
for tool in cmake nulib2 hyperfine; do
    command -v "$tool" >/dev/null 2>&1 || { echo "run-diskimage-benchmark: $tool is needed" >&2; exit 1; }
done

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUILLANE_BUILD_GUI=OFF -DQUILLANE_BUILD_TESTS=OFF >/dev/null 2>&1
cmake --build "$BUILD" -j 3 --target quillane-tool quillane_diskimage_bench >/dev/null 2>&1
TOOL="$BUILD/tools/quillane-tool/quillane-tool"
BENCH="$BUILD/bench/quillane_diskimage_bench"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quillane-diskbench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/tmp"

echo "== listing in process (DiskImage::open, ProdosVolume::list)"
"$BENCH" --benchmark_format=console 2>/dev/null | grep -E '^BM_|^Benchmark|^-'

# The same volumes as image files in archives: the bench program writes them on request.
QUILLANE_BENCH_WRITE="$WORK" "$BENCH" --benchmark_filter=NONE >/dev/null 2>&1 || true
for image in "$WORK"/*.po; do
    [ -f "$image" ] || continue
    name=$(basename "$image")
    (cd "$WORK" && nulib2 -a0 "$WORK/$name.shk" "$name" >/dev/null)
done

echo "== quillane-tool tree against nulib2 -v"
for archive in "$WORK"/*.shk; do
    [ -f "$archive" ] || continue
    json="$WORK/$(basename "$archive").json"
    TMPDIR="$WORK/tmp" hyperfine -N --runs "$RUNS" --warmup 1 --export-json "$json" \
        "$TOOL tree $archive" "nulib2 -v $archive" >/dev/null 2>&1
    python3 - "$json" "$(basename "$archive")" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
q, n = r[0]["mean"], r[1]["mean"]
print("%-28s quillane-tool tree %8.1f ms   nulib2 -v %8.1f ms   ratio %.2f" % (sys.argv[2], q * 1000, n * 1000, q / n))
PY
done
