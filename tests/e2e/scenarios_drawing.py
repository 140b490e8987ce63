"""End-to-end scenarios of the drawn-filter editor: its "Load preset..." list closes as
every other popup does, and the click that closes it draws nothing.

Positions are in the editor's own pixels at its normal size (980 x 618), as in
scenarios.py, whose Context and helpers these use.
"""

import e2e
from e2e import Failure, wait_until
from scenarios_display import BELL_SPOT, RING_AREA, open_ring, point_on_ring

# The drawn-filter card opens centred on the display, left of its meter strip.
CARD_AREA = (166, 54, 572, 352)
LOAD_BOX = (652, 79)                  # "Load preset..." at the card's top right
LOAD_LIST_AREA = (582, 90, 140, 64)   # where its list (one saved drawing) opens, over the drawing area
FIRST_POINT = (260, 180)              # a point drawn on the drawing area
DRAWING_BESIDE_LIST = (420, 270)      # the drawing area, clear of the list and that point
DRAWING_AREA = (182, 126, 540, 210)
NAME_FIELD = (336, 106)
AWAY = (600, 590)                     # the empty strip below the display
SAVE_BUTTON = (519, 106)


def open_drawing_card(ctx, host):
    """A Bell band whose ring's CUSTOM item opens the drawn-filter card over the display."""
    empty = ctx.settle(host, RING_AREA, "empty")
    ctx.display.click(*ctx.at(host, BELL_SPOT))
    wait_until("the band made by the click", lambda: ctx.changed(host, empty, "node", RING_AREA) > 1000)
    ctx.settle(host, RING_AREA, "node-at-rest")
    closed = ctx.shot(host, "card-closed", CARD_AREA)
    open_ring(ctx, host)
    ctx.display.click(*ctx.at(host, point_on_ring(BELL_SPOT, 180)))   # CUSTOM, below the node
    wait_until("the drawn-filter card", lambda: ctx.changed(host, closed, "card", CARD_AREA) > 30000)
    return ctx.settle(host, CARD_AREA, "card-open")


def save_a_drawing(ctx, host, name):
    """One point drawn on the card, named and saved: the list then holds a drawing."""
    before = ctx.shot(host, "undrawn", DRAWING_AREA)
    ctx.display.click(*ctx.at(host, FIRST_POINT))
    wait_until("the drawn point", lambda: ctx.changed(host, before, "point", DRAWING_AREA) > 200)
    ctx.display.click(*ctx.at(host, NAME_FIELD))
    ctx.display.xdo("type", "--delay", 30, name)
    ctx.display.click(*ctx.at(host, SAVE_BUTTON))


def open_load_list(ctx, host):
    below = ctx.settle(host, LOAD_LIST_AREA, "list-before")
    ctx.display.click(*ctx.at(host, LOAD_BOX))
    # The open list changes about 1,600 pixels of the area (its heading and item); the
    # card's slow light band, sweeping across all the while, changes none by this much.
    wait_until("the drawing list", lambda: ctx.changed(host, below, "list", LOAD_LIST_AREA) > 800)
    ctx.settle(host, LOAD_LIST_AREA, "list-open")
    return below


def wait_list_closed(ctx, host, below, how):
    try:
        wait_until(f"the drawing list closed by {how}",
                   lambda: ctx.changed(host, below, "list-closed", LOAD_LIST_AREA) < 150, timeout=5.0)
    except Failure:
        ctx.shot(host, "list-still-open")
        raise


def drawing_list_closes_on_escape_and_beside(ctx):
    """The drawn-filter card's "Load preset..." list closes on Escape, and on a click on
    the drawing area beside it; that click paints no point: the drawing shows as before
    and the card stays open. The next click there is the user's own and draws. (In the
    standalone program, whose window holds the keyboard focus itself.)"""
    host = ctx.standalone()
    open_drawing_card(ctx, host)
    save_a_drawing(ctx, host, "Spike")
    # Away from the drawing, whose hover marks follow the pointer.
    ctx.display.move(*ctx.at(host, AWAY))
    drawing = ctx.settle(host, DRAWING_AREA, "drawing-before")

    below = open_load_list(ctx, host)
    ctx.display.key("Escape")
    wait_list_closed(ctx, host, below, "Escape")

    below = open_load_list(ctx, host)
    ctx.display.click(*ctx.at(host, DRAWING_BESIDE_LIST))
    wait_list_closed(ctx, host, below, "a click beside it")
    ctx.display.move(*ctx.at(host, AWAY))
    after = ctx.settle(host, DRAWING_AREA, "drawing-after")
    changed = e2e.changed_pixels(drawing, after)
    if changed > 50:
        raise Failure(f"the click that closed the list changed {changed} pixels of the drawing")

    # The next click on the drawing is the user's own: it draws there.
    ctx.display.click(*ctx.at(host, DRAWING_BESIDE_LIST))
    ctx.display.move(*ctx.at(host, AWAY))
    wait_until("the user's own click drawing a point",
               lambda: ctx.changed(host, drawing, "drawn", DRAWING_AREA) > 200)
    ctx.shot(host, "drawn")
    print(f"the list closed on Escape and on a click beside it, which drew nothing ({changed} pixels); "
          "the next click drew")


SCENARIOS = {
    "drawing_list_closes_on_escape_and_beside": drawing_list_closes_on_escape_and_beside,
}
