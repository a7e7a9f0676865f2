#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The big hostile cases, run by hand (not in CI): each line gives wall time, peak memory
# (maximum resident set size) and exit status of Quillane's programs and of nulib2 on the same
# input.
#   padding:  a valid archive followed by 1 GB of padding, read by the metadata importer, the
#             preview host and quillane-tool list
#   record:   a small archive holding one 1.1 GB record: open (also under ulimit -v 1500000,
#             which must fail cleanly and leave no mirror)
#   records:  an archive of 100,000 records: list, the importer, open, save
#   path_max: a mirror file deeper than PATH_MAX: the save must fail naming it; an archive
#             whose names make such paths must be refused at open with a clear error
# Needs nulib2, python3 and GNU time (/usr/bin/time). Uses a few MB of disk (sparse files) and
# about 1.2 GB for the mirror of the big record.
# Usage: bench/limits-stress.sh [BUILD_DIR]   (default build/default)
set -u

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build/default}
TOOL="$BUILD/tools/quillane-tool/quillane-tool"
HOSTS="$BUILD/bin"
for program in "$TOOL" "$HOSTS/quillane-mdimport" "$HOSTS/quillane-quicklook"; do
    [ -x "$program" ] || { echo "limits-stress: build first ($program is missing)" >&2; exit 1; }
done
for tool in nulib2 python3 /usr/bin/time; do
    command -v "$tool" >/dev/null 2>&1 || { echo "limits-stress: $tool is needed" >&2; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quillane-limits.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR" "$WORK/files"

# measure LABEL COMMAND...: one line of figures; the command's output is kept in $WORK/out.
measure() {
    label=$1
    shift
    /usr/bin/time -f "%e %M" -o "$WORK/time" "$@" >"$WORK/out" 2>"$WORK/err"
    status=$?
    # GNU time puts "Command exited with non-zero status N" before the figures on failure.
    read -r seconds kilobytes <<EOF_TIME
$(tail -n 1 "$WORK/time")
EOF_TIME
    printf '%-58s %8s s %9s KB  exit %s\n' "$label" "$seconds" "$kilobytes" "$status"
}
last_error() { tail -n 1 "$WORK/err" | cut -c1-160; }
mirrors_left() { find "$TMPDIR/Quillane" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | wc -l; }

echo "== padding: a 3-record archive followed by 1 GB of padding"
printf 'one' >"$WORK/files/ONE"; printf 'two' >"$WORK/files/TWO"; printf 'three' >"$WORK/files/THREE"
(cd "$WORK/files" && nulib2 -a "$WORK/padded.shk" ONE TWO THREE >/dev/null)
truncate -s +1G "$WORK/padded.shk"
measure "quillane-mdimport ARCHIVE" "$HOSTS/quillane-mdimport" "$WORK/padded.shk"
measure "quillane-quicklook ARCHIVE -o DIR" "$HOSTS/quillane-quicklook" "$WORK/padded.shk" -o "$WORK/page"
measure "quillane-tool list ARCHIVE" "$TOOL" list "$WORK/padded.shk"
measure "nulib2 -v ARCHIVE" nulib2 -v "$WORK/padded.shk"
echo '{"path":"/proc/self/mem"}' >"$WORK/request"
measure "quillane-mdimport --kfilemetadata </proc/self/mem request" sh -c "\"$HOSTS/quillane-mdimport\" --kfilemetadata <\"$WORK/request\""
echo "   answer: $(cat "$WORK/out")"
measure "quillane-mdimport /dev/zero" "$HOSTS/quillane-mdimport" /dev/zero
mkfifo "$WORK/fifo.shk"
measure "quillane-mdimport FIFO (timeout 10 s)" timeout 10 "$HOSTS/quillane-mdimport" "$WORK/fifo.shk"

echo "== record: one record of 1.1 GB (zeros) in a small archive"
truncate -s 1100M "$WORK/files/BIG"
(cd "$WORK/files" && nulib2 -a "$WORK/big.shk" BIG >/dev/null)
rm -f "$WORK/files/BIG"
echo "   archive: $(stat -c %s "$WORK/big.shk") bytes"
measure "quillane-tool list ARCHIVE" "$TOOL" list "$WORK/big.shk"
measure "quillane-tool tree ARCHIVE (opens into a mirror)" "$TOOL" tree "$WORK/big.shk"
echo "   mirrors left: $(mirrors_left)"
mkdir -p "$WORK/x" && measure "nulib2 -x ARCHIVE" sh -c "cd \"$WORK/x\" && nulib2 -x \"$WORK/big.shk\""
rm -rf "$WORK/x"
measure "quillane-tool tree ARCHIVE, ulimit -v 1500000" sh -c "ulimit -v 1500000; exec \"$TOOL\" tree \"$WORK/big.shk\""
echo "   message: $(last_error)"
echo "   mirrors left: $(mirrors_left)"

echo "== records: 100,000 records"
python3 - "$WORK/many" <<'PY'
import os, sys
root = sys.argv[1]
for i in range(100000):
    folder = os.path.join(root, "D%03d" % (i // 1000))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "F%05d" % i), "w") as f:
        f.write("record %d\n" % i)
PY
measure "nulib2 -a ARCHIVE (100,000 files)" sh -c "cd \"$WORK/many\" && nulib2 -ar \"$WORK/many.shk\" D*"
rm -rf "$WORK/many"
measure "quillane-tool list ARCHIVE" "$TOOL" list "$WORK/many.shk"
measure "nulib2 -v ARCHIVE" nulib2 -v "$WORK/many.shk"
measure "quillane-mdimport ARCHIVE" "$HOSTS/quillane-mdimport" "$WORK/many.shk"
measure "quillane-tool open ARCHIVE" "$TOOL" open "$WORK/many.shk"
mirror=$(cat "$WORK/out")
measure "quillane-tool save MIRROR COPY" "$TOOL" save "$mirror" "$WORK/many-copy.shk"
measure "nulib2 -i COPY" nulib2 -i "$WORK/many-copy.shk"
rm -rf "$mirror"

echo "== path_max: files deeper than PATH_MAX"
printf 'shallow' >"$WORK/files/SHALLOW"
(cd "$WORK/files" && nulib2 -a "$WORK/deep.shk" SHALLOW >/dev/null)
"$TOOL" open "$WORK/deep.shk" >"$WORK/out" 2>"$WORK/err"
mirror=$(cat "$WORK/out")
python3 - "$mirror" <<'PY'
import os, sys
# 25 levels of 200-byte names: 5,000 bytes below the mirror, made one level at a time.
fd = os.open(sys.argv[1], os.O_RDONLY)
for level in range(25):
    name = "L%02d" % level + "x" * 197
    os.mkdir(name, dir_fd=fd)
    new = os.open(name, os.O_RDONLY, dir_fd=fd)
    os.close(fd)
    fd = new
out = os.open("DEEPFILE", os.O_WRONLY | os.O_CREAT, 0o600, dir_fd=fd)
os.write(out, b"deep")
os.close(out)
PY
cp "$WORK/deep.shk" "$WORK/deep-before.shk"
measure "quillane-tool save MIRROR ARCHIVE (deep file)" "$TOOL" save "$mirror" "$WORK/deep.shk"
echo "   message: $(last_error)"
cmp -s "$WORK/deep.shk" "$WORK/deep-before.shk" && echo "   archive unchanged: yes" || echo "   archive unchanged: NO"
python3 -c "import shutil,sys; shutil.rmtree(sys.argv[1])" "$mirror" 2>/dev/null || rm -rf "$mirror"
# An archive whose record names make paths longer than PATH_MAX (nulib2 stores at most 1,024
# bytes of name, so 20 components of 50 bytes each, under a long TMPDIR).
LONGTMP="$WORK/$(python3 -c 'print("/".join(["t" * 200] * 16))')"
mkdir -p "$LONGTMP"
python3 - "$WORK/deepnames" <<'PY'
import os, sys
path = os.path.join(sys.argv[1], *["N%02d" % i + "n" * 47 for i in range(19)])
os.makedirs(path)
open(os.path.join(path, "LEAF"), "w").write("leaf")
PY
(cd "$WORK/deepnames" && nulib2 -ar "$WORK/deepnames.shk" N* >/dev/null)
measure "quillane-tool tree ARCHIVE (TMPDIR 3,200 bytes deep)" env TMPDIR="$LONGTMP" "$TOOL" tree "$WORK/deepnames.shk"
echo "   message: $(last_error)"
echo "   mirrors left: $(find "$LONGTMP/Quillane" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | wc -l)"
