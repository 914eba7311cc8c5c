#!/usr/bin/python3
"""The program's Debian package: debian_package_test.py <build folder> <source folder>

cpack makes the package from the build folder, as the test command built it; lintian then has
nothing to say about it (the one tag the build's own linking explains is named below). The package
holds every installed file where Debian users look for it, its control data names the maker, its
changelog and copyright file are what dpkg and the copyright format read, and its manual page is
one man renders without a warning.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from debian import copyright as dep5

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_files_test import INSTALLED  # noqa: E402

BUILD = SOURCE = None
PACKAGE = "orvel-timeline2"
DOCS = f"usr/share/doc/{PACKAGE}"


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def is_position_independent(program):
    # The ELF header's type: 3 (a shared object) for a position-independent program, 2 otherwise.
    with open(program, "rb") as stream:
        header = stream.read(18)
    return int.from_bytes(header[16:18], "little") == 3


def maker_origin():
    with open(os.path.join(SOURCE, "foundation", "MakerSite.h"), encoding="utf-8") as stream:
        return re.search(r'^#define ORVEL_MAKER_ORIGIN "([^"]+)"', stream.read(), re.M).group(1)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.mkdtemp(prefix="orvel_package")
        done = run(["cpack", "-G", "DEB", "-B", cls.out], cwd=BUILD)
        if done.returncode != 0:
            raise RuntimeError(done.stdout + done.stderr)
        packages = glob.glob(os.path.join(cls.out, "*.deb"))
        if len(packages) != 1:
            raise RuntimeError(f"cpack made {os.listdir(cls.out)}")
        cls.deb = packages[0]
        cls.fields = dict(re.findall(r"^([A-Za-z-]+): ?(.*(?:\n .*)*)", run(["dpkg-deb", "-f", cls.deb]).stdout, re.M))
        cls.listing = [line.split(" ./", 1)[1] for line in run(["dpkg-deb", "-c", cls.deb]).stdout.splitlines()]
        cls.root = os.path.join(cls.out, "root")
        done = run(["dpkg-deb", "-x", cls.deb, cls.root])
        if done.returncode != 0:
            raise RuntimeError(done.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, ignore_errors=True)

    def test_lintian_has_nothing_to_say(self):
        if shutil.which("lintian") is None:
            self.skipTest("lintian is not installed (scripts/setup.sh installs it): the package was not judged")
        command = ["lintian", "--fail-on", "error,warning"]
        # The test command links its programs at a fixed address, which a release build does not:
        # only that build's package lacks a position-independent program.
        if not is_position_independent(os.path.join(BUILD, "main", "OrvelTimeline2")):
            command += ["--suppress-tags", "hardening-no-pie"]
            print("the build's program is not position-independent: lintian's hardening-no-pie is left out")
        done = run(command + [self.deb])
        self.assertEqual(done.stdout.strip(), "", done.stdout)
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_control_data_names_the_maker(self):
        origin = maker_origin()
        domain = re.sub(r"^www\.", "", origin.split("://", 1)[1])
        self.assertEqual(self.fields["Package"], PACKAGE)
        self.assertEqual(self.fields["Version"], "2.3.16")
        self.assertEqual(self.fields["Homepage"], origin + "/")
        self.assertRegex(self.fields["Maintainer"], r"^Fernwick Labs <[a-z]+@" + re.escape(domain) + ">$")
        summary, *extended = self.fields["Description"].split("\n")
        self.assertTrue(summary)
        self.assertGreaterEqual(len([line for line in extended if line.strip() not in ("", ".")]), 3)

    def test_update_reads_its_version(self):
        # The update reads the version of a downloaded package from gzip-compressed control data,
        # and takes only a version equal to the feed's three numbers (no revision).
        members = run(["ar", "t", self.deb]).stdout.split()
        self.assertEqual(members[:2], ["debian-binary", "control.tar.gz"])
        self.assertRegex(self.fields["Version"], r"^[0-9]+\.[0-9]+\.[0-9]+$")

    def test_files_are_where_debian_users_look(self):
        expected = ["usr/" + path for path in INSTALLED]
        for path in expected:
            with self.subTest(path):
                self.assertTrue(path in self.listing, "not in the package")
        # Only the program itself is a command.
        self.assertEqual([path for path in self.listing if path.startswith("usr/bin/") and path != "usr/bin/"],
                         ["usr/bin/OrvelTimeline2"])
        print("installed paths:\n  " + "\n  ".join(path for path in self.listing if not path.endswith("/")))

    def test_changelog_is_one_entry_of_this_version(self):
        plain = os.path.join(self.out, "changelog")
        with open(plain, "wb") as stream:
            stream.write(subprocess.run(["gzip", "-dc", os.path.join(self.root, DOCS, "changelog.gz")],
                                        capture_output=True, check=True).stdout)
        parsed = run(["dpkg-parsechangelog", "-l", plain, "--all"])
        self.assertEqual(parsed.returncode, 0, parsed.stderr)
        entry = dict(re.findall(r"^([A-Za-z-]+): (.*)$", parsed.stdout, re.M))
        self.assertEqual(entry["Source"], PACKAGE)
        self.assertEqual(entry["Version"], self.fields["Version"])
        self.assertEqual(entry["Maintainer"], self.fields["Maintainer"])
        self.assertEqual(parsed.stdout.count(f"{PACKAGE} ("), 1, parsed.stdout)

    def test_copyright_file_is_machine_readable(self):
        with open(os.path.join(self.root, DOCS, "copyright"), encoding="utf-8") as stream:
            parsed = dep5.Copyright(stream, strict=True)
        self.assertEqual(parsed.header.upstream_contact, (self.fields["Maintainer"],))
        self.assertEqual(parsed.find_files_paragraph("main/Program.cpp").license.synopsis, "LicenseRef-proprietary")

    def test_manual_page_reads_without_warnings(self):
        page = os.path.join(self.root, "usr/share/man/man1/OrvelTimeline2.1.gz")
        done = run(["man", "--warnings", "-l", page], env=dict(os.environ, MANPAGER="cat", LC_ALL="C.UTF-8"))
        self.assertEqual(done.stderr, "")
        self.assertIn("OrvelTimeline2 - timeline editor", done.stdout)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    BUILD, SOURCE = sys.argv[1:]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(DebianPackage))
    sys.exit(0 if result.wasSuccessful() else 1)
