"""The editor at rest: the CPU share of the standalone program over a stretch of time with
nothing moving (no audio device, the pointer still, no input), on a virtual display of its
own. Prints the share of one core the whole process used, and how often its threads woke
(the times a second each thread gave up the processor to wait, by the kernel's name for the
thread; switches forced by other programs on a loaded machine are left out): a process that
wakes often spends a share of a core on waking alone.

usage: idle_cpu.py PATH-TO-TAVI [seconds [screenshot.png]]

The screenshot, taken at the end, shows what was at rest (the strip below the display).
TAVI_IDLE_PICTURE (an image file) opens the program with that background picture and
TAVI_IDLE_LAYOUT (a strip layout, e.g. "11,12,0,15,1,6,7,13,2|3,4,5,8,9,10,14" for nine
cards) with that strip, both through the appearance settings of the program's own home.

What JUCE costs by itself: the same measure of a bare window of the standalone's size,
    idle_cpu.py build/bench/tavi_bare_window_artefacts/Release/tavi_bare_window 20
(TAVI_BARE_PARTS="vblank mouse timer" adds the parts its usage lists).
"""

import os
import sys
import tempfile
import time
from xml.sax.saxutils import escape as xml_escape

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import e2e  # noqa: E402


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks   # utime + stime


def wake_ups(pid):
    """Times so far each of the process's threads waited and woke, summed by thread name."""
    counts = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                switches = sum(int(line.split()[1]) for line in f if line.startswith("voluntary_ctxt_switches:"))
        except OSError:
            continue   # a thread that ended meanwhile
        counts[name] = counts.get(name, 0) + switches
    return counts


def appearance_home():
    """A home whose appearance settings hold the picture and the strip asked for, or None."""
    picture, layout = os.environ.get("TAVI_IDLE_PICTURE", ""), os.environ.get("TAVI_IDLE_LAYOUT", "")
    if not picture and not layout:
        return None
    home = tempfile.mkdtemp(prefix="tavi-idle-")
    folder = os.path.join(home, ".config", "TAVI")
    os.makedirs(folder)
    values = []
    if picture:
        values.append(("bgPath", os.path.abspath(picture)))
    if layout:
        values.append(("advLayout2", layout))
    with open(os.path.join(folder, "appearance.settings"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n')
        for name, value in values:
            f.write(f'  <VALUE name="{name}" val="{xml_escape(value, {chr(34): "&quot;"})}"/>\n')
        f.write("</PROPERTIES>\n")
    return home


def main():
    path = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20.0
    display = e2e.Display()
    app = None
    try:
        app = e2e.Standalone(display, path, home=appearance_home())
        display.move(5, 5)            # the pointer rests outside the window
        time.sleep(3.0)               # the opening fade and first frames are not "at rest"
        start_cpu, start_wakes, start = cpu_seconds(app.proc.pid), wake_ups(app.proc.pid), time.monotonic()
        time.sleep(seconds)
        used, wakes, spent = cpu_seconds(app.proc.pid) - start_cpu, wake_ups(app.proc.pid), time.monotonic() - start
        print(f"idle CPU: {100.0 * used / spent:.1f} % of a core over {spent:.1f} s")
        woke = {name: (n - start_wakes.get(name, 0)) / spent for name, n in wakes.items()}
        busiest = ", ".join(f"{name} {rate:.0f}" for name, rate in sorted(woke.items(), key=lambda kv: -kv[1]) if rate >= 0.5)
        print(f"wake-ups: {sum(woke.values()):.0f} a second ({busiest})")
        if len(sys.argv) > 3:
            display.screenshot(sys.argv[3], app.editor_area())
    finally:
        if app is not None:
            app.quit()
            app.cleanup()
        display.close()


if __name__ == "__main__":
    main()
