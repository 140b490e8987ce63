"""End-to-end scenarios of the home-page product (the test program opened as edition 0 with
TAVI_TEST_EDITION) and of the module strip's roll, on the plug-in's real window in the
small test host (and, for the roll, in the standalone program's window too):

- the home page shows its two cards; the pointer on a card lifts it; a click on the EQ card
  opens the equaliser, the Home button leads back, and the RACK card opens the rack;
- the strip rolls open when the equaliser shows and closed when it goes, and the window
  follows it: it ends at exactly the height of what it shows, grows through heights in
  between (or, with the roll cover, at once), and the strip's cards show and go.

Positions are in the editor's own pixels (980 wide, 490 high on the home page), scaled by
the size the editor opens at (1.1 times in this product by default).
"""

import math

import e2e
from e2e import Failure, wait_until

EQ_CARD = (311, 245)          # the middle of the EQ card's miniature
RACK_CARD = (669, 245)        # the middle of the RACK card's miniature
BETWEEN_CARDS = (490, 245)    # the gap between the two cards
CARD_RIMS = ((152, 245), (510, 245))     # the left rim of each card's miniature
CARD_PILLS = ((402, 324), (760, 324))    # each card's OPEN pill, left of its text
BACKGROUND = (60, 420)        # the page's ground, below the logo
HOME_BUTTON = (936, 475)      # the lower strip's Home button, right of the display
ZERO_DB_LINE = (400, 222, 1, 18)   # a column across the display's 0 dB line
STRIP_TITLES_BELOW = 6             # the row of the strip's card titles, from the strip's top
STRIP_TITLES_HIGH = 18


class Page:
    """An editor on the screen at its scale (the test host's, or a StandaloneView): editor
    points to the screen, and pictures of it."""

    def __init__(self, ctx, host):
        self.ctx, self.host = ctx, host
        self.scale = host.refresh_area()[2] / 980.0

    def at(self, point):
        x, y, _, _ = self.host.refresh_area()
        return x + int(round(point[0] * self.scale)), y + int(round(point[1] * self.scale))

    def area(self, box):
        return tuple(int(round(v * self.scale)) for v in box)

    def shot(self, label, keep=True, box=None):
        self.host.refresh_area()
        return self.ctx.shot(self.host, label, None if box is None else self.area(box), keep=keep)

    def brightness(self, picture, point):
        return sum(e2e.pixel(picture, *(int(round(v * self.scale)) for v in point))) / 3.0

    def click(self, point):
        # Pressed and let go as a hand does (a button acts on the release over it).
        x, y = self.at(point)
        self.ctx.display.move(x, y)
        self.ctx.display.xdo("mousedown", 1, "sleep", 0.08, "mouseup", 1)

    def click_until(self, point, started, what, tries=3):
        """Clicks a point until the click visibly takes effect (started() turns true within a
        few seconds). Right after the window appears, the first pointer events sometimes do
        not reach the plug-in's window (the card under the pointer does not even light), so
        the pointer is moved by a pixel and the click given again, as a user would; a click
        that never takes effect fails."""
        for attempt in range(tries):
            self.click((point[0] + (attempt % 2) / self.scale, point[1]))
            try:
                wait_until(what, started, timeout=4.0)
                if attempt > 0:
                    print(f"{what}: took effect on click {attempt + 1}")
                return
            except Failure:
                if attempt == tries - 1:
                    raise

    def height(self):
        """The editor's height on the screen."""
        return self.host.refresh_area()[3]

    def on_screen(self, editor_height):
        """The screen height of an editor this many of its own pixels high (the scaled
        bounds are rounded outward)."""
        return math.ceil(editor_height * self.scale - 1e-3)


class StandaloneView:
    """The standalone program's editor, found from its window: it sits at the window's
    bottom (above its 1 px frame), centred sideways, below the title bar and the notice bar,
    whose height does not change as the editor rolls (measured once, from the home page's
    height)."""

    def __init__(self, ctx, program, scale):
        self.ctx, self.program = ctx, program
        self.window = wait_until("the standalone window",
                                 lambda: (ctx.display.windows_named("TAVI") or [None])[0], timeout=20)
        self.width = math.ceil(980 * scale - 1e-3)
        self.chrome = 0

    def measure_chrome(self, editor_screen_height):
        last = [None]

        def steady():
            h = self.ctx.display.geometry(self.window)[3]
            same, last[0] = h == last[0], h
            return same
        wait_until("the standalone window at rest", steady, timeout=20, step=0.1)
        self.chrome = last[0] - editor_screen_height

    def refresh_area(self):
        x, y, w, h = self.ctx.display.geometry(self.window)
        return x + (w - self.width) // 2, y + self.chrome - 1, self.width, h - self.chrome

    editor_area = refresh_area


def home_page_shown(page, label):
    picture = page.shot(label, keep=False)
    rims = [page.brightness(picture, p) for p in CARD_RIMS]
    gap, ground = page.brightness(picture, BETWEEN_CARDS), page.brightness(picture, BACKGROUND)
    return all(r > 60 for r in rims) and gap < 25 and ground < 25


def zero_db_line_shown(page, label):
    column = page.shot(label, keep=False, box=ZERO_DB_LINE)
    return any(sum(e2e.pixel(column, 0, y)) > 3 * 180 for y in range(int(ZERO_DB_LINE[3] * page.scale)))


def home_cards_open_their_screens(ctx):
    """Edition 0 opens on its home page with both cards; the pointer on the EQ card lifts
    it (its OPEN pill lights, the RACK card's stays dark); a click on it opens the
    equaliser (the display's 0 dB line, no band added by the click); Home shows the page
    again, and a click on the RACK card opens the rack (neither page nor display)."""
    host = ctx.host(wait_for_display=False, extra_env={"TAVI_TEST_EDITION": "0"})
    page = Page(ctx, host)
    if abs(page.scale - 1.1) > 0.01:
        raise Failure(f"the home-page product opened at {page.scale:.3f} times its size, not 1.1")

    ctx.display.move(*page.at(BACKGROUND))
    wait_until("the home page with both cards", lambda: home_page_shown(page, "home-poll"), timeout=20)
    home = ctx.settle(host, None, "home")
    pills = [page.brightness(home, p) for p in CARD_PILLS]
    if any(p > 60 for p in pills):
        raise Failure(f"an OPEN pill is lit without the pointer on its card: {pills}")

    ctx.display.move(*page.at(EQ_CARD))

    def eq_card_lifted():
        picture = page.shot("hover-poll", keep=False)
        return page.brightness(picture, CARD_PILLS[0]) > 180 and page.brightness(picture, CARD_PILLS[1]) < 60
    wait_until("the EQ card lifted under the pointer", eq_card_lifted)
    hover = ctx.settle(host, None, "home-hover")
    moved = e2e.changed_pixels(home, hover)
    if moved < 2000:
        raise Failure(f"hovering the EQ card changed only {moved} pixels of the page")

    page.click_until(EQ_CARD, lambda: page.height() != page.on_screen(490), "the EQ card's click")
    wait_until("the window grown by the strip", lambda: page.height() == page.on_screen(648))
    wait_until("the equaliser's display", lambda: zero_db_line_shown(page, "eq-poll"), timeout=10)
    if home_page_shown(page, "eq-check"):
        raise Failure("the home page still shows over the equaliser")
    if host.used_bands() != 0:
        raise Failure("the click that opened the equaliser added a band")
    ctx.settle(host, None, "equaliser")

    page.click_until(HOME_BUTTON, lambda: page.height() != page.on_screen(648), "the Home button's click")
    # The strip rolls shut first (the window shrinks); the page shows once it has.
    wait_until("the window back at the home page's height", lambda: page.height() == page.on_screen(490))
    wait_until("the home page again after Home", lambda: home_page_shown(page, "home-again-poll"))
    ctx.settle(host, None, "home-again")

    def rack_shown():
        return not home_page_shown(page, "rack-poll") and not zero_db_line_shown(page, "rack-line")
    page.click_until(RACK_CARD, rack_shown, "the rack screen")
    # The rack's nameplate never rests: one picture, not a settled one.
    rack = ctx.shot(host, "rack")
    if e2e.changed_pixels(home, rack) < 20000:
        raise Failure("the rack screen looks like the home page")
    if page.height() != page.on_screen(490):
        raise Failure(f"the rack screen opened the strip: the editor is {page.height()} px high")
    print("home page: both cards, hover lifts the EQ card; EQ opens, Home returns, RACK opens")


def roll_window(ctx, edition, roll_cover, label, standalone=False):
    """Opens the strip by showing the equaliser and closes it by going home (the Advanced
    switch follows the screen), reading the editor's height back all the while, in the
    plug-in's window of the test host or in the standalone program's window. Returns the
    heights (in the editor's pixels) the window took on the way open and closed."""
    env = {"TAVI_TEST_EDITION": str(edition)}
    if roll_cover:
        env["TAVI_ROLL_INSIDE"] = "1"
    base, full = (490, 648) if edition == 0 else (460, 618)
    if standalone:
        program = e2e.Program(ctx.display, [ctx.args.standalone], extra_env=env)
        ctx.programs.append(program)
        host = StandaloneView(ctx, program, 1.1)
        host.measure_chrome(math.ceil(base * 1.1 - 1e-3))
        window = None
    else:
        host = ctx.host(wait_for_display=False, extra_env=env)
        window = wait_until("the host's window", lambda: (ctx.display.windows_named("TAVI e2e host") or [None])[0])
    page = Page(ctx, host)

    def ends_at(editor_height, what):
        want = page.on_screen(editor_height)
        wait_until(f"{what}: the editor {want} px high", lambda: page.height() == want, timeout=10)
        if window is None:
            return   # the standalone's editor height is read from its window
        # The host's own window holds the editor and its border, nothing else.
        x, y, w, h = ctx.display.geometry(window)
        ex, ey, ew, eh = host.refresh_area()
        if h != eh + 2 * (ey - y):
            raise Failure(f"{what}: the host's window is {h} px high around an editor of {eh}")

    def follow(start, editor_height, what):
        """The distinct heights the window shows until it has this one; what it shows a
        moment later too, so that a roll that overshoots or bounces back is seen."""
        want = page.on_screen(editor_height)
        seen = [start]

        def arrived():
            h = page.height()
            if h != seen[-1]:
                if h != want and len(seen) == 1 and editor_height == full:
                    # What a user sees on the way: the window caught between two heights.
                    # The screen cannot always be read while a window changes its size;
                    # the picture is then left out (it shows, it checks nothing).
                    try:
                        ctx.shot(host, f"{label}-{what}-between")
                    except Failure as failure:
                        print(f"{what}: no picture on the way ({str(failure)[:60]})")
                seen.append(h)
            return h == want
        wait_until(f"{what}: the editor {want} px high", arrived, timeout=10, step=0.01)
        ctx.settle(host, None, f"{label}-{what}")
        if page.height() != want:
            raise Failure(f"{what}: the editor went on to {page.height()} px after reaching {want}")
        return seen

    ctx.display.move(*page.at(BACKGROUND))
    if edition == 1:
        # The equaliser product shows nothing but the equaliser: the strip is open from
        # the start and nothing rolls it.
        ends_at(full, "opened")
        wait_until("the strip's cards", lambda: strip_shown(page, base, "strip-poll"), timeout=20)
        ctx.settle(host, None, f"{label}-opened")
        return None

    wait_until("the home page", lambda: home_page_shown(page, "home-poll"), timeout=20)
    ends_at(base, "home page")
    start = page.height()
    page.click_until(EQ_CARD, lambda: page.height() != start, "the EQ card's click")
    opening = follow(start, full, "strip-open")
    ends_at(full, "strip open")
    if not strip_shown(page, base, "open-check"):
        raise Failure("the window grew but the strip's cards do not show")

    start = page.height()
    page.click_until(HOME_BUTTON, lambda: page.height() != start, "the Home button's click")
    closing = follow(start, base, "strip-closed")
    ends_at(base, "strip closed")
    # Where the titles were is now below the window: nothing of the strip is left there.
    x, y = page.at((0, base + STRIP_TITLES_BELOW))
    below = ctx.screen(f"{label}-below-closed", (x, y, int(980 * page.scale), int(STRIP_TITLES_HIGH * page.scale)))
    if bright_pixels(below) > 20:
        raise Failure("the strip's titles still show below the closed window")
    return [round(h / page.scale) for h in opening], [round(h / page.scale) for h in closing]


def bright_pixels(picture):
    """How many pixels of a picture are brighter than 45 % grey (the strip's lettering)."""
    out = e2e.run(["convert", picture, "-colorspace", "gray", "-threshold", "45%", "-format", "%[fx:mean*w*h]",
                   "info:"]).stdout
    return int(round(float(out.strip() or 0)))


def strip_titles(strip_top):
    return (0, strip_top + STRIP_TITLES_BELOW, 980, STRIP_TITLES_HIGH)


def strip_shown(page, strip_top, label):
    return bright_pixels(page.shot(label, keep=False, box=strip_titles(strip_top))) > 100


def strip_roll_resizes_window_to_exact_heights(ctx):
    """The strip rolls with the screen: edition 0 opens on the home page 490 px high; the
    equaliser rolls the strip open, the window growing through heights in between to
    exactly 648 with the strip's cards showing; Home rolls it shut to exactly 490. With the
    roll cover the window takes 648 at once. Edition 1 opens at exactly 618, strip shown."""
    cases = [
        ("edition 0", 0, False, False),
        ("edition 0, roll cover", 0, True, False),
        ("edition 1", 1, False, False),
        ("edition 0, standalone", 0, False, True),
    ]
    for name, edition, cover, standalone in cases:
        result = roll_window(ctx, edition, cover, name.replace(",", "").replace(" ", "-"), standalone)
        for p in ctx.programs:
            p.cleanup()
        ctx.programs.clear()
        if result is None:
            print(f"{name}: opened at its full height with the strip")
            continue
        opening, closing = result
        between_open = [h for h in opening if h not in (490, 648)]
        between_closed = [h for h in closing if h not in (490, 648)]
        if cover:
            if between_open:
                raise Failure(f"{name}: with the roll cover the window grew through {opening}, not at once")
        elif not between_open or not between_closed:
            raise Failure(f"{name}: the window jumped instead of rolling: open {opening}, closed {closing}")
        if any(b < a for a, b in zip(opening, opening[1:])) or any(b > a for a, b in zip(closing, closing[1:])):
            raise Failure(f"{name}: the height went back and forth: open {opening}, closed {closing}")
        print(f"{name}: opened through {opening}, closed through {closing}")


SCENARIOS = {
    "home_cards_open_their_screens": home_cards_open_their_screens,
    "strip_roll_resizes_window_to_exact_heights": strip_roll_resizes_window_to_exact_heights,
}
