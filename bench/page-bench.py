#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Times the preview page in headless Chromium: from navigation to the first frame after the
folder tree is set up, and a click on a top-level folder (to the next frame), closing it and
opening it again. The pages are made with quillane-quicklook -o from the archives given.

  bench/page-bench.py --quicklook build/bench/bin/quillane-quicklook --work /tmp/NAME/page \
      /work/bench-data/b.shk /work/bench-data/d.shk

Chromium is driven over its DevTools pipe (file descriptors 3 and 4); nothing but the standard
library is needed."""
import argparse
import fcntl
import json
import os
import shutil
import subprocess
import sys
import tempfile

READY = r"""new Promise(function (resolve) {
    (function wait() {
        var table = document.getElementById('table');
        if (!table || !table.classList.contains('treeTable'))
            return setTimeout(wait, 5);
        requestAnimationFrame(function () {
            setTimeout(function () {
                var ready = performance.now();
                var rows = table.querySelectorAll('tr[data-tt-id]');
                var shown = 0;
                rows.forEach(function (r) { if (getComputedStyle(r).display !== 'none') ++shown; });
                resolve({ ready: ready, shown: shown });
            }, 0);
        });
    })();
})"""

# Clicks the name of the first top-level folder and waits for the next frame.
TOGGLE = r"""new Promise(function (resolve) {
    var row = document.querySelector('#table tr.parent:not([data-tt-parent-id])');
    if (!row)
        return resolve(null);
    var start = performance.now();
    row.cells[0].click();
    requestAnimationFrame(function () {
        setTimeout(function () { resolve(performance.now() - start); }, 0);
    });
})"""


class Browser:
    def __init__(self, executable):
        self.profile = tempfile.mkdtemp(prefix="page-bench-")
        to_child, self.out = os.pipe()
        self.inp, from_child = os.pipe()
        # The child's descriptors 3 and 4 must be these two ends (moved out of the way first, in
        # case either already is 3 or 4).
        def arrange():
            reads = fcntl.fcntl(to_child, fcntl.F_DUPFD, 10)
            writes = fcntl.fcntl(from_child, fcntl.F_DUPFD, 10)
            os.dup2(reads, 3)
            os.dup2(writes, 4)
        self.process = subprocess.Popen(
            [executable, "--headless=new", "--remote-debugging-pipe", "--no-sandbox",
             "--no-first-run", "--window-size=1200,900", "--user-data-dir=" + self.profile,
             "about:blank"],
            # Descriptors are closed after preexec_fn runs: keep them, all others close on exec.
            preexec_fn=arrange, close_fds=False,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_child)
        os.close(from_child)
        self.buffer = b""
        self.next_id = 1
        self.session = None
        target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)
        attached = self.call("Target.attachToTarget",
                             {"targetId": target["targetId"], "flatten": True}, session=False)
        self.session = attached["sessionId"]
        self.call("Page.enable", {})

    def receive(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.inp, 1 << 16)
            if not chunk:
                raise RuntimeError("Chromium closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params, session=True, until_event=None):
        message = {"id": self.next_id, "method": method, "params": params}
        self.next_id += 1
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.out, json.dumps(message).encode() + b"\0")
        result = None
        seen_event = until_event is None
        while result is None or not seen_event:
            reply = self.receive()
            if reply.get("id") == message["id"]:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                result = reply.get("result", {})
            elif until_event and reply.get("method") == until_event:
                seen_event = True
        return result

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError(json.dumps(result["exceptionDetails"]))
        return result["result"].get("value")

    def close(self):
        self.process.kill()
        self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("archives", nargs="+")
    parser.add_argument("--quicklook", required=True, help="the quillane-quicklook to make pages")
    parser.add_argument("--work", required=True, help="a scratch folder for the pages")
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    parser.add_argument("--rounds", type=int, default=2)
    args = parser.parse_args()
    if not shutil.which(args.chromium):
        sys.exit(f"{args.chromium} is not installed (apt-get install chromium)")
    os.makedirs(args.work, exist_ok=True)
    print(f"{'page':<16} {'rows shown':>10} {'ready ms':>9} {'close ms':>9} {'open ms':>9}")
    for archive in args.archives:
        folder = os.path.join(args.work, os.path.basename(archive))
        shutil.rmtree(folder, ignore_errors=True)
        subprocess.run([args.quicklook, archive, "-o", folder], check=True,
                       stdout=subprocess.DEVNULL)
        url = "file://" + os.path.abspath(os.path.join(folder, "index.html"))
        for _ in range(args.rounds):
            browser = Browser(args.chromium)
            try:
                browser.call("Page.navigate", {"url": url}, until_event="Page.loadEventFired")
                ready = browser.evaluate(READY)
                close = browser.evaluate(TOGGLE)
                reopen = browser.evaluate(TOGGLE)
            finally:
                browser.close()
            def ms(value):
                return "-" if value is None else f"{value:.0f}"
            print(f"{os.path.basename(archive):<16} {ready['shown']:>10} {ms(ready['ready']):>9} "
                  f"{ms(close):>9} {ms(reopen):>9}", flush=True)


if __name__ == "__main__":
    main()
