"""Plays the game on a private Xvfb display and checks that two seconds
after its window appears it shows the menu: at window pixel (484, 306) the
colour the asset pack draws there for the Play face. Then SIGTERM must end
the game with exit code 0.

The two seconds count from the window's first appearance, not from the
process start: loading and the software OpenGL context take a varying
time on a slow machine, and the window is what a player sees first. On a
loaded machine the start-up room may still be decoding the audio groups
then: the check looks again every half second and passes with a warning
naming the delay when the menu shows within MENU_DEADLINE (10 s) of the
window, and fails after it, naming the bound. The bound is for the
optimised build this check runs on, five times the settling time, so a
two-core machine meets it with room: the sanitizer build of the tests,
several times slower, showed its menu 13 s after the window only under a
load of about 37 on the machine's 8 cores
(the time to the menu is the menu benchmark's figure).

The expected colour comes from the pack's own plain files (page0.png and
sprites.txt): the view shows the 484 x 300 room at twice its size, so the
pixel is room point (242, 153), where the menu draws the Play button's
sprite origin. The face is plain, or lit and 2 px higher when the pointer rests
on it (Xvfb leaves the pointer at the middle of the screen, where the
window is centred): either counts.

usage: play_check.py HEXBEES_PROGRAM PACK_PLAIN_FOLDER
"""
import os
import select
import signal
import subprocess
import sys
import tempfile
import time

from png_image import PngError, read_rgba
from xwd_image import XwdError, read_pixel

TITLE = "Hex Bees"
PIXEL = (484, 306)
SCALE = 2
# The menu's face sprites (spr_button, spr_button_lit); Play is frame 0.
FACE, LIT_FACE, PLAY = 17, 15, 0
LIT_RISE = 2
# Where the menu draws the Play button in the room (game/menu_rows.cpp).
PLAY_BUTTON = (242, 153)
TOLERANCE = 3
WINDOW_DEADLINE = 60.0
SETTLE = 2.0
MENU_DEADLINE = 10.0
EXIT_DEADLINE = 15.0


def fail(message, log=None):
    print("play_check: FAILED: " + message, file=sys.stderr)
    if log and os.path.exists(log):
        with open(log, errors="replace") as f:
            tail = f.read()[-2000:]
        if tail:
            print("play_check: the game's output ends with:\n" + tail, file=sys.stderr)
    sys.exit(1)


def play_face_colours(plain):
    """The plain and the lit face's colour at PIXEL, from the pack's page."""
    places = {}
    with open(os.path.join(plain, "sprites.txt")) as f:
        for line in f:
            fields = line.split()
            if len(fields) != 8 or not all(v.lstrip("-").isdigit() for v in fields):
                raise PngError("sprites.txt line %r is not eight numbers" % line.strip())
            sprite, frame, x, y, w, h, ox, oy = map(int, fields)
            places[(sprite, frame)] = (x, y, w, h, ox, oy)
    wanted = [places.get((sprite, PLAY)) for sprite in (FACE, LIT_FACE)]
    with open(os.path.join(plain, "page0.png"), "rb") as f:
        width, _, rows = read_rgba(f.read(), max(p[1] + p[3] if p else 0 for p in wanted))
    colours = []
    for sprite, rise in ((FACE, 0), (LIT_FACE, LIT_RISE)):
        if (sprite, PLAY) not in places:
            raise PngError("sprites.txt does not place sprite %d frame %d" % (sprite, PLAY))
        x, y, w, h, ox, oy = places[(sprite, PLAY)]
        # The sprite's origin is drawn at the button's place.
        tx = ox + PIXEL[0] // SCALE - PLAY_BUTTON[0]
        ty = oy + PIXEL[1] // SCALE - (PLAY_BUTTON[1] - rise)
        if not (0 <= tx < w and 0 <= ty < h and x + tx < width and y + ty < len(rows)):
            raise PngError("sprite %d's origin lies outside its frame or the page" % sprite)
        rgba = rows[y + ty][4 * (x + tx):4 * (x + tx) + 4]
        if rgba[3] != 255:
            raise PngError("sprite %d is not opaque at its origin" % sprite)
        colours.append(tuple(rgba[:3]))
    return colours


def near(a, b):
    return all(abs(p - q) <= TOLERANCE for p, q in zip(a, b))


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
         "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 30
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        ready, _, _ = select.select([read_end], [], [], deadline - time.monotonic())
        chunk = os.read(read_end, 16) if ready else b""
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        server.kill()
        server.wait()
        fail("Xvfb did not start")
    return server, ":" + number.decode().strip()


def dump_window(display, out):
    """True when the game's window exists and was written to `out`."""
    done = subprocess.run(["xwd", "-display", display, "-name", TITLE, "-silent", "-out", out],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return done.returncode == 0


def check(program, faces, work):
    log = os.path.join(work, "game.log")
    shot = os.path.join(work, "window.xwd")
    server, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11",
               XDG_DATA_HOME=os.path.join(work, "save"))
    env.pop("WAYLAND_DISPLAY", None)
    try:
        with open(log, "w") as out:
            started = time.monotonic()
            game = subprocess.Popen([program], cwd=work, env=env, stdout=out, stderr=out)
        try:
            while not dump_window(display, shot):
                if game.poll() is not None:
                    fail("the game ended (exit code %d) before its window appeared"
                         % game.returncode, log)
                if time.monotonic() - started > WINDOW_DEADLINE:
                    fail("no window named \"%s\" within %.0f s" % (TITLE, WINDOW_DEADLINE), log)
                time.sleep(0.05)
            shown = time.monotonic()
            time.sleep(max(0.0, shown + SETTLE - time.monotonic()))
            looks = 0
            while True:
                looks += 1
                if game.poll() is not None:
                    fail("the game ended (exit code %d) before showing its menu"
                         % game.returncode, log)
                if not dump_window(display, shot):
                    fail("the game's window could not be dumped", log)
                taken = time.monotonic()
                with open(shot, "rb") as f:
                    colour = read_pixel(f.read(), *PIXEL)
                if any(near(colour, face) for face in faces):
                    break
                if taken - shown > MENU_DEADLINE:
                    break
                time.sleep(0.5)
            game.send_signal(signal.SIGTERM)
            try:
                code = game.wait(EXIT_DEADLINE)
            except subprocess.TimeoutExpired:
                fail("the game did not end within %.0f s of SIGTERM" % EXIT_DEADLINE, log)
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()
    finally:
        server.terminate()
        server.wait()
    if not any(near(colour, face) for face in faces):
        fail("window pixel (%d, %d) is rgb%s, not the Play face's rgb%s (lit: rgb%s, within %d):"
             " no menu %.1f s after the window, beyond the bound of %.0f s"
             % (PIXEL + (colour,) + tuple(faces) + (TOLERANCE, taken - shown, MENU_DEADLINE)),
             log)
    if taken - shown > MENU_DEADLINE:
        fail("the menu showed %.1f s after the window, beyond the bound of %.0f s"
             % (taken - shown, MENU_DEADLINE), log)
    if code != 0:
        fail("the game ended with exit code %d after SIGTERM, not 0" % code, log)
    if looks > 1:
        print("play_check: WARNING: the menu showed only %.2f s after the window, not within"
              " %.0f s (the bound is %.0f s): a loaded machine?"
              % (taken - shown, SETTLE, MENU_DEADLINE))
    print("play_check: window after %.2f s, menu's Play face rgb%s at (%d, %d) %.2f s later;"
          " SIGTERM: exit code 0" % ((shown - started, colour) + PIXEL + (taken - shown,)))


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    program = os.path.abspath(sys.argv[1])
    try:
        faces = play_face_colours(sys.argv[2])
    except (OSError, PngError) as e:
        fail("the pack's plain files cannot be read: %s" % e)
    with tempfile.TemporaryDirectory(prefix="play_check_") as work:
        try:
            check(program, faces, work)
        except XwdError as e:
            fail("the window dump cannot be read: %s" % e)
    return 0


if __name__ == "__main__":
    sys.exit(main())
