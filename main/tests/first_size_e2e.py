#!/usr/bin/python3
"""The document window's first size and the file choosers on the screens users have, end to end,
through WebKitWebDriver: first_size_e2e.py <program>

On a fresh profile the window opens at 1280 x 800, or 80 % of the screen each way where that is
smaller (never below its minimum of 600 x 732), in the middle of the screen: 1092 x 732 on a
1366 x 768 screen, 1280 x 800 on a 1920 x 1080 one. On the 768-pixel screen the chooser of
File > Save As is titled "Save As" and lies wholly on the screen.
"""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from program_session import ProgramSession, wait_until  # noqa: E402

PROGRAM = None

WELCOME_TITLE = "Orvel Timeline 2 - Select Template"


def window_titled(session, title):
    found = session.windows_titled(title)
    return found[0] if found else None


class FirstSize(unittest.TestCase):
    def first_window(self, session):
        session.wait_for_welcome()
        return wait_until(lambda: window_titled(session, WELCOME_TITLE), 60, "the welcome window on the screen")

    def test_on_a_1920_by_1080_screen(self):
        with ProgramSession(PROGRAM, screen="1920x1080x24") as session:
            try:
                window = self.first_window(session)
                self.assertEqual((window["x"], window["y"], window["width"], window["height"]), (320, 140, 1280, 800))
                session.quit_session()
                self.assertEqual(session.wait_for_exit(), 0)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise

    def test_on_a_1366_by_768_screen_with_its_choosers(self):
        with ProgramSession(PROGRAM, screen="1366x768x24") as session:
            try:
                window = self.first_window(session)
                self.assertEqual((window["x"], window["y"], window["width"], window["height"]), (137, 18, 1092, 732))

                session.click_template("Fiction")
                # The chooser is left open: the program is ended with it.
                session.click_menu_item("File", "saveAsDoc")
                chooser = wait_until(lambda: window_titled(session, "Save As"), 60, 'the "Save As" chooser')
                # GTK sizes and places it once it is on the screen: it must come to lie within it.

                def on_screen():
                    nonlocal chooser
                    chooser = window_titled(session, "Save As") or chooser
                    return (
                        chooser["x"] >= 0
                        and chooser["y"] >= 0
                        and chooser["x"] + chooser["width"] <= 1366
                        and chooser["y"] + chooser["height"] <= 768
                    )

                try:
                    wait_until(on_screen, 20, "the chooser within the screen")
                except AssertionError as error:
                    raise AssertionError(f"{error}: the chooser is {chooser}") from None
                os.kill(session.program_pid(), signal.SIGTERM)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(FirstSize))
    sys.exit(0 if result.wasSuccessful() else 1)
