#!/usr/bin/python3
"""Writes PNGs of the sync panel on a new "Basic" timeline, with the binder data the document's
sync tests write (document/tests/fixtures/sync_binder.json), taken through WebKitWebDriver:
sync_binder_pngs.py <program> <out folder>. Needs a display (scripts/sync-binder-pngs.sh
provides one).

- sync-binder.png: the binder tab with its folders open;
- sync-warnings.png: the warnings tab;
- sync-status.png: an item status popover over the binder;
- sync-error.png: an error message with a line break.
"""

import base64
import json
import os
import sys

from program_session import SOURCE_DIR, ProgramSession

SETTLE = (
    "const done = arguments[arguments.length - 1];"
    "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));"
)

STATUS = {
    "itemId": "F",
    "itemName": "Draft/Folder",
    "eventName": "Folder",
    "eventDisplayId": "1",
    "status": "conflict",
    "displayStatus": "Conflicts detected",
    "fields": {
        "title": {"displayName": "Title", "status": "", "resolution": "conflict", "singleLine": True,
                  "itemVal": "[orvel-delete]Folder[/orvel-delete]\n[orvel-insert]Harbour <b>scenes</b>[/orvel-insert]",
                  "eventVal": "[orvel-delete]Folder[/orvel-delete]\n[orvel-insert]Scenes at the harbour[/orvel-insert]"},
        "synopsis": {"displayName": "Synopsis", "status": "", "resolution": "unchanged", "singleLine": False,
                     "itemVal": "The boats come in.\nThe nets are mended.", "eventVal": ""},
        "color": {"displayName": "Color", "status": "", "resolution": "keepItem", "singleLine": True,
                  "itemVal": "Red", "eventVal": "Blue"},
    },
}


def b64(value):
    return base64.b64encode(json.dumps(value).encode("utf-8")).decode("ascii")


def shoot(session, path):
    session.run_async(SETTLE)
    if not session.screenshot(path):
        sys.exit("no screenshot was taken: " + path)
    print(path)


def main():
    program, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(SOURCE_DIR, "document", "tests", "fixtures", "sync_binder.json"), encoding="utf-8") as f:
        binder = json.load(f)
    binder["expandedItems"] = {"0": [node["id"] for node in binder["binderTree"]], "1": [node["id"] for node in binder.get("warningsTree", [])]}
    with ProgramSession(program) as session:
        session.wait_for_welcome()
        session.choose_template("Basic")
        session.driver.set_window_size(1100, 760)
        session.wait_for("!!window.mainApp && !!window.mainApp.syncBinderView", "the main app")
        session.run("window.mainApp.showSyncBinder(1, 350, arguments[0], '', false);", b64(binder))
        session.wait_for("document.querySelectorAll('#syncBinder li.jstree-node').length > 0", "the binder drawn")
        session.wait_for("parseInt(document.getElementById('syncBinder').style.width) === 350", "the panel open")
        shoot(session, os.path.join(out, "sync-binder.png"))
        session.run("document.querySelector('#syncBinder .syncBinderTab[data-tab=\"1\"]').click();")
        session.wait_for("!!document.getElementById('conflicts')", "the warnings tab")
        shoot(session, os.path.join(out, "sync-warnings.png"))
        session.run("document.querySelector('#syncBinder .syncBinderTab[data-tab=\"0\"]').click();")
        session.wait_for("!!document.getElementById('F')", "the binder tab")
        session.run("window.mainApp.showSyncItemStatusModal(arguments[0]);", b64(STATUS))
        session.wait_for("!!document.querySelector('.syncItemStatusPopover')", "the popover")
        shoot(session, os.path.join(out, "sync-status.png"))
        session.run("window.mainApp.syncBinderView.closePopover();")
        session.run("window.mainApp.updateSyncErrorMessage(arguments[0], false);", "The project 'Harbour <1>.scriv' could not be opened.<br />Choose it again or pick another project.")
        shoot(session, os.path.join(out, "sync-error.png"))


if __name__ == "__main__":
    main()
