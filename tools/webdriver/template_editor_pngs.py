#!/usr/bin/python3
"""Writes PNGs of the "Timeline Settings" and "Edit Calendar" editors on a new "Basic" timeline,
taken through WebKitWebDriver: template_editor_pngs.py <program> <out folder>. Needs a display
(scripts/template-editor-pngs.sh provides one).

- settings-range.png: the editor as it opens, on the date range;
- settings-property.png: a list property with its options;
- settings-entity.png: an entity type with its roles, one just added;
- settings-entity-icons.png: the same with the icon popover open;
- settings-colors.png: a colour with the swatch palette;
- edit-calendar.png: the calendar editor over it, on the weekdays.
"""

import os
import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from program_session import STEP_LIMIT, ProgramSession, wait_until

# Two frames, so what the page drew is on the screen.
SETTLE = (
    "const done = arguments[arguments.length - 1];"
    "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));"
)
DIALOG = "#editTemplateModal"


def shoot(session, path):
    session.run_async(SETTLE)
    if not session.screenshot(path):
        sys.exit("no screenshot was taken: " + path)
    print(path)


def click(session, selector):
    # Lists slide open and shut over their neighbours; the click waits for its target.
    wait_until(
        lambda: (lambda e: e.is_displayed() and e.is_enabled())(session.driver.find_element(By.CSS_SELECTOR, selector)),
        STEP_LIMIT,
        selector,
    )
    session.driver.find_element(By.CSS_SELECTOR, selector).click()


def open_group(session, dialog, group):
    click(session, f'{dialog} .ovEditorGroup[data-group="{group}"] .ovEditorGroupHeading')
    list_ = f"document.querySelector('{dialog} .ovEditorGroup.open[data-group=\"{group}\"] .ovEditorItems')"
    session.wait_for(f"!!{list_} && getComputedStyle({list_}).height === {list_}.style.height", f"the {group} group open")


def select_item(session, dialog, index):
    items = session.driver.find_elements(By.CSS_SELECTOR, f"{dialog} .ovEditorGroup.open .ovEditorItem")
    item = items[min(index, len(items) - 1)]
    item.click()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, out = sys.argv[1], os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    with ProgramSession(program) as session:
        session.driver.set_window_size(1280, 800)
        session.wait_for_welcome()
        session.choose_template("Basic")
        session.wait_for("(window.mainApp.inspectorModel.get('template')?.rangeProperties ?? []).length > 0", "the template in the page")
        # What native code runs for the "editTemplate" command.
        session.run("window.mainApp.showEditTemplateModal();")
        session.wait_for(f"document.querySelector('{DIALOG}').style.display === 'block'", "Timeline Settings open")
        shoot(session, os.path.join(out, "settings-range.png"))

        # The page is given a list property with options, as the user would make one.
        open_group(session, DIALOG, "properties")
        click(session, f"{DIALOG} .addItemButton")
        session.wait_for("document.activeElement.classList.contains('nameField')", "the new property's name focused")
        # Down opens the type list on "Single-line Text"; two more reach "List of options".
        session.run("arguments[0].focus();", session.driver.find_element(By.CSS_SELECTOR, f"{DIALOG} .bselect.typeDropdown"))
        session.driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER)
        click(session, f"{DIALOG} .addOptionButton")
        click(session, f"{DIALOG} .addOptionButton")
        shoot(session, os.path.join(out, "settings-property.png"))

        open_group(session, DIALOG, "types")
        select_item(session, DIALOG, 0)
        click(session, f"{DIALOG} .addRoleButton")
        shoot(session, os.path.join(out, "settings-entity.png"))
        click(session, f"{DIALOG} .typeIconButton")
        session.wait_for("document.querySelectorAll('.iosIconPicker .iosIcon').length === 90", "the icon popover")
        shoot(session, os.path.join(out, "settings-entity-icons.png"))
        click(session, ".iosPopoverBackdrop")

        open_group(session, DIALOG, "colors")
        select_item(session, DIALOG, 1)
        shoot(session, os.path.join(out, "settings-colors.png"))

        open_group(session, DIALOG, "rangeProperties")
        click(session, f"{DIALOG} .editCalendarButton")
        session.wait_for("document.querySelector('#editCalendarModal').style.display === 'block'", "Edit Calendar open")
        open_group(session, "#editCalendarModal", "weekdays")
        select_item(session, "#editCalendarModal", 1)
        shoot(session, os.path.join(out, "edit-calendar.png"))
        session.quit_session()


if __name__ == "__main__":
    main()
