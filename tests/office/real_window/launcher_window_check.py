#!/usr/bin/python3
"""The launcher in a real window: Xvfb (with or without openbox as the window manager), driven by
xdotool as a user would, the results read back with python-docx and an independent decryption of
the .kstenc files (python3-cryptography).

    launcher_window_check.py BIN_DIR SCENARIO [--wm] [--rounds N] [--size-mb N] [--shots DIR]

Scenarios:
  edit          encrypt a python-docx letter, open it, type, save, close; Decrypt; the edit is there
  killed-edit   as edit, the launcher killed before the save; the next start asks the password
  killed-pass   SIGKILL into the encryption of a large file; the restart shows it partly
                encrypted; Finish refuses another password and ends with the right one
  dialogs       rounds of "+ New folder", Escape and a click on the window; the launcher lives on

Positions are the launcher's own layout at scale 1 (a 1440 x 920 window): the sidebar rows, the
new-folder entry, the first card. Exit status 0 on success, 77 when a tool is missing.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import x_display  # noqa: E402

try:
    import docx
    from cryptography.hazmat.primitives import hashes
    from cryptography.hazmat.primitives.ciphers.aead import AESGCM
    from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC
except ImportError as e:  # pragma: no cover
    print("skipped:", e)
    sys.exit(77)

PASSWORD = "letter-pass-1"

# The launcher's layout at scale 1.
SIDEBAR_X = 112
ROW0_Y = 185        # centre of the first sidebar row
ROW_PITCH = 44
NEW_FOLDER_Y = 892  # the "+ New folder" entry
NOTICE_CLOSE = (1397, 161)
FIRST_CARD = (324, 300)
CONTENT_POINT = (900, 600)


class Failed(Exception):
    pass


def fail(message):
    raise Failed(message)


def wait(predicate, seconds, what):
    x_display.wait(predicate, seconds, what, Failed)


class Session:
    """A private home, an X server, maybe a window manager, and the launcher started on them."""

    def __init__(self, bin_dir, wm, shots):
        for tool in ("Xvfb", "xdotool", "import") + (("openbox", "xprop") if wm else ()):
            if shutil.which(tool) is None:
                print("skipped: no", tool)
                sys.exit(77)
        self.bin_dir = bin_dir
        self.shots = shots
        self.home = tempfile.mkdtemp(prefix="kstv-window-")
        for sub in ("Documents/Kestova", "data", "tmp", "run", "share"):
            os.makedirs(os.path.join(self.home, sub), exist_ok=True)
        os.chmod(os.path.join(self.home, "run"), 0o700)
        try:
            self.xvfb, self.display = x_display.start_xvfb(pin=True)
        except RuntimeError as e:
            fail(str(e))
        self.env = dict(os.environ, DISPLAY=self.display, HOME=self.home, KESTOVA_LANG="en",
                        LOCALAPPDATA=os.path.join(self.home, "data"), TMPDIR=os.path.join(self.home, "tmp"),
                        XDG_DOCUMENTS_DIR=os.path.join(self.home, "Documents"),
                        XDG_RUNTIME_DIR=os.path.join(self.home, "run"),
                        XDG_DATA_HOME=os.path.join(self.home, "share"), KESTOVA_DISABLE_OLLAMA="1")
        self.env.pop("SDL_VIDEODRIVER", None)
        self.wm = None
        if wm:
            try:
                self.wm = x_display.start_openbox(self.env)
            except RuntimeError as e:
                fail(str(e))
        self.launcher = None
        self.window = None
        self.programs = []  # process ids of document programs the launcher started

    @property
    def root(self):
        return os.path.join(self.home, "Documents/Kestova")

    def xdo(self, *args, check=True):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, capture_output=True, text=True)
        if check and r.returncode != 0:
            fail("xdotool " + " ".join(str(a) for a in args) + ": " + r.stderr.strip())
        return r.stdout.strip()

    def find_window(self, name, seconds=30):
        end = time.time() + seconds
        while time.time() < end:
            found = self.xdo("search", "--onlyvisible", "--name", name, check=False).split()
            if found:
                return found[-1]
            time.sleep(0.1)
        fail("no window named " + name)

    def window_gone(self, name):
        return not self.xdo("search", "--onlyvisible", "--name", name, check=False).split()

    def window_exists(self, window):
        r = subprocess.run(["xdotool", "getwindowname", str(window)], env=self.env, capture_output=True)
        return r.returncode == 0

    def children(self):
        pid = self.launcher.pid
        kids = []
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                kids += [int(k) for k in f.read().split()]
        return kids

    def program_window(self, seconds):
        """The window of the document program the launcher started last."""
        end = time.time() + seconds
        while time.time() < end:
            for pid in self.children():
                found = self.xdo("search", "--onlyvisible", "--pid", pid, check=False).split()
                if found:
                    self.programs.append(pid)
                    return found[-1]
            time.sleep(0.2)
        fail("no window of a document program")

    def start_launcher(self):
        self.log = open(os.path.join(self.home, "launcher-%d.log" % time.time_ns()), "w")
        self.launcher = subprocess.Popen([os.path.join(self.bin_dir, "Kestova-Office")], env=self.env,
                                         stdout=self.log, stderr=subprocess.STDOUT)
        self.window = self.find_window("^Kestova Office$", 60)
        time.sleep(2.0)  # its first frames

    def alive(self):
        return self.launcher is not None and self.launcher.poll() is None

    def focus(self, window):
        if self.wm is not None:
            self.xdo("windowactivate", "--sync", window, check=False)
        self.xdo("windowfocus", "--sync", window, check=False)

    def click(self, x, y, button=1, window=None):
        self.xdo("mousemove", "--window", window or self.window, x, y)
        time.sleep(0.05)
        self.xdo("click", button)
        time.sleep(0.2)

    def keys(self, *names):
        for name in names:
            self.xdo("key", name)
            time.sleep(0.08)

    def answer_prompt(self, title, text):
        prompt = self.find_window(title)
        self.focus(prompt)
        self.xdo("type", "--delay", 30, text)
        self.keys("Return")
        wait(lambda: not self.window_exists(prompt), 20, "the prompt " + title + " to close")

    def dismiss(self, title):
        box = self.find_window(title)
        self.focus(box)
        self.keys("Return")
        wait(lambda: not self.window_exists(box), 20, "the message " + title + " to close")

    def visible_windows(self):
        return set(self.xdo("search", "--onlyvisible", "--name", "", check=False).split())

    def folder_menu(self, row, item):
        """Item `item` (0 first) of a sidebar row's menu. The menu opens under the pointer, which
        so rests on its first item."""
        before = self.visible_windows()
        self.click(SIDEBAR_X, ROW0_Y + row * ROW_PITCH, button=3)
        wait(lambda: self.visible_windows() - before, 20, "the folder menu")
        time.sleep(0.3)
        self.keys(*(["Down"] * item + ["Return"]))

    def shot(self, name, window=None):
        path = os.path.join(self.shots or self.home, name + ".png")
        subprocess.run(["import", "-display", self.display, "-window", window or self.window, path], env=self.env,
                       capture_output=True)
        with open(path, "rb") as f:
            return f.read()

    def kill_launcher(self):
        self.launcher.send_signal(signal.SIGKILL)
        self.launcher.wait()

    def close(self):
        for p in (self.launcher, self.wm):
            if p is not None and p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
        for pid in self.programs:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def process_runs(pid):
    """True while `pid` runs: not gone, and no zombie left by a parent that was killed."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return False


def decrypt_blob(path, password):
    """The plain bytes of a .kstenc file: PBKDF2-HMAC-SHA256 (200000 rounds) and AES-256-GCM."""
    with open(path, "rb") as f:
        blob = f.read()
    if len(blob) < 52 or blob[:8] != b"KSTVC1\0\0":
        fail(path + " is no blob")
    key = PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=blob[8:24], iterations=200000).derive(
        password.encode())
    return AESGCM(key).decrypt(blob[24:36], blob[52:] + blob[36:52], None)


def letter_text(path):
    return "\n".join(p.text for p in docx.Document(path).paragraphs)


def make_letter(path):
    d = docx.Document()
    d.add_paragraph("Dear reader,")
    d.add_paragraph("this letter is kept in an encrypted folder.")
    d.save(path)


def copy_folders(s):
    run = os.path.join(s.home, "run/Kestova")
    return [n for n in os.listdir(run) if n.startswith("kst-")] if os.path.isdir(run) else []


def encrypt_secret(s, row):
    s.folder_menu(row, 4)  # Cut, Copy, Create shortcut, Rename, Encrypt
    s.answer_prompt("^Encrypt folder", PASSWORD)
    s.answer_prompt("^Repeat the password$", PASSWORD)


def open_in_writer(s, kstenc):
    before = os.stat(kstenc).st_mtime_ns
    s.click(*NOTICE_CLOSE)  # the pass's outcome line
    s.click(SIDEBAR_X, ROW0_Y + ROW_PITCH)  # the folder
    time.sleep(1.0)  # painted, so that the card is where the click goes
    s.click(*FIRST_CARD)
    s.answer_prompt("^Open encrypted file$", PASSWORD)
    writer = s.program_window(60)
    time.sleep(4.0)  # the document loaded
    return writer, before


def type_and_save(s, writer):
    s.focus(writer)
    s.xdo("type", "--delay", 40, "EDITED ")
    time.sleep(0.5)
    s.keys("ctrl+s")


def close_writer(s, writer):
    if s.wm is not None:
        # On a busy machine a key can arrive before the window has the focus: ask again.
        end = time.time() + 60
        while s.window_exists(writer) and time.time() < end:
            s.focus(writer)
            s.keys("alt+F4")
            until = time.time() + 10
            while s.window_exists(writer) and time.time() < until:
                time.sleep(0.2)
    else:
        s.xdo("windowkill", writer, check=False)
    if s.window_exists(writer):
        s.shot("writer-not-closed", "root")
    wait(lambda: not s.window_exists(writer), 30, "Writer to close")
    # The process ends a while after its window (the sanitizers' exit report): until then its
    # copy counts as open.
    wait(lambda: not process_runs(s.programs[-1]), 60, "Writer to end")


def encrypted_letter(s):
    """Secret/letter.docx encrypted through the folder menu; the folder and the .kstenc path."""
    secret = os.path.join(s.root, "Secret")
    os.makedirs(secret)
    make_letter(os.path.join(secret, "letter.docx"))
    s.start_launcher()
    encrypt_secret(s, 1)
    kstenc = os.path.join(secret, "letter.docx.kstenc")
    wait(lambda: os.path.exists(kstenc) and open(os.path.join(secret, ".kestova-locked")).read() == "1", 60,
         "the folder's encryption")
    time.sleep(0.5)
    s.shot("encrypted")
    return secret, kstenc


def scenario_edit(s):
    secret, kstenc = encrypted_letter(s)
    writer, before = open_in_writer(s, kstenc)
    type_and_save(s, writer)
    wait(lambda: os.stat(kstenc).st_mtime_ns != before, 60, "the save to reach the encrypted document")
    s.shot("edit-writer-saved", writer)
    close_writer(s, writer)
    wait(lambda: not copy_folders(s), 30, "the private copy to go")
    s.folder_menu(1, 4)  # Cut, Copy, Create shortcut, Rename, Decrypt
    s.answer_prompt("^Decrypt folder$", PASSWORD)
    letter = os.path.join(secret, "letter.docx")
    wait(lambda: os.path.exists(letter) and not os.path.exists(kstenc), 60, "the decryption")
    time.sleep(0.5)
    s.shot("edit-decrypted")
    text = letter_text(letter)
    if "EDITED" not in text:
        fail("the edit is not in the decrypted letter: " + repr(text))
    if not s.alive():
        fail("the launcher ended")
    print("edit: the decrypted letter holds the edit:", repr(text))


def scenario_killed_edit(s):
    _, kstenc = encrypted_letter(s)
    writer, before = open_in_writer(s, kstenc)
    s.kill_launcher()  # nobody watches the copy now
    copy = os.path.join(s.home, "run/Kestova", copy_folders(s)[0], "letter.docx")
    saved = os.stat(copy)
    type_and_save(s, writer)
    def state(st):
        return st.st_ino, st.st_mtime_ns, st.st_size
    wait(lambda: os.path.exists(copy) and state(os.stat(copy)) != state(saved), 60, "Writer's save of the copy")
    close_writer(s, writer)
    if os.stat(kstenc).st_mtime_ns != before:
        fail("the encrypted document changed without the launcher")
    if len(copy_folders(s)) != 1:
        fail("the copy is not there after the kill: %r" % copy_folders(s))
    s.start_launcher()
    s.shot("killed-edit-restart", s.find_window("^Unsaved changes to an encrypted document$"))
    s.answer_prompt("^Unsaved changes to an encrypted document$", PASSWORD)
    s.dismiss("^Unsaved changes to an encrypted document$")  # the message that says it was saved
    wait(lambda: not copy_folders(s), 30, "the copy to go")
    plain = decrypt_blob(kstenc, PASSWORD)
    out = os.path.join(s.home, "check.docx")
    with open(out, "wb") as f:
        f.write(plain)
    text = letter_text(out)
    if "EDITED" not in text:
        fail("the edit is not in the encrypted document: " + repr(text))
    print("killed-edit: the next start saved the edit; no copy left:", repr(text))


def scenario_killed_pass(s, size_mb):
    big = os.path.join(s.root, "Big")
    os.makedirs(big)
    with open(os.path.join(big, "a-notes.txt"), "w") as f:
        f.write("small and first")
    with open(os.path.join(big, "big.bin"), "wb") as f:
        block = os.urandom(1 << 20)
        for _ in range(size_mb):
            f.write(block)
    s.start_launcher()
    s.folder_menu(0, 4)  # "Big" sorts before "Documents"; Encrypt
    s.answer_prompt("^Encrypt folder", PASSWORD)
    s.answer_prompt("^Repeat the password$", PASSWORD)
    marker = os.path.join(big, ".kestova-locked")
    wait(lambda: os.path.exists(marker), 30, "the pass to start")
    time.sleep(0.2)
    first = s.shot("pass-1")
    time.sleep(0.5)
    second = s.shot("pass-2")
    if first == second:
        fail("two frames 0.5 s apart during the pass are the same")
    # Killed while the large file's encrypted copy is being written: after the small file's copy
    # has taken its name (a half-written copy seen before that is the small file's own, and a kill
    # then would leave nothing encrypted to check the next password against).
    small_done = os.path.join(big, "a-notes.txt.kstenc")
    def leftovers():
        return [n for n in os.listdir(big) if n.startswith(".kstv-crypt.")]
    end = time.time() + 120
    while not (os.path.exists(small_done) and leftovers()) and time.time() < end:
        time.sleep(0.01)
    s.kill_launcher()
    if open(marker).read() == "1":
        fail("the pass ended before the kill; use a larger file")
    if not os.path.exists(small_done) or not leftovers():
        fail("no encrypted a-notes.txt and half-written big.bin at the kill: %r" % sorted(os.listdir(big)))
    s.start_launcher()
    s.shot("restarted-partial")
    s.folder_menu(0, 4)  # Cut, Copy, Create shortcut, Rename, Finish encrypting
    s.answer_prompt("^Finish encrypting$", "another-password")
    s.dismiss("^Encrypt$")  # the refusal
    s.folder_menu(0, 4)
    s.answer_prompt("^Finish encrypting$", PASSWORD)
    wait(lambda: open(marker).read() == "1", 300, "the finished pass")
    names = sorted(os.listdir(big))
    if names != [".kestova-locked", "a-notes.txt.kstenc", "big.bin.kstenc"]:
        fail("after Finish: %r" % names)
    if decrypt_blob(os.path.join(big, "a-notes.txt.kstenc"), PASSWORD) != b"small and first":
        fail("a-notes.txt does not open with the first password")
    print("killed-pass: partly encrypted after the kill, finished with its own password:", names)


def scenario_dialogs(s, rounds):
    s.start_launcher()
    before = sorted(os.listdir(s.root))
    for n in range(rounds):
        s.click(SIDEBAR_X, NEW_FOLDER_Y)
        prompt = s.find_window("^New folder$", 20)
        s.focus(prompt)
        s.keys("Escape")
        wait(lambda: not s.window_exists(prompt), 20, "the prompt to close")
        s.click(*CONTENT_POINT)
        if not s.alive():
            fail("the launcher ended in round %d" % (n + 1))
    after = sorted(os.listdir(s.root))
    if after != before:
        fail("the folders changed: %r -> %r" % (before, after))
    print("dialogs: %d rounds, the launcher runs on, no folder made" % rounds)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir")
    parser.add_argument("scenario", choices=["edit", "killed-edit", "killed-pass", "dialogs"])
    parser.add_argument("--wm", action="store_true", help="run openbox as the window manager")
    parser.add_argument("--rounds", type=int, default=200)
    parser.add_argument("--size-mb", type=int, default=500)
    parser.add_argument("--shots", help="keep the screenshots in this folder")
    args = parser.parse_args()
    s = Session(args.bin_dir, args.wm, args.shots)
    status = 0
    try:
        if args.scenario == "edit":
            scenario_edit(s)
        elif args.scenario == "killed-edit":
            scenario_killed_edit(s)
        elif args.scenario == "killed-pass":
            scenario_killed_pass(s, args.size_mb)
        else:
            scenario_dialogs(s, args.rounds)
    except Failed as e:
        print("FAILED:", e)
        for name in sorted(os.listdir(s.home)):
            if name.startswith("launcher-") and name.endswith(".log"):
                with open(os.path.join(s.home, name)) as f:
                    print("--- " + name + "\n" + f.read()[-4000:])
        status = 1
    finally:
        s.close()
    sys.exit(status)


if __name__ == "__main__":
    main()
