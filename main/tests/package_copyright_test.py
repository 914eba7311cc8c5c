#!/usr/bin/python3
"""The package's copyright file against what the program carries:
package_copyright_test.py <copyright file> <web/package-lock.json> <bundles' input lists> <page build folder>

The file is machine-readable (Debian's own parser reads it strictly) and names, with the version the
lock file gives and a licence that matches the lock file's, every npm package whose files end up in
the program's resources: those esbuild took into a bundle (its metafiles), those whose files the
build copies or joins into a style sheet as they are, and those a bundled package's own built file
carries inside it. It names no other npm package.
"""
import glob
import hashlib
import json
import os
import re
import sys
import unittest

from debian import copyright as dep5

COPYRIGHT = LOCK = INPUTS = PAGE_BUILD = None
MODULES = "node_modules/"
# A built file's last line that names its source map is left out when it is carried inside another.
SOURCE_MAP_LINE = re.compile(rb"\s*(//# sourceMappingURL=[^\n]*|/\*# sourceMappingURL=[^\n]*\*/)\s*$")
# Licence names of the lock file (SPDX) as the copyright format writes them.
SPDX_TO_DEP5 = {"MIT": "Expat", "BSD-3-Clause": "BSD-3-clause", "Apache-2.0": "Apache-2.0", "MPL-2.0": "MPL-2.0",
                "OFL-1.1": "OFL-1.1", "ISC": "ISC", "LLVM-exception": "LLVM exception"}


def package_of(path):
    """The lock file's key of the package a path below a node_modules folder belongs to."""
    index = path.rfind(MODULES)
    if index < 0:
        return None
    steps = path[index + len(MODULES):].split("/")
    name = "/".join(steps[:2]) if steps[0].startswith("@") else steps[0]
    return path[:index] + MODULES + name


def own_files(web, key):
    """The files of one installed package, without the packages installed inside it."""
    root = os.path.join(web, key)
    for folder, subfolders, files in os.walk(root):
        if "node_modules" in subfolders:
            subfolders.remove("node_modules")
        for name in files:
            yield os.path.join(folder, name)


def read(path):
    with open(path, "rb") as stream:
        return stream.read()


def resolve(packages, dependent, name):
    """The lock file's key that Node's lookup finds for `name` required from `dependent`."""
    base = dependent
    while True:
        key = (base + "/" if base else "") + MODULES + name
        if key in packages:
            return key
        if MODULES not in base:
            return None
        base = base[:base.rfind(MODULES)].rstrip("/")


def bundled_packages(web, packages, inputs_dir, page_build):
    """Lock keys of the shipped npm packages, each with the reason it counts."""
    shipped = {}
    bundle_inputs = set()
    for metafile in glob.glob(os.path.join(inputs_dir, "*.json")):
        with open(metafile, encoding="utf-8") as stream:
            for path in json.load(stream)["inputs"]:
                key = package_of(path)
                if key:
                    shipped.setdefault(key, "bundled by esbuild")
                    bundle_inputs.add(os.path.join(web, path))
    built = [path for path in glob.glob(os.path.join(page_build, "**"), recursive=True) if os.path.isfile(path)]
    built_digests = {hashlib.sha256(read(path)).digest() for path in built}
    built_sheets = [read(path) for path in built if path.endswith(".css")]
    runtime = [key for key, entry in packages.items() if key and not entry.get("dev")]
    for key in runtime:
        for path in own_files(web, key):
            content = read(path)
            if hashlib.sha256(content).digest() in built_digests:
                shipped.setdefault(key, "copied: " + os.path.relpath(path, web))
            elif path.endswith(".css") and len(content) > 512 and any(content.strip() in s for s in built_sheets):
                shipped.setdefault(key, "joined into a style sheet: " + os.path.relpath(path, web))
    # A package's own built file may carry its dependencies inside it (a browserify bundle).
    carriers = {}
    for path in bundle_inputs:
        carriers.setdefault(package_of(os.path.relpath(path, web)), []).append(read(path))
    for carrier, texts in carriers.items():
        for name in packages[carrier].get("dependencies", {}):
            key = resolve(packages, carrier, name)
            if key is None or key in shipped:
                continue
            for path in own_files(web, key):
                if not path.endswith(".js"):
                    continue
                content = SOURCE_MAP_LINE.sub(b"", read(path)).strip()
                if len(content) > 512 and any(content in text for text in texts):
                    shipped[key] = "inside " + carrier + ": " + os.path.relpath(path, web)
                    break
    return shipped


class PackageCopyright(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.web = os.path.dirname(os.path.abspath(LOCK))
        with open(LOCK, encoding="utf-8") as stream:
            cls.packages = json.load(stream)["packages"]
        with open(COPYRIGHT, encoding="utf-8") as stream:
            cls.copyright = dep5.Copyright(stream, strict=True)
        cls.shipped = bundled_packages(cls.web, cls.packages, INPUTS, PAGE_BUILD)
        # Lock key -> the files paragraph that names the package ("web/node_modules/NAME/*").
        cls.paragraphs = {}
        for paragraph in cls.copyright.all_files_paragraphs():
            for pattern in paragraph.files:
                if pattern.startswith("web/" + MODULES) and pattern.endswith("/*"):
                    cls.paragraphs[pattern[len("web/"):-2]] = paragraph

    def test_the_bundles_and_copies_are_found(self):
        # The scan itself: a package of each kind the build takes in.
        for key, kind in [("node_modules/jquery", "bundled"), ("node_modules/purecss", "joined"),
                          ("node_modules/@icon/entypo", "copied"), ("node_modules/shifty", "inside")]:
            with self.subTest(key):
                self.assertIn(key, self.shipped)
                self.assertTrue(self.shipped[key].startswith(kind), self.shipped[key])

    def test_every_shipped_package_is_named_with_its_version_and_licence(self):
        for key, reason in sorted(self.shipped.items()):
            with self.subTest(key, shipped=reason):
                self.assertTrue(key in self.paragraphs, "no files paragraph for web/" + key + "/*")
                paragraph = self.paragraphs[key]
                entry = self.packages[key]
                name = key[key.rfind(MODULES) + len(MODULES):]
                self.assertIn(f"npm package {name} {entry['version']}", " ".join(paragraph.comment.split()))
                self.assertTrue(paragraph.copyright.strip(), "no copyright holder")
                declared = entry.get("license") or ""
                licence = paragraph.license.synopsis
                for spdx in re.findall(r"[A-Za-z0-9.+-]+", declared):
                    if spdx in SPDX_TO_DEP5:
                        self.assertIn(SPDX_TO_DEP5[spdx], licence, f"the lock file says {declared}")

    def test_no_package_is_named_that_the_program_does_not_carry(self):
        self.assertEqual(sorted(set(self.paragraphs) - set(self.shipped)), [])

    def test_every_licence_named_has_its_text(self):
        texts = {p.license.synopsis for p in self.copyright.all_license_paragraphs()}
        for paragraph in self.copyright.all_files_paragraphs():
            for name in re.split(r"\s+(?:and|or)\s+", paragraph.license.synopsis):
                with self.subTest(paragraph.files[0], licence=name):
                    self.assertTrue(name in texts or paragraph.license.text.strip(), "no licence text")


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    COPYRIGHT, LOCK, INPUTS, PAGE_BUILD = sys.argv[1:]
    result = unittest.TextTestRunner(verbosity=2).run(
        unittest.defaultTestLoader.loadTestsFromTestCase(PackageCopyright))
    sys.exit(0 if result.wasSuccessful() else 1)
