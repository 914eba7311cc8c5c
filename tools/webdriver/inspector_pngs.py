#!/usr/bin/python3
"""Writes PNGs of the main window with the inspector open on a selected event, one per tab
(Range, Values, Roles, Links), one after Edit > Undo chosen while a note was still being typed
into Summary, the Edit menu open again, and one of the event's details after a note typed into
Summary and left was undone with Ctrl+Z: inspector_pngs.py <program> <out folder>. Needs a display
(scripts/inspector-pngs.sh provides one).
"""

import os
import sys

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from program_session import ProgramSession

ADD_EVENT = (
    "ApplicationInterface.addEvent(window.timelineDocumentId, arguments[0], arguments[1], '', false, "
    "arguments[2], '3 days', '{}');"
)


def settle(session):
    session.run_async(
        "const done = arguments[arguments.length - 1];"
        "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));"
    )


def undo_beside_a_note(session, out):
    """The colour set to Green, a note typed into Summary and, with the note still in the field,
    Edit > Undo: the note goes, the colour stays, and the Edit menu offers Redo."""
    session.driver.find_element(By.CSS_SELECTOR, "#inspector .ovInspectorColorRow .bselect").click()
    [green] = [li for li in session.driver.find_elements(By.CSS_SELECTOR, "#inspector .ovInspectorColorRow li") if li.text.strip() == "Green"]
    green.click()
    session.wait_for("window.mainApp.inspectorModel.get('eventData').color === 'Green'", "the colour Green")
    # The list slides shut before the tabs under it take clicks.
    session.wait_for(
        "getComputedStyle(document.querySelector('#inspector .ovInspectorColorRow .bselect-list')).display === 'none'",
        "the colour list closed",
    )
    session.driver.find_element(By.CSS_SELECTOR, '#inspector .ovInspectorTab[data-tab="values"]').click()
    summary = session.driver.find_element(By.CSS_SELECTOR, "#inspector .ovInspectorProperty-multitext textarea")
    summary.click()
    summary.send_keys(Keys.CONTROL, "a")
    summary.send_keys("Rain all day.")
    session.click_menu_item("Edit", "undo")
    session.wait_for("window.appToolbar.isIdentifierEnabled('redo')", "Redo offered after the undo")
    session.wait_until_still()
    session.driver.find_element(By.XPATH, "//*[@id='menuDiv']//*[contains(@class, 'ovMenuTitle')][.='Edit']").click()
    session.wait_for("document.querySelectorAll('.ovMenuPopup').length === 1", "the Edit menu open")
    settle(session)
    if not session.screenshot(out):
        sys.exit("no screenshot was taken")
    print(out)


def undone_note_in_details(session, out):
    """The selected event's details opened with its +, a note typed into Summary and the field left
    by a click on the event, then Ctrl+Z pressed on the display's keyboard: the note is gone from
    the inspector and from the details, which read as before it was typed."""
    event = session.run("return window.mainApp.timeline.selectedEvents[0];")
    wrapper = f'.eventDivWrapper[data-id="{event}"]'
    title = session.driver.find_element(By.CSS_SELECTOR, wrapper + " .eventTitle")
    title.click()
    session.wait_for("document.querySelectorAll('.ovMenuPopup').length === 0", "the Edit menu closed")
    more = session.driver.find_element(By.CSS_SELECTOR, wrapper + " .showMoreSpan")
    ActionChains(session.driver).move_to_element(title).move_to_element(more).click().perform()
    details = f"(document.querySelector('{wrapper} .expandedWrapper') || {{}}).textContent || ''"
    session.wait_for(f"{details}.includes('Summary')", "the details open")
    session.driver.find_element(By.CSS_SELECTOR, '#inspector .ovInspectorTab[data-tab="values"]').click()
    summary = session.driver.find_element(By.CSS_SELECTOR, "#inspector .ovInspectorProperty-multitext textarea")
    summary.click()
    summary.send_keys(Keys.CONTROL, "a")
    summary.send_keys("Rain all day.")
    session.driver.find_element(By.CSS_SELECTOR, wrapper + " .eventTitle").click()
    session.wait_for(f"{details}.includes('Rain all day.')", "the note in the details")
    session.press_in_window("Orvel Timeline 2 - Untitled", "Control_L", "z")
    session.wait_for("document.querySelector('#inspector .ovInspectorProperty-multitext textarea').value === ''", "the note undone")
    session.wait_until_still()
    settle(session)
    if not session.screenshot(out):
        sys.exit("no screenshot was taken")
    print(out)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, folder = sys.argv[1], os.path.abspath(sys.argv[2])
    os.makedirs(folder, exist_ok=True)
    with ProgramSession(program) as session:
        session.driver.set_window_size(1280, 800)
        session.wait_for_welcome()
        session.choose_template("Basic")
        if session.run("return !window.mainApp.canvasManager.isInspectorVisible;"):
            session.driver.find_element(By.CSS_SELECTOR, '#toolbarDiv [data-id="inspector"]').click()
        session.wait_for("parseFloat(document.getElementById('inspector').style.width) >= 200", "the inspector open")
        session.run(ADD_EVENT, "Harbour opens", "Red", "1 Jan 2000")
        session.wait_for("window.mainApp.timeline.selectedEvents.length === 1", "the first event")
        first = session.run("return window.mainApp.timeline.selectedEvents[0];")
        session.run(ADD_EVENT, "First ship arrives", "Blue", "10 Jan 2000")
        session.wait_for(f"window.mainApp.timeline.selectedEvents[0] !== '{first}'", "the second event")
        second = session.run("return window.mainApp.timeline.selectedEvents[0];")
        ids = "window.timelineDocumentId, arguments[0]"
        session.run(f"ApplicationInterface.selectedEventsAddPredecessor({ids}, arguments[1], '2 days', true, window.mainApp.inspectorModel.firstRangePropertyId());", second, first)
        session.run(f"ApplicationInterface.selectedEventsAddTags({ids}, 'harbour');", second)
        session.run(f"ApplicationInterface.selectedEventsAddTags({ids}, 'ships');", second)
        session.run(f"ApplicationInterface.selectedEventsAddExternalLink({ids}, 'https://example.org/harbour', 'Harbour history');", second)
        session.wait_for(
            "document.querySelectorAll('#inspector .ovInspectorLinks .ovInspectorListItem').length === 1",
            "the inspector showing the edits",
        )
        session.wait_until_still()
        for tab in ("range", "values", "roles", "links"):
            session.driver.find_element(By.CSS_SELECTOR, f'#inspector .ovInspectorTab[data-tab="{tab}"]').click()
            settle(session)
            out = os.path.join(folder, f"inspector-{tab}.png")
            if not session.screenshot(out):
                sys.exit("no screenshot was taken")
            print(out)
        undo_beside_a_note(session, os.path.join(folder, "inspector-undo-beside-note.png"))
        undone_note_in_details(session, os.path.join(folder, "inspector-undone-note-details.png"))
        session.quit_session()
        session.wait_for_exit()


if __name__ == "__main__":
    main()
