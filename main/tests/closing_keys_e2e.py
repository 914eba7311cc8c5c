#!/usr/bin/python3
"""The keys a Linux user closes windows with, end to end, through WebKitWebDriver:
closing_keys_e2e.py <program>

Ctrl+W closes the document window as the File menu's Close does: with a timeline changed it asks
about the changes first; the last window, on the welcome screen, goes and a new one takes its
place. Escape closes the About, Options and Tips windows, each opened from the program's menus.
The windows take these keys before their pages, and WebDriver's key actions reach only a page, so
the keys are pressed on the display's keyboard (XTest), as a user's are.
"""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from selenium.webdriver.common.by import By  # noqa: E402

from program_session import ProgramSession, press_on_keyboard, wait_until  # noqa: E402

PROGRAM = None

WELCOME_TITLE = "Orvel Timeline 2 - Select Template"


class ClosingKeys(unittest.TestCase):
    def test_ctrl_w_asks_about_changes_as_close_does(self):
        with ProgramSession(PROGRAM, own_display=True) as session:
            try:
                session.wait_for_welcome()
                session.click_template("Basic")
                # A change: an event added through the toolbar's Add Event.
                session.driver.find_element(By.CSS_SELECTOR, '#toolbarDiv [data-id="addEvent"]').click()
                session.wait_for("document.getElementById('addEventModal').style.display === 'block'", "Add Event")
                session.wait_for("document.activeElement === document.querySelector('#addEventModal .titleField')", "the title field")
                session.driver.find_element(By.CSS_SELECTOR, "#addEventModal .titleField").send_keys("Landfall")
                session.wait_for("!document.querySelector('#addEventModal .addEventButton').disabled", "Add Event enabled")
                session.driver.find_element(By.CSS_SELECTOR, "#addEventModal .addEventButton").click()
                session.wait_for("window.mainApp.timeline.flattenedEventList().length === 1", "the new event")

                session.press_in_window("Orvel Timeline 2 - Untitled", "Control_L", "w")
                wait_until(lambda: "Unsaved Changes" in session.window_titles(), 60, 'the "Unsaved Changes" question')
                os.kill(session.program_pid(), signal.SIGTERM)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise

    def test_ctrl_w_on_the_welcome_screen_leaves_a_new_window_in_its_place(self):
        with ProgramSession(PROGRAM, own_display=True) as session:
            try:
                session.wait_for_welcome()
                first = session.driver.current_window_handle
                [before] = wait_until(lambda: session.windows_titled(WELCOME_TITLE), 60, "the welcome window")
                press_on_keyboard(before["id"], "Control_L", "w")
                other = wait_until(
                    lambda: [h for h in session.driver.window_handles if h != first] or None,
                    60,
                    "a new window after Ctrl+W closed the last one",
                )
                wait_until(lambda: first not in session.driver.window_handles, 60, "the closed window gone")
                self.assertEqual(len(other), 1)
                session.driver.switch_to.window(other[0])
                session.wait_for_welcome()
                [after] = wait_until(lambda: session.windows_titled(WELCOME_TITLE), 60, "one welcome window")
                self.assertNotEqual(after["id"], before["id"])
                session.quit_session()
                self.assertEqual(session.wait_for_exit(), 0)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise

    def test_escape_closes_the_about_options_and_tips_windows(self):
        windows = (
            ("Help", "about", "About Orvel Timeline 2"),
            ("File", "preferences", "Orvel Timeline Options"),
            ("Help", "showNavigatingTips", "Orvel Timeline - Navigating Tips"),
        )
        with ProgramSession(PROGRAM, own_display=True) as session:
            try:
                session.wait_for_welcome()
                main = session.driver.current_window_handle
                for menu, identifier, title in windows:
                    with self.subTest(title):
                        session.click_menu_item(menu, identifier)
                        [small] = wait_until(
                            lambda: [h for h in session.driver.window_handles if h != main] or None,
                            60,
                            f'the "{title}" window',
                        )
                        session.driver.switch_to.window(small)
                        session.wait_for("document.readyState === 'complete'", f'the "{title}" page')
                        session.press_in_window(title, "Escape")
                        wait_until(lambda: small not in session.driver.window_handles, 60, f'"{title}" closed')
                        wait_until(lambda: not session.windows_titled(title), 60, f'"{title}" off the screen')
                        session.driver.switch_to.window(main)
                self.assertEqual(session.window_titles(), [WELCOME_TITLE], "the document window stays")
                session.quit_session()
                self.assertEqual(session.wait_for_exit(), 0)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(ClosingKeys))
    sys.exit(0 if result.wasSuccessful() else 1)
