"""A private X display for the real-window checks: an Xvfb of its own, and openbox on it when a
case asks for a window manager. Test-only."""

import os
import subprocess
import time


def start_xvfb(size="1600x1000x24", pin=False):
    """Starts Xvfb and answers (process, ":N"). With pin, KSTV_TEST_DISPLAY names the number;
    otherwise the server takes the first free one. Raises RuntimeError when it does not start."""
    read_fd, write_fd = os.pipe()
    pinned = [":" + os.environ["KSTV_TEST_DISPLAY"]] if pin and os.environ.get("KSTV_TEST_DISPLAY") else []
    xvfb = subprocess.Popen(["Xvfb"] + pinned + ["-displayfd", str(write_fd), "-screen", "0", size, "-nolisten", "tcp"],
                            pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_fd, 16)
        if not chunk:
            os.close(read_fd)
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_fd)
    return xvfb, ":" + number.decode().strip()


def start_openbox(env, seconds=20):
    """Starts openbox on env's display and waits until it manages the screen: a window mapped while
    the manager takes over stays unmapped. Raises RuntimeError on a timeout."""
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.time() + seconds
    while time.time() < end:
        probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True, text=True)
        if "window id" in probe.stdout:
            return wm
        time.sleep(0.1)
    raise RuntimeError("timed out waiting for openbox")


def wait(predicate, seconds, what, error=RuntimeError):
    """Polls predicate every 0.1 s and answers its first true value; raises error on a timeout."""
    end = time.time() + seconds
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise error("timed out waiting for " + what)


def window_geometry(env, window):
    """The window's client area on the screen as the X server places it: (x, y, width, height)."""
    out = subprocess.run(["xwininfo", "-id", str(window)], env=env, capture_output=True, text=True).stdout
    values = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]), int(values["Width"]),
            int(values["Height"]))
