"""The rack product at rest: the CPU share of the standalone program of edition 2 (named for
the edition-1 build with TAVI_TEST_EDITION=2) over a stretch of time with nothing moving (no
audio device, the pointer still outside the window, no input), on a virtual display of its
own, in three states one after the other: the empty rack, four modules in the rack, and the
first module's unit screen open. After each, a bare JUCE window of the editor's size is
measured the same way on the same display, so that the figures compare with what JUCE
itself costs in the same run.

usage: rack_idle_cpu.py PATH-TO-TAVI PATH-TO-BARE-WINDOW [seconds [screenshot-folder]]

e.g. rack_idle_cpu.py build/TAVI_artefacts/Release/Standalone/TAVI \\
         build/bench/tavi_bare_window_artefacts/Release/tavi_bare_window 20 build/screenshots
"""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
import e2e  # noqa: E402
import rackdrive  # noqa: E402


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks   # utime + stime


def share(pid, seconds):
    start_cpu, start = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    used, spent = cpu_seconds(pid) - start_cpu, time.monotonic() - start
    return 100.0 * used / spent


def bare_share(display, path, size, seconds):
    """A bare window with the editor's content size, measured as the program is."""
    w, h = size
    bare = e2e.Program(display, [path], extra_env={"TAVI_BARE_SIZE": f"{w}x{h}"})
    try:
        e2e.wait_until("the bare window", lambda: display.windows_named("TAVI"), timeout=20)
        display.move(5, 5)
        time.sleep(3.0)
        return share(bare.proc.pid, seconds)
    finally:
        bare.quit()
        bare.cleanup()


def main():
    path, bare_path = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 20.0
    shots = sys.argv[4] if len(sys.argv) > 4 else None
    display = e2e.Display()
    rack = None
    results = []
    try:
        rack = rackdrive.RackWindow(display, path)
        scratch = os.path.join(rack.program.home, "scratch.png")

        def measure(label, settle=3.0):
            display.move(5, 5)       # the pointer rests outside the window
            time.sleep(settle)       # the fades and first frames are not "at rest"
            cpu = share(rack.proc.pid, seconds)
            area = rack.editor_area()
            if shots:
                os.makedirs(shots, exist_ok=True)
                display.screenshot(os.path.join(shots, f"rack-idle-{label}.png"), area)
            results.append((label, cpu, (area[2], area[3])))

        measure("empty-rack")
        rack.add_modules(4, scratch)
        measure("four-modules")
        rack.click(rackdrive.faceplate_point(0, rackdrive.EDIT_IN_FACEPLATE))
        e2e.wait_until("the unit screen", lambda: rack.own_width() > 900, timeout=8.0)
        rack.steady()
        # The unit's meter history (360 frames) scrolls its opening values out first.
        measure("unit-screen", settle=12.0)
    finally:
        if rack is not None:
            rack.quit()
            rack.cleanup()
    try:
        for label, cpu, size in results:
            bare = bare_share(display, bare_path, size, seconds)
            print(f"{label}: {cpu:.1f} % of a core over {seconds:.0f} s at {size[0]} x {size[1]}; "
                  f"a bare JUCE window of that size: {bare:.1f} %")
    finally:
        display.close()


if __name__ == "__main__":
    main()
