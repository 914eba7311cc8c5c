#!/usr/bin/python3
"""Replies of the x-callback transport reaching the running program through the desktop:
xcallback_reply_e2e.py <program> <request helper> <desktop files folder> <peer script>

Under the test command's X display, with a session bus and a desktop of the test's own (temporary
XDG folders): the peer script is the application registered for "x-scheme-handler/ulysses", and
the program's own desktop entry (its Exec pointed at the built program) is what the desktop finds
for "x-scheme-handler/orvel". The request helper is the program that sends one "get-version"
once it runs; the peer answers by opening the reply address, the desktop starts the program with
it, and that start hands it to the running one, whose handler runs once. A start with nothing but
a reply and no running program ends at once with 0.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

PROGRAM = None
HELPER = None
DESKTOP = None
PEER = None
APP_ID = "com.fernwicklabs.orveltimeline2"
WELCOME_TITLE = "Orvel Timeline 2 - Select Template"


def wait_for(check, limit, what):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


def shown_window_titles(pid):
    """The titles of the process's viewable top-level windows (no window manager runs)."""
    listing = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    titles = []
    for line in listing.splitlines():
        line = line.strip()
        if not line.startswith("0x"):
            continue
        window = line.split()[0]
        props = subprocess.run(["xprop", "-id", window, "_NET_WM_PID", "_NET_WM_NAME"],
                               capture_output=True, text=True).stdout
        if f"_NET_WM_PID(CARDINAL) = {pid}\n" not in props + "\n":
            continue
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        if "Map State: IsViewable" not in info:
            continue
        name = [p for p in props.splitlines() if p.startswith("_NET_WM_NAME")]
        titles.append(name[0].split(" = ", 1)[1].strip('"') if name and " = " in name[0] else "")
    return titles


class XCallbackReplies(unittest.TestCase):
    def setUp(self):
        if not os.environ.get("DISPLAY"):
            self.skipTest("needs an X display (run under xvfb-run)")
        self.folder = tempfile.mkdtemp(prefix="orvel_xcallback")
        self.processes = []
        socket = os.path.join(self.folder, "bus")
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("XDG_") and k != "DBUS_SESSION_BUS_ADDRESS"}
        env.update({
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + socket,
            "XDG_DATA_HOME": os.path.join(self.folder, "data"),
            "XDG_CONFIG_HOME": os.path.join(self.folder, "config"),
            "XDG_CACHE_HOME": os.path.join(self.folder, "cache"),
            "XDG_RUNTIME_DIR": self.folder,
            "NO_AT_BRIDGE": "1",
            "AT_SPI_BUS_ADDRESS": "unix:path=/nonexistent/orvel-no-accessibility-bus",
            "WEBKIT_A11Y_BUS_ADDRESS": "",
            "GDK_BACKEND": "x11",
            "ORVEL_TEST_REPLY_LOG": os.path.join(self.folder, "replies.txt"),
            "ORVEL_TEST_PEER_LOG": os.path.join(self.folder, "requests.txt"),
        })
        self.env = env
        # A bus of its own: no other run of the program is the first instance here.
        self.start(["dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket])
        wait_for(lambda: os.path.exists(socket), 20, "the session bus")

        applications = os.path.join(self.folder, "data", "applications")
        os.makedirs(applications)
        with open(os.path.join(applications, "orvel-test-ulysses-peer.desktop"), "w", encoding="utf-8") as out:
            out.write("[Desktop Entry]\nType=Application\nName=Writing Peer\nNoDisplay=true\n"
                      f"Exec=/usr/bin/python3 {PEER} %u\nMimeType=x-scheme-handler/ulysses;\n")
        # The program's own entry, as installed, but starting the built program.
        with open(os.path.join(DESKTOP, APP_ID + ".desktop"), encoding="utf-8") as entry:
            text = entry.read()
        self.assertIn("\nExec=OrvelTimeline2 %U\n", text)
        with open(os.path.join(applications, APP_ID + ".desktop"), "w", encoding="utf-8") as out:
            out.write(text.replace("\nExec=OrvelTimeline2 %U\n", f"\nExec={PROGRAM} %U\n"))
        # What installing a package does: the desktop's handler table from the entries' MimeType.
        subprocess.run(["update-desktop-database", applications], check=True)
        for scheme, entry in (("orvel", APP_ID + ".desktop"), ("ulysses", "orvel-test-ulysses-peer.desktop")):
            found = subprocess.run(["gio", "mime", "x-scheme-handler/" + scheme], env=dict(self.env, LC_ALL="C.UTF-8"),
                                   capture_output=True, text=True).stdout.splitlines()
            self.assertTrue(found and found[0].startswith("Default application") and found[0].endswith(": " + entry),
                            found)

    def tearDown(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)

    def start(self, command):
        # Its own process group, so the web engine's helper processes go with it; output nowhere,
        # as they inherit it and may outlive the program.
        process = subprocess.Popen(command, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        self.processes.append(process)
        return process

    def run_program(self, *arguments, env=None):
        return subprocess.run([PROGRAM, *arguments], env=env or self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=180).returncode

    def lines(self, name):
        path = os.path.join(self.folder, name)
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as text:
            return text.read().splitlines()

    def test_a_reply_alone_starts_nothing(self):
        reply = "orvel://x-callback-url/0A1B2C3D-0000-4000-8000-00000000000F/success?apiVersion=2"
        self.assertEqual(self.run_program(reply), 0)
        self.assertEqual(self.run_program(reply.replace("orvel:", "ORVEL:")), 0)
        # Not even the message box of a data folder that cannot be made.
        blocked = os.path.join(self.folder, "blocked")
        with open(blocked, "w", encoding="utf-8") as out:
            out.write("a file where the data folder should be")
        self.assertEqual(self.run_program(reply, env=dict(self.env, XDG_DATA_HOME=blocked)), 0)

    def test_the_peers_answer_reaches_the_running_program_once(self):
        helper = self.start([HELPER])
        replies = wait_for(lambda: self.lines("replies.txt"), 180, "the reply in the running program")

        # The request as the peer got it.
        requests = self.lines("requests.txt")
        self.assertEqual(len(requests), 1, requests)
        request = urllib.parse.urlsplit(requests[0])
        self.assertEqual((request.scheme, request.netloc, request.path), ("ulysses", "x-callback-url", "/get-version"))
        pairs = urllib.parse.parse_qsl(request.query, keep_blank_values=True, strict_parsing=True)
        self.assertEqual([name for name, _ in pairs], ["access-token", "silent-mode", "x-success", "x-error"])
        success, error = pairs[2][1], pairs[3][1]
        self.assertTrue(success.startswith("orvel://x-callback-url/") and success.endswith("/success"), success)
        request_id = success[len("orvel://x-callback-url/"):-len("/success")]
        self.assertEqual(error, f"orvel://x-callback-url/{request_id}/error")
        self.assertEqual(len(request_id), 36)
        self.assertEqual(request_id, request_id.upper())

        self.assertEqual(replies, [f"{request_id} success apiVersion=2"])

        # The same answer once more, from a start of the program: the running one handles it
        # (and has handled the first by then) before that start ends, and drops it.
        self.assertEqual(self.run_program(success + "?apiVersion=3"), 1)
        self.assertEqual(self.lines("replies.txt"), replies)
        # No file was opened for it: the running program shows its one first window, no message.
        self.assertIsNone(helper.poll())
        titles = wait_for(lambda: shown_window_titles(helper.pid) == [WELCOME_TITLE] and [WELCOME_TITLE], 120,
                          "the first window alone")
        self.assertEqual(titles, [WELCOME_TITLE])
        self.assertEqual(len(self.lines("requests.txt")), 1)


if __name__ == "__main__":
    PROGRAM, HELPER, DESKTOP, PEER = (os.path.abspath(a) for a in sys.argv[1:5])
    del sys.argv[1:5]
    unittest.main()
