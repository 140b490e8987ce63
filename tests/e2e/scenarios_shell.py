"""End-to-end scenarios of the editor's shell as a user meets it: the keys stay with the
display after a click on the editor's own buttons and boxes, tooltips show after a rest
and go when a popup opens, and the standalone's settings card hands the keys back when it
closes.

Positions are in the editor's own pixels at its normal size (980 x 618), as in
scenarios.py.
"""

import time

import e2e
from e2e import Failure, wait_until
from scenarios import PLOT_EMPTY, wait_for_value

FLAT_BUTTON = (266, 53)           # Undo, Redo and Flat at the plot's top left
UNDO_BUTTON = (154, 53)
SECOND_BAND = (600, 300)          # another empty spot of the plot, about 1 kHz and -6 dB
PLOT_AREA = (120, 60, 700, 330)            # the curves of both bands
RANGE_BOX = (823, 24)
RANGE_MENU_AREA = (784, 40, 80, 90)         # where the range box's menu opens
RANGE_TIP_AREA = (600, 30, 170, 24)         # left of the pointer over the range box: its tooltip
OPTIONS_BUTTON = (22, 15)                   # the title bar's options button (window pixels)


def chord(ctx, keys):
    """A key combination pressed and let go at a hand's pace (held for 60 ms), so that the
    program's frames see it held, as they would a user's."""
    ctx.display.xdo("keydown", keys, "sleep", 0.06, "keyup", keys)


def create_band(ctx, host, at, count):
    if count > 1:
        ctx.display.key("Escape")   # a click beside a selected band only deselects it
    ctx.display.click(*ctx.at(host, at))
    wait_until(f"band {count} created by the click", lambda: host.used_bands() == count)
    # The new node pops up and glides into place; a user goes on once it stands still.
    ctx.settle(host, (at[0] - 30, at[1] - 30, 60, 60), f"band-{count}")


def undo_redo_keys_after_flat(ctx):
    """Two bands, then a click on Flat switches both off. Ctrl+Z brings them back and
    Ctrl+Shift+Z switches them off again: the keys still reach the editor after the
    button click. The same after a click on Undo, with Ctrl+Y. Each step waits, as a user
    does, until the curves have come to rest."""
    host = ctx.host()
    create_band(ctx, host, PLOT_EMPTY, 1)
    create_band(ctx, host, SECOND_BAND, 2)

    def step(action, count, what):
        action()
        wait_until(what, lambda: host.used_bands() == count)
        ctx.settle(host, PLOT_AREA, what.split()[0].lower())

    step(lambda: ctx.display.click(*ctx.at(host, FLAT_BUTTON)), 0, "Flat switched every band off")
    step(lambda: chord(ctx, "ctrl+z"), 2, "Ctrl+Z after Flat restores both bands")
    step(lambda: chord(ctx, "ctrl+shift+z"), 0, "Ctrl+Shift+Z switches them off again")
    step(lambda: ctx.display.click(*ctx.at(host, UNDO_BUTTON)), 2, "the Undo button restores both bands")
    step(lambda: chord(ctx, "ctrl+y"), 0, "Ctrl+Y after a click on Undo redoes Flat")
    print("Flat, Ctrl+Z, Ctrl+Shift+Z, Undo, Ctrl+Y: 0, 2, 0, 2, 0 bands as pressed")


def right_moves_band_after_header_box(ctx):
    """A band selected on the plot; the range box's menu opened by a click and closed
    with Escape; then the Right key still moves the selected band up in frequency."""
    host = ctx.host()
    create_band(ctx, host, PLOT_EMPTY, 1)
    freq0, text0 = host.value("Band 1 Frequency")

    below = ctx.shot(host, "below-range", RANGE_MENU_AREA)
    ctx.display.click(*ctx.at(host, RANGE_BOX))
    wait_until("the range menu", lambda: ctx.changed(host, below, "range-menu", RANGE_MENU_AREA) > 1500)
    ctx.display.key("Escape")
    wait_until("the range menu closed", lambda: ctx.changed(host, below, "range-closed", RANGE_MENU_AREA) < 300)

    ctx.display.key("Right")
    ctx.display.key("Right")
    freq1, text1 = wait_for_value(host, "Band 1 Frequency", lambda v: v[0] > freq0 + 0.001,
                                  "the Right key moving the band")
    used = host.used_bands()
    if used != 1:
        raise Failure(f"the keys changed the bands in use to {used}")
    print(f"Right after the range box: {text0} -> {text1}")


def tooltip_after_rest_hidden_by_popup(ctx):
    """The pointer resting on the range box shows its tooltip after JUCE's delay (left of
    the pointer, as the box sits right of the middle); opening the box's menu hides it."""
    host = ctx.host()
    ctx.display.move(*ctx.at(host, (RANGE_BOX[0], RANGE_BOX[1] + 60)))   # on the plot, no tip
    before = ctx.settle(host, RANGE_TIP_AREA, "no-tip")
    ctx.display.move(*ctx.at(host, RANGE_BOX))
    start = time.monotonic()
    # A user waits for the tip: it must not come before the delay, and must come soon after.
    wait_until("the range box's tooltip", lambda: ctx.changed(host, before, "tip", RANGE_TIP_AREA) > 400, timeout=5)
    waited = time.monotonic() - start
    if waited < 0.5:
        raise Failure(f"the tooltip showed after {waited:.2f} s, before the delay")
    shown = ctx.shot(host, "tip-shown", RANGE_TIP_AREA)

    ctx.display.click(*ctx.at(host, RANGE_BOX))
    wait_until("the tooltip hidden by the open menu", lambda: ctx.changed(host, before, "tip-gone", RANGE_TIP_AREA) < 100)
    # Still hidden while the menu stays open (the pointer rests on the box all along).
    ctx.display.move(*ctx.at(host, (RANGE_BOX[0] + 2, RANGE_BOX[1])))
    time.sleep(1.0)   # longer than the delay: a user would see a tip come back by now
    if ctx.changed(host, before, "menu-open", RANGE_TIP_AREA) > 100:
        raise Failure("the tooltip came back over the open menu")
    ctx.display.key("Escape")
    print(f"tooltip after {waited:.2f} s ({e2e.changed_pixels(before, shown)} pixels), hidden by the menu")


def settings_card_returns_keys(ctx):
    """The standalone's Audio/MIDI card opened from the title-bar menu and closed with
    Escape: Return then opens no menu, and Delete deletes the selected band."""
    app = ctx.standalone()
    node = (PLOT_EMPTY[0] - 30, PLOT_EMPTY[1] - 30, 60, 60)
    empty = ctx.settle(app, node, "empty")
    ctx.display.click(*ctx.at(app, PLOT_EMPTY))
    wait_until("the new band's node", lambda: ctx.changed(app, empty, "node", node) > 150)
    ctx.settle(app, node, "node")

    wx, wy, _, _ = ctx.display.geometry(app.window)
    windows = ctx.display.top_level_windows()
    ctx.display.click(wx + OPTIONS_BUTTON[0], wy + OPTIONS_BUTTON[1])

    def fresh_windows():
        return {w: g for w, g in ctx.display.top_level_windows().items() if w not in windows and g[2] > 40 and g[3] > 40}

    wait_until("the title-bar menu", fresh_windows)
    ctx.display.key("Down")                   # its first item: "Audio/MIDI Settings..."
    ctx.display.key("Return")
    wait_until("the settings card", lambda: any(350 <= g[2] <= 380 for g in fresh_windows().values()))
    ctx.display.key("Escape")
    wait_until("the settings card closed", lambda: not fresh_windows())

    ctx.display.key("Return")
    ctx.display.key("Delete")
    wait_until("Delete removing the band", lambda: ctx.changed(app, empty, "deleted", node) < 60)
    if fresh_windows():
        raise Failure(f"Return opened a window: {fresh_windows()}")
    print("card closed; Return opened nothing; Delete reached the display")


SCENARIOS = {
    "undo_redo_keys_after_flat": undo_redo_keys_after_flat,
    "right_moves_band_after_header_box": right_moves_band_after_header_box,
    "tooltip_after_rest_hidden_by_popup": tooltip_after_rest_hidden_by_popup,
    "settings_card_returns_keys": settings_card_returns_keys,
}
