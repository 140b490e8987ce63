"""End-to-end scenarios of the equaliser display and the popups over it: the quick right
click that opens the band ring, clicks that close a popup menu without acting on the
plot under it, the 3D view turned by a drag, and the chip a lane solo shows.

Positions are in the editor's own pixels at its normal size (980 x 618), as in
scenarios.py, whose Context and helpers these use.
"""

import math

import e2e
from e2e import Failure, wait_until
from scenarios import PRESET_BOX, wait_for_value

BELL_SPOT = (450, 200)               # a click here makes a Bell band (about 600 Hz, +7 dB)
RING_AREA = (280, 60, 340, 300)      # around that node: where its ring draws
RING_RADIUS = 106                    # from the ring's centre to its shape items
RING_LEFT_ITEMS = (320, 90, 100, 95) # its LOW SHELF and LOW CUT items, clear of any curve
VIEW_BOX = (175, 23)
VIEW_MENU_AREA = (124, 40, 110, 120)
PRESET_MENU_AREA = (362, 44, 226, 280)
PLOT_CLEAR_OF_MENUS = (750, 330)     # plot area that neither menu covers
PLOT_AROUND_CLICK = (700, 200, 100, 180)  # the node a band made there, and its curve
AWAY_FROM_PLOT = (600, 560)          # the empty strip below the display

# Dark on dark: the ring's fills differ from the plot behind them by less than the usual
# fuzz, so its pictures are compared finely.
FINE = "3%"


def point_on_ring(centre, degrees_clockwise_from_top, radius=RING_RADIUS):
    a = math.radians(degrees_clockwise_from_top)
    return int(round(centre[0] + radius * math.sin(a))), int(round(centre[1] - radius * math.cos(a)))


def bell_band(ctx, host):
    """One Bell band made by a click at BELL_SPOT, its node at rest (in the test host)."""
    ctx.display.click(*ctx.at(host, BELL_SPOT))
    wait_until("the band made by the click", lambda: host.used_bands() == 1)
    wait_for_value(host, "Band 1 Shape", lambda v: v[1] == "Bell", "a Bell band")
    ctx.settle(host, RING_AREA, "node-at-rest")


def changed_finely(ctx, host, reference, label, area):
    return e2e.changed_pixels(reference, ctx.shot(host, label, area, keep=False), fuzz=FINE)


def open_ring(ctx, host):
    """A quick right click on the band at BELL_SPOT; waits for its ring."""
    before = ctx.shot(host, "before-ring", RING_AREA)
    ctx.display.click(*ctx.at(host, BELL_SPOT), button=3)
    # The open ring changes about 35,000 pixels of the area; the selection highlight that
    # a right press alone leaves changes a few hundred.
    wait_until("the ring around the node", lambda: changed_finely(ctx, host, before, "ring", RING_AREA) > 15000)
    ctx.settle(host, RING_AREA, "ring-open")


def open_menu(ctx, host, box, area, label):
    """Clicks a box and waits until its menu shows over the area; returns the picture of
    the area before."""
    before = ctx.settle(host, area, label + "-before")
    ctx.display.click(*ctx.at(host, box))
    wait_until(f"the {label} menu", lambda: ctx.changed(host, before, label, area) > 1500)
    ctx.settle(host, area, label + "-open")
    return before


def wait_menu_closed(ctx, host, before, area, label):
    wait_until(f"the {label} menu closed",
               lambda: ctx.changed(host, before, label + "-closed", area) < 300, timeout=5.0)


def quick_right_click_opens_ring(ctx):
    """A right click on a Bell band, released at once, opens the band ring around its node
    (the band card has nothing to show for a Bell); the ring then takes the next click: a
    click on NOTCH makes the band a notch."""
    host = ctx.host()
    bell_band(ctx, host)
    open_ring(ctx, host)
    left_items = ctx.shot(host, "ring-left-items", RING_LEFT_ITEMS)
    if host.value("Band 1 Shape")[1] != "Bell":
        raise Failure("the right click changed the band's shape")

    notch = point_on_ring(BELL_SPOT, 216)   # the seventh item, clockwise from BELL at the top
    ctx.display.click(*ctx.at(host, notch))
    wait_for_value(host, "Band 1 Shape", lambda v: v[1] == "Notch", "the shape chosen on the ring")
    wait_until("the ring closed", lambda: changed_finely(ctx, host, left_items, "closed", RING_LEFT_ITEMS) > 2000)
    ctx.shot(host, "notch")
    if host.used_bands() != 1:
        raise Failure(f"the ring click left {host.used_bands()} bands in use")
    print("the ring opened on a quick right click and its NOTCH item made the band a notch")


def closing_menus_on_the_plot_creates_no_band(ctx):
    """The view menu and the preset menu, each closed by a click on the plot, leave the
    plot as it was: no band's node or curve appears. The next click on the plot creates
    one. (In the standalone program: its window is JUCE's own, so each click reaches the
    editor as it is made.)"""
    app = ctx.standalone()
    ctx.display.move(*ctx.at(app, AWAY_FROM_PLOT))
    plot = ctx.settle(app, PLOT_AROUND_CLICK, "plot-before")
    for box, area, label in ((VIEW_BOX, VIEW_MENU_AREA, "view"), (PRESET_BOX, PRESET_MENU_AREA, "preset")):
        before = open_menu(ctx, app, box, area, label)
        ctx.display.click(*ctx.at(app, PLOT_CLEAR_OF_MENUS))
        wait_menu_closed(ctx, app, before, area, label)
        # The pointer resting on the plot shows the band a click there would make: it
        # leaves, and a band made by the click would stay (its node pops up within a
        # frame or two), so the picture must rest as it was.
        ctx.display.move(*ctx.at(app, AWAY_FROM_PLOT))
        after = ctx.settle(app, PLOT_AROUND_CLICK, label + "-closed-plot")
        if e2e.changed_pixels(plot, after) > 50:
            raise Failure(f"closing the {label} menu by a click on the plot put a band there")
    ctx.display.click(*ctx.at(app, PLOT_CLEAR_OF_MENUS))
    ctx.display.move(*ctx.at(app, AWAY_FROM_PLOT))
    wait_until("the band made by a click on the plot",
               lambda: ctx.changed(app, plot, "plot-band", PLOT_AROUND_CLICK) > 300)
    print("closing the view and preset menus on the plot created no band; the next click did")


VIEW_3D_ITEM = (160, 120)            # the fourth item of the view menu: "3D"
SCENE_AREA = (100, 90, 760, 360)     # the display's scene, clear of the logo and the dB scale
ORBIT_FROM, ORBIT_TO = (300, 130), (420, 160)   # empty sky of the scene: a drag there turns the camera
UNTOUCHED = ["Bypass"] + [f"Band {b} {what}" for b in (1, 2) for what in ("Created", "Frequency", "Gain", "Depth")]


def three_d_view_orbits_without_writing(ctx):
    """The view menu's "3D" swings the display into its scene; a drag across the empty
    scene turns the camera, and the picture follows. Neither writes a parameter: no band
    is made and every value stays as it was."""
    host = ctx.host()
    ctx.display.move(*ctx.at(host, AWAY_FROM_PLOT))
    values = {name: host.value(name) for name in UNTOUCHED}
    flat = ctx.settle(host, SCENE_AREA, "flat")

    before = open_menu(ctx, host, VIEW_BOX, VIEW_MENU_AREA, "view")
    ctx.display.click(*ctx.at(host, VIEW_3D_ITEM))
    wait_menu_closed(ctx, host, before, VIEW_MENU_AREA, "view")
    ctx.display.move(*ctx.at(host, AWAY_FROM_PLOT))
    # The scene's box, grid and labels change about 14,000 pixels of the area.
    wait_until("the 3D scene", lambda: ctx.changed(host, flat, "entering-3d", SCENE_AREA) > 8000)
    scene = ctx.settle(host, SCENE_AREA, "3d")

    ctx.display.drag(*ctx.at(host, ORBIT_FROM), *ctx.at(host, ORBIT_TO))
    ctx.display.move(*ctx.at(host, AWAY_FROM_PLOT))
    wait_until("the turned camera", lambda: ctx.changed(host, scene, "orbiting", SCENE_AREA) > 3000)
    ctx.settle(host, SCENE_AREA, "orbited")

    if host.used_bands() != 0:
        raise Failure(f"entering 3D and turning the camera made {host.used_bands()} bands")
    for name, value in values.items():
        if host.value(name) != value:
            raise Failure(f"entering 3D and turning the camera changed {name}: {value} -> {host.value(name)}")
    print("the 3D view swung in, a drag turned its camera, and no parameter was written")


CHIP_AREA = (360, 54, 260, 46)       # the SOLO chip near the display's top centre


def soloing_a_lane_shows_its_chip(ctx):
    """Key 1 solos the mid lane: a chip near the display's top centre names what is heard
    and goes again after about two and a half seconds; key 1 once more ends the solo, and
    a chip says so. Neither writes a parameter."""
    host = ctx.host()
    bell_band(ctx, host)                 # the click also gives the display the keys
    quiet = ctx.settle(host, CHIP_AREA, "no-chip")
    ctx.display.key("1")
    # Its title and subtitle change a few hundred pixels of the area.
    wait_until("the SOLO MID chip", lambda: changed_finely(ctx, host, quiet, "chip-mid", CHIP_AREA) > 150)
    ctx.shot(host, "solo-mid")
    wait_until("the chip gone", lambda: changed_finely(ctx, host, quiet, "chip-gone", CHIP_AREA) < 20, timeout=6.0)
    ctx.display.key("1")
    wait_until("the SOLO OFF chip", lambda: changed_finely(ctx, host, quiet, "chip-off", CHIP_AREA) > 150)
    wait_until("the OFF chip gone", lambda: changed_finely(ctx, host, quiet, "chip-off-gone", CHIP_AREA) < 20, timeout=6.0)
    if host.used_bands() != 1:
        raise Failure(f"soloing a lane left {host.used_bands()} bands in use")
    print("key 1 showed the SOLO MID chip, which went after its time; ending the solo showed OFF")


SCENARIOS = {
    "quick_right_click_opens_ring": quick_right_click_opens_ring,
    "three_d_view_orbits_without_writing": three_d_view_orbits_without_writing,
    "closing_menus_on_the_plot_creates_no_band": closing_menus_on_the_plot_creates_no_band,
    "soloing_a_lane_shows_its_chip": soloing_a_lane_shows_its_chip,
}
