#!/usr/bin/python3
"""Opens a web copy's "orveltimeline.html" from its folder in a WebKitGTK view and writes a PNG of
what it shows: web_copy_png.py <folder> <out.png>. Run under a display (xvfb-run)."""

import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

folder, out = sys.argv[1], sys.argv[2]
window = Gtk.OffscreenWindow()
window.set_default_size(1280, 800)
view = WebKit2.WebView()
settings = view.get_settings()
# The copy is opened from disk, as a user opens it: its scripts read files beside it.
settings.set_allow_file_access_from_file_urls(True)
window.add(view)
window.show_all()
result = {"code": 1}


def take():
    window.get_pixbuf().savev(out, "png", [], [])
    result["code"] = 0
    Gtk.main_quit()
    return False


def changed(_, event):
    if event == WebKit2.LoadEvent.FINISHED:
        # Let the page build its view from the data script and paint.
        GLib.timeout_add(3000, take)


view.connect("load-changed", changed)
view.load_uri(GLib.filename_to_uri(os.path.abspath(os.path.join(folder, "orveltimeline.html")), None))
GLib.timeout_add(60000, Gtk.main_quit)
Gtk.main()
sys.exit(result["code"])
