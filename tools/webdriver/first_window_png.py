#!/usr/bin/python3
"""Writes a PNG of the program's first window after the user chose "Basic" on the welcome page:
first_window_png.py <program> <out.png> [WIDTHxHEIGHT]. Needs a display (scripts/first-window-png.sh
provides one).

Without a screen size the window is set to 1280 x 800. With one, the program runs on a screen of
that size of its own and keeps the size it opens at, and two more pictures are written beside
<out.png>: "<name>-welcome.png", the welcome page as it first shows, and "<name>-screen.png", the
whole screen with the window where it opened.
"""

import os
import sys

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

from program_session import ProgramSession  # noqa: E402


def settle(session):
    """Two frames after the last change, so what the page drew is on the screen."""
    session.wait_until_still()
    session.run_async(
        "const done = arguments[arguments.length - 1];"
        "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));"
    )


def whole_screen(path):
    """The whole screen of $DISPLAY as a PNG."""
    display = Gdk.Display.open(os.environ["DISPLAY"])
    root = display.get_default_screen().get_root_window()
    picture = Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height())
    picture.savev(path, "png", [], [])


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    program, out = sys.argv[1], os.path.abspath(sys.argv[2])
    screen = sys.argv[3] + "x24" if len(sys.argv) == 4 else None
    stem = os.path.splitext(out)[0]
    with ProgramSession(program, screen=screen) as session:
        if screen is None:
            session.driver.set_window_size(1280, 800)
        session.wait_for_welcome()
        if screen is not None:
            settle(session)
            if not session.screenshot(stem + "-welcome.png"):
                sys.exit("no screenshot was taken")
        session.choose_template("Basic")
        settle(session)
        if not session.screenshot(out):
            sys.exit("no screenshot was taken")
        if screen is not None:
            whole_screen(stem + "-screen.png")
            print(stem + "-welcome.png")
            print(stem + "-screen.png")
        session.quit_session()
        session.wait_for_exit()
    print(out)


if __name__ == "__main__":
    main()
