#!/usr/bin/python3
"""Writes PNGs of "Add Event" and "Manage Entities" on a new "Basic" timeline with two events and
two people, taken through WebKitWebDriver: content_dialog_pngs.py <program> <out folder>. Needs a
display (scripts/content-dialog-pngs.sh provides one).

- add-event-view.png: the view with the two events, before Add Event opens over them;
- add-event.png: Add Event with "Battle" typed and a person in the "Person" role, its dates the
  date at the view's centre;
- add-event-time-alone.png: Add Event with the time "14:00" typed alone into Start, which is no
  date: the field is marked and "Add Event" disabled;
- manage-entities.png: Manage Entities on "Person", the first person selected, with a birth date;
- display-settings.png: Display Settings with "Tags" in the left column;
- import-csv.png, export-csv.png: the separated-text import's second page and the export;
- notifications.png: the Notifications panel with two suggestions and two reminders;
- tips.png: the second "Getting Started" tip;
- add-bookmark.png, shift-events.png, find-replace.png: the small prompts (Enter Name, Enter
  Duration, Find And Replace);
- new-parent-question.png: the question Add Event asks before "Harbour opens" takes its first
  child, after Escape was pressed on the keyboard: it stays until answered.
"""

import os
import sys

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from program_session import ProgramSession

SETTLE = (
    "const done = arguments[arguments.length - 1];"
    "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));"
)
ADD_EVENT = "ApplicationInterface.addEvent(window.timelineDocumentId, arguments[0], 'Blue', '', false, arguments[1], '1 day', '{}');"
LENS_CENTRED = (
    "(() => { const v = window.mainApp.timelineView;"
    " return Math.abs((v.contextLeftLensPixel + v.contextRightLensPixel) / 2 - v.viewport.width / 2) < 1; })()"
)
ADD_PERSON = "ApplicationInterface.addEntity(window.timelineDocumentId, arguments[0], arguments[1], '', '', false, arguments[2]);"


def shoot(session, path):
    session.run_async(SETTLE)
    if not session.screenshot(path):
        sys.exit("no screenshot was taken: " + path)
    print(path)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, out = sys.argv[1], os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    with ProgramSession(program) as session:
        session.driver.set_window_size(1280, 900)
        session.wait_for_welcome()
        session.choose_template("Basic")
        person = session.wait_for(
            "(window.mainApp.inspectorModel.get('template').types || []).find((t) => t.name === 'Person')?.typeId",
            "the template in the page",
        )
        session.run(ADD_EVENT, "Harbour opens", "3 May 1850")
        session.run(ADD_EVENT, "Storm", "9 May 1850")
        session.run(ADD_PERSON, "Ann Marsh", person, "12 Feb 1821")
        session.run(ADD_PERSON, "Ben Carter", person, "")
        session.wait_for("window.mainApp.timeline.entities().length === 2 && window.mainApp.timeline.events().length === 2", "the events and people")
        # The view moves to the added events for a second: Add Event opens over the view at rest,
        # with both events drawn (under the dialog, at the view's centre).
        session.wait_for("document.querySelectorAll('.eventDivWrapper').length === 2", "the two events drawn")
        # The context bar slides its lens back to the middle half a second after the view stops.
        session.wait_for(LENS_CENTRED, "the context bar's lens back in the middle")
        session.wait_until_still()
        shoot(session, os.path.join(out, "add-event-view.png"))

        session.driver.find_element(By.CSS_SELECTOR, '#toolbarDiv [data-id="addEvent"]').click()
        session.wait_for("document.activeElement.id === 'modalInputCatcher'", "Add Event open")
        ActionChains(session.driver).send_keys("Battle").perform()
        session.wait_for("document.querySelector('#addEventModal .titleField').value === 'Battle'", "the typed title")
        session.driver.find_element(By.CSS_SELECTOR, "#addEventModal .addRoleEntityButton").click()
        items = session.driver.find_elements(By.CSS_SELECTOR, ".ovSearchableContextMenu li")
        [li for li in items if li.text == "Ann Marsh"][0].click()
        shoot(session, os.path.join(out, "add-event.png"))
        start = session.driver.find_element(By.CSS_SELECTOR, "#addEventModal .startField")
        start.click()
        start.send_keys(Keys.CONTROL, "a")
        start.send_keys("14:00")
        session.wait_for("document.querySelector('#addEventModal .addEventButton').disabled", "Add Event disabled")
        shoot(session, os.path.join(out, "add-event-time-alone.png"))
        session.run("window.mainApp.removeExistingModal();")

        session.run("window.mainApp.showManageEntitiesModal();")
        session.wait_for("document.getElementById('manageEntitiesModal').style.display === 'block'", "Manage Entities open")
        heading = [h for h in session.driver.find_elements(By.CSS_SELECTOR, "#manageEntitiesModal .ovEditorGroupHeading") if h.text.strip().startswith("Person")][0]
        heading.click()
        session.wait_for("document.querySelector('#manageEntitiesModal .nameField').value !== ''", "a person selected")
        shoot(session, os.path.join(out, "manage-entities.png"))
        session.run("window.mainApp.removeExistingModal();")

        session.run("window.mainApp.showDisplaySettingsModal();")
        session.wait_for("document.getElementById('displaySettingsModal').style.display === 'block'", "Display Settings open")
        session.run("window.mainApp.dialogView('displaySettingsModal').moveItem('Tags', 'left', null);")
        shoot(session, os.path.join(out, "display-settings.png"))
        session.run("window.mainApp.removeExistingModal();")

        session.run("window.mainApp.showImportCsvFirstModal();")
        session.run(
            "const template = window.mainApp.inspectorModel.get('template');"
            "const data = btoa(JSON.stringify([['Title', 'Date (UTC)', 'Notes'], template]));"
            "window.mainApp.showImportCsvSecondModal(data);"
        )
        session.wait_for("document.querySelectorAll('#importCsvModal .csvColumnRow').length === 3", "the import's second page")
        shoot(session, os.path.join(out, "import-csv.png"))
        session.run("window.mainApp.removeExistingModal();")
        session.run("window.mainApp.showExportCSV();")
        session.wait_for("document.getElementById('exportCsvModal').style.display === 'block'", "Export to CSV open")
        shoot(session, os.path.join(out, "export-csv.png"))
        session.run("window.mainApp.removeExistingModal();")

        session.run("window.mainApp.timeline.update({todos: [{id: 'a', text: 'Check the tide tables', complete: true}, {id: 'b', text: 'Ask about the lighthouse', complete: false}], suggestions: [{id: 'generic_add_event', complete: true}, {id: 'generic_assign_person', complete: false}]});")
        session.run("window.mainApp.showNotifications();")
        session.wait_for("!!document.querySelector('.ovNotifications .todoRow')", "the Notifications panel")
        shoot(session, os.path.join(out, "notifications.png"))
        session.run("window.mainApp.notificationManager.hide();")

        session.run("window.mainApp.showOnboardingModal('first-time-user');")
        session.wait_for("document.getElementById('onboardingModal').style.display === 'block'", "the tips dialog")
        session.driver.find_element(By.CSS_SELECTOR, "#onboardingModal .nextButton").click()
        shoot(session, os.path.join(out, "tips.png"))
        session.run("window.mainApp.removeExistingModal();")

        for show, slot, name in (
            ("showAddBookmarkModal", "enterNameModal", "add-bookmark.png"),
            ("showShiftEventsModal", "enterDurationModal", "shift-events.png"),
            ("showFindReplaceModal", "findReplaceModal", "find-replace.png"),
        ):
            session.run(f"window.mainApp.{show}();")
            session.wait_for(f"document.getElementById('{slot}').style.display === 'block'", slot)
            shoot(session, os.path.join(out, name))
            session.run("window.mainApp.removeExistingModal();")

        # Add Event with a parent that has no children yet; Escape, pressed on the keyboard as a
        # user would, leaves the question.
        session.driver.find_element(By.CSS_SELECTOR, '#toolbarDiv [data-id="addEvent"]').click()
        session.wait_for("document.activeElement === document.querySelector('#addEventModal .titleField')", "Add Event open")
        ActionChains(session.driver).send_keys("Pilot boards").perform()
        session.driver.find_element(By.CSS_SELECTOR, "#addEventModal .parentHolder .bselect").click()
        session.wait_for("document.querySelector('#addEventModal .parentHolder .bselect').classList.contains('open')", "the Parent list")
        ActionChains(session.driver).send_keys("Harbour", Keys.ENTER).perform()
        session.driver.find_element(By.CSS_SELECTOR, "#addEventModal .addEventButton").click()
        session.wait_for("document.getElementById('newParentModal').style.display === 'block'", "the New Parent question")
        session.run("window.e2eEscapes = 0; document.addEventListener('keydown', (e) => { if (e.key === 'Escape') window.e2eEscapes += 1; }, true);")
        session.press_in_window("Orvel Timeline 2 - Untitled", "Escape")
        session.wait_for("window.e2eEscapes === 1", "Escape reaching the page")
        shoot(session, os.path.join(out, "new-parent-question.png"))
        session.driver.find_element(By.CSS_SELECTOR, "#newParentModal .noButton").click()


if __name__ == "__main__":
    main()
