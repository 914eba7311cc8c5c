#!/usr/bin/python3
"""Opens a web copy's "orveltimeline.html" from its folder in a WebKitGTK view, as a user opens it,
and prints, one a line, every address the page fetched (its resource timing entries) and every
address its elements name (src, href, style sheet links), resolved against the page, once the
context bar's lens is drawn: web_copy_requests.py <folder>. Exits 1 when the lens is not drawn
within a minute. Run under a display (xvfb-run)."""

import json
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

LIMIT_SECONDS = 60
# Once the lens's elements are there, the images they name are fetched; the entries come after.
SETTLE_MS = 1500

COLLECT = """
(() => {
  const named = [];
  for (const element of document.querySelectorAll("[src], [href]")) {
    const value = element.getAttribute("src") ?? element.getAttribute("href");
    if (value) named.push(new URL(value, document.baseURI).href);
  }
  const fetched = performance.getEntriesByType("resource").map((entry) => entry.name);
  return JSON.stringify({ fetched, named, lens: document.querySelectorAll(".contextLensImage").length });
})()
"""

folder = sys.argv[1]
window = Gtk.OffscreenWindow()
window.set_default_size(1280, 800)
view = WebKit2.WebView()
# The copy's scripts read the files beside it.
view.get_settings().set_allow_file_access_from_file_urls(True)
window.add(view)
window.show_all()
state = {"result": None, "code": 1, "settling": False}


def collected(source, result):
    found = json.loads(view.evaluate_javascript_finish(result).to_string())
    if found["lens"] < 3:
        GLib.timeout_add(200, collect)
        return
    if not state["settling"]:
        state["settling"] = True
        GLib.timeout_add(SETTLE_MS, collect)
        return
    state["result"] = found
    state["code"] = 0
    Gtk.main_quit()


def collect():
    view.evaluate_javascript(COLLECT, -1, None, None, None, collected)
    return False


def changed(_, event):
    if event == WebKit2.LoadEvent.FINISHED:
        collect()


def give_up():
    Gtk.main_quit()
    return False


view.connect("load-changed", changed)
GLib.timeout_add_seconds(LIMIT_SECONDS, give_up)
view.load_uri(GLib.filename_to_uri(os.path.abspath(os.path.join(folder, "orveltimeline.html")), None))
Gtk.main()
if state["result"] is None:
    sys.exit("the copy's lens was not drawn")
for uri in sorted(set(state["result"]["fetched"] + state["result"]["named"])):
    print(uri)
