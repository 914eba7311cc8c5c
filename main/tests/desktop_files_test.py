#!/usr/bin/python3
"""The program's desktop files: desktop_files_test.py <build folder> <desktop files folder>

The desktop entry, MIME file and AppStream file pass their validators without a remark; installed
under a temporary prefix, the desktop's own tools find the document types and the icon
(debian_package_test.py checks that the Debian package carries them all).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

BUILD = None
DESKTOP = None
APP_ID = "com.fernwicklabs.orveltimeline2"

# Below the install prefix: the program is the only command; its manual and install launcher are
# where the program looks for them once installed (foundation/ProgramFiles.h).
INSTALLED = [
    "bin/OrvelTimeline2",
    "libexec/orvel-timeline2/OrvelTimelineInstallLauncher",
    "share/doc/orvel-timeline2/Orvel Timeline 2 User Manual.pdf",
    "share/doc/orvel-timeline2/copyright",
    "share/doc/orvel-timeline2/changelog.gz",
    "share/doc-base/orvel-timeline2",
    "share/man/man1/OrvelTimeline2.1.gz",
    f"share/applications/{APP_ID}.desktop",
    f"share/mime/packages/{APP_ID}.xml",
    f"share/metainfo/{APP_ID}.metainfo.xml",
    f"share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    "share/icons/hicolor/scalable/mimetypes/application-x-orvel-timeline.svg",
    "share/icons/hicolor/scalable/mimetypes/application-x-orvel-timeline-xml.svg",
] + [f"share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in (16, 24, 32, 48, 64, 128, 256)] + [
    f"share/icons/hicolor/{s}x{s}/mimetypes/application-x-orvel-timeline{kind}.png"
    for s in (16, 24, 32, 48, 64, 128, 256) for kind in ("", "-xml")
]


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def desktop_entry(path):
    """The keys of the "[Desktop Entry]" group."""
    keys = {}
    with open(path, encoding="utf-8") as text:
        for line in text:
            line = line.strip()
            if "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                keys[key] = value
    return keys


class DesktopFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="orvel_install")
        done = run(["cmake", "--install", BUILD, "--prefix", cls.prefix])
        if done.returncode != 0:
            raise RuntimeError(done.stdout + done.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def test_validators_have_nothing_to_say(self):
        checks = [
            ["desktop-file-validate", f"{DESKTOP}/{APP_ID}.desktop"],
            ["appstreamcli", "validate", "--no-net", "--pedantic", f"{DESKTOP}/{APP_ID}.metainfo.xml"],
            ["xmllint", "--noout", f"{DESKTOP}/{APP_ID}.xml"],
        ]
        for command in checks:
            with self.subTest(command[0]):
                done = run(command)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                said = [line for line in (done.stdout + done.stderr).splitlines()
                        if line.strip() and not line.startswith("\u2714")]
                self.assertEqual(said, [], "no error, warning or remark")

    def test_desktop_entry_starts_the_program_with_the_chosen_files(self):
        keys = desktop_entry(f"{DESKTOP}/{APP_ID}.desktop")
        self.assertEqual(keys["Name"], "Orvel Timeline 2")
        self.assertEqual(keys["Exec"], "OrvelTimeline2 %U")
        self.assertEqual(keys["Icon"], APP_ID)
        self.assertEqual(keys["StartupWMClass"], "OrvelTimeline2")
        self.assertEqual(keys["Categories"], "Office;ProjectManagement;")
        self.assertEqual(
            set(filter(None, keys["MimeType"].split(";"))),
            {"application/x-orvel-timeline", "application/x-orvel-timeline-xml", "x-scheme-handler/orvel"})

    def test_install_puts_every_file_in_place(self):
        for path in INSTALLED:
            with self.subTest(path):
                self.assertGreater(os.path.getsize(os.path.join(self.prefix, path)), 0)

    def test_file_manager_knows_the_document_types(self):
        share = os.path.join(self.prefix, "share")
        done = run(["update-mime-database", os.path.join(share, "mime")])
        self.assertEqual(done.returncode, 0, done.stderr)
        folder = tempfile.mkdtemp(prefix="orvel_files")
        try:
            with zipfile.ZipFile(os.path.join(folder, "Plan.orvelzip"), "w") as package:
                package.writestr("timeline.json", "{}")
            xml = '<?xml version="1.0" encoding="UTF-8"?>\n<Timeline/>\n'
            for name in ("Plan.orvel2", "Plan.orvelxml"):
                with open(os.path.join(folder, name), "w", encoding="utf-8") as out:
                    out.write(xml)
            env = dict(os.environ, XDG_CURRENT_DESKTOP="GNOME", XDG_DATA_DIRS=share + ":/usr/share",
                       XDG_DATA_HOME=os.path.join(folder, "home"))
            expected = {"Plan.orvelzip": "application/x-orvel-timeline",
                        "Plan.orvel2": "application/x-orvel-timeline-xml",
                        "Plan.orvelxml": "application/x-orvel-timeline-xml"}
            for name, mime in expected.items():
                with self.subTest(name):
                    done = run(["xdg-mime", "query", "filetype", os.path.join(folder, name)], env=env)
                    self.assertEqual(done.stdout.strip(), mime, done.stderr)
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def test_icon_theme_finds_the_program_icon(self):
        script = (
            "import gi, sys\n"
            "gi.require_version('Gtk', '3.0')\n"
            "from gi.repository import Gtk\n"
            "theme = Gtk.IconTheme.new()\n"
            "theme.set_search_path([sys.argv[1], '/usr/share/icons'])\n"
            "for name in sys.argv[2:]:\n"
            "    info = theme.lookup_icon(name, 48, 0)\n"
            "    print(name, info.get_filename() if info else None)\n"
        )
        icons = os.path.join(self.prefix, "share", "icons")
        names = [APP_ID, "application-x-orvel-timeline", "application-x-orvel-timeline-xml"]
        done = run(["/usr/bin/python3", "-c", script, icons] + names)
        self.assertEqual(done.returncode, 0, done.stderr)
        found = dict(line.split(" ", 1) for line in done.stdout.splitlines())
        self.assertEqual(found[APP_ID], f"{icons}/hicolor/48x48/apps/{APP_ID}.png")
        for name in names[1:]:
            self.assertEqual(found[name], f"{icons}/hicolor/48x48/mimetypes/{name}.png")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    BUILD, DESKTOP = sys.argv[1], sys.argv[2]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(DesktopFiles))
    sys.exit(0 if result.wasSuccessful() else 1)
