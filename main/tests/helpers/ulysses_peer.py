#!/usr/bin/python3
"""ulysses_peer.py <request URL>: a stand-in for the writing application behind "ulysses" URLs.

Started by the desktop for an "x-callback-url" request, it writes the request to the file that
ORVEL_TEST_PEER_LOG names and answers as that application would: "get-version" by opening its
"x-success" address with "apiVersion=2", anything else by opening its "x-error" address with an
error code and message. The answer is opened through the desktop too (gio open), so it reaches
whatever is registered for the reply's scheme.
"""
import os
import subprocess
import sys
import urllib.parse


def main():
    url = sys.argv[1]
    log = os.environ.get("ORVEL_TEST_PEER_LOG")
    if log:
        with open(log, "a", encoding="utf-8") as out:
            out.write(url + "\n")
    parts = urllib.parse.urlsplit(url)
    query = dict(urllib.parse.parse_qsl(parts.query, keep_blank_values=True))
    action = parts.path.lstrip("/")
    if action == "get-version":
        reply = query["x-success"] + "?apiVersion=2"
    else:
        reply = query["x-error"] + "?errorCode=5&errorMessage=" + urllib.parse.quote("Not supported", safe="")
    return subprocess.run(["gio", "open", reply]).returncode


if __name__ == "__main__":
    sys.exit(main())
