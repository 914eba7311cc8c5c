#!/usr/bin/python3
"""What the program's page may reach, through WebKitWebDriver: page_policy_e2e.py <program>

A page of the program loads only from the program's own scheme and connects nowhere else: a
fetch, an image, a script, a style sheet and a frame aimed at a loopback server are refused
before any request leaves, while the same kinds of request to the program's scheme still load.
With two documents open, each window's page reads its own document's files and none of the
other's.
"""

import base64
import glob
import http.server
import os
import urllib.parse
import sys
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from selenium.webdriver.common.by import By  # noqa: E402

from program_session import ProgramSession, wait_until  # noqa: E402

PROGRAM = None


class RecordingHandler(http.server.BaseHTTPRequestHandler):
    """Answers every GET with a small body any kind of request would accept, and notes its path."""

    def do_GET(self):
        self.server.paths.append(self.path)
        body = b"/* reached */"
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class LoopbackServer:
    def __init__(self):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), RecordingHandler)
        self.server.paths = []
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()
        return False

    @property
    def origin(self):
        return f"http://127.0.0.1:{self.server.server_address[1]}"

    @property
    def paths(self):
        return list(self.server.paths)


# Starts one request of the given kind from the page; its outcome lands in window.__policyProbe.
# The policy's refusals are noted there too, by the directive each one broke.
PROBE = """
const [kind, url] = arguments;
const probe = window.__policyProbe || (window.__policyProbe = { outcomes: {}, violations: [] });
if (!probe.listening) {
  probe.listening = true;
  document.addEventListener("securitypolicyviolation", (e) => {
    probe.violations.push({ directive: e.effectiveDirective || e.violatedDirective, uri: e.blockedURI });
  });
}
const key = kind + " " + url;
const settle = (outcome) => { probe.outcomes[key] = outcome; };
if (kind === "fetch") {
  fetch(url).then((r) => settle("loaded " + r.status), (e) => settle("refused " + e.name));
} else if (kind === "image") {
  const img = new Image();
  img.onload = () => settle("loaded");
  img.onerror = () => settle("refused");
  img.src = url;
} else if (kind === "script" || kind === "style") {
  const el = document.createElement(kind === "script" ? "script" : "link");
  if (kind === "script") el.src = url; else { el.rel = "stylesheet"; el.href = url; }
  el.onload = () => settle("loaded");
  el.onerror = () => settle("refused");
  document.head.appendChild(el);
} else if (kind === "frame") {
  const frame = document.createElement("iframe");
  frame.style.display = "none";
  frame.onload = () => settle("loaded");
  frame.src = url;
  document.body.appendChild(frame);
}
"""

OUTCOMES = "return window.__policyProbe ? window.__policyProbe : null;"

# A 1 x 1 PNG, put in the open document's working folder as an image of the document would be.
PIXEL = base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="
)
LOCAL_IMAGE = "{local image}"

# Kind of request, the directive that must refuse it when it goes to the loopback server, and
# a resource of the program's own scheme that the same kind still loads.
CASES = [
    ("fetch", "connect-src", "orvel-app://app/css/orveltimeline.css"),
    ("image", "img-src", LOCAL_IMAGE),
    ("script", "script-src", "orvel-app://app/js/orveltimeline_bundle.js"),
    ("style", "style-src", "orvel-app://app/css/orveltimeline.css"),
    ("frame", "frame-src", None),
]


def working_folders(session):
    """The working folders of the program's open documents."""
    return glob.glob(os.path.join(session.run_dir, "xdg_cache_home", "*", "*", "Cache", "OpenDocuments", "*"))


class PagePolicy(unittest.TestCase):
    def test_requests_to_a_loopback_server_are_refused_and_own_ones_load(self):
        with LoopbackServer() as server, ProgramSession(PROGRAM, own_display=True) as session:
            try:
                self.steps(session, server)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise

    def test_each_window_reads_only_its_own_documents_files(self):
        with ProgramSession(PROGRAM, own_display=True) as session:
            try:
                self.two_documents(session)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise

    def two_documents(self, session):
        session.wait_for_welcome()
        first_window = session.driver.current_window_handle
        [first_folder] = working_folders(session)
        # File > New opens a second window with a document of its own.
        session.driver.find_element(By.XPATH, "//*[@id='menuDiv']//*[contains(@class,'ovMenuTitle')][.='File']").click()
        session.wait_for("document.querySelectorAll('.ovMenuPopup').length === 1", "the File menu open")
        session.driver.find_element(By.CSS_SELECTOR, '.ovMenuPopup [data-id="newDoc"]').click()
        [second_window] = wait_until(
            lambda: [h for h in session.driver.window_handles if h != first_window] or None, 60, "the second window"
        )
        [second_folder] = wait_until(
            lambda: [f for f in working_folders(session) if f != first_folder] or None, 60, "its working folder"
        )
        urls = {}
        for name, folder in (("first", first_folder), ("second", second_folder)):
            path = os.path.join(folder, "attachment.txt")
            with open(path, "w") as out:
                out.write(name)
            urls[name] = "orvel-app://localfiles/" + urllib.parse.quote(path)

        for window, own, other in ((second_window, "second", "first"), (first_window, "first", "second")):
            with self.subTest(window=own):
                session.driver.switch_to.window(window)
                session.wait_for_welcome()
                session.run(PROBE, "fetch", urls[own])
                session.run(PROBE, "fetch", urls[other])
                keys = [f"fetch {urls[own]}", f"fetch {urls[other]}"]

                def settled():
                    probe = session.run(OUTCOMES)
                    return probe["outcomes"] if probe and all(k in probe["outcomes"] for k in keys) else None

                outcomes = wait_until(settled, 60, "both fetches settled")
                self.assertEqual(outcomes[keys[0]], "loaded 200", "its own document's file")
                self.assertTrue(outcomes[keys[1]].startswith("refused"), f"the other document's file: {outcomes}")

    def local_image(self, session):
        """Writes the pixel into the untitled document's working folder; its local-file URL."""
        folders = working_folders(session)
        self.assertEqual(len(folders), 1, "the untitled document's working folder")
        path = os.path.join(folders[0], "pixel.png")
        with open(path, "wb") as out:
            out.write(PIXEL)
        return "orvel-app://localfiles/" + urllib.parse.quote(path)

    def steps(self, session, server):
        session.wait_for_welcome()
        image = self.local_image(session)
        cases = [(kind, directive, image if own == LOCAL_IMAGE else own) for kind, directive, own in CASES]
        for kind, _, own in cases:
            session.run(PROBE, kind, f"{server.origin}/{kind}")
            if own:
                session.run(PROBE, kind, own)

        last = {}

        def refused_all():
            probe = last["probe"] = session.run(OUTCOMES)
            if not probe:
                return None
            # The engine names the element forms of a directive ("script-src-elem").
            blocked = {
                v["directive"].removesuffix("-elem") for v in probe["violations"] if v["uri"].startswith(server.origin)
            }
            owns = [f"{kind} {own}" for kind, _, own in cases if own]
            if blocked >= {directive for _, directive, _ in cases} and all(k in probe["outcomes"] for k in owns):
                return probe
            return None

        try:
            probe = wait_until(refused_all, 60, "the policy to refuse every kind of request to the loopback server")
        except AssertionError as error:
            raise AssertionError(f"{error}; the page saw {last.get('probe')}; the server saw {server.paths}")
        for kind, directive, own in cases:
            with self.subTest(kind=kind):
                remote = probe["outcomes"].get(f"{kind} {server.origin}/{kind}")
                self.assertFalse(remote and remote.startswith("loaded 2"), f"{kind} reached the server: {remote}")
                if own:
                    self.assertTrue(probe["outcomes"][f"{kind} {own}"].startswith("loaded"), f"own {kind}: {probe}")
        self.assertEqual(server.paths, [], "requests that left the page")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(PagePolicy))
    sys.exit(0 if result.wasSuccessful() else 1)
