#!/usr/bin/python3
"""Timeline Settings end to end, through WebKitWebDriver: template_settings_e2e.py <program>

On a new "Basic" timeline the user opens "Timeline Settings", adds a property,
names it and presses OK: the page sends the edited template once, the document applies it as
one undoable step and sends the template back; Undo removes the property again. "Save As
Custom Template..." under the name "My Plot" writes the template file, and the welcome screen of
a new window lists "My Plot" among the custom templates.
"""

import os
import sys
import time
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "webdriver"))

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

from program_session import ProgramSession, wait_until  # noqa: E402

PROGRAM = None
DIALOG = "#editTemplateModal"
NEW_NAME = "Mood \u00e9t\u00e9"

PROPERTY_NAMES = "(window.mainApp.inspectorModel.get('template')?.properties ?? []).map((p) => p.name)"

# Counts the edited templates the page hands to native code, passing each on.
COUNT_UPDATES = """
window.sentTemplates = 0;
const bridge = window.ApplicationInterface;
const send = bridge.updateTemplate;
bridge.updateTemplate = function (...args) { window.sentTemplates++; return send.apply(this, args); };
"""


# The names on the welcome screen's custom template tiles, as drawn.
CUSTOM_TILES = "return [...document.querySelectorAll('#customCollection:not(.hidden) .templateItem .templateLabel')].map((l) => l.textContent);"


def is_disabled(element):
    return "disabled" in (element.get_attribute("class") or "").split()


def shown(session, selector):
    return session.run("return document.querySelector(arguments[0]).style.display === 'block';", selector)


class TemplateSettings(unittest.TestCase):
    def test_property_added_undone_and_template_saved(self):
        started = time.monotonic()
        with ProgramSession(PROGRAM, own_display=True) as session:
            try:
                session.driver.set_window_size(1280, 800)
                self.steps(session)
                session.quit_session()
                self.assertEqual(session.wait_for_exit(), 0, "the program's exit status once its window closed")
            except Exception:
                sys.stderr.write(session.log_tail())
                raise
        print(f"template settings: {time.monotonic() - started:.1f} s")

    def find(self, session, selector):
        return session.driver.find_element(By.CSS_SELECTOR, selector)

    def names(self, session):
        return session.run("return " + PROPERTY_NAMES + ";")

    def open_settings(self, session):
        # What native code runs for the "editTemplate" command.
        session.run("window.mainApp.showEditTemplateModal();")
        wait_until(lambda: shown(session, DIALOG), 60, "Timeline Settings open")

    def steps(self, session):
        session.wait_for_welcome()
        session.choose_template("Basic")
        before = wait_until(lambda: self.names(session), 60, "the template's properties in the page")
        self.assertNotIn(NEW_NAME, before)
        session.run(COUNT_UPDATES)

        self.open_settings(session)
        self.find(session, f'{DIALOG} .ovEditorGroup[data-group="properties"] .ovEditorGroupHeading').click()
        self.find(session, f"{DIALOG} .addItemButton").click()
        name = self.find(session, f"{DIALOG} .ovEditorDetails .nameField")
        self.assertEqual(name.get_attribute("value"), "New Property")
        wait_until(lambda: session.run("return document.activeElement === arguments[0];", name), 60, "the new name focused")
        name.send_keys(NEW_NAME + Keys.TAB)
        items = [item.get_attribute("textContent") for item in session.driver.find_elements(By.CSS_SELECTOR, f"{DIALOG} .ovEditorGroup.open .ovEditorItem")]
        self.assertEqual(items[-1], NEW_NAME, "the list shows the typed name")
        self.find(session, f"{DIALOG} .okButton").click()

        applied = wait_until(lambda: (lambda n: n if NEW_NAME in n else None)(self.names(session)), 60, "the new property in the page's template")
        self.assertEqual(applied, before + [NEW_NAME])
        self.assertFalse(shown(session, DIALOG), "OK closes the editor")
        self.assertEqual(session.run("return window.sentTemplates;"), 1, "one updateTemplate")

        [edit] = [t for t in session.driver.find_elements(By.CSS_SELECTOR, "#menuDiv .ovMenuTitle") if t.text == "Edit"]
        edit.click()
        undo = self.find(session, '.ovMenuPopup [data-id="undo"]')
        wait_until(lambda: not is_disabled(undo), 60, "undo enabled by the edit")
        undo.click()
        undone = wait_until(lambda: (lambda n: n if NEW_NAME not in n else None)(self.names(session)), 60, "the property undone")
        self.assertEqual(undone, before)

        self.open_settings(session)
        self.find(session, f"{DIALOG} .saveCustomTemplateButton").click()
        wait_until(lambda: shown(session, "#enterNameModal"), 60, "the name prompt")
        self.assertTrue(shown(session, DIALOG), "the editor stays open below the prompt")
        field = self.find(session, "#enterNameModal .nameField")
        wait_until(lambda: session.run("return document.activeElement === arguments[0];", field), 60, "the name field focused")
        field.send_keys("My Plot")
        self.find(session, "#enterNameModal .okButton").click()

        data = os.path.join(session.run_dir, "xdg_data_home", "Fernwick Labs", "Orvel Timeline 2", "CustomTemplates")
        path = os.path.join(data, "My Plot.xml")
        wait_until(lambda: os.path.exists(path), 60, path)
        root = ElementTree.parse(path).getroot()
        self.assertIn("My Plot", ElementTree.tostring(root, encoding="unicode"), "the template is named after the file")
        self.assertIsNotNone(root.find("DefaultLayout"), "the display layout goes with the template")
        self.assertTrue(shown(session, DIALOG), "the editor stays open after saving")
        self.find(session, f"{DIALOG} .cancelButton").click()
        wait_until(lambda: not shown(session, DIALOG), 60, "Cancel closing the editor")
        self.assertEqual(session.run("return window.sentTemplates;"), 1, "Cancel sends nothing")

        # File > New opens a window on the welcome screen, which lists the saved template.
        driver = session.driver
        first = driver.current_window_handle
        before = set(driver.window_handles)
        session.run("ApplicationInterface.toolbarItemClick(window.timelineDocumentId, 'newDoc', false);")
        opened = wait_until(lambda: (set(driver.window_handles) - before or {None}).pop(), 60, "a new window")
        driver.switch_to.window(opened)
        session.wait_for_welcome()
        tiles = wait_until(lambda: (lambda names: names if "My Plot" in names else None)(session.run(CUSTOM_TILES)), 60, "My Plot on the welcome screen")
        self.assertEqual(tiles, ["My Plot"], "the one custom template, under the name it was saved with")
        driver.close()
        wait_until(lambda: opened not in driver.window_handles, 60, "the new window closed")
        driver.switch_to.window(first)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(TemplateSettings))
    sys.exit(0 if result.wasSuccessful() else 1)
