#!/usr/bin/python3
"""A comment balloon never shows through a modal dialog: writer-driver in a real window on a private
Xvfb (bare, or under openbox with --wm) shows a comment's balloon, then the Save As chooser, which
stays open. The dialog's rectangle on the screen must hold no pixel of the balloon's fill, while
the balloon still shows beside it.

    balloon_dialog_check.py DRIVER RESOURCES [--wm] [--shots DIR]

Exit status 0 on success, 77 when a tool is missing.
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

BALLOON_FILL = (0xFF, 0xF6, 0xD8)

# 1000 x 700 at scale 1: the chooser, centred on the window, covers the balloon's left part.
SCRIPT = """char First paragraph of the document with some words.
key Return
char Second paragraph here.
comment 0 Ann A comment whose balloon is painted in the right margin beside the first paragraph.
set show_comments on
set current_comment 0
paint 1000 700 1
answer keys Down
cmd file.save
"""


wait = x_display.wait
geometry = x_display.window_geometry


def balloon_pixels(env, display, area):
    x, y, w, h = area
    raw = subprocess.run(["import", "-display", display, "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                          "-depth", "8", "rgb:-"], env=env, capture_output=True).stdout
    return sum(1 for i in range(0, len(raw) - 2, 3) if tuple(raw[i:i + 3]) == BALLOON_FILL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("driver")
    parser.add_argument("resources")
    parser.add_argument("--wm", action="store_true")
    parser.add_argument("--shots")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "xwininfo", "import") + (("openbox", "xprop") if args.wm else ()):
        if shutil.which(tool) is None:
            print("skipped: no", tool)
            return 77
    home = tempfile.mkdtemp(prefix="kstv-balloon-")
    xvfb, display = x_display.start_xvfb()
    wm = driver = None
    try:
        # TMPDIR too: the driver makes its private folders there, and home goes however the driver ended.
        env = dict(os.environ, DISPLAY=display, HOME=home, TMPDIR=home, SDL_VIDEODRIVER="x11",
                   KESTOVA_DISABLE_OLLAMA="1")
        if args.wm:
            wm = x_display.start_openbox(env)
        script = os.path.join(home, "script.txt")
        with open(script, "w") as f:
            f.write(SCRIPT)
        log = open(os.path.join(home, "driver.log"), "w")
        driver = subprocess.Popen([args.driver, "--lang", "en", "--resources", args.resources, script], env=env,
                                  stdout=log, stderr=subprocess.STDOUT)
        dialog = wait(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Save As$"], env=env,
                                             capture_output=True, text=True).stdout.split(), 90, "the Save As dialog")[0]
        main_window = wait(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Kestova Writer"],
                                                  env=env, capture_output=True, text=True).stdout.split(), 30,
                           "the editor window")[0]
        time.sleep(2.0)  # the frames a repaint of the editor sends while the dialog runs
        if args.shots:
            subprocess.run(["import", "-display", display, "-window", "root",
                            os.path.join(args.shots, "balloon_dialog%s.png" % ("_wm" if args.wm else ""))], env=env)
        inside = balloon_pixels(env, display, geometry(env, dialog))
        around = balloon_pixels(env, display, geometry(env, main_window))
        if around == 0:
            print("FAIL: no balloon on the screen")
            return 1
        if inside != 0:
            print("FAIL: %d balloon pixels inside the dialog" % inside)
            return 1
        print("ok: %d balloon pixels beside the dialog, none inside" % around)
        return 0
    finally:
        for p in (driver, wm, xvfb):
            if p is not None and p.poll() is None:
                p.kill()
                p.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
