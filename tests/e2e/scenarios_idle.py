"""End-to-end scenarios of the plug-in's editor in a host window: the keys reach it after
a click, wherever the pointer then rests, and are taken at once. (A key that arrived while
the plug-in waited for a reply from the display server used to wait in the X library's
queue until the next event came, seconds later or never while nothing else happened.)

Positions are in the editor's own pixels at its normal size (980 x 618), as in
scenarios.py.
"""

import time

import e2e
from e2e import Failure, wait_until
from scenarios import HEADER_AND_PLOT, LOGO_SQUARE, PRESET_BOX, PRESET_MENU_AREA
from scenarios_background import IMAGE_ROW, LOGO_BUTTON, MENU_AREA, open_appearance

MENU_ITEM = (470, 120)     # over the open preset menu, on one of its rows
PLOT_BESIDE = (760, 300)   # the plot, beside the open menu


def escape_closes_plugin_popups_ten_times(ctx):
    """The header's preset menu, opened by a click inside the plug-in's editor, closes on
    Escape ten times in a row, the pointer left on the box, over the menu (a window of its
    own) or beside it."""
    host = ctx.host()
    closed = ctx.settle(host, PRESET_MENU_AREA, "closed")
    rests = [PRESET_BOX, MENU_ITEM, PLOT_BESIDE]
    for attempt in range(10):
        ctx.display.click(*ctx.at(host, PRESET_BOX))
        wait_until(f"attempt {attempt + 1}: the preset menu",
                   lambda: ctx.changed(host, closed, "open", PRESET_MENU_AREA) > 8000)
        ctx.display.move(*ctx.at(host, rests[attempt % len(rests)]))
        window, size = ctx.display.focus_window()
        print(f"attempt {attempt + 1}: the keyboard focus is on window {window} of {size[0]} x {size[1]}")
        ctx.display.key("Escape")
        sent = time.monotonic()
        try:
            wait_until(f"attempt {attempt + 1}: the preset menu closed by Escape",
                       lambda: ctx.changed(host, closed, "after-escape", PRESET_MENU_AREA) < 1500, timeout=2.0)
        except Failure as failure:
            window, size = ctx.display.focus_window()
            ctx.shot(host, f"still-open-{attempt + 1}")
            late = ""
            try:
                wait_until("the menu closed at last", lambda: ctx.changed(host, closed, "late", PRESET_MENU_AREA) < 1500,
                           timeout=15.0)
                late = f"; it closed {time.monotonic() - sent:.1f} s after the key"
            except Failure:
                late = "; it stayed open"
            raise Failure(f"{failure}; the keyboard focus was on window {window} of {size[0]} x {size[1]}{late}")
        print(f"attempt {attempt + 1}: closed {time.monotonic() - sent:.2f} s after the key")
    ctx.shot(host, "closed-after-ten")
    print("the preset menu closed on Escape ten times in a row")


def clicks_reach_the_plugin_after_its_file_chooser(ctx):
    """Three times: the settings menu's IMAGE... row opens the file chooser, Escape cancels
    it, and the very next click, on the logo, closes the settings menu (so it reached the
    plug-in's editor); the song keeps no background."""
    host = ctx.host()
    closed = ctx.settle(host, MENU_AREA, "closed")
    for attempt in range(3):
        open_appearance(ctx, host)
        windows = ctx.display.top_level_windows()
        ctx.display.click(*ctx.at(host, IMAGE_ROW))

        def chooser():
            return {w: g for w, g in ctx.display.top_level_windows().items() if w not in windows and g[2] > 200 and g[3] > 200}
        wait_until(f"attempt {attempt + 1}: the file chooser window", chooser)
        ctx.display.key("Escape")
        wait_until(f"attempt {attempt + 1}: the file chooser closed by Escape", lambda: not chooser())

        ctx.display.click(*ctx.at(host, LOGO_BUTTON))
        clicked = time.monotonic()
        wait_until(f"attempt {attempt + 1}: the settings menu closed by the first click after the chooser",
                   lambda: ctx.changed(host, closed, "after-chooser", MENU_AREA) < 1500, timeout=2.0)
        print(f"attempt {attempt + 1}: the menu closed {time.monotonic() - clicked:.2f} s after the click")
    if host.ask("state bgPath").split("=", 1)[1] != "":
        raise Failure("a cancelled chooser left a background in the song")
    ctx.shot(host, "closed-after-three")


def logo_moves_at_rest(ctx):
    """With nothing played, touched or moved, the standalone's logo keeps breathing and its
    orbits keep turning after the rest of the window has come to rest (and the frame loop
    with it), while the rest of the window stays as it was."""
    app = ctx.standalone()
    ctx.display.move(5, 5)   # the pointer rests outside the window
    still = ctx.settle(app, HEADER_AND_PLOT, "rest-of-window", timeout=10.0)
    start = time.monotonic()
    last = [ctx.shot(app, "logo-first", LOGO_SQUARE)]
    moves = [0]

    def moved_at_rest():
        now = ctx.shot(app, "logo-now", LOGO_SQUARE, keep=False)
        # Past the loop's quiet time (1.5 s) the loop rests: moves from then on count.
        if e2e.changed_pixels(last[0], now) >= 20:
            last[0] = ctx.shot(app, "logo-moved", LOGO_SQUARE)
            if time.monotonic() - start > 2.5:
                moves[0] += 1
        return moves[0] >= 3

    wait_until("the logo moves three times at rest", moved_at_rest, timeout=10.0, step=0.1)
    changed = ctx.changed(app, still, "rest-of-window-after", HEADER_AND_PLOT)
    if changed != 0:
        raise Failure(f"{changed} pixels outside the logo changed while it moved at rest")


SCENARIOS = {
    "logo_moves_at_rest": logo_moves_at_rest,
    "clicks_reach_the_plugin_after_its_file_chooser": clicks_reach_the_plugin_after_its_file_chooser,
    "escape_closes_plugin_popups_ten_times": escape_closes_plugin_popups_ten_times,
}
