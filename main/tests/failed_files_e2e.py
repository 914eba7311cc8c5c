#!/usr/bin/python3
"""Saves and opens that fail, end to end, through WebKitWebDriver: failed_files_e2e.py <program>

A timeline saved with the File menu's "Save As..." into a folder that cannot be written (made
immutable with chattr, which stops root too; where that is not allowed, a file stands where the
folder should be) shows the "Error Saving File: " box with the writer's message, then the file's
path and the system's reason (what Python's os.strerror says of the same attempt), and nothing is
written. A missing file, a text file and a damaged archive named on the command line are each
reported in the "Error Opening File: " box over the welcome window, with the message opening them
from the File menu shows, then the file's path and the reason: the system's for the missing file,
the zip reader's for the others. The boxes' texts are read over the accessibility bus.
"""

import errno
import locale
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from program_session import ProgramSession, dialog_labels, wait_until  # noqa: E402

PROGRAM = None

WELCOME_TITLE = "Orvel Timeline 2 - Select Template"


class UnwritableFolder:
    """A folder nothing can be written into, even by root: immutable where chattr is allowed,
    else a file in the folder's place. `reason` is what the system says of making a file there,
    in the words of the locale the program runs under."""

    def __init__(self, parent):
        self.path = os.path.join(parent, "Locked")
        os.makedirs(self.path)
        self.immutable = subprocess.run(["chattr", "+i", self.path], capture_output=True).returncode == 0
        if not self.immutable:
            os.rmdir(self.path)
            with open(self.path, "w", encoding="utf-8") as out:
                out.write("a file where the folder should be")
        try:
            open(os.path.join(self.path, "probe"), "x").close()
            raise AssertionError(f"{self.path} can be written")
        except OSError as error:
            locale.setlocale(locale.LC_MESSAGES, "")
            self.reason = os.strerror(error.errno)

    def release(self):
        if self.immutable:
            subprocess.run(["chattr", "-i", self.path], check=True)


def system_reason(number):
    """The system's text for an error number, in the words of the locale the program runs under."""
    locale.setlocale(locale.LC_MESSAGES, "")
    return os.strerror(number)


class FailedFiles(unittest.TestCase):
    def test_save_as_into_a_folder_that_cannot_be_written(self):
        session = ProgramSession(PROGRAM, own_display=True, accessible=True)
        script = os.path.join(session.run_dir, "dialogs.txt")
        session.arguments.append("--dialog-script=" + script)
        locked = UnwritableFolder(session.run_dir)
        with session:
            try:
                session.wait_for_welcome()
                session.click_template("Fiction")
                with open(script, "a", encoding="utf-8") as out:
                    out.write(os.path.join(locked.path, "Plan") + "\t0\n")
                session.click_menu_item("File", "saveAsDoc")

                wait_until(lambda: "Error Saving File: " in session.window_titles(), 60, 'the "Error Saving File: " box')
                self.assertEqual(os.path.getsize(script), 0, "the dialog took its answer")
                path = os.path.join(locked.path, "Plan.orvelzip")
                self.assertEqual(
                    wait_until(lambda: dialog_labels(session.program_pid(), "Error Saving File: "), 60, "the box's text"),
                    ["Error Saving File: ", f"Could not compress temporary directory\n\n{path}\n{locked.reason}"],
                )
                if locked.immutable:
                    self.assertEqual(os.listdir(locked.path), [], "nothing is left in the folder")
                os.kill(session.program_pid(), signal.SIGTERM)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise
            finally:
                # Before the session removes its folder.
                locked.release()

    def test_files_that_cannot_be_opened_at_start_up_are_reported_with_their_reason(self):
        folder = tempfile.mkdtemp(prefix="orvel-e2e-open-")
        try:
            text = os.path.join(folder, "Notes.orvelzip")
            with open(text, "w", encoding="utf-8") as out:
                out.write("A list of scenes, not a timeline.\n")
            damaged = os.path.join(folder, "Damaged.orvelzip")
            with open(damaged, "wb") as out:
                out.write(b"PK\x03\x04 not a whole archive")
            cases = [
                ("a missing file", os.path.join(folder, "Missing.orvelzip"), system_reason(errno.ENOENT)),
                ("a text file", text, "Not a zip archive"),
                ("a damaged archive", damaged, "Not a zip archive"),
            ]
            for name, path, reason in cases:
                with self.subTest(name):
                    session = ProgramSession(PROGRAM, own_display=True, accessible=True)
                    session.arguments.append(path)
                    with session:
                        try:
                            session.wait_for_welcome()
                            wait_until(
                                lambda: session.window_titles() == sorted(["Error Opening File: ", WELCOME_TITLE]),
                                60,
                                'the "Error Opening File: " box over the welcome window',
                            )
                            # The message of a package that cannot be unpacked, as opening it from
                            # the File menu shows it, then the file and why.
                            self.assertEqual(
                                dialog_labels(session.program_pid(), "Error Opening File: "),
                                [
                                    "Error Opening File: ",
                                    f"Could not decompress file to temporary directory\n\n{path}\n{reason}",
                                ],
                            )
                            os.kill(session.program_pid(), signal.SIGTERM)
                        except Exception:
                            sys.stderr.write(session.log_tail())
                            raise
        finally:
            shutil.rmtree(folder)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(FailedFiles))
    sys.exit(0 if result.wasSuccessful() else 1)
