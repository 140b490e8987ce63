"""End-to-end scenario of the guided tour as a first-time user meets it: the tour opens by
itself once the editor has faded in, the arrow key moves it on and opens its spotlight on
the plot, clicks on the editor below do nothing while it shows, and Escape ends it and
hands the mouse and the keys back to the display.

Positions are in the editor's own pixels at its normal size (980 x 618), as in
scenarios.py.
"""

import time

import e2e
from e2e import Failure, wait_until
from scenarios import PLOT_EMPTY

LINE_UNDER_CARD = (400, 222, 1, 18)   # a column across the 0 dB line where the first card sits
LINE_BESIDE_CARD = (800, 222, 1, 18)  # one right of every card of the plot's steps
CARD_AREA = (320, 190, 340, 240)      # the first step's card, centred on the editor


def line_bright(ctx, host, column, label):
    strip = ctx.shot(host, label, column, keep=False)
    return any(sum(e2e.pixel(strip, 0, y)) > 3 * 180 for y in range(column[3]))


def first_run_tour_steps_and_hands_back(ctx):
    """A fresh user's first editor: the tour's card appears over the darkened editor, Right
    moves to the second step (the plot lit by the spotlight), a click on the plot adds no
    band, Escape closes the tour, and then a click adds a band and Delete removes it."""
    host = e2e.Host(ctx.display, ctx.args.host, extra_env={"TAVI_NO_GUIDE": ""})
    ctx.programs.append(host)

    def card_shown():
        card = ctx.shot(host, "card", CARD_AREA, keep=False)
        return e2e.white_pixels(card, (0, 0, CARD_AREA[2], CARD_AREA[3])) > 30 \
            and not line_bright(ctx, host, LINE_BESIDE_CARD, "dark")
    wait_until("the tour's first card over the darkened editor", card_shown, timeout=20)
    ctx.settle(host, CARD_AREA, "tour-step1")

    ctx.display.key("Right")
    wait_until("the spotlight on the plot", lambda: line_bright(ctx, host, LINE_BESIDE_CARD, "lit"))
    ctx.settle(host, None, "tour-step2")

    ctx.display.click(*ctx.at(host, PLOT_EMPTY))
    time.sleep(0.5)
    if host.used_bands() != 0:
        raise Failure("a click under the tour reached the display")

    ctx.display.key("Escape")
    wait_until("the tour closed", lambda: line_bright(ctx, host, LINE_UNDER_CARD, "open"))
    ctx.settle(host, None, "tour-closed")

    ctx.display.click(*ctx.at(host, PLOT_EMPTY))
    wait_until("a click adding a band after the tour", lambda: host.used_bands() == 1)
    # The new node pops up and glides into place; a user goes on once it stands still.
    ctx.settle(host, (PLOT_EMPTY[0] - 30, PLOT_EMPTY[1] - 30, 60, 60), "band")
    ctx.display.key("Delete")
    wait_until("Delete reaching the display", lambda: host.used_bands() == 0)
    print("tour shown, stepped, closed with Escape; clicks and keys back with the display")


SCENARIOS = {
    "first_run_tour_steps_and_hands_back": first_run_tour_steps_and_hands_back,
}
