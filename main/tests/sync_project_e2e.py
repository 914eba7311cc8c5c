#!/usr/bin/python3
"""A Scrivener project beside the timeline, end to end through WebKitWebDriver:
sync_project_e2e.py <program>

A 200-document package from tools/scriv-gen is chosen through the Sync menu (the chooser answers
from the program's "--dialog-script="): the binder shows it with its counters and "Project Sync
Settings" opens. A binder document dragged onto the timeline becomes an event where it was
dropped. Its title is then changed differently on the event and in the package: the reopened
project shows the conflict on the sync icon, "Keep project values" from the binder's context
menu puts the document's title on the event, and Undo brings the event's own title back. A new
event dragged out of the timeline to the left, onto a folder of the binder, becomes a document
there. In a window narrower than both side panels the inspector leaves the binder whole.

A package that someone else made may hold symbolic links to files elsewhere: one whose ".scrivx"
is a link is refused in the binder with its message; one whose backup, a synopsis and an item
folder are links opens, and a Save of the timeline writes the package and leaves every outside
file byte for byte.

With ORVEL_SYNC_PNGS set to a folder, the window is photographed there with the binder and the
settings dialog open (scripts/sync-binder-pngs.sh sets it).
"""

import json
import os
import shutil
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

from program_session import SOURCE_DIR, ProgramSession, wait_until  # noqa: E402

PROGRAM = None
DOCUMENTS = 200
# The panel slides open: its width is above zero from the first frame, while the tabs still lie
# clipped past its edge, where a click cannot reach them. Open means the last tab is inside it.
PANEL_OPEN = (
    "(() => { const panel = document.getElementById('syncBinder');"
    " const tab = panel.querySelector('.syncBinderTab[data-tab=\"2\"]');"
    " if (!tab || parseInt(panel.style.width) === 0) return false;"
    " const outer = panel.getBoundingClientRect(), inner = tab.getBoundingClientRect();"
    " return inner.width > 0 && inner.right <= outer.right; })()"
)

SETTLE = (
    "const done = arguments[arguments.length - 1];"
    "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));"
)

# The page model's events as [id, title, start].
EVENTS = "return window.mainApp.timeline.flattenedEventList().map((e) => [String(e.id), e.get('title'), e.get('startTS')]);"


def binder_items(scrivx):
    """(uuid, type, title) of every binder item of the package, read by Python's own XML parser."""
    root = ElementTree.parse(scrivx).getroot()
    return [(item.get("UUID"), item.get("Type"), item.findtext("Title")) for item in root.iter("BinderItem")]


def statuses(nodes, wanted):
    """How many nodes, at any depth, have one of the wanted statuses."""
    count = 0
    stack = list(nodes)
    while stack:
        node = stack.pop()
        count += node.get("data", {}).get("status") in wanted
        stack.extend(node.get("children") or [])
    return count


def binder_items_in_page(session):
    """(id, title, parent id) of every node of the binder data the page holds."""
    data = json.loads(session.run("return window.mainApp.syncBinderView.syncDataStr;"))
    found = []
    stack = [(node, "") for node in data.get("binderTree", [])]
    while stack:
        node, parent = stack.pop()
        found.append((node["id"], node.get("text"), parent))
        stack.extend((child, node["id"]) for child in node.get("children") or [])
    return found


def files_below(folder):
    """Every file below the folder with its bytes."""
    found = {}
    for place, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(place, name)
            with open(path, "rb") as data:
                found[path] = data.read()
    return found


def link_to_outside(package, relative, outside):
    """Puts a link to a copy outside the package in place of the package's file or folder (a
    new file when there is none); every copied file but a project file holds "outside text"."""
    inside = os.path.join(package, relative)
    target = os.path.join(outside, os.path.basename(relative))
    os.makedirs(outside, exist_ok=True)
    if os.path.isdir(inside):
        shutil.copytree(inside, target)
        shutil.rmtree(inside)
    elif os.path.exists(inside):
        shutil.copyfile(inside, target)
        os.remove(inside)
    else:
        with open(target, "w", encoding="utf-8") as data:
            data.write("outside text")
    for path in files_below(target) if os.path.isdir(target) else [target]:
        if not path.endswith(".scrivx"):
            with open(path, "w", encoding="utf-8") as data:
                data.write("outside text")
    os.symlink(target, inside)


def retitle(scrivx, uuid, title):
    tree = ElementTree.parse(scrivx)
    [item] = [i for i in tree.getroot().iter("BinderItem") if i.get("UUID") == uuid]
    item.find("Title").text = title
    tree.write(scrivx, encoding="UTF-8", xml_declaration=True)


class SyncProject(unittest.TestCase):
    def test_choose_drop_conflict_keep_project_values_undo(self):
        session = ProgramSession(PROGRAM, own_display=True)
        self.script = os.path.join(session.run_dir, "dialogs.txt")
        package = os.path.join(session.run_dir, "Harbour.scriv")
        subprocess.run(
            ["/usr/bin/python3", os.path.join(SOURCE_DIR, "tools", "scriv-gen"), "--docs", str(DOCUMENTS), "--seed", "7", package],
            check=True,
        )
        self.scrivx = os.path.join(package, "Harbour.scrivx")
        session.arguments.append("--dialog-script=" + self.script)
        with session:
            try:
                self.new_timeline(session)
                self.choose_project(session, package)
                event_id, uuid = self.drop_document(session)
                self.conflict(session, event_id, uuid)
                self.drag_event_into_binder(session)
            except Exception:
                sys.stderr.write(session.log_tail())
                raise

    def test_links_in_a_chosen_package_are_neither_read_nor_written_through(self):
        session = ProgramSession(PROGRAM, own_display=True)
        self.script = os.path.join(session.run_dir, "dialogs.txt")
        generate = os.path.join(SOURCE_DIR, "tools", "scriv-gen")
        borrowed = os.path.join(session.run_dir, "Borrowed.scriv")
        shared = os.path.join(session.run_dir, "Shared.scriv")
        for package in (borrowed, shared):
            subprocess.run(["/usr/bin/python3", generate, "--docs", "20", "--seed", "3", package], check=True)
        outside = os.path.join(session.run_dir, "outside")
        link_to_outside(borrowed, "Borrowed.scrivx", os.path.join(outside, "borrowed"))
        items = {title: uuid for uuid, _, title in binder_items(os.path.join(shared, "Shared.scrivx"))}
        link_to_outside(shared, "Files/binder.autosave", os.path.join(outside, "backup"))
        link_to_outside(shared, "Files/Data/%s/synopsis.txt" % items["Scene 2"], os.path.join(outside, "synopsis"))
        link_to_outside(shared, "Files/Data/%s" % items["Scene 3"], os.path.join(outside, "folder"))
        before = files_below(outside)
        document = os.path.join(session.run_dir, "Plan")
        session.arguments.append("--dialog-script=" + self.script)
        with session:
            try:
                self.new_timeline(session)
                self.answer_chooser(session, borrowed)
                message = session.wait_for(
                    "(() => { const e = document.getElementById('syncBinderErrorMessage');"
                    " return e && e.offsetParent !== null ? e.textContent : null; })()",
                    "the binder's message",
                )
                self.assertIn("does not have an internal scrivx file", message)

                self.answer_chooser(session, shared)
                session.wait_for("document.querySelectorAll('#syncBinder li.jstree-node').length > 0", "the binder drawn")
                session.wait_for(
                    "!!document.querySelector('#syncSettingsModal .syncSettingsOk') && document.querySelector('#syncSettingsModal .syncSettingsOk').offsetParent !== null",
                    "Project Sync Settings open",
                )
                session.driver.find_element(By.CSS_SELECTOR, "#syncSettingsModal .syncSettingsOk").click()
                self.assertIn("Scene 2", session.run("return window.mainApp.syncBinderView.syncDataStr;"))

                with open(self.script, "a", encoding="utf-8") as script:
                    script.write(document + "\t0\n")
                self.menu(session, "File", "saveDoc")
                wait_until(lambda: os.path.exists(document + ".orvelzip"), 60, "the timeline saved")
                # The package is written after the timeline's file appears, so its stamp is
                # waited for. The Save wrote the package, nothing outside changed, and the
                # previous file is the package's own backup.
                scrivx = os.path.join(shared, "Shared.scrivx")
                wait_until(lambda: ElementTree.parse(scrivx).getroot().get("Modified") is not None, 60, "the package saved")
                self.assertEqual(files_below(outside), before)
                backup = os.path.join(shared, "Files", "binder.autosave")
                self.assertFalse(os.path.islink(backup))
                self.assertEqual(ElementTree.parse(backup).getroot().tag, "ScrivenerProject")
            except Exception:
                sys.stderr.write(session.log_tail())
                raise

    def new_timeline(self, session):
        session.driver.set_window_size(1280, 800)
        session.wait_for_welcome()
        session.choose_template("Basic")

    def answer_chooser(self, session, package):
        with open(self.script, "a", encoding="utf-8") as script:
            script.write(package + "\n")
        self.menu(session, "Sync", "syncChooseProject", "syncChoose")
        wait_until(lambda: os.path.getsize(self.script) == 0, 60, "the chooser's answer taken")

    def shoot(self, session, name):
        keep = os.environ.get("ORVEL_SYNC_PNGS")
        if keep:
            os.makedirs(keep, exist_ok=True)
            session.run_async(SETTLE)
            path = os.path.join(keep, name)
            self.assertTrue(session.screenshot(path), path)
            print(path)

    def menu(self, session, menu_title, identifier, submenu_entry=None):
        titles = session.driver.find_elements(By.CSS_SELECTOR, "#menuDiv .ovMenuTitle")
        [title] = [t for t in titles if t.text == menu_title]
        title.click()
        session.wait_for("document.querySelectorAll('.ovMenuPopup').length === 1", f"the {menu_title} menu open")
        entry = session.driver.find_element(By.CSS_SELECTOR, f'.ovMenuPopup [data-id="{identifier}"]')
        entry.click()
        if submenu_entry is not None:
            session.wait_for("document.querySelectorAll('.ovMenuPopup').length === 2", f"the {identifier} submenu")
            session.driver.find_element(By.CSS_SELECTOR, f'.ovMenuPopup [data-id="{submenu_entry}"]').click()

    def choose_project(self, session, package):
        with open(self.script, "a", encoding="utf-8") as script:
            script.write(package + "\n")
        self.menu(session, "Sync", "syncChooseProject", "syncChoose")
        session.wait_for("document.querySelectorAll('#syncBinder li.jstree-node').length > 0", "the binder drawn")
        session.wait_for(PANEL_OPEN, "the panel open")
        self.assertEqual(os.path.getsize(self.script), 0, "the chooser took its answer")
        title = session.run("return document.getElementById('syncBinderTitle').textContent;")
        self.assertEqual(title, "Project: Harbour")
        # The counters count the statuses of the data native code sent, as Python reads it.
        data = json.loads(session.run("return window.mainApp.syncBinderView.syncDataStr;"))
        warnings = statuses(data["warningsTree"], {"syncStatusNewItem", "syncStatusConflict", "syncStatusEventDeleted"})
        events = statuses(data["eventsTree"], {"syncStatusItemDeleted", "syncStatusNewEvent"})
        self.assertGreaterEqual(warnings, DOCUMENTS, "every document is new to the timeline")
        counters = session.run(
            "return ['syncBinderWarningsCount', 'syncBinderEventsCount'].map((id) => document.getElementById(id).textContent);"
        )
        self.assertEqual(counters, [str(warnings), str(events)])
        # A project new to the timeline opens its settings.
        session.wait_for(
            "!!document.querySelector('#syncSettingsModal .syncSettingsOk') && document.querySelector('#syncSettingsModal .syncSettingsOk').offsetParent !== null",
            "Project Sync Settings open",
        )
        self.shoot(session, "sync-project-settings.png")
        session.driver.find_element(By.CSS_SELECTOR, "#syncSettingsModal .syncSettingsOk").click()
        session.wait_for("document.querySelector('#syncSettingsModal .syncSettingsOk').offsetParent === null", "the settings closed")
        self.narrow_window(session)

    def narrow_window(self, session):
        """In a window narrower than the binder and the inspector together, the inspector leaves
        the binder whole."""
        self.assertTrue(session.run("return window.mainApp.canvasManager.isInspectorVisible;"), "the inspector is open")
        session.driver.set_window_size(600, 800)
        edges = wait_until(
            lambda: (lambda e: e if e["window"] <= 600 else None)(
                session.run(
                    "return {binder: document.getElementById('syncBinder').getBoundingClientRect().right,"
                    " inspector: document.getElementById('inspector').getBoundingClientRect().left, window: window.innerWidth};"
                )
            ),
            60,
            "the narrow window",
        )
        self.shoot(session, "sync-project-narrow.png")
        self.assertGreaterEqual(edges["inspector"], edges["binder"], edges)
        session.driver.set_window_size(1280, 800)
        session.wait_for("window.innerWidth > 1000", "the wide window again")

    def drop_document(self, session):
        items = binder_items(self.scrivx)
        [(draft, _, _)] = [i for i in items if i[1] == "DraftFolder"]
        [(chapter, _, _)] = [i for i in items if i[2] == "Chapter 1"]
        [(uuid, _, _)] = [i for i in items if i[2] == "Scene 1"]
        # The tree redraws when the new settings' answer arrives; a click on a row being replaced
        # is tried again.
        for folder in (draft, chapter):
            wait_until(lambda: self.open_folder(session, folder), 60, "the folder " + folder + " open")
        session.wait_for(f"!!document.getElementById('{uuid}_anchor')", "Scene 1 shown")
        # A day a pixel, so that the drop point's date is easy to check.
        session.run("window.mainApp.setUnitScale(86400);")
        # The zoom settles before the drag, so the view is not still moving under the pointer.
        session.wait_until_still()
        # The pointer with the view's place where the drop happens (the button's release). The
        # view may move once the new event arrives, and the engine then sends the still pointer
        # a move of its own: only the release is kept.
        session.run(
            "window.__pointer = null;"
            "document.addEventListener('mouseup', (e) => {"
            "  const v = window.mainApp.timelineView;"
            "  const r = document.getElementById('timelineContentUnderHeader').getBoundingClientRect();"
            "  window.__pointer = {x: e.clientX, originX: v.origin.x, left: r.left, unitScale: v.unitScale};"
            "}, {capture: true, once: true});"
        )
        before = {e[0] for e in session.run(EVENTS)}
        wait_until(lambda: self.drag_to_canvas(session, uuid), 60, "a drag from the binder to the canvas")
        # Over the canvas the drag's helper says the document may go there.
        helper = session.run("const i = document.querySelector('#vakata-dnd .jstree-icon'); return i ? i.className : null;")
        self.assertIsNotNone(helper, "a drag helper follows the pointer")
        self.assertIn("jstree-ok", helper)
        ActionChains(session.driver).release().perform()
        created = wait_until(
            lambda: [e for e in session.run(EVENTS) if e[0] not in before] or None, 60, "the event made from the dropped document"
        )
        [(event_id, title, start)] = created
        self.assertEqual(title, "Scene 1")
        # Its start is the date under the pointer, rounded down to the week at a day a pixel.
        view = session.run("return window.__pointer;")
        under = (view["originX"] + (view["x"] - view["left"])) * view["unitScale"]
        days = (under - start) / 86400
        self.assertTrue(0 <= days < 8, f"the start lies {days} days before the date under the pointer")
        self.shoot(session, "sync-project-drop.png")
        return event_id, uuid

    def drag_to_canvas(self, session, uuid):
        """Holds the document's row and moves it over the canvas; a row that the tree replaced
        before the press is looked up again."""
        anchor = session.driver.find_element(By.ID, uuid + "_anchor")
        canvas = session.driver.find_element(By.ID, "timelineContentUnderHeader")
        actions = ActionChains(session.driver)
        actions.move_to_element(anchor).click_and_hold()
        for _ in range(4):
            actions.move_by_offset(40, 0)
        actions.move_to_element(canvas).move_by_offset(-100, 0).move_by_offset(-10, 0)
        actions.perform()
        return True

    def open_folder(self, session, folder):
        state = session.run(f"const n = document.getElementById('{folder}'); return n ? n.classList.contains('jstree-open') : null;")
        if state is False:
            session.driver.find_element(By.CSS_SELECTOR, f'[id="{folder}"] > .jstree-ocl').click()
        return state

    def conflict(self, session, event_id, uuid):
        session.run(
            "ApplicationInterface.setSelectedEventsTitle(window.timelineDocumentId, arguments[0], 'Scene 1 on the timeline');",
            event_id,
        )
        self.wait_title(session, event_id, "Scene 1 on the timeline")
        # The document is retitled while the timeline has the project closed (closing writes the
        # package), and the project is read again when it opens again.
        self.menu(session, "Sync", "syncClose")
        session.wait_for("parseInt(document.getElementById('syncBinder').style.width) === 0", "the panel closed")
        retitle(self.scrivx, uuid, "Scene 1 in the project")
        self.menu(session, "Sync", "syncLatest")
        session.wait_for(PANEL_OPEN, "the panel open again")
        sync = session.wait_for(
            "(() => { const b = document.getElementById('syncBinderSyncButton');"
            " return b.title !== 'Update All' ? [b.title, b.classList.contains('disabled')] : null; })()",
            "the conflict on the sync icon",
        )
        self.assertEqual(sync, ["1 conflict must be resolved", True])
        session.driver.find_element(By.CSS_SELECTOR, '#syncBinder .syncBinderTab[data-tab="1"]').click()
        wait_until(lambda: self.open_folder(session, "conflicts"), 60, "the conflicts open in the warnings tab")
        session.wait_for(f"!!document.getElementById('{uuid}_anchor')", "the conflict in the warnings tab")
        self.shoot(session, "sync-project-conflict.png")
        wait_until(
            lambda: ActionChains(session.driver).context_click(session.driver.find_element(By.ID, uuid + "_anchor")).perform() or True,
            60,
            "a right click on the conflict",
        )
        session.wait_for(
            "!!document.querySelector('.ovMenuPopup [data-id=\"Keep project values\"]')", "the binder's context menu"
        )
        session.driver.find_element(By.CSS_SELECTOR, '.ovMenuPopup [data-id="Keep project values"]').click()
        self.wait_title(session, event_id, "Scene 1 in the project")
        self.menu(session, "Edit", "undo")
        self.wait_title(session, event_id, "Scene 1 on the timeline")

    def drag_event_into_binder(self, session):
        """A new event dragged out of the canvas to the left, over a folder of the binder, becomes
        a document in that folder. The warnings tab is showing: the binder tab comes first."""
        before = {e[0] for e in session.run(EVENTS)}
        session.run(
            "ApplicationInterface.addEvent(window.timelineDocumentId, 'Harbour walk', 'Blue', '', false, window.mainApp.defaultRangeString(), '2 days', '{}');"
        )
        [(event_id, _, _)] = wait_until(
            lambda: [e for e in session.run(EVENTS) if e[0] not in before] or None, 60, "the new event"
        )
        session.run("window.mainApp.timeline.selectEventsWithIDs([arguments[0]]);", event_id)
        self.assertEqual(session.run("return window.mainApp.syncBinderView.activeTab;"), 1)
        marker = session.wait_for(
            f"document.querySelector('.eventDivWrapper[data-id=\"{event_id}\"] .markerSvg')", "the new event drawn"
        )
        binder_right = session.run("return document.getElementById('syncBinder').getBoundingClientRect().right;")
        marker_left = session.run("return arguments[0].getBoundingClientRect().left;", marker)
        actions = ActionChains(session.driver)
        actions.move_to_element(marker).click_and_hold()
        steps = 6
        for _ in range(steps):
            actions.move_by_offset(-int((marker_left - binder_right + 60) / steps), 0)
        actions.perform()
        session.wait_for(
            "window.mainApp.syncBinderView.activeTab === 0 && !window.mainApp.syncBinderView.waitingForRefresh",
            "the binder tab shown for the drag",
        )
        items = binder_items(self.scrivx)
        [(chapter, _, _)] = [i for i in items if i[2] == "Chapter 2"]
        target = session.driver.find_element(By.ID, chapter + "_anchor")
        actions = ActionChains(session.driver)
        actions.move_to_element(target).move_by_offset(5, 0).move_by_offset(5, 0)
        actions.perform()
        label = session.run("const h = document.getElementById('vakata-dnd'); return h ? h.textContent : null;")
        self.assertEqual(label, "Harbour walk", "the drag's helper shows the event's title")
        # A person lets go once the helper shows the tick. Under load the tree may not yet have
        # looked at what lies under the pointer; a one-pixel move, as a hand makes, asks it again.
        nudge = [1]

        def droppable():
            if session.run("return !!document.querySelector('#vakata-dnd .jstree-ok');"):
                return True
            nudge[0] = -nudge[0]
            ActionChains(session.driver).move_by_offset(nudge[0], 0).perform()
            return False

        wait_until(droppable, 60, "the drag's helper to show that the folder takes the event")
        ActionChains(session.driver).release().perform()
        made = wait_until(
            lambda: [i for i in binder_items_in_page(session) if i[1] == "Harbour walk"] or None,
            60,
            "a document for the event in the binder",
        )
        [(_, _, parent)] = made
        self.assertEqual(parent, chapter)
        self.shoot(session, "sync-project-event-dropped.png")

    def wait_title(self, session, event_id, title):
        wait_until(
            lambda: [e for e in session.run(EVENTS) if e[0] == event_id and e[1] == title],
            60,
            f'the event titled "{title}" in the page model',
        )

if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(SyncProject))
    sys.exit(0 if result.wasSuccessful() else 1)
