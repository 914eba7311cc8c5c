#!/usr/bin/python3
"""Writes PNGs of the page's toolbar and its neighbours, taken through WebKitWebDriver:
toolbar_pngs.py <program> <out folder>. Needs a display (scripts/toolbar-pngs.sh provides one).

- welcome.png: the welcome screen with one custom template;
- file-menu.png: the main window of a new "Basic" timeline with the File menu open;
- toolbar-selection.png: the same window with two events, one of them found by the toolbar's
  search field and selected, so the selection's and the search's items are enabled;
- filter-bar.png: the same window with the filter bar showing two conditions.
"""

import base64
import json
import os
import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from program_session import SOURCE_DIR, ProgramSession

# Two frames, so what the page drew is on the screen.
SETTLE = (
    "const done = arguments[arguments.length - 1];"
    "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));"
)


def b64(value):
    return base64.b64encode(json.dumps(value).encode("utf-8")).decode("ascii")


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
        session.driver.set_window_size(1280, 800)
        session.wait_for_welcome()
        # Native code sends no welcome lists yet: the page is given them as native code will.
        with open(os.path.join(SOURCE_DIR, "web", "Templates.json"), encoding="utf-8") as text:
            standard = text.read()
        session.run(
            "window.welcomeScreen.setStandardTemplates(arguments[3]);"
            "window.welcomeScreen.setCustomTemplates(arguments[0]);"
            "window.welcomeScreen.setExampleFiles(arguments[1]);"
            "window.welcomeScreen.setRecentFiles(arguments[2]);",
            json.dumps([{"name": "My Novel Plan", "icon": "fa-book"}]),
            json.dumps([{"name": "World Inventions", "url": "World Inventions.orvel2"}]),
            b64([{"name": "Plot.orvelzip", "url": "/home/user/Plot.orvelzip", "icon": ""}]),
            standard,
        )
        shoot(session, os.path.join(out, "welcome.png"))

        session.choose_template("Basic")
        session.driver.find_element(By.CSS_SELECTOR, "#menuDiv .ovMenuTitle").click()
        session.wait_for("document.querySelectorAll('.ovMenuPopup').length === 1", "the File menu open")
        shoot(session, os.path.join(out, "file-menu.png"))
        session.driver.find_element(By.CSS_SELECTOR, "#bounds").click()

        # Two events, then the search field typed into as a user would: native code searches and
        # selects the first match, and enables the find steps.
        for title, date in (("Launch", "1 Jan 2000"), ("Landing", "9 Jan 2000")):
            session.run(
                "ApplicationInterface.addEvent(window.timelineDocumentId, arguments[0], 'Blue', '', false, "
                "arguments[1], '2 days', '{}');",
                title,
                date,
            )
        session.wait_for("window.mainApp.timeline.flattenedEventList().length === 2", "the two events")
        search = session.driver.find_element(By.ID, "toolbarText-search-input")
        search.click()
        search.send_keys("Launch" + Keys.ENTER)
        session.wait_for(
            "!document.querySelector('#toolbarDiv [data-id=\"findNext\"]').classList.contains('disabled') && "
            "!document.querySelector('#toolbarDiv [data-id=\"delete\"]').classList.contains('disabled')",
            "the find steps and Delete enabled",
        )
        shoot(session, os.path.join(out, "toolbar-selection.png"))
        search.clear()
        session.driver.find_element(By.CSS_SELECTOR, "#bounds").click()

        # The document's filter commands arrive with their own work; the page is given the update
        # native code will send for a filter of two conditions.
        filters = [
            {"uniqueId": "f1", "logic": "", "negate": "", "scope": "Title", "value": "Launch"},
            {"uniqueId": "f2", "logic": "OR", "negate": "NOT", "scope": "Color", "value": "Blue"},
        ]
        session.run("window.mainApp.loadNewData(arguments[0]);", b64({"filters": filters}))
        session.run("window.mainApp.showFilterBar(0);")
        session.wait_for(
            "document.querySelectorAll('#filterBarDiv .filterBarItem').length === 2 && "
            "document.getElementById('filterBarDiv').classList.contains('visibleFilter')",
            "the filter bar with two conditions",
        )
        shoot(session, os.path.join(out, "filter-bar.png"))
        session.quit_session()
        session.wait_for_exit()


if __name__ == "__main__":
    main()
