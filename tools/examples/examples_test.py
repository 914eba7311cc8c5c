#!/usr/bin/python3
"""The example documents: examples_test.py <timeline-tool> <page build folder> <source folder>

Each example opens as the program opens documents (timeline-tool convert goes through the
document) with code 0 and holds its content; saved again and reopened it is the same timeline;
made again from its content it equals the build's; "Examples.json" parses in Node and each of
its files has its row in the resource table.
"""
import datetime
import json
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

TOOL = BUILT = SOURCE = None
ENV = None

EXAMPLES = [
    # file, template, content, events, entities, dependencies
    ("World Inventions.orvel2", "Historical", "World Inventions", 40, 46, 0),
    ("The Quiet Harbour.orvelzip", "Fiction", "The Quiet Harbour", 16, 11, 0),
    ("App Development Plan.orvelzip", "Project Management", "App Development Plan", 14, 7, 12),
]


def tool(*args):
    return subprocess.run([TOOL, *args], capture_output=True, text=True, env=ENV)


def read_json(path):
    with open(path, encoding="utf-8") as text:
        return json.load(text)


def timeline_bytes(path):
    """What a document file holds: the package's timeline, or the XML file itself."""
    if path.endswith(".orvelzip"):
        with zipfile.ZipFile(path) as package:
            return package.read("timeline.json")
    with open(path, "rb") as data:
        return data.read()


class Examples(unittest.TestCase):
    def test_each_example_opens_with_its_content_and_saves_the_same(self):
        for name, _, content_name, events, entities, dependencies in EXAMPLES:
            with self.subTest(name), tempfile.TemporaryDirectory() as temp:
                opened = os.path.join(temp, "opened.json")
                done = tool("convert", os.path.join(BUILT, name), opened)
                self.assertEqual(done.returncode, 0, done.stderr)
                timeline = read_json(opened)
                content = read_json(os.path.join(SOURCE, "tools/examples", content_name + ".content.json"))
                self.assertEqual(len(timeline["events"]), events)
                self.assertEqual(sorted(e["title"] for e in timeline["events"]),
                                 sorted(e["title"] for e in content["events"]))
                self.assertEqual(len(timeline["entities"]), entities)
                self.assertEqual(len(timeline["dependencies"]), dependencies)
                dates = {e["title"]: e["date"] for e in content["events"]}
                for event in timeline["events"]:
                    self.assertTrue(event["relationships"], event["title"])
                    self.assertTrue(event["values"], event["title"])
                    # The stored start, read as seconds after the first day of the year 1, is the
                    # content's date.
                    seconds = event["rangeValues"][0]["position"]["timestamp"]
                    day = datetime.date(1, 1, 1) + datetime.timedelta(seconds=seconds)
                    self.assertEqual(day.isoformat(), dates[event["title"]], event["title"])

                saved = os.path.join(temp, "saved" + os.path.splitext(name)[1])
                self.assertEqual(tool("convert", opened, saved).returncode, 0)
                reopened = os.path.join(temp, "reopened.json")
                self.assertEqual(tool("convert", saved, reopened).returncode, 0)
                self.assertEqual(read_json(reopened), timeline)

    def test_made_again_the_examples_hold_the_same_timeline(self):
        for name, template, content_name, *_ in EXAMPLES:
            with self.subTest(name), tempfile.TemporaryDirectory() as temp:
                base = os.path.join(temp, "base.json")
                self.assertEqual(tool("new", template, base).returncode, 0)
                made = os.path.join(temp, "made.json")
                subprocess.run(["/usr/bin/python3", os.path.join(SOURCE, "tools/examples/make_example.py"),
                                os.path.join(SOURCE, "tools/examples", content_name + ".content.json"), base, made],
                               check=True)
                again = os.path.join(temp, name)
                self.assertEqual(tool("convert", made, again).returncode, 0)
                self.assertEqual(timeline_bytes(again), timeline_bytes(os.path.join(BUILT, name)))

    def test_example_list_parses_in_node_and_names_rows_of_the_table(self):
        script = ("const list = JSON.parse(require('fs').readFileSync(process.argv[1], 'utf8'));"
                  "console.log(JSON.stringify(list.map((e) => [e.name, e.url, e.image])));")
        done = subprocess.run(["node", "-e", script, os.path.join(SOURCE, "web/Examples.json")],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        listed = json.loads(done.stdout)
        self.assertEqual([url for _, url, _ in listed], [e[0] for e in EXAMPLES])
        with open(os.path.join(SOURCE, "web/resources.list"), encoding="utf-8") as text:
            rows = {line.rstrip("\n").split(" ", 1)[1] for line in text if line[:1].isdigit()}
        for name, url, image in listed:
            with self.subTest(url):
                self.assertIn(url, rows)
                self.assertTrue(name and image)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    TOOL, BUILT, SOURCE = sys.argv[1:]
    ENV = dict(os.environ)
    ENV.setdefault("LSAN_OPTIONS", f"suppressions={SOURCE}/scripts/lsan.supp:print_suppressions=0")
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(Examples))
    sys.exit(0 if result.wasSuccessful() else 1)
