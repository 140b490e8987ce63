"""End-to-end scenarios of what the pointer alone does over the editor's header: a box's
highlight goes when the pointer leaves it, and a tooltip shows on every hover that lasts
the tip's delay, ten hovers in a row over ten different controls, in the plug-in's host
and in the standalone, whether the editor was resting or awake when the pointer came.

Positions are in the editor's own pixels at its normal size (980 x 618), as in
scenarios.py.
"""

import time

import e2e
from e2e import Failure, wait_until

PLOT_REST = (500, 300)   # an empty spot of the plot: no control, no tip

# (name, where the pointer rests, the control's rectangle) for ten controls with tips.
HEADER_CONTROLS = [
    ("view box", (175, 24), (128, 10, 96, 28)),
    ("phase box", (289, 24), (234, 10, 110, 28)),
    ("preset box", (490, 23), (358, 10, 264, 28)),
    ("bypass and gain", (706, 24), (636, 10, 140, 28)),
    ("range box", (823, 24), (786, 10, 76, 28)),
    ("Undo", (154, 53), (128, 42, 54, 22)),
    ("Redo", (210, 53), (184, 42, 54, 22)),
    ("Flat", (266, 53), (240, 42, 54, 22)),
    ("peak read-out", (936, 23), (908, 10, 56, 26)),
    ("logo", (45, 45), (8, 8, 74, 74)),
]


def tip_area(at, rect):
    """Where a tip shows for a pointer at `at` over a control: the rows just under the
    pointer (the look places a tip 6 px under the pointer's hot spot, to its right on the
    editor's left half and to its left on the right half), beside the control so that its
    own hover highlight does not count."""
    x, y = at
    cx, _, cw, _ = rect
    if x <= 490:
        left = cx + cw + 2
        return (left, y + 8, min(400, 980 - left), 20)
    right = cx - 2
    return (max(right - 400, 0), y + 8, right - max(right - 400, 0), 20)


def tooltip_on_ten_hovers(ctx, program, rests):
    """Each control in turn: the pointer comes from an empty spot of the plot (where the
    editor falls to rest between hovers when `rests`), stays still on the control, and its
    tip must show after the delay (700 ms) and before a user gives up waiting."""
    ctx.display.move(*ctx.at(program, PLOT_REST))
    shown = []
    for name, at, rect in HEADER_CONTROLS:
        area = tip_area(at, rect)
        ctx.display.move(*ctx.at(program, PLOT_REST))
        if rests:
            time.sleep(2.0)   # longer than the editor's 1.5 s to rest
        before = ctx.settle(program, area, f"before-{name.replace(' ', '-')}", timeout=5.0)
        ctx.display.move(*ctx.at(program, at))
        start = time.monotonic()
        try:
            wait_until(f"the tooltip of the {name}", lambda: ctx.changed(program, before, "tip", area) > 120, timeout=3.0)
        except Failure:
            ctx.shot(program, f"no-tip-{name.replace(' ', '-')}")
            raise Failure(f"no tooltip over the {name} within 3 s (tips shown before: {shown})")
        waited = time.monotonic() - start
        if waited < 0.5:
            raise Failure(f"the {name}'s tooltip showed after {waited:.2f} s, before the delay")
        ctx.shot(program, f"tip-{name.replace(' ', '-')}", (max(area[0] - 40, 0), max(at[1] - 20, 0), 520, 90))
        shown.append(f"{name} {waited:.2f} s")
    print("tooltips: " + ", ".join(shown))


def tip_after_a_click(ctx, program, name):
    """The control clicked, the pointer left on it (no tip while it stays), then taken away
    and put back on the very pixel of the click: its tip shows again after the delay."""
    _, at, rect = next(c for c in HEADER_CONTROLS if c[0] == name)
    area = tip_area(at, rect)
    ctx.display.move(*ctx.at(program, PLOT_REST))
    before = ctx.settle(program, area, "before-click")
    ctx.display.click(*ctx.at(program, at))
    time.sleep(1.5)
    if ctx.changed(program, before, "after-click", area) > 120:
        raise Failure(f"the {name}'s tooltip showed while the pointer rested where it clicked")
    ctx.display.move(*ctx.at(program, PLOT_REST))
    time.sleep(2.0)
    ctx.display.move(*ctx.at(program, at))
    start = time.monotonic()
    wait_until(f"the {name}'s tooltip on the hover after its click", lambda: ctx.changed(program, before, "tip", area) > 120,
               timeout=3.0)
    ctx.shot(program, f"tip-after-click-{name}", (max(area[0] - 40, 0), max(at[1] - 20, 0), 520, 90))
    print(f"the {name}'s tip came {time.monotonic() - start:.2f} s into the hover after its click")


def tooltips_on_ten_hovers_in_the_plugin(ctx):
    """Ten hovers over ten controls of the plug-in's editor in the host, the editor at rest
    before each, then ten more straight from one control to the next after the plot; then
    Flat clicked, and a hover back on the pixel of the click."""
    host = ctx.host()
    tooltip_on_ten_hovers(ctx, host, rests=True)
    tooltip_on_ten_hovers(ctx, host, rests=False)
    tip_after_a_click(ctx, host, "Flat")


def tooltips_on_ten_hovers_in_the_standalone(ctx):
    """The same in the standalone program."""
    app = ctx.standalone()
    tooltip_on_ten_hovers(ctx, app, rests=True)
    tooltip_on_ten_hovers(ctx, app, rests=False)
    tip_after_a_click(ctx, app, "Flat")


def header_box_highlight_goes_after_leaving(ctx):
    """The pointer on a header box lights it; moved away onto the plot (and, the second
    time, out of the window above the header), the box looks as it did before within a
    few frames. Every header box, in the plug-in's host."""
    host = ctx.host()
    for name, at, box in HEADER_CONTROLS[:5]:
        for leave_to in (PLOT_REST, (at[0], -30)):
            ctx.display.move(*ctx.at(host, PLOT_REST))
            before = ctx.settle(host, box, f"unlit-{name.replace(' ', '-')}")
            ctx.display.move(*ctx.at(host, at))
            wait_until(f"the {name} lit by the pointer", lambda: ctx.changed(host, before, "lit", box) > 100, timeout=3.0)
            lit = ctx.shot(host, f"lit-{name.replace(' ', '-')}", box)
            ctx.display.move(*ctx.at(host, leave_to))
            try:
                wait_until(f"the {name}'s highlight gone", lambda: ctx.changed(host, before, "left", box) < 20, timeout=2.0)
            except Failure:
                ctx.shot(host, f"still-lit-{name.replace(' ', '-')}", box)
                raise Failure(f"the {name} stayed lit after the pointer left it for {leave_to} "
                              f"({ctx.changed(host, before, 'left', box)} pixels differ; lit: {e2e.changed_pixels(before, lit)})")
    print("every header box's highlight went when the pointer left it, to the plot or out of the window")


SCENARIOS = {
    "tooltips_on_ten_hovers_in_the_plugin": tooltips_on_ten_hovers_in_the_plugin,
    "tooltips_on_ten_hovers_in_the_standalone": tooltips_on_ten_hovers_in_the_standalone,
    "header_box_highlight_goes_after_leaving": header_box_highlight_goes_after_leaving,
}
