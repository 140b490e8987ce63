"""End-to-end scenario of the harmonic markers: the HARMONICS card placed from the strip's
add slot and card picker, a sawtooth played through the plug-in, markers drawn on the
display at the sawtooth's harmonics, and a click on one making a band there.

Positions are in the editor's own pixels at its normal size (980 x 618), as in
scenarios.py.
"""

import math
import time

import e2e
from e2e import Failure, wait_until
from scenarios import hertz, wait_for_value
from scenarios_strip import place_card

PICKER_HARMONICS = (540, 380)       # the HARMONICS card of the picker (its text, clear of its switch)
PLOT_WIDTH = 980                    # the display's width: its plot runs from x 10 to W - 114
FUNDAMENTAL = 110.0
PLOT_TOP, PLOT_BOTTOM = 150, 430    # the rows a marker column is looked at over (below any tooltip)
HARMONICS_SWITCH = (677, 503)       # the placed card's Harmonics switch (the card lands in the last slot)
MARKER_PRESS_Y = 400                # low in the plot: a press there under the trace hits the marker above
AWAY = (700, 52)                    # a blank spot of the header, away from the plot and the strip


def plot_x(hz):
    """Where the display draws a frequency: 10 + ln(f / 10) / ln(2500) x (W - 124)."""
    return 10.0 + math.log(hz / 10.0) / math.log(2500.0) * (PLOT_WIDTH - 124)


def column(x):
    return (int(round(x)) - 3, PLOT_TOP, 7, PLOT_BOTTOM - PLOT_TOP)


def column_shots(ctx, host, label, xs, keep=True):
    return [ctx.shot(host, f"{label}-{i}", column(x), keep=keep) for i, x in enumerate(xs)]


def harmonics_markers_on_a_sawtooth(ctx):
    """HARMONICS placed from the picker and switched on while a 110 Hz sawtooth plays: the
    columns the display maps 110, 220, 330 and 440 Hz to light up (and those halfway
    between the harmonics hardly change), and a click under the 220 Hz marker makes a
    Q 8 Bell cutting 6 dB at 220 Hz."""
    host = ctx.host()
    ctx.display.move(*ctx.at(host, AWAY))
    place_card(ctx, host, PICKER_HARMONICS, AWAY)
    if host.value("Harmonics")[1] != "Off":
        raise Failure(f"a fresh song has harmonics {host.value('Harmonics')[1]}")

    host.ask(f"signal saw {FUNDAMENTAL:g}")
    harmonics = [plot_x(k * FUNDAMENTAL) for k in (1, 2, 3, 4)]
    between = [plot_x((k + 0.5) * FUNDAMENTAL) for k in (1, 2, 3)]
    # The trace of a steady tone keeps flickering a little, so it never comes to rest
    # like a still picture: the analyser's smoothing is given time to settle instead.
    wait_until("the sawtooth's trace", lambda: e2e.white_pixels(ctx.shot(host, "trace", column(harmonics[0]), keep=False),
                                                                 (0, 0, 7, PLOT_BOTTOM - PLOT_TOP)) > 3)
    time.sleep(1.5)
    ctx.shot(host, "trace-only")
    trace_on, trace_between = column_shots(ctx, host, "trace-at", harmonics), column_shots(ctx, host, "trace-between", between)

    # A user clicks the switch again when the first click did nothing (a loaded machine
    # can lose a click that lands while the card is still settling in).
    for attempt in range(3):
        ctx.display.move(*ctx.at(host, HARMONICS_SWITCH))
        ctx.display.click(*ctx.at(host, HARMONICS_SWITCH))
        try:
            wait_for_value(host, "Harmonics", lambda v: v[1] == "On", "the switch on the placed card", timeout=3.0)
            break
        except Failure:
            if attempt == 2:
                raise
    ctx.display.move(*ctx.at(host, AWAY))

    def marked():
        shots = column_shots(ctx, host, "marked-poll", harmonics, keep=False)
        return all(e2e.changed_pixels(a, b) >= 150 for a, b in zip(trace_on, shots))

    # The markers fade in over about 0.6 s, once the first sets are found.
    try:
        wait_until("a marker over every harmonic", marked, timeout=8.0, step=0.2)
    except Failure:
        pass   # the check below says which harmonic has none
    ctx.shot(host, "markers")
    marked_on, marked_between = column_shots(ctx, host, "marked-at", harmonics), column_shots(ctx, host, "marked-between", between)

    lit = [e2e.changed_pixels(a, b) for a, b in zip(trace_on, marked_on)]
    still = [e2e.changed_pixels(a, b) for a, b in zip(trace_between, marked_between)]
    print(f"marker columns changed {lit} pixels; halfway columns {still}")
    for k, n in enumerate(lit, start=1):
        if n < 150:
            raise Failure(f"no marker at harmonic {k} ({k * FUNDAMENTAL:g} Hz, x {harmonics[k - 1]:.0f}): {n} pixels changed")
    if max(still) * 3 > min(lit):
        raise Failure(f"the columns between the harmonics changed as much as the harmonics' ({still} against {lit})")

    before = host.used_bands()
    x = harmonics[1]
    ctx.display.click(*ctx.at(host, (int(round(x)), MARKER_PRESS_Y)))
    wait_until("the band the marker press made", lambda: host.used_bands() == before + 1)
    frequency = hertz(host.value("Band 1 Frequency")[1])
    gain, q = host.value("Band 1 Gain")[1], host.value("Band 1 Q")[1]
    shape = host.value("Band 1 Shape")[1]
    print(f"the press made a {shape} at {frequency:.1f} Hz, {gain}, Q {q}")
    if abs(math.log2(frequency / (2 * FUNDAMENTAL))) > 0.01:
        raise Failure(f"the band sits at {frequency:.1f} Hz, not on the second harmonic")
    if shape != "Bell" or abs(float(q.split()[0]) - 8.0) > 0.01:
        raise Failure(f"the band is a {shape} of Q {q}, not a Q 8 Bell")
    if abs(float(gain.split()[0]) + 6.0) > 0.05:
        raise Failure(f"the band's gain is {gain}, not the 6 dB cut a click makes")
    host.ask("signal off")
    ctx.shot(host, "band-made")


SCENARIOS = {
    "harmonics_markers_on_a_sawtooth": harmonics_markers_on_a_sawtooth,
}
