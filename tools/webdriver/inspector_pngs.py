#!/usr/bin/python3
"""Writes PNGs of the main window with the inspector open on a selected event, one per tab
(Range, Values, Roles, Links), and one after Edit > Undo chosen while a note was still being
typed into Summary, the Edit menu open again: inspector_pngs.py <program> <out folder>. Needs a
display (scripts/inspector-pngs.sh provides one).
"""

import os
import sys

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
        session.quit_session()
        session.wait_for_exit()


if __name__ == "__main__":
    main()
