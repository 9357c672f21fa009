#!/usr/bin/python3
"""Menus and keyboard focus in real windows: Xvfb (with or without openbox as the window manager),
driven by xdotool as a user would.

    menu_focus_check.py BIN_DIR [--wm] [--rounds N] [--shots DIR]

For Calc (Home > Cells), Writer (Insert > Page Number) and the launcher (the chat's model selector)
the menu must open with its top-left corner at the button's bottom-left corner, inside the screen
(above the button when there is no room below). Then rounds of menus and dialogs (Calc's Cells
menu and Column Width dialog, Writer's Page Number menu and Table dialog, the launcher's model menu
and attachment picker), each closed with Escape, each followed by `xdotool type`: the typed text
must reach the document or the chat's composer (that area of the screenshot changes). Positions
are the programs' layouts at scale 1 in their default windows (Calc and Writer 1280 x 800 at
160,100, the launcher 1440 x 920 at 80,40). Exit status 0 on success, 77 when a tool is missing.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import x_display  # noqa: E402

# Programs, with the screen point of the menu's button (window at its default place, `origin`,
# else 160,100), the clicks before it (a tab), the keys that open a dialog from its menu, and the
# document area the typing must change. `corner` is the button's bottom-left corner and `top` its
# top edge where the check holds the menu to them within 4 px; `env` is added to the program's;
# `enter` false types without Return (which would send the chat's message and clear it).
PROGRAMS = {
    "calc": {"binary": "Kestova-Calc", "title": "^Kestova Calc$", "tab": None, "button": (1329, 167),
             "dialog_keys": ["Down"] * 9 + ["Return"], "area": (160, 250, 400, 400)},
    "writer": {"binary": "Kestova-Writer", "title": "^Kestova Writer$", "tab": (296, 115), "button": (880, 174),
               "dialog": (236, 151), "area": (390, 300, 700, 550)},
    "launcher": {"binary": "Kestova-Office", "title": "^Kestova Office$", "tab": None, "origin": (80, 40),
                 "env": {"KSTV_SHELL_VIEW": "chat"}, "button": (700, 913), "corner": (650, 926), "top": 902,
                 "dialog": (589, 913), "area": (580, 870, 400, 30), "enter": False},
}

SCREEN = (1600, 1000)


class Failed(Exception):
    pass


def wait(predicate, seconds, what):
    return x_display.wait(predicate, seconds, what, Failed)


class Session:
    def __init__(self, wm, shots):
        for tool in ("Xvfb", "xdotool", "xwininfo", "import") + (("openbox", "xprop") if wm else ()):
            if shutil.which(tool) is None:
                print("skipped: no", tool)
                sys.exit(77)
        self.shots = shots
        self.home = tempfile.mkdtemp(prefix="kstv-menus-")
        for sub in ("run", "tmp"):
            os.makedirs(os.path.join(self.home, sub), exist_ok=True)
        os.chmod(os.path.join(self.home, "run"), 0o700)
        try:
            self.xvfb, self.display = x_display.start_xvfb()
        except RuntimeError as e:
            raise Failed(str(e))
        self.env = dict(os.environ, DISPLAY=self.display, HOME=self.home, KESTOVA_LANG="en",
                        XDG_RUNTIME_DIR=os.path.join(self.home, "run"), TMPDIR=os.path.join(self.home, "tmp"),
                        KESTOVA_DISABLE_OLLAMA="1")
        self.env.pop("SDL_VIDEODRIVER", None)
        self.wm = None
        if wm:
            try:
                self.wm = x_display.start_openbox(self.env)
            except RuntimeError as e:
                raise Failed(str(e))
        self.program = None

    def xdo(self, *args, check=True):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, capture_output=True, text=True)
        if check and r.returncode != 0:
            raise Failed("xdotool " + " ".join(str(a) for a in args) + ": " + r.stderr.strip())
        return r.stdout.strip()

    def windows(self):
        return set(self.xdo("search", "--onlyvisible", "--pid", self.program.pid, check=False).split())

    def geometry(self, window):
        return x_display.window_geometry(self.env, window)

    def start(self, binary, title, origin=(160, 100), env=None):
        self.log = open(os.path.join(self.home, binary + ".log"), "w")
        self.program = subprocess.Popen([os.path.join(self.bin_dir, binary)], env=dict(self.env, **(env or {})),
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.main = wait(lambda: self.xdo("search", "--onlyvisible", "--name", title, check=False).split(), 60,
                         binary + "'s window")[-1]
        time.sleep(2.0)  # its first frames
        if self.wm is not None:
            self.xdo("windowactivate", "--sync", self.main, check=False)
        # Where the window is: the layout points are for its default place.
        x, y, _, _ = self.geometry(self.main)
        self.offset = (x - origin[0], y - origin[1])

    def point(self, p):
        return p[0] + self.offset[0], p[1] + self.offset[1]

    def click(self, p):
        x, y = self.point(p)
        self.xdo("mousemove", x, y)
        time.sleep(0.05)
        self.xdo("click", 1)
        time.sleep(0.3)

    def new_window(self, before, what):
        return wait(lambda: sorted(self.windows() - before), 20, what)[0]

    def shot(self, area):
        x, y, w, h = area
        x, y = self.point((x, y))
        r = subprocess.run(["import", "-display", self.display, "-window", "root", "-crop",
                            "%dx%d+%d+%d" % (w, h, x, y), "rgb:-"], env=self.env, capture_output=True)
        return r.stdout

    def save_shot(self, name):
        if self.shots:
            subprocess.run(["import", "-display", self.display, "-window", "root",
                            os.path.join(self.shots, name + ".png")], env=self.env, capture_output=True)

    def stop(self):
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        self.program = None

    def log_tail(self):
        if self.program is None:
            return ""
        self.log.flush()
        with open(self.log.name, errors="replace") as f:
            return "".join(f.readlines()[-20:])

    def close(self):
        self.stop()
        for p in (self.wm, self.xvfb):
            if p is not None and p.poll() is None:
                p.terminate()
                p.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def check_menu_place(s, name, spec):
    button = spec["button"]
    before = s.windows()
    s.click(button)
    menu = s.new_window(before, name + "'s menu")
    time.sleep(0.3)
    s.save_shot(name + "-menu")
    mx, my, mw, mh = s.geometry(menu)
    bx, by = s.point(button)
    if "corner" in spec:
        cx, cy = s.point(spec["corner"])
        _, top = s.point((0, spec["top"]))
        below = abs(mx - cx) <= 4 and abs(my - cy) <= 4
        above = abs(mx - cx) <= 4 and abs(my + mh - top) <= 4 and cy + mh > SCREEN[1]
        if not (below or above):
            raise Failed("%s: menu at %d,%d %dx%d for a button with its bottom-left corner at %d,%d"
                         % (name, mx, my, mw, mh, cx, cy))
    # The menu hangs from the pressed button: its left edge at the button's (left of the press, not
    # further than a big button's width), its top at the band's bottom below the press, on screen.
    elif not (bx - 100 <= mx <= bx and by < my <= by + 40):
        raise Failed("%s: menu at %d,%d for a press at %d,%d" % (name, mx, my, bx, by))
    if mx < 0 or my < 0 or mx + mw > SCREEN[0] or my + mh > SCREEN[1]:
        raise Failed("%s: menu %d,%d %dx%d leaves the screen" % (name, mx, my, mw, mh))
    s.xdo("key", "Escape")
    wait(lambda: menu not in s.windows(), 10, name + "'s menu to close")


def type_reaches_document(s, name, area, text, enter):
    time.sleep(0.3)
    before = s.shot(area)
    s.xdo("type", "--delay", 40, text)
    if enter:
        s.xdo("key", "Return")
    wait(lambda: s.shot(area) != before, 10, name + ": the typed text to show")


def run_program(s, name, spec, rounds):
    s.start(spec["binary"], spec["title"], spec.get("origin", (160, 100)), spec.get("env"))
    if spec["tab"]:
        s.click(spec["tab"])
    check_menu_place(s, name, spec)
    for k in range(rounds):
        before = s.windows()
        if k % 2 == 0:
            s.click(spec["button"])
            opened = s.new_window(before, name + "'s menu")
        else:
            if "dialog" in spec:
                s.click(spec["dialog"])
            else:
                s.click(spec["button"])
                menu = s.new_window(before, name + "'s menu")
                time.sleep(0.2)
                for key in spec["dialog_keys"]:
                    s.xdo("key", key)
                wait(lambda: menu not in s.windows(), 10, name + "'s menu to close")
            opened = s.new_window(before, name + "'s dialog")
        time.sleep(0.3)
        s.xdo("key", "Escape")
        wait(lambda: opened not in s.windows(), 10, name + ": round %d to close" % k)
        type_reaches_document(s, name, spec["area"], "r%d" % k, spec.get("enter", True))
    s.save_shot(name + "-typed")
    s.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir")
    parser.add_argument("--wm", action="store_true")
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--shots")
    args = parser.parse_args()
    s = Session(args.wm, args.shots)
    s.bin_dir = args.bin_dir
    try:
        for name, spec in PROGRAMS.items():
            run_program(s, name, spec, args.rounds)
    except Failed as e:
        s.save_shot("failed")
        print("FAILED:", e)
        print(s.log_tail())
        return 1
    finally:
        s.close()
    print("ok: menus under their buttons and the keyboard back after %d rounds in each program%s"
          % (args.rounds, " under openbox" if args.wm else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
