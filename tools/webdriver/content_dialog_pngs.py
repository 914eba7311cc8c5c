#!/usr/bin/python3
"""Writes PNGs of "Add Event" and "Manage Entities" on a new "Basic" timeline with two events and
two people, taken through WebKitWebDriver: content_dialog_pngs.py <program> <out folder>. Needs a
display (scripts/content-dialog-pngs.sh provides one).

- add-event.png: Add Event with "Battle" typed and a person in the "Person" role;
- manage-entities.png: Manage Entities on "Person", the first person selected, with a birth event.
"""

import os
import sys

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

from program_session import ProgramSession

SETTLE = (
    "const done = arguments[arguments.length - 1];"
    "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));"
)
ADD_EVENT = "ApplicationInterface.addEvent(window.timelineDocumentId, arguments[0], 'Blue', '', false, arguments[1], '1 day', '{}');"
ADD_PERSON = "ApplicationInterface.addEntity(window.timelineDocumentId, arguments[0], arguments[1], '', '', false, arguments[2]);"


def shoot(session, path):
    session.run_async(SETTLE)
    if not session.driver.get_screenshot_as_file(path):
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

        session.driver.find_element(By.CSS_SELECTOR, '#toolbarDiv [data-id="addEvent"]').click()
        session.wait_for("document.activeElement.id === 'modalInputCatcher'", "Add Event open")
        ActionChains(session.driver).send_keys("Battle").perform()
        session.wait_for("document.querySelector('#addEventModal .titleField').value === 'Battle'", "the typed title")
        session.driver.find_element(By.CSS_SELECTOR, "#addEventModal .addRoleEntityButton").click()
        items = session.driver.find_elements(By.CSS_SELECTOR, ".ovSearchableContextMenu li")
        [li for li in items if li.text == "Ann Marsh"][0].click()
        shoot(session, os.path.join(out, "add-event.png"))
        session.run("window.mainApp.removeExistingModal();")

        session.run("window.mainApp.showManageEntitiesModal();")
        session.wait_for("document.getElementById('manageEntitiesModal').style.display === 'block'", "Manage Entities open")
        heading = [h for h in session.driver.find_elements(By.CSS_SELECTOR, "#manageEntitiesModal .ovEditorGroupHeading") if h.text.strip().startswith("Person")][0]
        heading.click()
        session.wait_for("document.querySelector('#manageEntitiesModal .nameField').value !== ''", "a person selected")
        shoot(session, os.path.join(out, "manage-entities.png"))


if __name__ == "__main__":
    main()
