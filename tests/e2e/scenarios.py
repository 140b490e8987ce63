"""The end-to-end scenarios: one function a row, each doing what a user does in the real
window and checking what the user would see, or what the plug-in's parameters hold.

Positions are in the editor's own pixels at its normal size (980 x 618), from its top-left
corner on the screen.

Further scenarios live in scenarios_*.py beside this file, each with a SCENARIOS table.

usage: scenarios.py NAME --standalone PATH --host PATH --out FOLDER
       scenarios.py --list
"""

import argparse
import math
import os
import re
import sys
import time

import e2e
from e2e import Failure, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))

# Places in the editor a user aims at (editor pixels).
PLOT_EMPTY = (200, 150)          # empty plot area, about 50 Hz and +12 dB
PLOT_DRAG_TO = (330, 260)
PRESET_BOX = (490, 23)
PRESET_BOX_AREA = (360, 10, 260, 26)
PRESET_MENU_AREA = (362, 44, 226, 280)   # where the preset menu opens below the box
TITLE_BAR_GRIP = (200, -45)
ZERO_DB_PROBE = (400, 222, 1, 18)          # a column across the 0 dB line
HEADER_AND_PLOT = (110, 0, 760, 450)        # the editor less its logo (which never rests)              # the standalone's title bar, above the editor
LOGO_BUTTON = (45, 45)
MENU_PANEL_PROBE = (60, 200, 300, 200)   # an area the settings menu covers when open
# The logo breathes and its orbits turn even at rest: on the equaliser screen it is the
# square (-2, -2, 96, 96), on the rack screen (12, 10, 66, 66), both inside this one.
# Pictures waiting for the window to come to rest leave it out.
LOGO_SQUARE = (0, 0, 94, 94)
# What the strip's drifting light may change between two pictures of a window at rest.
DRIFT_PIXELS = 500


class Context:
    def __init__(self, args, name):
        self.args = args
        self.name = name
        self.out = args.out
        os.makedirs(self.out, exist_ok=True)
        self.display = e2e.Display()
        self.programs = []
        self.shots = 0

    def standalone(self, **kw):
        p = e2e.Standalone(self.display, self.args.standalone, **kw)
        self.programs.append(p)
        self.ready(p)
        return p

    def host(self, wait_for_display=True, **kw):
        p = e2e.Host(self.display, self.args.host, **kw)
        self.programs.append(p)
        if wait_for_display:
            self.ready(p)
        return p

    def at(self, program, point):
        x, y, _, _ = program.editor_area()
        return x + point[0], y + point[1]

    def shot(self, program, label, area=None, keep=True):
        """A screenshot of the editor (or an editor-relative area). Kept ones are numbered
        in the build folder; the others (polling) reuse one file per label."""
        ex, ey, ew, eh = program.editor_area()
        region = (ex, ey, ew, eh) if area is None else (ex + area[0], ey + area[1], area[2], area[3])
        return self.display.screenshot(self.picture_path(label, keep), region)

    def picture_path(self, label, keep):
        if keep:
            self.shots += 1
            return os.path.join(self.out, f"e2e-{self.name}-{self.shots}-{label}.png")
        return os.path.join(self.out, f"e2e-{self.name}-poll-{label}.png")

    def screen(self, label, area, keep=True):
        """A screenshot of an area of the screen itself (outside any editor)."""
        return self.display.screenshot(self.picture_path(label, keep), area)

    def changed_screen(self, reference, label, area):
        return e2e.changed_pixels(reference, self.screen(label, area, keep=False))

    def settle_screen(self, area, label, timeout=10.0):
        """settle() for an area of the screen itself."""
        return self.settle_with(lambda name, keep: self.screen(name, area, keep), label, timeout)

    def settle_with(self, take, label, timeout, moving=()):
        """Waits until two pictures (take(name, keep)) a frame apart agree outside the
        moving areas (picture pixels), then keeps one. The module strip's backdrop drifts
        for as long as the window is open; on a loaded machine, where two pictures may lie
        a second apart, its light moves a few hundred pixels beyond the fuzz between them,
        where an animation still playing moves thousands."""
        previous = e2e.blank_areas(take(label + "-a", False), moving)

        def steady():
            current = e2e.blank_areas(take(label + "-b", False), moving)
            same = e2e.changed_pixels(previous, current, fuzz="2%") <= DRIFT_PIXELS
            os.replace(current, previous)
            return same

        wait_until(f"{label}: the picture to come to rest", steady, timeout=timeout, step=0.1)
        return take(label, True)

    def changed(self, program, reference, label, area):
        """How many pixels of the area now differ from a reference picture of it."""
        return e2e.changed_pixels(reference, self.shot(program, label, area, keep=False))

    def ready(self, program):
        """Waits until the editor shows its display: the bright 0 dB line across the plot
        (the opening cover is gone)."""
        def line_shown():
            strip = self.shot(program, "ready", ZERO_DB_PROBE, keep=False)
            return any(sum(e2e.pixel(strip, 0, y)) > 3 * 180 for y in range(ZERO_DB_PROBE[3]))
        wait_until("the editor's display", line_shown, timeout=20)

    def settle(self, program, area=None, label="settled", timeout=10.0):
        """Waits until two screenshots of the area a frame apart agree (animations done),
        the logo's square aside. The wait allows for a loaded machine, where the opening
        and rolling animations take several seconds to play out."""
        origin = (0, 0) if area is None else (area[0], area[1])
        # The editor may show larger than its own pixels (980 wide at its normal size).
        scale = max(1.0, program.editor_area()[2] / 980.0)
        side = math.ceil(LOGO_SQUARE[2] * scale) + 1
        logo = (LOGO_SQUARE[0] - origin[0], LOGO_SQUARE[1] - origin[1], side, side)
        return self.settle_with(lambda name, keep: self.shot(program, name, area, keep), label, timeout, moving=(logo,))

    def close(self):
        for p in self.programs:
            p.cleanup()
        self.display.close()


def hertz(text):
    """A frequency text ("80.00 Hz", "3.500 kHz") in hertz."""
    number, _, unit = text.strip().partition(" ")
    return float(number) * (1000.0 if unit.lower().startswith("k") else 1.0)


def wait_for_value(host, name, predicate, what, timeout=5.0):
    def check():
        v = host.value(name)
        return v if predicate(v) else None
    return wait_until(what, check, timeout=timeout)


# --- scenarios ---------------------------------------------------------------------------

def create_drag_delete(ctx):
    """A click on an empty spot of the plot creates a band there; dragging its node moves
    its frequency and gain; Delete removes it."""
    host = ctx.host()
    before = host.used_bands()
    t0 = time.monotonic()
    ctx.display.click(*ctx.at(host, PLOT_EMPTY))
    wait_until("a band created by the click", lambda: host.used_bands() == before + 1)
    freq0, text0 = host.value("Band 1 Frequency")
    gain0, _ = host.value("Band 1 Gain")
    # The new node pops up and glides into place; a user grabs it once it stands still.
    ctx.settle(host, (PLOT_EMPTY[0] - 30, PLOT_EMPTY[1] - 30, 60, 60), "created-node")
    ctx.shot(host, "created")

    print(f"created after {time.monotonic() - t0:.1f} s")
    # Grabbed 9 px left of its centre (inside the node, clear of the read-out card below it,
    # and far enough from the creating click
    # that the press cannot count as its double click, however soon it follows).
    grab = (PLOT_EMPTY[0] - 9, PLOT_EMPTY[1])
    ctx.display.drag(*ctx.at(host, grab), *ctx.at(host, PLOT_DRAG_TO))
    print(f"dragged after {time.monotonic() - t0:.1f} s")
    try:
        freq1, text1 = wait_for_value(host, "Band 1 Frequency", lambda v: v[0] > freq0 + 0.02, "the dragged frequency")
    except Failure:
        ctx.shot(host, "not-dragged")
        raise Failure(f"the drag left the band at {host.value('Band 1 Frequency')[1]}, "
                      f"{host.value('Band 1 Gain')[1]}; bands in use {host.used_bands()}")
    gain1, _ = host.value("Band 1 Gain")
    if not gain1 < gain0 - 0.02:
        raise Failure(f"dragging down left the gain at {gain1} (from {gain0})")
    ctx.shot(host, "dragged")

    ctx.display.key("Delete")
    wait_until("the band deleted by the key", lambda: host.used_bands() == before)
    print(f"created at {text0}, dragged to {text1}, deleted")


def factory_preset_from_header(ctx):
    """The header's preset box opens its menu; a factory preset picked with the keyboard
    (its category's submenu, then the first preset there) is applied: the bands the preset
    names are in use, at its frequencies."""
    host = ctx.host()
    before = ctx.settle(host, PRESET_BOX_AREA, "box-before")
    below = ctx.shot(host, "below-before", PRESET_MENU_AREA)
    ctx.display.click(*ctx.at(host, PRESET_BOX))
    wait_until("the preset menu", lambda: ctx.changed(host, below, "menu", PRESET_MENU_AREA) > 20000)
    ctx.shot(host, "menu-open")
    menu = ctx.settle(host, PRESET_MENU_AREA, "menu-area")
    # Save preset..., Open preset folder, Init (flat), then the first category: "Vocals".
    for _ in range(4):
        ctx.display.key("Down")
    ctx.display.key("Right")
    ctx.display.key("Return")
    wait_until("the menus closed", lambda: ctx.changed(host, menu, "menu-closed", PRESET_MENU_AREA) > 20000)
    # "Vocal Clean-Up": a low cut at 80 Hz, bells at 250 and 3500 Hz, a high shelf at 11 kHz.
    wait_until("the preset's four bands", lambda: host.used_bands() == 4)
    texts = [host.value(f"Band {b} Frequency")[1] for b in (1, 2, 3, 4)]
    expected = [80.0, 250.0, 3500.0, 11000.0]
    for text, want in zip(texts, expected):
        if abs(hertz(text) - want) > 0.01 * want:
            raise Failure(f"band frequencies {texts}, expected {expected}")
    after = ctx.settle(host, PRESET_BOX_AREA, "box-after")
    if e2e.changed_pixels(before, after) < 30:
        raise Failure("the preset box still shows what it showed before")
    print(f"applied: {texts}")


def settings_menu_opens_and_closes(ctx):
    """The logo button opens the settings menu over the display; Escape closes it and the
    display shows as before."""
    app = ctx.standalone()
    before = ctx.settle(app, MENU_PANEL_PROBE, "before")
    ctx.display.click(*ctx.at(app, LOGO_BUTTON))

    wait_until("the settings menu", lambda: ctx.changed(app, before, "open", MENU_PANEL_PROBE) > 10000)
    ctx.settle(app, MENU_PANEL_PROBE, "open")
    ctx.display.click(*ctx.at(app, LOGO_BUTTON))
    # The open menu changes about 16,000 pixels of the probe; closed, it leaves a few hundred
    # (the logo button's hover glow).
    wait_until("the settings menu closed", lambda: ctx.changed(app, before, "closed", MENU_PANEL_PROBE) < 1000)
    ctx.shot(app, "closed")


def standalone_remembers_window(ctx):
    """The standalone program reopens where its window was left, with the audio settings it
    had."""
    app = ctx.standalone(keep_home=True)
    home = app.home
    # Dragged by its title bar, as a user moves it.
    x0, y0, _, _ = ctx.display.geometry(app.window)
    gx, gy = ctx.at(app, TITLE_BAR_GRIP)
    if gy - y0 > 28:   # a notice bar sits between the title bar and the editor
        gy = y0 + 14
    ctx.display.drag(gx, gy, gx + 123 - x0, gy + 77 - y0)
    wait_until("the window moved", lambda: ctx.display.geometry(app.window)[:2] == (123, 77))
    if app.quit() != 0:
        raise Failure("the standalone program did not quit cleanly")
    settings_path = os.path.join(home, ".config", "TAVI", "TAVI.settings")
    first = open(settings_path).read()
    audio = re.search(r'name="audioSetup"', first)
    if audio is None:
        raise Failure("no audio settings were stored")

    again = ctx.standalone(home=home)
    x, y, _, _ = ctx.display.geometry(again.window)
    if (x, y) != (123, 77):
        raise Failure(f"the window reopened at {x},{y}, not at 123,77; settings held:\n{first}")
    ctx.shot(again, "reopened")
    if again.quit() != 0:
        raise Failure("the second start did not quit cleanly")
    second = open(settings_path).read()
    pick = lambda text: re.search(r'name="audioSetup" val="([^"]*)"', text)
    if pick(first) is None or pick(second) is None or pick(first).group(1) != pick(second).group(1):
        raise Failure("the audio settings changed across a restart")


def popup_corners_without_compositor(ctx):
    """On a display without a compositor, no rounded popup shows unpainted (white) square
    corners: the header's preset menu inside the plug-in's editor, and the standalone's
    title-bar menu, a window of its own."""
    def corners_clear(before, after, what, offset=(0, 0)):
        box = e2e.changed_box(before, after)
        if box is None:
            raise Failure(f"{what} did not open")
        x, y, w, h = box
        size = 10
        corners = [(x, y), (x + w - size, y), (x, y + h - size), (x + w - size, y + h - size)]
        white = [e2e.white_pixels(after, (cx, cy, size, size)) for cx, cy in corners]
        if any(n > 0 for n in white):
            raise Failure(f"{what} at {box} shows white corner pixels: {white}")
        return x + offset[0], y + offset[1], w, h

    host = ctx.host()
    before = ctx.settle(host, HEADER_AND_PLOT, "before")
    ctx.display.click(*ctx.at(host, PRESET_BOX))
    wait_until("the preset menu", lambda: ctx.changed(host, before, "menu", HEADER_AND_PLOT) > 20000)
    after = ctx.settle(host, HEADER_AND_PLOT, "preset-menu")
    box = corners_clear(before, after, "the preset menu", HEADER_AND_PLOT[:2])
    ctx.display.key("Escape")
    print(f"preset menu at {box} of the editor: corners clear")

    app = ctx.standalone()
    wx, wy, _, _ = ctx.display.geometry(app.window)
    windows_before = ctx.display.top_level_windows()
    ctx.display.click(wx + 22, wy + 15)   # the options button at the title bar's left

    def new_window():
        now = ctx.display.top_level_windows()
        fresh = [g for w, g in now.items() if w not in windows_before and g[2] > 40 and g[3] > 40]
        return fresh[0] if fresh else None

    menu_area = wait_until("the title-bar menu's window", new_window)
    after = ctx.settle_screen(menu_area, "title-menu")
    x, y, w, h = menu_area
    size = 6
    white = [e2e.white_pixels(after, (cx, cy, size, size))
             for cx, cy in [(0, 0), (w - size, 0), (0, h - size), (w - size, h - size)]]
    if any(n > 0 for n in white):
        raise Failure(f"the title-bar menu at {menu_area} shows white corner pixels: {white}")
    ctx.display.key("Escape")
    box = menu_area
    print(f"title-bar menu at {box} of the screen: corners clear")


SCENARIOS = {
    "popup_corners_without_compositor": popup_corners_without_compositor,
    "create_drag_delete": create_drag_delete,
    "factory_preset_from_header": factory_preset_from_header,
    "settings_menu_opens_and_closes": settings_menu_opens_and_closes,
    "standalone_remembers_window": standalone_remembers_window,
}


def all_scenarios():
    """The scenarios of this file and of every scenarios_*.py beside it (each a module with
    a SCENARIOS table of its own, written with this file's Context and helpers)."""
    table = dict(SCENARIOS)
    import importlib
    for name in sorted(os.listdir(HERE)):
        if name.startswith("scenarios_") and name.endswith(".py"):
            module = importlib.import_module(name[:-3])
            table.update(module.SCENARIOS)
    return table


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("name", nargs="?")
    parser.add_argument("--standalone")
    parser.add_argument("--host")
    parser.add_argument("--out", default=".")
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    table = all_scenarios()
    if args.list:
        print(";".join(table))
        return 0
    scenario = table.get(args.name)
    if scenario is None:
        print(f"no scenario {args.name}")
        return 2
    ctx = Context(args, args.name)
    started = time.monotonic()
    try:
        scenario(ctx)
        for f in os.listdir(ctx.out):
            if f.startswith(f"e2e-{args.name}-poll-"):
                os.remove(os.path.join(ctx.out, f))
    except Failure as f:
        print(f"FAILED: {f}")
        for p in ctx.programs:
            if p.alive():
                try:
                    print("picture at the failure:", ctx.shot(p, "failure"))
                except Failure:
                    pass
        for p in ctx.programs:
            log = os.path.join(p.home, "program.log")
            if os.path.exists(log):
                print("--- program log:\n" + open(log).read()[-3000:])
        return 1
    finally:
        ctx.close()
    print(f"passed in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
