"""End-to-end scenario of the rack product (edition 2, named for the test program with
TAVI_TEST_EDITION): the module browser opened from an empty bay puts a module in it, the
faceplate's EDIT opens the module's unit screen, and its BACK TO RACK button returns.

Positions are in the rack's own pixels at its reference size (an empty rack is 305 px
wide), scaled by the size the editor opens at (1.8 times here: the unit screen is then
1764 px wide, which the test display's 1920 px hold).
"""

import e2e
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


SCENARIOS = {
    "rack_browser_adds_a_module_and_edit_opens_its_unit": rack_browser_adds_a_module_and_edit_opens_its_unit,
}
