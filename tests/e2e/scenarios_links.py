"""End-to-end scenarios of the modulation links on the module strip: a cable dragged with
the real pointer from a card's output jack onto a knob's jack links them, the cable shows
over the strip, and the link stays after the editor is reopened and after the song is
loaded into a new instance (in the test host); the same drag links them in the standalone.

Positions are in the editor's own pixels at its normal size (980 x 618), as in
scenarios.py. The strip starts at y 460 with the default cards: ENVELOPE FOLLOWER
(10..260), TARGET (270..440), DYNAMICS, SPECTRAL, SIDE CHAIN.
"""

import time

import e2e
from e2e import Failure, wait_until

ENVELOPE_OUTPUT = (260, 479)    # the card's right edge, 11 px below its top (460 + 8)
TARGET_FREQ_JACK = (283, 519)   # the FREQ field's top left (280, 516) + 2.5
CABLE_AREA = (240, 470, 70, 70)  # between the two jacks, where the cable sags
AWAY = (500, 300)               # a spot of the plot, away from the strip
DRIFT = "12%"                   # what a pixel of the strip's slowly moving backdrop may change by
ENVELOPE_TO_TARGET_FREQ = "8,-1,24,-1,0.50;"


def cable_from_output_to_knob_links_them(ctx):
    """ENVELOPE FOLLOWER's output dragged onto TARGET FREQ's jack: the song holds the link
    at +50 %, a cable shows between the jacks, and both stay after a reopen and a reload."""
    host = ctx.host()
    ctx.display.move(*ctx.at(host, AWAY))

    def links():
        answer = host.ask("links")
        return answer.split(" ", 1)[1] if " " in answer else ""

    if links() != "":
        raise Failure(f"a fresh song holds links {links()!r}")
    before = ctx.settle(host, CABLE_AREA, "no-cable")

    x0, y0 = ctx.at(host, ENVELOPE_OUTPUT)
    x1, y1 = ctx.at(host, TARGET_FREQ_JACK)
    ctx.display.drag(x0, y0, x1, y1, steps=16, step_ms=20)
    try:
        wait_until("the link after the drag", lambda: links() == ENVELOPE_TO_TARGET_FREQ)
    except Failure as failure:
        raise Failure(f"{failure}; the song holds {links()!r}")
    ctx.display.move(*ctx.at(host, AWAY))
    time.sleep(2.6)   # the "Linked" note beside the pointer fades after 2.2 s
    linked = ctx.settle(host, CABLE_AREA, "cable")
    drawn = e2e.changed_pixels(before, linked)
    if drawn < 40:
        raise Failure(f"the cable hardly shows ({drawn} pixels changed between the jacks)")

    def still_linked(label):
        ctx.ready(host)
        shown = ctx.settle(host, CABLE_AREA, label)
        if links() != ENVELOPE_TO_TARGET_FREQ:
            raise Failure(f"{label}: the song holds {links()!r}")
        # The strip's backdrop drifts by a few levels meanwhile: a cable differs by far more.
        near, far = e2e.changed_pixels(linked, shown, fuzz=DRIFT), e2e.changed_pixels(before, shown, fuzz=DRIFT)
        if near * 2 > far:
            raise Failure(f"{label}: the cable looks gone ({near} pixels from the linked strip, {far} from the bare one)")
        return near, far

    host.ask("reopen")
    reopened = still_linked("reopened")
    host.ask("reload")
    reloaded = still_linked("reloaded")
    print(f"cable drew {drawn} pixels; reopened {reopened}, reloaded {reloaded} (from linked, from bare)")


def cable_from_output_to_knob_links_them_in_the_standalone(ctx):
    """The same drag in the standalone program's window: a cable shows between the jacks.
    (Its start drops the song's links as it returns the bands to their defaults; a picture
    after a restart cannot show that here, since the strip's backdrop drifts meanwhile.)"""
    app = ctx.standalone()
    ctx.display.move(*ctx.at(app, AWAY))
    before = ctx.settle(app, CABLE_AREA, "no-cable")

    x0, y0 = ctx.at(app, ENVELOPE_OUTPUT)
    x1, y1 = ctx.at(app, TARGET_FREQ_JACK)
    ctx.display.drag(x0, y0, x1, y1, steps=16, step_ms=20)
    ctx.display.move(*ctx.at(app, AWAY))
    wait_until("the cable after the drag", lambda: ctx.changed(app, before, "cable-poll", CABLE_AREA) >= 40)
    time.sleep(2.6)   # the "Linked" note beside the pointer fades after 2.2 s
    linked = ctx.settle(app, CABLE_AREA, "cable")
    drawn = e2e.changed_pixels(before, linked)
    if drawn < 40:
        raise Failure(f"the cable hardly shows ({drawn} pixels changed between the jacks)")
    print(f"cable drew {drawn} pixels")


SCENARIOS = {
    "cable_from_output_to_knob_links_them": cable_from_output_to_knob_links_them,
    "cable_from_output_to_knob_links_them_in_the_standalone": cable_from_output_to_knob_links_them_in_the_standalone,
}
