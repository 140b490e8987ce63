"""End-to-end scenarios of the plug-in's editor in a host window: the keys reach it after
a click, wherever the pointer then rests.

Positions are in the editor's own pixels at its normal size (980 x 618), as in
scenarios.py.
"""

from e2e import Failure, wait_until
from scenarios import PRESET_BOX, PRESET_MENU_AREA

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
        ctx.display.key("Escape")
        try:
            wait_until(f"attempt {attempt + 1}: the preset menu closed by Escape",
                       lambda: ctx.changed(host, closed, "after-escape", PRESET_MENU_AREA) < 1500, timeout=3.0)
        except Failure:
            ctx.shot(host, f"still-open-{attempt + 1}")
            raise
    ctx.shot(host, "closed-after-ten")
    print("the preset menu closed on Escape ten times in a row")


SCENARIOS = {
    "escape_closes_plugin_popups_ten_times": escape_closes_plugin_popups_ten_times,
}
