#!/usr/bin/python3
"""The clipboard between the programs and another program (xclip) in real windows on a private
Xvfb, driven by xdotool.

    clipboard_check.py BIN_DIR CASE

Cases:
  slides    a PNG made with PIL and offered by xclip pastes into Slides (Ctrl+V on the slide);
            xclip is then stopped, Ctrl+C copies the pasted picture, and xclip reads it back under
            image/png with the source's pixels; TARGETS lists the picture
  launcher  Copy and Cut of a folder in the launcher's sidebar read back with xclip as
            text/uri-list and x-special/gnome-copied-files naming its path; a file offered by xclip
            as text/uri-list pastes into the open folder

Positions are the launcher's layout at scale 1 (its window is placed by the program). Exit
status 0 on success, 77 when a tool is missing.
"""

import argparse
import io
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import x_display  # noqa: E402

try:
    from PIL import Image
except ImportError as e:  # pragma: no cover
    print("skipped:", e)
    sys.exit(77)

# The launcher's layout at scale 1.
SIDEBAR_X = 112
ROW0_Y = 185
CONTENT_POINT = (900, 600)


class Failed(Exception):
    pass


def wait(predicate, seconds, what):
    return x_display.wait(predicate, seconds, what, Failed)


class Session:
    def __init__(self, bin_dir):
        for tool in ("Xvfb", "xdotool", "xclip"):
            if shutil.which(tool) is None:
                print("skipped: no", tool)
                sys.exit(77)
        self.bin_dir = bin_dir
        self.home = tempfile.mkdtemp(prefix="kstv-clipboard-")
        for sub in ("Documents/Kestova", "data", "tmp", "run", "share"):
            os.makedirs(os.path.join(self.home, sub), exist_ok=True)
        os.chmod(os.path.join(self.home, "run"), 0o700)
        try:
            self.xvfb, self.display = x_display.start_xvfb(pin=True)
        except RuntimeError as e:
            raise Failed(str(e))
        self.env = dict(os.environ, DISPLAY=self.display, HOME=self.home, KESTOVA_LANG="en",
                        LOCALAPPDATA=os.path.join(self.home, "data"), TMPDIR=os.path.join(self.home, "tmp"),
                        XDG_DOCUMENTS_DIR=os.path.join(self.home, "Documents"),
                        XDG_RUNTIME_DIR=os.path.join(self.home, "run"),
                        XDG_DATA_HOME=os.path.join(self.home, "share"), KESTOVA_DISABLE_OLLAMA="1")
        self.env.pop("SDL_VIDEODRIVER", None)
        self.program = None
        self.offer = None

    def xdo(self, *args, check=True):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, capture_output=True, text=True)
        if check and r.returncode != 0:
            raise Failed("xdotool " + " ".join(str(a) for a in args) + ": " + r.stderr.strip())
        return r.stdout.strip()

    def start(self, binary, title):
        self.log = open(os.path.join(self.home, binary + ".log"), "w")
        self.program = subprocess.Popen([os.path.join(self.bin_dir, binary)], env=self.env, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        self.window = wait(lambda: self.xdo("search", "--onlyvisible", "--name", title, check=False).split(), 60,
                           binary + "'s window")[-1]
        time.sleep(2.0)  # its first frames

    def windows(self):
        return set(self.xdo("search", "--onlyvisible", "--name", "", check=False).split())

    def click(self, x, y, button=1):
        self.xdo("mousemove", "--window", self.window, x, y)
        time.sleep(0.05)
        self.xdo("click", button)
        time.sleep(0.3)

    def keys(self, *names):
        for name in names:
            self.xdo("key", name)
            time.sleep(0.1)

    def menu(self, x, y, item):
        """Item `item` (0 first) of the context menu at the point. The menu opens under the pointer,
        which so rests on its first item."""
        before = self.windows()
        self.click(x, y, button=3)
        wait(lambda: self.windows() - before, 20, "the context menu")
        time.sleep(0.3)
        self.keys(*(["Down"] * item + ["Return"]))
        time.sleep(0.5)

    def offer_clipboard(self, target, data):
        """xclip in the foreground owns the clipboard with the data until another program takes it."""
        self.offer = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t", target, "-i"],
                                      env=self.env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        self.offer.stdin.write(data)
        self.offer.stdin.close()
        wait(lambda: target in self.read("TARGETS").decode(errors="replace"), 10, "xclip to offer " + target)

    def stop_offer(self):
        if self.offer is not None and self.offer.poll() is None:
            self.offer.terminate()
            self.offer.wait()
        self.offer = None

    def read(self, target):
        r = subprocess.run(["xclip", "-selection", "clipboard", "-t", target, "-o"], env=self.env,
                           capture_output=True, timeout=30)
        return r.stdout if r.returncode == 0 else b""

    def log_tail(self):
        if self.program is None:
            return ""
        self.log.flush()
        with open(self.log.name, errors="replace") as f:
            return "".join(f.readlines()[-20:])

    def close(self):
        self.stop_offer()
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        if self.xvfb.poll() is None:
            self.xvfb.terminate()
            self.xvfb.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def source_picture():
    """A 64 x 48 picture with a different colour in every pixel, so that any shift or swap shows."""
    img = Image.new("RGBA", (64, 48))
    img.putdata([(x * 4, y * 5, (x * y) % 256, 255) for y in range(48) for x in range(64)])
    out = io.BytesIO()
    img.save(out, "PNG")
    return img, out.getvalue()


def check_slides(s):
    img, png = source_picture()
    s.start("Kestova-Slides", "Kestova Slides")
    s.offer_clipboard("image/png", png)
    s.keys("Escape", "ctrl+v")
    time.sleep(1.0)
    # With xclip gone only Slides can answer: Ctrl+C copies the pasted (selected) picture.
    s.stop_offer()
    wait(lambda: not s.read("TARGETS"), 10, "xclip to let go of the clipboard")
    s.keys("ctrl+c")
    targets = wait(lambda: s.read("TARGETS").decode(errors="replace").split(), 10, "Slides to own the clipboard")
    if "image/png" not in targets:
        raise Failed("Slides offers %s, no image/png: the picture did not paste" % targets)
    back = Image.open(io.BytesIO(s.read("image/png"))).convert("RGBA")
    if back.size != img.size or list(back.getdata()) != list(img.getdata()):
        raise Failed("the picture read back differs from the source (%s against %s)" % (back.size, img.size))


def file_uri(path):
    return "file://" + urllib.parse.quote(path)


def check_launcher(s):
    folder = os.path.join(s.home, "Documents/Kestova/Alpha Notes")
    os.makedirs(folder)
    with open(os.path.join(folder, "note.txt"), "w") as f:
        f.write("note")
    s.start("Kestova-Office", "^Kestova Office$")
    uri = file_uri(folder)
    for item, verb in ((1, "copy"), (0, "cut")):  # the folder menu: Cut, Copy, ...
        s.menu(SIDEBAR_X, ROW0_Y, item)
        uris = wait(lambda: s.read("text/uri-list"), 10, "the launcher's file list")
        if uris.decode() != uri + "\r\n":
            raise Failed("%s: text/uri-list is %r, not %r" % (verb, uris, uri))
        copied = s.read("x-special/gnome-copied-files").decode()
        if copied != verb + "\n" + uri:
            raise Failed("%s: x-special/gnome-copied-files is %r" % (verb, copied))
    # A file another program offers pastes into the open folder.
    outside = os.path.join(s.home, "tmp", "from elsewhere.txt")
    with open(outside, "w") as f:
        f.write("pasted")
    s.offer_clipboard("text/uri-list", (file_uri(outside) + "\r\n").encode())
    s.click(SIDEBAR_X, ROW0_Y)  # opens the folder
    time.sleep(1.0)
    s.menu(CONTENT_POINT[0], CONTENT_POINT[1], 0)
    pasted = os.path.join(folder, "from elsewhere.txt")
    wait(lambda: os.path.exists(pasted), 10, "the pasted file")
    if open(pasted).read() != "pasted" or not os.path.exists(outside):
        raise Failed("the paste did not copy the file")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir")
    parser.add_argument("case", choices=("slides", "launcher"))
    args = parser.parse_args()
    s = Session(args.bin_dir)
    try:
        {"slides": check_slides, "launcher": check_launcher}[args.case](s)
    except (Failed, subprocess.TimeoutExpired) as e:
        print("FAILED:", e)
        print(s.log_tail())
        return 1
    finally:
        s.close()
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
