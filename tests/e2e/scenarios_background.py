"""End-to-end scenario of the display's background: the settings menu's IMAGE... and
VIDEO... rows open the file chooser, and the file typed there is shown behind the display
(a video plays). With no desktop dialog program installed JUCE opens
its own chooser window, which the scenario answers with the keyboard as a user would.

Positions are in the editor's own pixels at its normal size (980 x 618), as in
scenarios.py.
"""

import os
import struct
import zlib

import e2e
from e2e import Failure, wait_until

LOGO_BUTTON = (45, 45)
APPEARANCE_TAB = (170, 100)
IMAGE_ROW = (72, 247)
VIDEO_ROW = (172, 247)
# A part of the plot the settings menu does not cover, clear of the curve and the scale.
PLOT_PROBE = (420, 80, 300, 120)


def write_png(path, width, height, rgb):
    """A solid picture, written without any imaging library."""
    row = b"\x00" + bytes(rgb) * width
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(row * height)))
        f.write(chunk(b"IEND", b""))


def choose_in_dialog(ctx, windows, path):
    """Waits for the chooser window, types the file's path into its name box and takes it."""
    def fresh():
        return {w: g for w, g in ctx.display.top_level_windows().items() if w not in windows and g[2] > 200 and g[3] > 200}
    wait_until("the file chooser window", fresh)
    x, y, w, h = ctx.display.geometry(next(iter(fresh())))
    ctx.screen("chooser", (x, y, w, h))
    # The name box runs along the chooser's bottom, above its buttons: a click there gives
    # it the keyboard; the full path typed in moves the chooser to the file's folder, and a
    # second Return takes the file.
    ctx.display.click(x + w // 2, y + h - 63)
    ctx.display.key("ctrl+a")
    ctx.display.xdo("type", "--delay", "5", path)
    ctx.display.key("Return")
    ctx.display.key("Return")
    wait_until("the file chooser closed", lambda: not fresh())


MENU_AREA = (20, 110, 300, 160)   # what the open menu covers: its tabs and background rows


def open_appearance(ctx, host):
    """Opens the settings menu by the logo and shows its APPEARANCE tab."""
    before = ctx.shot(host, "menu-closed", MENU_AREA, keep=False)
    ctx.display.click(*ctx.at(host, LOGO_BUTTON))
    wait_until("the settings menu", lambda: ctx.changed(host, before, "menu-open", MENU_AREA) > 8000)
    ctx.settle(host, MENU_AREA, "menu", timeout=5.0)
    ctx.display.click(*ctx.at(host, APPEARANCE_TAB))


def plot_mean(ctx, host, label):
    return e2e.mean_colour(ctx.shot(host, label, PLOT_PROBE, keep=False))


def background_image_from_the_menu(ctx):
    """IMAGE... with a blue picture tints the plot blue and the song names the file."""
    host = ctx.host()
    picture = os.path.join(ctx.out, "background-blue.png")
    write_png(picture, 320, 180, (20, 60, 250))
    plain = e2e.mean_colour(ctx.settle(host, PLOT_PROBE, "plain"))

    open_appearance(ctx, host)
    windows = ctx.display.top_level_windows()
    ctx.display.click(*ctx.at(host, IMAGE_ROW))
    choose_in_dialog(ctx, windows, picture)
    wait_until("the song naming the picture", lambda: host.ask("state bgPath").split("=", 1)[1] == picture)

    def blue_shown():
        r, g, b = plot_mean(ctx, host, "blue")
        return b > plain[2] + 25 and b > r + 20
    wait_until("the picture behind the plot", blue_shown)
    ctx.shot(host, "image-behind-plot")
    r1, g1, b1 = e2e.mean_colour(ctx.shot(host, "probe-image", PLOT_PROBE))

    print(f"plain plot mean {plain[0]:.0f},{plain[1]:.0f},{plain[2]:.0f}; with the picture {r1:.0f},{g1:.0f},{b1:.0f}")


def background_video_from_the_menu(ctx):
    """VIDEO... with a clip of changing colours (the test host writes it) marks the song's
    background as a video and shows it playing behind the plot."""
    host = ctx.host()
    clip = os.path.join(ctx.out, "background-clip.mp4")
    host.ask("clip " + clip)
    plain = e2e.mean_colour(ctx.settle(host, PLOT_PROBE, "plain"))

    open_appearance(ctx, host)
    windows = ctx.display.top_level_windows()
    ctx.display.click(*ctx.at(host, VIDEO_ROW))
    choose_in_dialog(ctx, windows, clip)
    wait_until("the song naming the clip", lambda: host.ask("state bgPath").split("=", 1)[1] == clip)
    if host.ask("state bgVideo").split("=", 1)[1] not in ("1", "true"):
        raise Failure("the song does not mark the background as a video")

    # The clip changes colour every 0.2 s (red, green, blue, ...): a red plot and a green
    # one are both seen, which no still picture gives.
    seen = set()
    def playing():
        r, g, b = plot_mean(ctx, host, "video")
        seen.add(max(range(3), key=lambda i: (r, g, b)[i]))
        return {0, 1} <= seen
    wait_until("the video playing behind the plot", playing)
    ctx.shot(host, "video-behind-plot")

    print(f"the video showed dominant channels {sorted(seen)} over a plain plot of "
          f"{plain[0]:.0f},{plain[1]:.0f},{plain[2]:.0f}")


def background_picture_in_the_standalone(ctx):
    """The standalone program: a picture chosen through IMAGE... shows behind the plot and
    is there again when the program is started anew."""
    app = ctx.standalone(keep_home=True)
    picture = os.path.join(app.home, "background-blue.png")
    write_png(picture, 320, 180, (20, 60, 250))
    _, _, b0 = e2e.mean_colour(ctx.settle(app, PLOT_PROBE, "plain"))

    def blue_shown(program, label):
        def check():
            r, g, b = e2e.mean_colour(ctx.shot(program, label, PLOT_PROBE, keep=False))
            return b > b0 + 25 and b > r + 20
        wait_until(f"the picture behind the plot ({label})", check)
        ctx.shot(program, label)

    open_appearance(ctx, app)
    windows = ctx.display.top_level_windows()
    ctx.display.click(*ctx.at(app, IMAGE_ROW))
    choose_in_dialog(ctx, windows, picture)
    blue_shown(app, "chosen")
    ctx.display.click(*ctx.at(app, LOGO_BUTTON))
    if app.quit() != 0:
        raise Failure("the standalone program did not quit cleanly")

    again = ctx.standalone(home=app.home)
    blue_shown(again, "restarted")
    print("the picture showed behind the plot, and again after a restart")


SCENARIOS = {
    "background_picture_in_the_standalone": background_picture_in_the_standalone,
    "background_image_from_the_menu": background_image_from_the_menu,
    "background_video_from_the_menu": background_video_from_the_menu,
}
