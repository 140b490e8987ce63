"""End-to-end scenarios of the display's phase view, the focus band's glow and the width
glow: the PHASE card's "Phase shift" switch turns the plot into the phase view (degree
scale, phase curve, a readout under the pointer), the selected band's region lights up on
a live spectrum, and with the STEREO WIDENER on, the output's side share shows as strands
over the spectrum. None but the widener's switch writes a parameter.

Positions are in the editor's own pixels at its normal size (980 x 618), as in
scenarios.py, whose Context and helpers these use.
"""

import time

import e2e
from e2e import Failure, wait_until
from scenarios_display import bell_band
from scenarios_strip import place_card

PICKER_PHASE = (100, 350)            # the PHASE card in the module picker
PHASE_SHIFT = (730, 502)             # the PHASE card's "Phase shift" switch, added last
AWAY_FROM_PLOT = (600, 612)          # below the cards: neither the plot nor a control
SCALE_AREA = (866, 55, 44, 390)      # the labels right of the plot: dB, or degrees
PLOT_AREA = (12, 40, 850, 395)       # the plot less its edges and the header's buttons
READOUT_POINT = (700, 140)           # pointer over the plot, about 4 kHz
READOUT_AREA = (712, 200, 150, 45)   # right of that pointer, where the readout box shows
BAND_A = (300, 200)                  # two Bells made by clicks: about 140 Hz and 2.5 kHz (a click
BAND_B = (610, 200)                  # past 5 kHz makes a High shelf, whose region fades in at its node)

UNTOUCHED = ["Bypass", "Band 2 Created"] + [f"Band 1 {what}" for what in ("Frequency", "Gain", "Q", "Shape")]


def values_of(host, names):
    return {name: host.value(name) for name in names}


def check_untouched(host, values, what):
    for name, value in values.items():
        now = host.value(name)
        if now != value:
            raise Failure(f"{what} changed {name}: {value} -> {now}")


def switch_phase_view_on(ctx, host):
    """As a user does it: add the PHASE card from the strip's picker and click its "Phase
    shift" switch."""
    place_card(ctx, host, PICKER_PHASE, AWAY_FROM_PLOT)
    ctx.display.click(*ctx.at(host, PHASE_SHIFT))
    wait_until("the phaseView setting", lambda: host.ask("state phaseView").endswith("=1"))
    ctx.display.move(*ctx.at(host, AWAY_FROM_PLOT))


def phase_shift_switch_shows_the_phase_view(ctx):
    """With a Bell on the plot, the PHASE card's switch turns the display into the phase
    view: the scale beside the plot reads degrees instead of decibels, the phase curves
    redraw the plot, and the pointer over the plot gets a readout box of the summed phase
    (bright text) that goes when the pointer leaves. No parameter is written."""
    host = ctx.host()
    bell_band(ctx, host)
    ctx.display.move(*ctx.at(host, AWAY_FROM_PLOT))
    values = values_of(host, UNTOUCHED)
    scale_db = ctx.settle(host, SCALE_AREA, "scale-db")
    plot_gain = ctx.settle(host, PLOT_AREA, "plot-gain")

    switch_phase_view_on(ctx, host)
    # The degree labels replace the decibel ones: a few hundred pixels of the column.
    wait_until("the degree scale", lambda: ctx.changed(host, scale_db, "scale-now", SCALE_AREA) > 250)
    scale_deg = ctx.settle(host, SCALE_AREA, "scale-degrees")
    plot_phase = ctx.settle(host, PLOT_AREA, "plot-phase")
    redrawn = e2e.changed_pixels(plot_gain, plot_phase)
    if redrawn < 3000:
        raise Failure(f"the plot hardly changed in the phase view ({redrawn} pixels)")
    ctx.shot(host, "phase-view")

    # The readout follows the pointer over the plot: its box and text change a few
    # hundred pixels of the area (the pointer's line and the new-band hint lie outside).
    outside = ctx.shot(host, "readout-outside", READOUT_AREA)
    ctx.display.move(*ctx.at(host, READOUT_POINT))
    wait_until("the phase readout", lambda: ctx.changed(host, outside, "readout", READOUT_AREA) > 150)
    ctx.shot(host, "readout-shown")
    ctx.display.move(*ctx.at(host, AWAY_FROM_PLOT))
    wait_until("the readout gone", lambda: ctx.changed(host, outside, "readout-gone", READOUT_AREA) < 30)

    check_untouched(host, values, "the phase view")
    if host.used_bands() != 1:
        raise Failure(f"the phase view left {host.used_bands()} bands in use")
    print(f"degree scale shown, {redrawn} plot pixels redrawn, the readout followed the pointer; nothing written")


def band_column(point):
    """The plot above a band's node, where its region's haze shows."""
    return (point[0] - 30, 60, 60, 130)


def brightness(path, area):
    return sum(e2e.mean_colour(path, area)) / 3.0


def selected_band_glows_on_the_spectrum(ctx):
    """With a steady noise playing, the selected band's region of the spectrum lights up:
    the plot above band A is brighter while A is selected than while B is, and the other
    way round. Selecting a band by its node writes no parameter."""
    host = ctx.host()
    host.ask("noise on")
    ctx.display.click(*ctx.at(host, BAND_A))
    wait_until("band A", lambda: host.used_bands() == 1)
    # With A selected, a click on the empty plot first lets go of A; the next one makes B.
    for attempt in range(3):
        ctx.display.click(*ctx.at(host, BAND_B))
        try:
            wait_until("band B", lambda: host.used_bands() == 2, timeout=0.6 if attempt < 2 else 10.0)
            break
        except Failure:
            if attempt == 2:
                raise
    ctx.display.move(*ctx.at(host, AWAY_FROM_PLOT))
    names = ["Bypass", "Band 3 Created"] + [f"Band {b} {what}" for b in (1, 2) for what in ("Frequency", "Gain", "Q")]
    values = values_of(host, names)

    def mean_over(label, frames=6):
        """Mean brightness above each node over a few frames (the spectrum moves)."""
        a = b = 0.0
        for i in range(frames):
            shot = ctx.shot(host, f"{label}-{i}", keep=False)
            a += brightness(shot, band_column(BAND_A)) / frames
            b += brightness(shot, band_column(BAND_B)) / frames
        return a, b

    def settled_glow(label):
        # The glow fades over about half a second a band; wait past it.
        ctx.display.move(*ctx.at(host, AWAY_FROM_PLOT))
        wait_until(f"{label}: the spectrum", lambda: brightness(ctx.shot(host, label, keep=False), PLOT_AREA) > 8)
        time.sleep(2.0)
        return mean_over(label)

    b_selected = settled_glow("b-selected")      # the last band made is selected
    ctx.shot(host, "glow-on-b")
    ctx.display.click(*ctx.at(host, BAND_A))      # a click on A's node selects it
    a_selected = settled_glow("a-selected")
    ctx.shot(host, "glow-on-a")
    gain_a = a_selected[0] - b_selected[0]
    gain_b = b_selected[1] - a_selected[1]
    if gain_a < 2.0 or gain_b < 2.0:
        raise Failure(f"the selected band's region hardly lit up: above A {b_selected[0]:.1f} -> {a_selected[0]:.1f}, "
                      f"above B {b_selected[1]:.1f} -> {a_selected[1]:.1f} (B then A selected)")
    check_untouched(host, values, "selecting a band")
    if host.used_bands() != 2:
        raise Failure(f"selecting a band left {host.used_bands()} bands in use")
    print(f"the glow followed the selection: above A +{gain_a:.1f}, above B +{gain_b:.1f} (mean brightness)")


PICKER_WIDENER = (400, 300)          # the STEREO WIDENER card, last in the picker once scrolled to its end
WIDENER_SWITCH = (250, 502)          # the placed STEREO WIDENER card's "Widener" switch
SPECTRUM_ROWS = (45, 395)            # the rows of the plot a spectrum column is looked at over
STRAND_COLUMNS = range(30, 850, 20)  # plot columns, 25 Hz .. 20 kHz
STRAND_LEVEL = 55                    # grey above the background, its haze and the grid lines


def strand_pixels(path):
    """Lit pixels above the spectrum's top line, summed over STRAND_COLUMNS: the width
    strands drawn over the spectrum. The spectrum's line (or the 0 dB line, where the
    spectrum lies below it) is a column's first near-white pixel."""
    columns = e2e.grey_columns(path, (0, SPECTRUM_ROWS[0], PLOT_AREA[0] + PLOT_AREA[2], SPECTRUM_ROWS[1] - SPECTRUM_ROWS[0]))
    total = 0
    for column in (columns[x] for x in STRAND_COLUMNS):
        top = next((i for i, v in enumerate(column) if v > 200), len(column))
        total += sum(1 for v in column[:max(top - 2, 0)] if v > STRAND_LEVEL)
    return total


def widener_glows_on_a_stereo_noise(ctx):
    """The STEREO WIDENER placed from the picker while a noise plays, different on the two
    channels: while its switch is off the spectrum shows alone; switched on, the output's
    side share shows as strands of light over the spectrum; switched off, they go again.
    Nothing but "Stereo Widener On" is written."""
    host = ctx.host()
    ctx.display.move(*ctx.at(host, AWAY_FROM_PLOT))
    place_card(ctx, host, PICKER_WIDENER, AWAY_FROM_PLOT, picker_to_end=True)
    if host.value("Stereo Widener On")[1] != "Off":
        raise Failure(f"a fresh song has the widener {host.value('Stereo Widener On')[1]}")
    names = ["Bypass", "Band 1 Created", "Stereo Widener Width Amount", "Stereo Widener Global or Bands Mode"]
    values = values_of(host, names)
    host.ask("noise on")
    wait_until("the noise's spectrum", lambda: brightness(ctx.shot(host, "spectrum", PLOT_AREA, keep=False), PLOT_AREA) > 8)

    def strands(label, frames=4):
        return sum(strand_pixels(ctx.shot(host, f"{label}-{i}", keep=False)) for i in range(frames)) / frames

    time.sleep(1.0)   # the analyser's smoothing
    alone = strands("alone")
    ctx.shot(host, "spectrum-alone")
    switch_widener(ctx, host, "On")
    wait_until("the width strands", lambda: strands("fading-in", 1) > 3 * alone + 100, timeout=8.0)
    lit = strands("lit")
    ctx.shot(host, "width-glow")
    switch_widener(ctx, host, "Off")
    wait_until("the width strands gone", lambda: strands("fading-out", 1) < 1.5 * alone + 50, timeout=8.0)
    ctx.shot(host, "widener-off")
    check_untouched(host, values, "the widener's switch")
    print(f"lit pixels above the spectrum: {alone:.0f} with the widener off, {lit:.0f} on, gone when off again")


WIDENER_MODE = (365, 502)            # the placed card's GLOBAL / BANDS box
MODE_BANDS = (348, 550)              # "Bands" in its menu
BAND_A_CURVE = (150, 150, 290, 64)   # along the curve of the Bell a click at BAND_A makes, above its readout


def switch_widener(ctx, host, to):
    """Clicks the placed widener's switch until it reads `to` (a loaded machine can lose a
    click that lands while the card is still settling in)."""
    for attempt in range(3):
        ctx.display.click(*ctx.at(host, WIDENER_SWITCH))
        ctx.display.move(*ctx.at(host, AWAY_FROM_PLOT))
        try:
            wait_until(f"the widener {to}", lambda: host.value("Stereo Widener On")[1] == to, timeout=3.0)
            return
        except Failure:
            if attempt == 2:
                raise


def widener_bands_mode_lights_the_selected_band(ctx):
    """The STEREO WIDENER switched to "Bands" in its box: a Bell made by a click is
    selected, and while the widener is on, strands of light follow the band's curve; the
    widener switched off, they go, the band still selected. The box and the switch write
    "wd_mode" and "wd_on" and nothing else."""
    host = ctx.host()
    ctx.display.move(*ctx.at(host, AWAY_FROM_PLOT))
    place_card(ctx, host, PICKER_WIDENER, AWAY_FROM_PLOT, picker_to_end=True)
    switch_widener(ctx, host, "On")
    menu = (MODE_BANDS[0] - 30, MODE_BANDS[1] - 30, 90, 50)
    closed = ctx.shot(host, "no-menu", menu, keep=False)
    ctx.display.click(*ctx.at(host, WIDENER_MODE))
    wait_until("the mode menu", lambda: ctx.changed(host, closed, "menu", menu) > 300)
    ctx.shot(host, "mode-menu")
    ctx.display.click(*ctx.at(host, MODE_BANDS))
    wait_until("the widener's bands mode", lambda: host.value("Stereo Widener Global or Bands Mode")[1] == "Bands")
    host.ask("noise on")
    ctx.display.click(*ctx.at(host, BAND_A))
    wait_until("band A", lambda: host.used_bands() == 1)
    ctx.display.move(*ctx.at(host, AWAY_FROM_PLOT))
    names = ["Bypass", "Band 2 Created", "Stereo Widener Width Amount", "Stereo Widener Band 1 Width"] + [f"Band 1 {what}" for what in ("Frequency", "Gain", "Q")]
    values = values_of(host, names)

    def around_band(label, frames=6):
        """Light pixels along the band's curve over a few frames (the spectrum moves)."""
        return sum(e2e.lit_pixels(ctx.shot(host, f"{label}-{i}", keep=False), BAND_A_CURVE, 100) for i in range(frames)) / frames

    time.sleep(1.5)   # the strands and the focus glow fade in
    lit = around_band("lit")
    ctx.shot(host, "width-bands")
    switch_widener(ctx, host, "Off")
    time.sleep(1.0)
    plain = around_band("plain")
    ctx.shot(host, "widener-off")
    print(f"light pixels along the band's curve: {lit:.0f} with the widener on, {plain:.0f} off")
    if lit < 1.2 * plain or lit < plain + 200:
        raise Failure(f"no strands along the selected band: {lit:.0f} light pixels with the widener on, {plain:.0f} off")
    check_untouched(host, values, "the widener's box and switch")


SCENARIOS = {
    "widener_bands_mode_lights_the_selected_band": widener_bands_mode_lights_the_selected_band,
    "widener_glows_on_a_stereo_noise": widener_glows_on_a_stereo_noise,
    "phase_shift_switch_shows_the_phase_view": phase_shift_switch_shows_the_phase_view,
    "selected_band_glows_on_the_spectrum": selected_band_glows_on_the_spectrum,
}
