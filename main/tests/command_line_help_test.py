#!/usr/bin/python3
"""The program's usage: command_line_help_test.py <program> <manual page source>

"--help" and "-h" print the usage and end with 0 before anything starts: without a display or a
session bus, and without making the data or cache folder. What they print is the manual page's:
the same synopsis, and the same arguments and switches, as man renders the page.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

PROGRAM = MANUAL = None


def terms(lines, indent):
    """The items of a list whose terms start at `indent` columns; a description may follow a
    short term on its line after two spaces or more."""
    found = []
    for line in lines:
        if len(line) > indent and line[:indent].strip() == "" and line[indent] != " ":
            found.append(re.split(r"\s{2,}", line.strip())[0])
    return found


def plain(text):
    # GLib writes "…" where the character set has it.
    return " ".join(text.replace("\u2026", "...").split())


class CommandLineHelp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.mkdtemp(prefix="orvel_help")
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        env.update(HOME=cls.home, XDG_DATA_HOME=cls.home + "/data", XDG_CACHE_HOME=cls.home + "/cache",
                   XDG_CONFIG_HOME=cls.home + "/config", XDG_RUNTIME_DIR=cls.home + "/runtime")
        # "--help" as the manual page reads, in English; "-h" in the locale the suite runs in, whose
        # language may change GLib's own words.
        cls.runs = {switch: subprocess.run([PROGRAM, switch], capture_output=True, text=True, timeout=120,
                                           env=dict(env, LC_ALL="C.UTF-8") if switch == "--help" else env)
                    for switch in ("--help", "-h")}
        manual = subprocess.run(["man", "--warnings", "-l", MANUAL], capture_output=True, text=True,
                                env=dict(os.environ, MANWIDTH="200", MANPAGER="cat", LC_ALL="C.UTF-8"))
        cls.manual_warnings = manual.stderr
        cls.sections = {}
        section = None
        for line in manual.stdout.splitlines():
            if re.match(r"^[A-Z][A-Z ]+$", line):
                section = line
                cls.sections[section] = []
            elif section:
                cls.sections[section].append(line)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.home, ignore_errors=True)

    def test_help_ends_at_once_without_a_display(self):
        for switch, run in self.runs.items():
            with self.subTest(switch):
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertIn("  OrvelTimeline2 [", run.stdout)
                self.assertIn("  -mf FILE  ", run.stdout)
        # Nothing of the program started: no data, cache or crash report folder.
        self.assertEqual(os.listdir(self.home), [])

    def test_manual_page_renders_without_warnings(self):
        self.assertEqual(self.manual_warnings, "")
        self.assertEqual(plain(" ".join(self.sections["NAME"])),
                         "OrvelTimeline2 - timeline editor for projects, histories and stories")

    def test_help_prints_the_manual_pages_usage(self):
        help_lines = self.runs["--help"].stdout.splitlines()
        usage = [line for line in help_lines if line.startswith("  OrvelTimeline2 ")]
        self.assertEqual(len(usage), 1, help_lines)
        self.assertEqual(plain(usage[0]), plain(" ".join(self.sections["SYNOPSIS"])))
        # Every argument and switch the page describes, and no other.
        described = terms(self.sections["ARGUMENTS"] + self.sections["OPTIONS"], 7)
        listed = [term for term in terms(help_lines, 2) if not term.startswith("OrvelTimeline2 ")]
        self.assertEqual(sorted(listed), sorted(described))
        self.assertIn("-mf FILE", described)
        self.assertIn("-h, --help", described)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    PROGRAM, MANUAL = sys.argv[1:]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(CommandLineHelp))
    sys.exit(0 if result.wasSuccessful() else 1)
