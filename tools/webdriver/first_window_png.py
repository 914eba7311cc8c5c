#!/usr/bin/python3
"""Writes a PNG of the program's first window after the user chose "Basic" on the welcome page:
first_window_png.py <program> <out.png>. Needs a display (scripts/first-window-png.sh provides one).
"""

import os
import sys

from program_session import ProgramSession


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, out = sys.argv[1], os.path.abspath(sys.argv[2])
    with ProgramSession(program) as session:
        session.driver.set_window_size(1280, 800)
        session.wait_for_welcome()
        session.choose_template("Basic")
        # Two frames after "loaded", so what the page drew is on the screen.
        session.run_async(
            "const done = arguments[arguments.length - 1];"
            "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));"
        )
        if not session.screenshot(out):
            sys.exit("no screenshot was taken")
        session.quit_session()
        session.wait_for_exit()
    print(out)


if __name__ == "__main__":
    main()
