"""Drives the real TAVI windows as a user does: a virtual display of its own per scenario,
X input through xdotool, screenshots through xwd and ImageMagick, and (in the small test
host) the parameter values the plug-in holds.

Nothing here sleeps for a fixed time to let the program catch up: every wait polls for what
a user would see (a window, a changed region, an answer) with a deadline.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


class Failure(Exception):
    pass


def run(args, env=None, check=True, text=True, input_data=None):
    r = subprocess.run(args, env=env, capture_output=True, text=text, input=input_data)
    if check and r.returncode != 0:
        raise Failure(f"{' '.join(args)} failed ({r.returncode}): {r.stderr}")
    return r


def wait_until(what, predicate, timeout=10.0, step=0.05):
    """Polls predicate until it returns a true value; raises with `what` at the deadline."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(step)


class Display:
    """An Xvfb server of its own, so that scenarios running side by side share no pointer,
    focus or windows."""

    def __init__(self, width=1920, height=1080):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
             "-noreset", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as f:
            while not number.endswith(b"\n"):
                chunk = f.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            raise Failure("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        # Without a window manager the atoms a toolkit asks for "only if they exist" are
        # missing; intern them once so that every program sees a usual display.
        atoms = os.path.join(HERE, "..", "..", "..", "shared", "tools", "x-atoms.sh")
        if os.path.exists(atoms):
            run(["bash", atoms], env=self.env, check=False)

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()

    # --- input ------------------------------------------------------------------------
    def xdo(self, *args):
        return run(["xdotool", *[str(a) for a in args]], env=self.env).stdout

    def pointer(self):
        out = self.xdo("getmouselocation", "--shell")
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"])

    def move(self, x, y):
        # "--sync" waits for the pointer to move, so it would wait in vain where it already is.
        if self.pointer() != (int(x), int(y)):
            self.xdo("mousemove", "--sync", int(x), int(y))

    def click(self, x, y, button=1):
        self.move(x, y)
        self.xdo("click", button)

    def press(self, x, y, button=1):
        self.move(x, y)
        self.xdo("mousedown", button)

    def release(self, button=1):
        self.xdo("mouseup", button)

    def drag(self, x0, y0, x1, y1, steps=12, step_ms=15):
        """Press, move in steps, release, paced as a hand moves (about 0.2 s for the whole
        drag: the program tells a drag from a click by its time as well as its distance)."""
        self.move(x0, y0)
        args = ["mousedown", 1]
        for i in range(1, steps + 1):
            args += ["sleep", step_ms / 1000.0,
                     "mousemove", int(x0 + (x1 - x0) * i / steps), int(y0 + (y1 - y0) * i / steps)]
        args += ["sleep", step_ms / 1000.0, "mouseup", 1]
        self.xdo(*args)

    def key(self, *keys):
        self.xdo("key", *keys)

    def focus_window(self):
        """The window that has the keyboard focus, and its size (w, h)."""
        window = run(["xdotool", "getwindowfocus"], env=self.env, check=False).stdout.strip()
        if not window:
            return None, (0, 0)
        x, y, w, h = self.geometry(window)
        return int(window), (w, h)

    # --- what a user sees ---------------------------------------------------------------
    def screenshot(self, path, area=None):
        """The screen (or an area x, y, w, h of it) as a PNG file."""
        # xwd asks about the windows on the screen as it reads it: a tooltip or menu window
        # that goes in the meantime fails that one picture (BadWindow, or BadDrawable when
        # it goes between the question and the read), not what it shows; so does a window
        # that changes its size in between (BadMatch), as a window does while it rolls.
        for attempt in range(5):
            r = run(["xwd", "-root", "-silent"], env=self.env, text=False, check=False)
            if r.returncode == 0:
                break
            if not any(e in r.stderr for e in (b"BadWindow", b"BadDrawable", b"BadMatch")) or attempt == 4:
                raise Failure(f"xwd -root failed ({r.returncode}): {r.stderr}")
        xwd = r.stdout
        args = ["convert", "xwd:-"]
        if area is not None:
            x, y, w, h = (int(v) for v in area)
            args += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        args.append("png:" + path)
        run(args, text=False, input_data=xwd)
        return path

    def visible_windows(self):
        out = run(["xdotool", "search", "--onlyvisible", "--name", ".*"], env=self.env, check=False).stdout
        return [w for w in out.split() if w.strip()]

    def top_level_windows(self):
        """The mapped top-level windows as {id: (x, y, w, h)}, popups without a name too."""
        out = run(["xwininfo", "-root", "-children"], env=self.env, check=False).stdout
        found = {}
        for line in out.splitlines():
            line = line.strip()
            if not line.startswith("0x"):
                continue
            wid = line.split()[0]
            info = run(["xwininfo", "-id", wid], env=self.env, check=False).stdout
            if "IsViewable" not in info:
                continue
            values = {}
            for row in info.splitlines():
                key, _, value = row.strip().partition(":")
                values[key] = value.strip()
            try:
                found[wid] = (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                              int(values["Width"]), int(values["Height"]))
            except (KeyError, ValueError):
                pass
        return found

    def windows_named(self, name):
        out = run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"], env=self.env, check=False).stdout
        return [w for w in out.split() if w.strip()]

    def geometry(self, window):
        out = self.xdo("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def changed_pixels(a, b, fuzz="8%"):
    """How many pixels of two same-sized pictures differ by more than the fuzz."""
    r = run(["compare", "-metric", "AE", "-fuzz", fuzz, a, b, "null:"], check=False)
    text = (r.stderr or r.stdout).strip().split()[0]
    return int(float(text))


def blank_areas(path, areas):
    """The picture with the given areas (x, y, w, h, in its pixels; parts outside it are
    cut) painted black in place, so that comparisons leave them out. Returns the path."""
    draws = []
    for x, y, w, h in areas:
        x0, y0, x1, y1 = max(0, int(x)), max(0, int(y)), int(x + w) - 1, int(y + h) - 1
        if x1 >= x0 and y1 >= y0:
            draws += ["-draw", f"rectangle {x0},{y0} {x1},{y1}"]
    if draws:
        run(["mogrify", "-fill", "black", *draws, path])
    return path


def changed_box(a, b, fuzz="6%"):
    """The bounding box (x, y, w, h) of what differs between two same-sized pictures, or
    None when nothing does."""
    diff = a + ".diff.png"
    run(["compare", "-fuzz", fuzz, a, b, "-compose", "src", "-highlight-color", "white",
         "-lowlight-color", "black", diff], check=False)
    out = run(["convert", diff, "-trim", "-format", "%w %h %X %Y", "info:"]).stdout.split()
    os.remove(diff)
    w, h, x, y = int(out[0]), int(out[1]), int(out[2]), int(out[3])
    if w <= 1 and h <= 1:
        return None
    return x, y, w, h


def white_pixels(path, area):
    """How many pixels of an area of a picture are (all but) pure white."""
    x, y, w, h = (int(v) for v in area)
    out = run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-fuzz", "3%", "-fill", "black",
               "+opaque", "white", "-fill", "white", "-opaque", "white", "-format", "%[fx:mean*w*h]", "info:"]).stdout
    return int(round(float(out.strip() or 0)))


def mean_colour(path, area=None):
    """The mean colour of an area of a picture (the whole picture without one) as
    (r, g, b), 0..255."""
    crop = []
    if area is not None:
        x, y, w, h = (int(v) for v in area)
        crop = ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
    out = run(["convert", path, *crop, "-format", "%[fx:255*mean.r] %[fx:255*mean.g] %[fx:255*mean.b]", "info:"]).stdout
    return tuple(float(v) for v in out.split()[:3])


def grey_columns(path, area):
    """The grey levels (0..255) of an area of a picture, one list a column, top to bottom."""
    x, y, w, h = (int(v) for v in area)
    data = run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-colorspace", "gray", "-depth", "8",
                "gray:-"], text=False).stdout
    return [list(data[col::w]) for col in range(w)]


def lit_pixels(path, area, level):
    """How many pixels of an area of a picture are brighter (in grey) than a level."""
    return sum(1 for column in grey_columns(path, area) for v in column if v > level)


def pixel(path, x, y):
    """The colour of one pixel of a PNG as (r, g, b), 0..255."""
    out = run(["convert", path, "-crop", f"1x1+{int(x)}+{int(y)}", "-depth", "8", "txt:-"]).stdout
    for line in out.splitlines():
        if line.startswith("0,0:"):
            values = line.split("(")[1].split(")")[0].split(",")
            return tuple(int(float(v)) for v in values[:3])
    raise Failure(f"no pixel at {x},{y} of {path}")


class Program:
    """A TAVI program on the display, with a home folder of its own (settings, presets)."""

    def __init__(self, display, args, home=None, keep_home=False, extra_env=None, pipe_commands=False):
        self.display = display
        self.home = home or tempfile.mkdtemp(prefix="tavi-e2e-")
        self.keep_home = keep_home
        env = dict(display.env, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   TAVI_NO_GFX_WARMUP="1", TAVI_NO_GUIDE="1")
        env.update(extra_env or {})
        self.log = open(os.path.join(self.home, "program.log"), "w")
        self.proc = subprocess.Popen(args, env=env, stdout=subprocess.PIPE if pipe_commands else self.log,
                                     stderr=self.log, stdin=subprocess.PIPE if pipe_commands else subprocess.DEVNULL,
                                     text=True, bufsize=1)

    def alive(self):
        return self.proc.poll() is None

    def quit(self, timeout=10.0):
        if self.alive():
            self.proc.send_signal(signal.SIGINT)
            try:
                self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
                raise Failure("the program did not end when asked to quit")
        self.log.close()
        return self.proc.returncode

    def cleanup(self):
        # Asked to quit, the program takes down its windows and with them the shared-memory
        # images of the X server's drawing; killed, it leaves them to the system until the
        # machine restarts (some 2.5 MB a window, and the system's count of segments is
        # finite: once it is used up, every program's X drawing falls back to the slow path).
        if self.alive():
            try:
                self.quit(timeout=5.0)
            except (Failure, OSError, ValueError):
                pass
        if self.alive():
            self.proc.kill()
            self.proc.wait()
        if not self.keep_home:
            shutil.rmtree(self.home, ignore_errors=True)


class Standalone(Program):
    """The standalone program. Its editor sits at the bottom of its window (the title bar
    and any notice bar above it), centred sideways."""

    def __init__(self, display, path, **kw):
        super().__init__(display, [path], **kw)
        self.window = wait_until("the standalone window",
                                 lambda: (self.display.windows_named("TAVI") or [None])[0], timeout=20)
        wait_until("the window at its full size", lambda: self.display.geometry(self.window)[3] >= 618, timeout=20)

    def editor_area(self, width=980, height=618):
        x, y, w, h = self.display.geometry(self.window)
        return x + (w - width) // 2, y + h - 1 - height, width, height


class Host(Program):
    """The small test host with the plug-in's editor; it answers parameter questions."""

    def __init__(self, display, path, **kw):
        super().__init__(display, [path], pipe_commands=True, **kw)
        line = self.proc.stdout.readline().strip()
        if line != "ready":
            raise Failure(f"the host did not start: {line!r}")
        x, y, w, h = (int(v) for v in self.ask("window").split()[1:5])
        self.area = (x, y, w, h)
        wait_until("the editor window", lambda: self.display.windows_named("TAVI e2e host"), timeout=20)

    def ask(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().strip()
        if answer.startswith("error"):
            raise Failure(f"{command}: {answer}")
        ok = self.proc.stdout.readline().strip()
        if ok != "ok":
            raise Failure(f"{command}: no ok after {answer!r} ({ok!r})")
        return answer

    def value(self, name):
        """The parameter's normalised value and its text."""
        answer = self.ask("get " + name)
        rest = answer.split("=", 1)[1]
        number, _, text = rest.partition(" ")
        return float(number), text

    def used_bands(self):
        return int(self.ask("used").split()[1])

    def editor_area(self):
        return self.area

    def refresh_area(self):
        """Reads the editor's area again (after the editor resized its window)."""
        x, y, w, h = (int(v) for v in self.ask("window").split()[1:5])
        self.area = (x, y, w, h)
        return self.area

    def quit(self, timeout=10.0):
        if self.alive():
            try:
                self.proc.stdin.write("quit\n")
                self.proc.stdin.flush()
            except BrokenPipeError:
                pass
            try:
                self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
                raise Failure("the host did not end when asked to quit")
        self.log.close()
        return self.proc.returncode
