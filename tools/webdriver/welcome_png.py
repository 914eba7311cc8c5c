#!/usr/bin/python3
"""Writes a PNG of the welcome screen with every list filled: the standard templates, two user
templates and three recent files, and a second one (<out>-examples.png) after "Examples" was
clicked: welcome_png.py <program> <out.png>. Needs a display (scripts/welcome-png.sh provides one).
"""

import os
import sys
from xml.sax.saxutils import escape

from selenium.webdriver.common.by import By

from program_session import ProgramSession

USER_TEMPLATES = ["Court Case", "Family History"]
RECENT = ["/home/user/Documents/Plan.orvelzip", "/home/user/Documents/It's \"Quoted\".orvelzip",
          "/home/user/Novel/Harbour Draft.orvelzip"]


def shoot(session, out):
    # Two frames, so what the page drew is on the screen.
    session.run_async(
        "const done = arguments[arguments.length - 1];"
        "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));"
    )
    if not session.screenshot(out):
        sys.exit("no screenshot was taken")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, out = sys.argv[1], os.path.abspath(sys.argv[2])
    session = ProgramSession(program)
    data = os.path.join(session.run_dir, "xdg_data_home", "Fernwick Labs", "Orvel Timeline 2")
    os.makedirs(os.path.join(data, "CustomTemplates"))
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web", "Basic.xml"),
              encoding="utf-8") as text:
        template = text.read()
    for name in USER_TEMPLATES:
        with open(os.path.join(data, "CustomTemplates", name + ".xml"), "w", encoding="utf-8") as made:
            made.write(template)
    with open(os.path.join(data, "RecentFiles.xml"), "w", encoding="utf-8") as made:
        made.write('<?xml version="1.0" encoding="UTF-8"?>\n<RecentFileList>')
        made.write("".join(f"<RecentFile>{escape(path)}</RecentFile>" for path in RECENT))
        made.write("</RecentFileList>\n")
    with session:
        session.driver.set_window_size(1280, 800)
        session.wait_for_welcome()
        session.wait_for(
            f"document.querySelectorAll('.collection .templateItem').length === {9 + len(USER_TEMPLATES)}"
            f" && document.querySelectorAll('#fileListRecent .fileListItem').length === {len(RECENT)}",
            "the templates, user templates and recent files on the welcome screen",
        )
        shoot(session, out)
        # The examples, as the user sees them after clicking "Examples".
        session.driver.find_element(By.ID, "navItemExamples").click()
        session.wait_for(
            "document.querySelectorAll('#fileListRecent .fileListItem').length === 3"
            " && document.querySelector('#fileListRecent .fileListItem').textContent === 'World Inventions'",
            "the examples",
        )
        shoot(session, out.replace(".png", "-examples.png"))
        session.quit_session()
        session.wait_for_exit()
    print(out)


if __name__ == "__main__":
    main()
