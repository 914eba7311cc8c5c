#!/usr/bin/python3
"""The strict resource check: resource_manifest_test.py <ResourceManifest.cmake>

Runs the manifest script over small lists and folders of its own, one case a row.
"""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None

TABLE = "# comment\n10 a.html\n11 images/b.png\n12 c.json\n11 images/b-again.png\n"

# Files present (path, bytes), the pending list, and what the check must say: None when it
# passes, else a text its error names.
CASES = [
    ("every row has its file", {"a.html": b"x", "images/b.png": b"x", "c.json": b"x"}, "", None),
    ("a missing row that is pending", {"a.html": b"x", "images/b.png": b"x"}, "12 c.json\n", None),
    ("a missing row that is not pending", {"a.html": b"x", "images/b.png": b"x"}, "", "12 c.json"),
    ("a pending row that has its file", {"a.html": b"x", "images/b.png": b"x", "c.json": b"x"}, "# why\n12 c.json\n",
     "remove them"),
    ("an empty file", {"a.html": b"", "images/b.png": b"x", "c.json": b"x"}, "", "10 a.html"),
    ("a pending row the table lacks", {"a.html": b"x", "images/b.png": b"x", "c.json": b"x"}, "13 d.xml\n",
     "13 d.xml"),
    ("a pending row with another id", {"a.html": b"x", "images/b.png": b"x"}, "99 c.json\n", "99 c.json"),
]


class StrictResources(unittest.TestCase):
    def test_cases(self):
        for name, files, pending, error in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as temp:
                source = os.path.join(temp, "web")
                for path, data in files.items():
                    os.makedirs(os.path.dirname(os.path.join(source, path)), exist_ok=True)
                    with open(os.path.join(source, path), "wb") as out:
                        out.write(data)
                with open(os.path.join(temp, "table.list"), "w") as out:
                    out.write(TABLE)
                with open(os.path.join(temp, "pending.list"), "w") as out:
                    out.write(pending)
                manifest = os.path.join(temp, "out", "manifest.xml")
                run = subprocess.run(
                    ["cmake", "-DLIST=" + os.path.join(temp, "table.list"),
                     "-DPENDING=" + os.path.join(temp, "pending.list"), "-DOUTPUT=" + manifest,
                     "-DSOURCE_DIRS=" + source, "-DSTRICT=ON", "-P", SCRIPT],
                    capture_output=True, text=True)
                if error is None:
                    self.assertEqual(run.returncode, 0, run.stderr)
                    with open(manifest) as text:
                        listed = text.read()
                    for path in files:
                        self.assertIn("<file compressed=\"false\">" + path + "</file>", listed)
                    self.assertNotIn("b-again", listed)
                else:
                    self.assertNotEqual(run.returncode, 0)
                    self.assertIn(error, run.stderr)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    SCRIPT = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(StrictResources))
    sys.exit(0 if result.wasSuccessful() else 1)
