"""The editor at rest, counted in instructions instead of time: each program given runs under
callgrind on a virtual display of its own, all of them at once (so that time-driven work,
the strip's drift among it, is at the same phase in each), with counting switched on after
a warm-up and off after a stretch. Prints each program's instructions per second of rest.
Counts do not swing with the machine's load the way CPU shares do.

usage: idle_instructions.py [--seconds N] [--warmup N] [--keep DIR] PROGRAM [PROGRAM ...]

TAVI_IDLE_PICTURE and TAVI_IDLE_LAYOUT are read as idle_cpu.py reads them (for every program
whose path ends in "TAVI"; the bare window takes none). With --keep the callgrind outputs are
left in DIR (callgrind_annotate reads them) instead of a temporary folder.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import e2e  # noqa: E402
import idle_cpu  # noqa: E402


def control(*args):
    return subprocess.run(["callgrind_control", *args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, check=False).stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--warmup", type=float, default=20.0)
    parser.add_argument("--keep", default="")
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()

    out_dir = args.keep or tempfile.mkdtemp(prefix="tavi-callgrind-")
    os.makedirs(out_dir, exist_ok=True)
    displays, apps = [], []
    try:
        for n, path in enumerate(args.programs):
            display = e2e.Display()
            displays.append(display)
            home = idle_cpu.appearance_home() if os.path.basename(path) == "TAVI" else None
            out = os.path.join(out_dir, f"callgrind.{n}.out")
            command = ["valgrind", "--tool=callgrind", "--instr-atstart=no", f"--callgrind-out-file={out}", path]
            app = e2e.Program(display, command, home=home)
            apps.append((app, out, path))
        for (app, _, _), display in zip(apps, displays):
            e2e.wait_until("the window", lambda: display.windows_named("TAVI"), timeout=120)
            display.move(5, 5)        # the pointer rests outside the window
        time.sleep(args.warmup)       # the opening fade and first frames are not "at rest"
        for app, _, _ in apps:
            control("-i", "on", str(app.proc.pid))
        start = time.monotonic()
        time.sleep(args.seconds)
        for app, _, _ in apps:
            control("-i", "off", str(app.proc.pid))
        spent = time.monotonic() - start
        for app, _, _ in apps:
            app.quit(timeout=60.0)
        for app, out, path in apps:
            total = 0
            for name in os.listdir(out_dir):
                if name.startswith(os.path.basename(out)):
                    with open(os.path.join(out_dir, name)) as f:
                        for line in f:
                            m = re.match(r"(?:summary|totals): (\d+)", line)
                            if m:
                                total = max(total, int(m.group(1)))
            print(f"{path}: {total / spent / 1e6:.2f} M instructions a second over {spent:.1f} s")
    finally:
        for app, _, _ in apps:
            app.cleanup()
        for display in displays:
            display.close()
        if not args.keep:
            shutil.rmtree(out_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
