"""The rack product's standalone window (edition 2, named for the program with
TAVI_TEST_EDITION) driven as a user drives it: where its editor is on the screen at the
window's size factor, its faceplates' buttons, and filling bays through the module browser.
The end-to-end scenarios of scenarios_rack.py and the rack's idle measure in bench/ share it.

Positions are in the rack's own pixels (an empty rack is 305 x 370, a bay 72.5 px wide,
faceplates scaled by 0.90625), or in the unit screen's (980 x 490 less its 76 px strip),
multiplied by the size factor the editor opens at (1.8 for the normal size).
"""

import math

import e2e
from e2e import wait_until

SIZE_FACTOR = 1.8             # the rack product's normal window size
RACK_HEIGHT = 370             # the rack's own height, whatever its width
UNIT_SIZE = (980, 490)        # the editor while a unit screen shows
EMPTY_RACK_WIDTH = 305

BAY_PITCH = 72.5
BAY_ORIGIN = (44.0, 32.0)
FACEPLATE_SCALE = 0.90625
BROWSER_FIRST_CARD = (90, 222)
EDIT_IN_FACEPLATE = (54, 278)     # the EDIT button's middle, faceplate pixels
KNOB_BUBBLE_FREE = (5, 5)         # a point of the window's top left corner, outside every control
BACK_TO_RACK = (842, 40)          # the unit screen's header button


def bay_centre(bay):
    """The middle of a bay's upper half (an empty bay's ADD target), rack pixels."""
    return BAY_ORIGIN[0] + (bay + 0.5) * BAY_PITCH, BAY_ORIGIN[1] + 56.0


def faceplate_point(bay, point):
    """A faceplate's own pixel (x, y) of the module in a bay, in rack pixels."""
    return (BAY_ORIGIN[0] + bay * BAY_PITCH + point[0] * FACEPLATE_SCALE,
            BAY_ORIGIN[1] + point[1] * FACEPLATE_SCALE)


def lamp_point(bay):
    """The bay strip's IN lamp of a bay (below the faceplates), rack pixels."""
    top = BAY_ORIGIN[1] + 300.0 * FACEPLATE_SCALE + 8.0
    return BAY_ORIGIN[0] + bay * BAY_PITCH + 14.0, top + 30.0


def lever_point(bay):
    """The bay strip's IN lever of a bay, rack pixels."""
    return BAY_ORIGIN[0] + bay * BAY_PITCH + 0.7 * BAY_PITCH, BAY_ORIGIN[1] + 300.0 * FACEPLATE_SCALE + 17.0 + 13.0


class RackWindow:
    """The standalone program of the rack product on the display."""

    def __init__(self, display, path, home=None, keep_home=False, extra_env=None):
        env = {"TAVI_TEST_EDITION": "2"}
        env.update(extra_env or {})
        self.display = display
        self.program = e2e.Program(display, [path], home=home, keep_home=keep_home, extra_env=env)
        self.proc = self.program.proc
        self.window = wait_until("the standalone window",
                                 lambda: (display.windows_named("TAVI") or [None])[0], timeout=20)
        self.scale = SIZE_FACTOR
        # The title bar (and any notice bar) above the editor, and the 1 px frame around
        # it, measured on the rack as it opens (its height never changes).
        self.steady()
        x, y, w, h = self.geometry()
        self.chrome = h - self.screen_size(RACK_HEIGHT)

    def screen_size(self, own):
        return math.ceil(own * self.scale - 1e-3)

    def geometry(self):
        return self.display.geometry(self.window)

    def steady(self, timeout=20.0):
        """Waits until the window's geometry holds still for a few polls."""
        last, same = [None], [0]

        def still():
            g = self.geometry()
            same[0] = same[0] + 1 if g == last[0] else 0
            last[0] = g
            return same[0] >= 3
        wait_until("the window at rest", still, timeout=timeout, step=0.1)
        return last[0]

    def editor_area(self):
        x, y, w, h = self.geometry()
        return x + 1, y + self.chrome - 1, w - 2, h - self.chrome

    def at(self, point):
        x, y, _, _ = self.editor_area()
        return x + int(round(point[0] * self.scale)), y + int(round(point[1] * self.scale))

    def area(self, box):
        return tuple(int(round(v * self.scale)) for v in box)

    def own_width(self):
        """The editor's width in its own pixels."""
        return self.editor_area()[2] / self.scale

    def click(self, point):
        x, y = self.at(point)
        self.display.move(x, y)
        self.display.xdo("mousedown", 1, "sleep", 0.08, "mouseup", 1)

    def shot(self, path, box=None):
        ex, ey, ew, eh = self.editor_area()
        region = (ex, ey, ew, eh) if box is None else (ex + box[0], ey + box[1], box[2], box[3])
        return self.display.screenshot(path, region)

    def add_modules(self, count, scratch):
        """Fills bays 1..count with the browser's first module: a click on the empty first
        bay, then on the ADD BAY slot after the last module, each followed by the first
        card. Waits for the rack to widen after each."""
        for bay in range(count):
            before = self.own_width()
            browser = self.shot(scratch)
            self.click(bay_centre(bay))

            def opened():
                return e2e.changed_pixels(browser, self.shot(scratch + ".now.png")) > 2000 or self.own_width() != before
            wait_until(f"the module browser for bay {bay + 1}", opened, timeout=8.0)
            self.click(BROWSER_FIRST_CARD)
            wait_until(f"the rack widened by bay {bay + 1}", lambda: self.own_width() > before + BAY_PITCH / 2, timeout=8.0)
        self.steady()

    def quit(self):
        return self.program.quit()

    def cleanup(self):
        self.program.cleanup()
