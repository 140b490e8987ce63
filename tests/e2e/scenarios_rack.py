"""End-to-end scenario of the rack product (edition 2, named for the test program with
TAVI_TEST_EDITION): the module browser opened from an empty bay puts a module in it, the
faceplate's EDIT opens the module's unit screen, and its BACK TO RACK button returns.

Positions are in the rack's own pixels at its reference size (an empty rack is 305 px
wide), scaled by the size the editor opens at (1.8 times here: the unit screen is then
1764 px wide, which the test display's 1920 px hold).
"""

import os
import time

import e2e
import rackdrive
from e2e import Failure, wait_until

EMPTY_BAY = (55, 83)          # the middle of the empty first bay
PELTRO_CARD = (90, 222)       # the browser's first card
EDIT_BUTTON = (93, 284)       # the faceplate's EDIT, bay 1
BAY_ONE = (45, 35, 70, 250)   # the first bay's faceplate (x, y, w, h)
BACK_TO_RACK = (842, 40)      # the unit screen's header button (its screen is 904 px wide)


def rack_browser_adds_a_module_and_edit_opens_its_unit(ctx):
    """A click on the empty bay opens the browser; a click on PELTRO puts it in bay 1 (the
    song's "Instance 1 Type"); EDIT opens its unit screen, which paints a different
    picture; BACK TO RACK shows the rack with the faceplate again."""
    host = ctx.host(wait_for_display=False, extra_env={"TAVI_TEST_EDITION": "2"})

    # The editor's scale, from the empty rack's width; the rack widens as bays fill.
    scale = host.refresh_area()[2] / 305.0

    def at(point):
        x, y, _, _ = host.refresh_area()
        return x + int(point[0] * scale), y + int(point[1] * scale)

    empty = ctx.shot(host, "empty-rack")
    if host.value("Instance 1 Type")[1] != "Empty":
        raise Failure(f"a fresh song's first bay holds {host.value('Instance 1 Type')[1]}")
    ctx.display.click(*at(EMPTY_BAY))
    wait_until("the module browser", lambda: ctx.changed(host, empty, "browser-poll", None) > 20000)
    ctx.shot(host, "browser")
    ctx.display.click(*at(PELTRO_CARD))
    wait_until("PELTRO in bay 1", lambda: host.value("Instance 1 Type")[1] == "RMS 160 Compressor")

    # The rack's nameplate keeps moving: pictures are taken of the first bay alone,
    # which rests once its faceplate is in.
    def bay_area():
        host.refresh_area()
        return tuple(int(v * scale) for v in BAY_ONE)
    rack = ctx.settle(host, bay_area(), "bay-with-peltro", timeout=8.0)
    ctx.display.click(*at(EDIT_BUTTON))
    wait_until("the unit screen", lambda: ctx.changed(host, rack, "unit-poll", bay_area()) > 8000)
    ctx.shot(host, "unit-screen")
    if host.value("Instance 1 Type")[1] != "RMS 160 Compressor":
        raise Failure("opening the unit screen changed the bay's module")

    ctx.display.click(*at(BACK_TO_RACK))
    wait_until("the rack again", lambda: ctx.changed(host, rack, "back-poll", bay_area()) < 800)
    ctx.shot(host, "rack-again")
    print("PELTRO added from the browser, its unit screen opened by EDIT and left by BACK TO RACK")


SCREEN = (1920, 1080)             # the test display


class HostRack:
    """The rack in the test host's plug-in window, in the rack's own pixels."""

    def __init__(self, ctx, host):
        self.ctx, self.host = ctx, host
        self.scale = host.refresh_area()[2] / float(rackdrive.EMPTY_RACK_WIDTH)

    def at(self, point):
        x, y, _, _ = self.host.refresh_area()
        return x + int(round(point[0] * self.scale)), y + int(round(point[1] * self.scale))

    def shot(self, label, keep=True):
        self.host.refresh_area()
        return self.ctx.shot(self.host, label, keep=keep)

    def grey(self, picture, point):
        x, y, _, _ = self.host.area
        px, py = self.at(point)
        return sum(e2e.pixel(picture, px - x, py - y)) / 3.0

    def add_first_module(self):
        empty = self.shot("empty", keep=False)
        self.ctx.display.click(*self.at(rackdrive.bay_centre(0)))
        wait_until("the module browser", lambda: self.ctx.changed(self.host, empty, "browser-poll", None) > 20000)
        self.ctx.display.click(*self.at(rackdrive.BROWSER_FIRST_CARD))
        wait_until("PELTRO in bay 1", lambda: self.host.value("Instance 1 Type")[1] == "RMS 160 Compressor")
        # The scale stays; the rack widens by a bay and the ADD BAY slot.
        wait_until("the rack widened", lambda: self.host.refresh_area()[2] > rackdrive.EMPTY_RACK_WIDTH * self.scale + 40)


def on_screen(geometry, what):
    x, y, w, h = geometry
    print(f"{what}: window at {x}, {y}, {w} x {h}")
    if x < 0 or y < 0 or x + w > SCREEN[0] or y + h > SCREEN[1]:
        raise Failure(f"{what}: the window ({x}, {y}, {w} x {h}) is not all on the {SCREEN[0]} x {SCREEN[1]} screen")


def rack_window_stays_on_screen_near_the_right_edge(ctx):
    """The rack product's standalone window, moved so that its right edge is 10 px from the
    screen's: four modules widen it and EDIT makes it the unit screen's size, and every time
    it stays whole on the screen (it moves left just enough), so BACK TO RACK is in reach and
    takes the user back to the rack, whose window then keeps its place."""
    rack = rackdrive.RackWindow(ctx.display, ctx.args.standalone)
    ctx.programs.append(rack.program)
    x, y, w, h = rack.geometry()
    ctx.display.xdo("windowmove", rack.window, SCREEN[0] - w - 10, 120)
    wait_until("the window near the right edge", lambda: rack.geometry()[0] == SCREEN[0] - w - 10)
    scratch = os.path.join(ctx.out, f"e2e-{ctx.name}-poll-scratch.png")
    for count in range(1, 5):
        if count == 1:
            rack.add_modules(1, scratch)
        else:
            add_next(rack, count, scratch)
        on_screen(rack.steady(), f"{count} module(s)")
    rack.shot(ctx.picture_path("four-modules", True))

    rack.click(rackdrive.faceplate_point(0, rackdrive.EDIT_IN_FACEPLATE))
    wait_until("the unit screen", lambda: rack.own_width() > 900, timeout=8.0)
    unit = rack.steady()
    on_screen(unit, "the unit screen")
    rack.shot(ctx.picture_path("unit-screen", True))

    rack.click(rackdrive.BACK_TO_RACK)
    wait_until("the rack again", lambda: rack.own_width() < 900, timeout=8.0)
    back = rack.steady()
    on_screen(back, "back on the rack")
    if back[:2] != unit[:2]:
        raise Failure(f"the window moved from {unit[:2]} to {back[:2]} as it shrank back to the rack")
    rack.shot(ctx.picture_path("rack-again", True))
    print("four modules and EDIT near the right edge: the window stayed on the screen, BACK TO RACK worked")


def add_next(rack, count, scratch):
    """The next module through the ADD BAY slot after the last one."""
    before = rack.own_width()
    reference = rack.shot(scratch)
    rack.click(rackdrive.bay_centre(count - 1))
    wait_until(f"the browser for module {count}",
               lambda: e2e.changed_pixels(reference, rack.shot(scratch + ".now.png")) > 2000, timeout=8.0)
    rack.click(rackdrive.BROWSER_FIRST_CARD)
    wait_until(f"module {count} in its bay", lambda: rack.own_width() > before + rackdrive.BAY_PITCH / 2, timeout=8.0)


def rack_in_lamp_follows_the_bay_lever(ctx):
    """The bay strip's IN lever switches the module out and in again ("Instance 1 On");
    the faceplate's IN lamp, an indicator, goes dark and lights again with it, and so does
    the bay strip's lamp."""
    host = ctx.host(wait_for_display=False, extra_env={"TAVI_TEST_EDITION": "2"})
    rack = HostRack(ctx, host)
    rack.add_first_module()
    lamp = rackdrive.faceplate_point(0, (16, 278))
    strip_lamp = rackdrive.lamp_point(0)
    wait_until("the IN lamp lit", lambda: rack.grey(rack.shot("lit", keep=False), lamp) > 150)
    lit = rack.shot("in-lit")
    print(f"lit: faceplate lamp {rack.grey(lit, lamp):.0f}, bay strip lamp {rack.grey(lit, strip_lamp):.0f}")
    if host.value("Instance 1 On")[0] < 0.5:
        raise Failure("a new module starts switched out")

    ctx.display.click(*rack.at(rackdrive.lever_point(0)))
    wait_until("the module switched out", lambda: host.value("Instance 1 On")[0] < 0.5)
    wait_until("the IN lamp dark", lambda: rack.grey(rack.shot("dark", keep=False), lamp) < 60)
    dark = rack.shot("in-dark")
    # Out, an occupied bay's strip lamp is grey (154), not lit in the accent (white here).
    if rack.grey(dark, strip_lamp) > 200:
        raise Failure(f"the bay strip's lamp stays lit ({rack.grey(dark, strip_lamp):.0f}) with the module out")

    ctx.display.click(*rack.at(rackdrive.lever_point(0)))
    wait_until("the module switched in", lambda: host.value("Instance 1 On")[0] > 0.5)
    wait_until("the IN lamp lit again", lambda: rack.grey(rack.shot("lit-again", keep=False), lamp) > 150)
    again = rack.shot("in-lit-again")
    if rack.grey(again, strip_lamp) < 220:
        raise Failure(f"the bay strip's lamp stays dark ({rack.grey(again, strip_lamp):.0f}) with the module in again")
    print("the faceplate's IN lamp followed the bay lever out and in")


def rack_knob_double_click_resets_it(ctx):
    """A faceplate knob turned by a drag leaves its default ("Instance 1 RMS 160 Threshold",
    -27 dB); a double-click on it puts the default back."""
    host = ctx.host(wait_for_display=False, extra_env={"TAVI_TEST_EDITION": "2"})
    rack = HostRack(ctx, host)
    rack.add_first_module()
    name = "Instance 1 RMS 160 Threshold"
    default = host.value(name)
    knob = rack.at(rackdrive.faceplate_point(0, (22, 131)))
    ctx.display.drag(knob[0], knob[1], knob[0], knob[1] - 60)
    wait_until("the threshold turned", lambda: host.value(name)[0] != default[0])
    print(f"turned from {default[1]} to {host.value(name)[1]}")
    rack.shot("turned")
    ctx.display.move(*knob)
    ctx.display.xdo("click", "--repeat", 2, "--delay", 80, 1)
    wait_until("the threshold back at its default", lambda: abs(host.value(name)[0] - default[0]) < 1e-4)
    rack.shot("reset")
    print(f"double-click put it back to {host.value(name)[1]}")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def rack_rests_with_four_modules(ctx):
    """The rack product's standalone with four modules, the pointer still outside it: once
    its fades are over it comes to rest and uses little of a core (it used most of one,
    repainting all the time). The figures themselves are the benchmark's
    (bench/standalone/rack_idle_cpu.py); this only tells rest from a busy loop."""
    rack = rackdrive.RackWindow(ctx.display, ctx.args.standalone)
    ctx.programs.append(rack.program)
    scratch = os.path.join(ctx.out, f"e2e-{ctx.name}-poll-scratch.png")
    rack.add_modules(1, scratch)
    for count in range(2, 5):
        add_next(rack, count, scratch)
    ctx.display.move(5, 5)
    time.sleep(4.0)   # the fades and the quiet time before the loop rests, and more
    before = rack.shot(ctx.picture_path("at-rest", True))
    start_cpu, start = cpu_seconds(rack.proc.pid), time.monotonic()
    time.sleep(5.0)
    share = 100.0 * (cpu_seconds(rack.proc.pid) - start_cpu) / (time.monotonic() - start)
    print(f"at rest with four modules: {share:.1f} % of a core")
    after = rack.shot(ctx.picture_path("still-at-rest", True))
    if share > 15.0:
        raise Failure(f"the rack at rest uses {share:.1f} % of a core")
    if e2e.changed_pixels(before, after, fuzz="2%") > 0:
        raise Failure("the picture changed while the rack was at rest")


SCENARIOS = {
    "rack_browser_adds_a_module_and_edit_opens_its_unit": rack_browser_adds_a_module_and_edit_opens_its_unit,
    "rack_window_stays_on_screen_near_the_right_edge": rack_window_stays_on_screen_near_the_right_edge,
    "rack_in_lamp_follows_the_bay_lever": rack_in_lamp_follows_the_bay_lever,
    "rack_knob_double_click_resets_it": rack_knob_double_click_resets_it,
    "rack_rests_with_four_modules": rack_rests_with_four_modules,
}
