"""End-to-end scenario of what lies over the display: the header's boxes and buttons, and
the card picker. With the STEREO WIDENER's strands of light moving over a loud noise whose
top end a high shelf lifts into the header, and a band's read-out showing, nothing of the
plot shows inside a header control's body (the box it passes under hides it); the picker opened over the moving plot keeps
its cards' titles on top in every frame (its see-through cards show the plot beneath, as
they should).

Positions are in the editor's own pixels at its normal size (980 x 618), as in
scenarios.py.
"""

import time

import e2e
from e2e import Failure, wait_until
from scenarios_hover import HEADER_CONTROLS
from scenarios_phase import AWAY_FROM_PLOT, PICKER_WIDENER, strand_pixels, switch_widener
from scenarios_strip import ADD_SLOT, PICKER, place_card

SHELF_CLICK = (800, 60)                  # a click there makes a high shelf of about +20 dB at 14 kHz
READOUT_AREA = (600, 20, 270, 60)        # where the raised band's read-out card shows, under its node
HEADER_ROW = (560, 10, 306, 60)          # the range box, the bypass box and the plot around them
PICKER_TITLES = (460, 270, 330, 14)      # the HARMONICS and RESONANCE CONTROL titles, below the strands


def body(rect):
    """The inside of a control's body, clear of its outline and its soft edge."""
    x, y, w, h = rect
    return (x + 10, y + 8, max(w - 20, 1), max(h - 16, 1))


def plot_stays_under_the_header_and_the_picker(ctx):
    """Bodies of the header's controls against the quiet plot, then with the strands, the
    lifted spectrum and the read-out around them; then the picker's titles frame by frame."""
    host = ctx.host()
    ctx.display.move(*ctx.at(host, AWAY_FROM_PLOT))
    quiet = {name: ctx.settle(host, body(rect), f"quiet-{name.replace(' ', '-')}")
             for name, _, rect in HEADER_CONTROLS[:8]}

    place_card(ctx, host, PICKER_WIDENER, AWAY_FROM_PLOT, picker_to_end=True)
    host.ask("noise on")
    switch_widener(ctx, host, "On")
    ctx.display.click(*ctx.at(host, SHELF_CLICK))
    wait_until("the high shelf", lambda: host.used_bands() == 1)
    # Its node (it glides into place first) dragged to the top: +25 dB lifts the spectrum's
    # top end, and the strands on it, into the header's row.
    node = (SHELF_CLICK[0], SHELF_CLICK[1] - 2)
    time.sleep(1.0)   # the moving strands around it never let the picture rest
    gain0, _ = host.value("Band 1 Gain")
    ctx.display.drag(*ctx.at(host, (node[0] - 6, node[1])), *ctx.at(host, (node[0] - 6, 12)))
    wait_until("the shelf raised", lambda: host.value("Band 1 Gain")[0] > gain0 + 0.02)
    ctx.display.move(*ctx.at(host, AWAY_FROM_PLOT))
    wait_until("the width strands", lambda: strand_pixels(ctx.shot(host, "strands", keep=False)) > 400, timeout=8.0)
    time.sleep(1.0)
    whole = ctx.shot(host, "strands-and-readout")
    ctx.shot(host, "header-row", HEADER_ROW)
    lit_row = e2e.lit_pixels(whole, (HEADER_ROW[0], 10, HEADER_ROW[2], 30), 90)
    if lit_row < 100:
        raise Failure(f"the strands do not reach the header's row ({lit_row} lit pixels): the check would prove nothing")
    if e2e.lit_pixels(whole, READOUT_AREA, 200) < 150:
        raise Failure("the band's read-out does not show")

    # Frame after frame, while the strands move: each control's body shows what it showed
    # over the quiet plot.
    for frame in range(6):
        for name, _, rect in HEADER_CONTROLS[:8]:
            changed = ctx.changed(host, quiet[name], f"body-{frame}", body(rect))
            if changed > 12:
                ctx.shot(host, f"drawn-over-{name.replace(' ', '-')}", HEADER_ROW)
                raise Failure(f"the plot shows inside the {name}'s body ({changed} pixels differ from the quiet plot)")
        time.sleep(0.15)

    # The picker over the moving plot: its titles are there in every frame.
    closed = ctx.shot(host, "no-picker", PICKER, keep=False)
    ctx.display.click(*ctx.at(host, ADD_SLOT))
    wait_until("the module picker", lambda: ctx.changed(host, closed, "picker", PICKER) > 1500)
    time.sleep(0.8)   # its opening glide
    ctx.display.move(*ctx.at(host, AWAY_FROM_PLOT))
    counts = []
    for frame in range(8):
        shot = ctx.shot(host, f"picker-{frame}", keep=(frame == 0))
        counts.append(e2e.lit_pixels(shot, PICKER_TITLES, 120))
        time.sleep(0.1)
    if counts[0] < 60 or min(counts) < 0.9 * max(counts):
        raise Failure(f"the picker's titles are not steady over the moving plot: {counts} lit pixels")
    print(f"header bodies untouched over {lit_row} lit pixels of strands around them; picker titles steady: {counts}")


SCENARIOS = {
    "plot_stays_under_the_header_and_the_picker": plot_stays_under_the_header_and_the_picker,
}
