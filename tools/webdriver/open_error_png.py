#!/usr/bin/python3
"""Writes PNGs of the box a file named on the command line that cannot be opened brings up over
the welcome window, on a 1366 x 768 screen: open_error_png.py <program> <out.png>. Needs a
display (scripts/open-error-png.sh provides one).

<out.png> shows the box for a missing file; "<name>-text.png" beside it the box for a text file
named ".orvelzip". Each is the whole screen, so the box is seen where it opens, over the window.
"""

import os
import shutil
import signal
import sys
import tempfile

from first_window_png import whole_screen
from program_session import ProgramSession, wait_until

WELCOME_TITLE = "Orvel Timeline 2 - Select Template"
CAPTION = "Error Opening File: "


def picture_of_the_box(program, path, out):
    session = ProgramSession(program, screen="1366x768x24")
    session.arguments.append(path)
    with session:
        session.wait_for_welcome()
        wait_until(
            lambda: session.window_titles() == sorted([CAPTION, WELCOME_TITLE]), 60, f'the "{CAPTION}" box'
        )
        # The box is mapped; its first frame follows at once.
        session.wait_until_still()
        whole_screen(out)
        os.kill(session.program_pid(), signal.SIGTERM)
    print(out)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, out = sys.argv[1], os.path.abspath(sys.argv[2])
    stem = os.path.splitext(out)[0]
    os.makedirs(os.path.dirname(out), exist_ok=True)
    folder = tempfile.mkdtemp(prefix="orvel-open-error-")
    try:
        text = os.path.join(folder, "Scene list.orvelzip")
        with open(text, "w", encoding="utf-8") as notes:
            notes.write("1. The harbour at dawn\n2. The storm\n")
        picture_of_the_box(program, os.path.join(folder, "Missing Plan.orvelzip"), out)
        picture_of_the_box(program, text, stem + "-text.png")
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
