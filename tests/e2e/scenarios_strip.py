"""End-to-end scenario of the module strip below the display: a card's header dragged to
another place reorders the strip, the song keeps the order, and it survives the editor
being closed and opened again and the song being loaded into a new instance.

Positions are in the editor's own pixels at its normal size (980 x 618), as in
scenarios.py.
"""

import e2e
from e2e import Failure, wait_until

STRIP = (0, 460, 980, 158)          # the module strip below the display
STRIP_GAP = (445, 540)              # between two cards of the strip: the wheel scrolls the strip
ADD_SLOT = (900, 540)               # the strip's add slot once scrolled to its end
PICKER = (0, 250, 980, 180)         # the module picker's row of cards above the strip
PICKER_BAR_END = (921, 414)         # the right end of the picker's scroll bar


def place_card(ctx, host, picker_point, away, picker_to_end=False):
    """As a user does it: scroll the module strip to its add slot, open the picker, scroll
    its row to the end when asked (a press at the right end of its scroll bar) and pick the
    card under picker_point; the pointer then rests at away. Returns a settled picture of the strip with the new card."""
    x, y = ctx.at(host, STRIP_GAP)
    ctx.display.move(x, y)
    for _ in range(30):
        ctx.display.click(x, y, button=5)
    before = ctx.settle(host, STRIP, "strip-scrolled")
    closed = ctx.shot(host, "no-picker", PICKER, keep=False)
    ctx.display.click(*ctx.at(host, ADD_SLOT))
    wait_until("the module picker", lambda: ctx.changed(host, closed, "picker", PICKER) > 1500)
    if picker_to_end:
        ctx.display.click(*ctx.at(host, PICKER_BAR_END))
    ctx.settle(host, PICKER, "picker-open")
    ctx.display.click(*ctx.at(host, picker_point))
    ctx.display.move(*ctx.at(host, away))
    wait_until("the picked card on the strip", lambda: ctx.changed(host, before, "strip-now", STRIP) > 300)
    return ctx.settle(host, STRIP, "card-placed")

TARGET_HEADER = (380, 476)          # TARGET's header, the second card (270..440), clear of Flat
FRONT = (80, 476)                   # far enough left that the card drops into the first slot
TITLE_BAND = (0, 466, 980, 20)      # the row of card titles
AWAY = (500, 300)                   # a spot of the plot, away from the strip
DEFAULT_ORDER = "11,12,0,15,1|2,3,4,5,6,7,8,9,10,13,14"
REORDERED = "12,11,0,15,1|2,3,4,5,6,7,8,9,10,13,14"


def strip_order_survives_reopen_and_reload(ctx):
    """TARGET dragged by its header in front of ENVELOPE FOLLOWER: the song's layout text
    follows, the titles show the new order, and both stay after the editor is reopened
    and after the song is reloaded into a new plug-in instance."""
    host = ctx.host()
    ctx.display.move(*ctx.at(host, AWAY))
    layout = lambda: host.ask("state advLayoutInst").split("=", 1)[1]
    before = layout()
    if before not in ("", DEFAULT_ORDER):
        raise Failure(f"a fresh song holds the strip order {before!r}")
    default = ctx.settle(host, TITLE_BAND, "default-titles")

    x0, y0 = ctx.at(host, TARGET_HEADER)
    x1, y1 = ctx.at(host, FRONT)
    ctx.display.drag(x0, y0, x1, y1, steps=16, step_ms=20)
    try:
        wait_until("the song's strip order after the drag", lambda: layout() == REORDERED)
    except Failure as failure:
        raise Failure(f"{failure}; the song holds {layout()!r}")
    ctx.display.move(*ctx.at(host, AWAY))   # the pointer off the card, so its title is not lit
    reordered = ctx.settle(host, TITLE_BAND, "reordered-titles")
    moved = e2e.changed_pixels(default, reordered)
    if moved < 300:
        raise Failure(f"the titles hardly changed after the drag ({moved} pixels)")

    def same_order(label):
        ctx.ready(host)
        shown = ctx.settle(host, TITLE_BAND, label)
        near, far = e2e.changed_pixels(reordered, shown), e2e.changed_pixels(default, shown)
        if near * 4 > far:
            raise Failure(f"{label}: the titles look like the default order ({near} pixels from the reordered "
                          f"strip, {far} from the default one)")
        if layout() != REORDERED:
            raise Failure(f"{label}: the song's strip order is {layout()!r}")
        return near, far

    host.ask("reopen")
    reopened = same_order("reopened-titles")
    host.ask("reload")
    reloaded = same_order("reloaded-titles")
    print(f"drag moved {moved} title pixels; reopened {reopened}, reloaded {reloaded} (from reordered, from default)")


ENVELOPE_ATK = (60, 525)            # the ENVELOPE FOLLOWER card's ATK field (first card, second row)


def card_knob_drag_writes_its_parameter(ctx):
    """A real pointer drag up the ENVELOPE FOLLOWER's ATK field raises "env_att" by the
    part of its range the pixels stand for (450 px for the whole range), and the field
    shows the new value."""
    host = ctx.host()
    ctx.display.move(*ctx.at(host, AWAY))
    before, _ = host.value("Envelope Attack")
    field = (ENVELOPE_ATK[0] - 50, ENVELOPE_ATK[1] - 9, 113, 18)
    shown_before = ctx.settle(host, field, "atk-before")
    x, y = ctx.at(host, ENVELOPE_ATK)
    ctx.display.drag(x, y, x, y - 90, steps=18, step_ms=16)
    try:
        wait_until("Envelope Attack after the drag", lambda: host.value("Envelope Attack")[0] > before + 0.1)
    except Failure as failure:
        raise Failure(f"{failure}; env_att stayed at {host.value('Envelope Attack')}")
    after, text = host.value("Envelope Attack")
    if not (0.1 < after - before < 0.3):
        raise Failure(f"90 px moved env_att from {before:.3f} to {after:.3f}, expected about 0.2")
    ctx.display.move(*ctx.at(host, AWAY))
    shown_after = ctx.settle(host, field, "atk-after")
    changed = e2e.changed_pixels(shown_before, shown_after)
    if changed < 10:
        raise Failure(f"the ATK field hardly changed on screen ({changed} pixels)")
    print(f"env_att {before:.3f} -> {after:.3f} ({text}); {changed} field pixels changed")



def card_field_in_the_standalone_is_kept(ctx):
    """The standalone program: the same drag up the ENVELOPE FOLLOWER's ATK field changes
    what the field shows, and the program started anew shows the dragged value, not the
    default (the card wrote the song's parameter, which the program saved)."""
    app = ctx.standalone(keep_home=True)
    ctx.display.move(*ctx.at(app, AWAY))
    field = (ENVELOPE_ATK[0] - 50, ENVELOPE_ATK[1] - 9, 113, 18)
    default = ctx.settle(app, field, "atk-default")
    x, y = ctx.at(app, ENVELOPE_ATK)
    ctx.display.drag(x, y, x, y - 90, steps=18, step_ms=16)
    ctx.display.move(*ctx.at(app, AWAY))
    wait_until("the ATK field to show the drag", lambda: ctx.changed(app, default, "atk-moving", field) >= 10)
    dragged = ctx.settle(app, field, "atk-dragged")
    moved = e2e.changed_pixels(default, dragged)
    if app.quit() != 0:
        raise Failure("the standalone program did not quit cleanly")

    again = ctx.standalone(home=app.home)
    ctx.display.move(*ctx.at(again, AWAY))
    shown = ctx.settle(again, field, "atk-restarted")
    from_dragged, from_default = e2e.changed_pixels(dragged, shown), e2e.changed_pixels(default, shown)
    if from_dragged * 4 > from_default:
        raise Failure(f"after a restart the ATK field looks like its default ({from_dragged} pixels from "
                      f"the dragged field, {from_default} from the default one)")
    print(f"the drag changed {moved} field pixels; restarted, {from_dragged} from the dragged field, "
          f"{from_default} from the default")

DYNAMICS_HEADER = (530, 476)        # DYNAMICS, the third card (450..620), on its title row
POPUP = (215, 274, 640, 176)        # the lanes popup's body above the DYNAMICS card
LANE_AT_BAR_9 = (400, 364)          # on the popup's lane: 167 px past its left end, bar 9 of 32


def header_click_opens_lanes_and_drawing_is_kept(ctx):
    """A click on the DYNAMICS header opens its lanes popup above the card; a click on the
    whole-module lane switches the module off for the bar under the pointer, which the
    song keeps ("modAuto") once the button is let go; Escape closes the popup."""
    host = ctx.host()
    ctx.display.move(*ctx.at(host, AWAY))
    closed = ctx.settle(host, POPUP, "lanes-closed")
    ctx.display.click(*ctx.at(host, DYNAMICS_HEADER))
    ctx.display.move(*ctx.at(host, AWAY))
    opened = ctx.settle(host, POPUP, "lanes-open")
    shown = e2e.changed_pixels(closed, opened)
    if shown < 20000:
        raise Failure(f"the header click showed no popup ({shown} pixels changed)")
    mod_auto = lambda: host.ask("state modAuto").split("=", 1)[1]
    ctx.display.click(*ctx.at(host, LANE_AT_BAR_9))
    try:
        wait_until("the song's off range", lambda: mod_auto() == "0:1:32.0000-36.0000")
    except Failure as failure:
        raise Failure(f"{failure}; the song holds {mod_auto()!r}")
    ctx.display.move(*ctx.at(host, AWAY))
    drawn = ctx.settle(host, POPUP, "lanes-drawn")
    if e2e.changed_pixels(opened, drawn) < 200:
        raise Failure("the lane shows no off range")
    ctx.display.key("Escape")
    gone = ctx.settle(host, POPUP, "lanes-gone")
    left = e2e.changed_pixels(closed, gone)
    if left * 4 > shown:
        raise Failure(f"Escape left the popup on screen ({left} of {shown} pixels still changed)")
    print(f"popup {shown} pixels; off range kept as {mod_auto()!r}; after Escape {left} pixels differ")


SCENARIOS = {
    "card_field_in_the_standalone_is_kept": card_field_in_the_standalone_is_kept,
    "header_click_opens_lanes_and_drawing_is_kept": header_click_opens_lanes_and_drawing_is_kept,
    "strip_order_survives_reopen_and_reload": strip_order_survives_reopen_and_reload,
    "card_knob_drag_writes_its_parameter": card_knob_drag_writes_its_parameter,
}
