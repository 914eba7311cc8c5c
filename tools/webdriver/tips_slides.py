#!/usr/bin/python3
"""Makes the tips slides: tips_slides.py <program> <artwork-tool> <table.json> <web folder> [set[:from-to]...]

Each set of the table runs on a fresh start of the program (in its test mode, driven through
WebKitWebDriver); each slide's steps run on top of the slides before it, as a user's clicks and
keys, its caption is shown in the page, and once the page has settled its picture becomes
"<set>/Teardown.NNN.png" under <web folder>, as an 8-bit palette PNG (artwork-tool palette).
Sets, or ranges of a set's slides, may be named to make only those; the slides before a range
still run, so its pictures show what they show in the whole set. Needs a display
(scripts/tips-slides.sh provides one).

Steps, one action each:
  {"example": name, "box": title}   Examples on the welcome screen, then the example; a native
                                    message box of that title that opening shows is answered
                                    with Enter
  {"template": name}                the template's tile on the welcome screen, then its Choose
  {"menu": title}                   the menu bar's menu of that title open (a click on the open
                                    title, {"click": "#menuDiv .ovMenuTitle.open"}, closes it)
  {"menu": title, "choose": [ids]}  the menu, then its entries by command (submenus on the way)
  {"menu": title, "point": [ids]}   the menu left open, the pointer on those entries
  {"toolbar": id}                   a click on the toolbar item of that command
  {"select": [titles]}              a click on the first event, Ctrl+click on the others
  {"click": css, "text": t}         a click on the first element that shows the text (any without
                                    "text"); "modifier": "ctrl" or "shift", "double": true, or
                                    "at": [x, y], that far from its centre
  {"hover": css, "text": t}         the pointer over it (the picture keeps the pointer there)
  {"drag": css, "text": t, "by": [dx, dy]}   press on it, move by the offset, release;
                                    "from": [x, y] presses that far from its centre
  {"scroll": css, "by": [dx, dy]}   the mouse wheel turned over it
  {"type": text, "into": css}       a click into the field (unless it has the focus), then the
                                    text typed; "replace": true types over what it holds
  {"choose": value, "in": css}      that option of a select field, as its list would
  {"keys": "Ctrl+Right"}            keys pressed in the page (a chord, or a list of them)
  {"window": "new" | "first"}       go on in the window the program opened last, or in the
                                    first of the set's windows still open
  {"highlight": title}              a frame around the toolbar item with that title (null: none)
  {"frame": css}                    a frame around the first element of the selector
  {"wait": expression}              until the page expression is true
"""

import ctypes
import gi
import json
import os
import re
import subprocess
import sys
import tempfile

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from program_session import REPAINT_START, REPAINT_STOP, STEP_LIMIT, ProgramSession, wait_until

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

WIDTH, HEIGHT = 1024, 700

# The caption: a bar of one line, text only, laid along the bottom of the page while the picture
# of the page is taken (transparent then), then pictured on its own.
SHOW_CAPTION = """
let bar = document.getElementById("tipsSlideCaption");
if (!bar) {
  bar = document.createElement("div");
  bar.id = "tipsSlideCaption";
  document.body.appendChild(bar);
}
bar.style.cssText = "position:fixed;left:0;right:0;bottom:0;z-index:2147483647;height:49px;box-sizing:border-box;" +
  "padding:14px 24px;white-space:nowrap;overflow:hidden;background:rgb(35,50,70);color:#fff;" +
  "font:18px/21px sans-serif;text-align:center;opacity:0;";
bar.textContent = arguments[0];
return bar;
"""

# The first element of the selector that shows the text: one whose text is the text, else one
# whose text holds it; null when none is drawn.
FIND = """
const [selector, text] = arguments;
const shown = Array.from(document.querySelectorAll(selector)).filter((e) => e.getClientRects().length > 0);
if (text === null) return shown[0] || null;
const own = (e) => e.textContent.replace(/\\s+/g, " ").trim();
return shown.find((e) => own(e) === text) || shown.find((e) => own(e).includes(text)) || null;
"""

# A frame around the toolbar item with the given title, or around the first element of a
# selector; none for null.
HIGHLIGHT = """
const [title, selector] = arguments;
document.querySelectorAll("[data-tips-highlight]").forEach((e) => { e.style.outline = ""; delete e.dataset.tipsHighlight; });
if (title === null && selector === null) return true;
const target = selector !== null ? document.querySelector(selector) :
  document.querySelector('#toolbarDiv [title="' + title + '"]');
if (!target) return false;
target.dataset.tipsHighlight = "1";
target.style.outline = "3px solid #e5576b";
target.style.outlineOffset = "1px";
return true;
"""

TWO_FRAMES = (
    "const done = arguments[arguments.length - 1];"
    "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));"
)

# The welcome screen has its lists once native code has sent them: the standard templates and
# the examples.
WELCOME_FILLED = (
    "!!window.welcomeScreen && document.querySelectorAll('#standardCollection .templateItem').length > 0"
    " && window.welcomeScreen.exampleFiles.length > 0"
)
DOCUMENT_LOADED = "!!window.mainApp && document.body.classList.contains('loaded')"

EVENT_TITLES = ".eventDivWrapper .eventTitle, .relationshipEventDiv .eventTitle"

# Whether a click at the element's centre would reach it: not scrolled out under the view's
# header, nor covered.
REACHABLE = """
const e = arguments[0];
const r = e.getBoundingClientRect();
const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
return !!hit && (hit === e || e.contains(hit) || hit.contains(e));
"""

MODIFIERS = {"Ctrl": Keys.CONTROL, "Shift": Keys.SHIFT, "Alt": Keys.ALT}
KEY_NAMES = {
    "Enter": Keys.ENTER, "Escape": Keys.ESCAPE, "Tab": Keys.TAB, "Delete": Keys.DELETE, "Backspace": Keys.BACKSPACE,
    "Left": Keys.ARROW_LEFT, "Right": Keys.ARROW_RIGHT, "Up": Keys.ARROW_UP, "Down": Keys.ARROW_DOWN,
    "Home": Keys.HOME, "End": Keys.END, "F3": Keys.F3,
}


class SlideError(RuntimeError):
    pass


def settle(session):
    """Waits until the page has stopped changing, then for two frames: what a step started (a
    list native code sends, a view's animation, a panel sliding open) is in the picture."""
    session.wait_until_still()
    session.run_async(TWO_FRAMES)


def find(session, selector, text=None, limit=STEP_LIMIT):
    what = f'"{text}" in {selector}' if text is not None else selector
    return wait_until(lambda: session.run(FIND, selector, text), limit, what)


def click(session, element, modifier=None, double=False):
    chain = ActionChains(session.driver)
    if modifier:
        chain.key_down(MODIFIERS[modifier.capitalize()])
    if double:
        chain.double_click(element)
    else:
        chain.click(element)
    if modifier:
        chain.key_up(MODIFIERS[modifier.capitalize()])
    chain.perform()


def press(session, chord):
    """A chord such as "Ctrl+Shift+1" or "Enter", pressed where the page has its focus."""
    *mods, key = chord.split("+") if chord != "+" else ["+"]
    chain = ActionChains(session.driver)
    for mod in mods:
        chain.key_down(MODIFIERS[mod])
    chain.send_keys(KEY_NAMES.get(key, key.lower() if mods else key))
    for mod in reversed(mods):
        chain.key_up(MODIFIERS[mod])
    chain.perform()


# Native message boxes: the program's own windows beside the document windows. WebDriver sees
# only pages, so a box is found in the X server's window list and answered as its user would,
# with Enter on its default button.

def native_window(title):
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    found = re.search(r'(0x[0-9a-f]+) "' + re.escape(title) + '"', tree)
    return int(found.group(1), 16) if found else None


def press_enter_in(window):
    x11 = ctypes.CDLL("libX11.so.6")
    xtest = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    display = x11.XOpenDisplay(None)
    if not display:
        raise SlideError("could not open the X display")
    revert_to_parent, return_key = 2, 0xFF0D
    # No window manager gives the box the focus: it is given here, as a click on it would.
    x11.XSetInputFocus(display, window, revert_to_parent, 0)
    code = x11.XKeysymToKeycode(display, return_key)
    xtest.XTestFakeKeyEvent(display, code, 1, 0)
    xtest.XTestFakeKeyEvent(display, code, 0, 0)
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)


def answer_box(title):
    window = wait_until(lambda: native_window(title), STEP_LIMIT, f'the box "{title}"')
    press_enter_in(window)
    wait_until(lambda: native_window(title) is None, STEP_LIMIT, f'the box "{title}" closed')


def open_menu(session, title):
    titles = session.driver.find_elements(By.CSS_SELECTOR, "#menuDiv .ovMenuTitle")
    matching = [t for t in titles if t.text == title]
    if not matching:
        raise SlideError(f'no menu "{title}" in the page')
    # While another menu is open, pointing at a title opens its menu, and a click would close it.
    ActionChains(session.driver).move_to_element(matching[0]).perform()
    if not session.run("return arguments[0].classList.contains('open');", matching[0]):
        matching[0].click()
    session.wait_for("document.querySelectorAll('.ovMenuPopup').length > 0", f"the {title} menu open")


def menu_entry(session, identifier):
    return find(session, f'.ovMenuPopup .ovMenuEntry[data-id="{identifier}"]')


def use_window(session, which):
    if which == "first":
        open_now = session.driver.window_handles
        handle = next(h for h in session.known_windows if h in open_now)
    else:
        known = set(session.known_windows)
        handle = wait_until(
            lambda: next((h for h in session.driver.window_handles if h not in known), None),
            STEP_LIMIT,
            "the program's new window",
        )
        session.known_windows.append(handle)
    session.current_window = handle
    session.driver.switch_to.window(handle)
    if which != "first":
        session.driver.set_window_size(WIDTH, HEIGHT)
    session.wait_for(f"({WELCOME_FILLED}) || ({DOCUMENT_LOADED})", "the window's page")


def run_step(session, step):
    driver = session.driver
    if "example" in step:
        click(session, find(session, "#navItemExamples"))
        click(session, find(session, "#fileListRecent .fileListItem", step["example"]))
        if "box" in step:
            answer_box(step["box"])
        session.wait_for(DOCUMENT_LOADED, f'the example "{step["example"]}" open')
    elif "template" in step:
        tile = find(session, "#standardCollection .templateItem, #customCollection .templateItem", step["template"])
        if not session.run("return arguments[0].classList.contains('clicked');", tile):
            click(session, tile)
        click(session, find(session, ".templateItem.clicked .templateChoose"))
        session.wait_for(DOCUMENT_LOADED, f'the timeline from "{step["template"]}" open')
    elif "menu" in step:
        open_menu(session, step["menu"])
        for identifier in step.get("choose", []):
            click(session, menu_entry(session, identifier))
        for identifier in step.get("point", []):
            ActionChains(driver).move_to_element(menu_entry(session, identifier)).perform()
    elif "toolbar" in step:
        click(session, find(session, f'#toolbarDiv [data-id="{step["toolbar"]}"]'))
    elif "select" in step:
        for index, title in enumerate(step["select"]):
            event = find(session, EVENT_TITLES, title)
            if not session.run(REACHABLE, event):
                raise SlideError(f'the event "{title}" is out of view: scroll to it first')
            click(session, event, None if index == 0 else "ctrl")
    elif "click" in step and "at" in step:
        # A point of the element other than its centre (a spot on the context strip), from its centre.
        target = find(session, step["click"], step.get("text"))
        ActionChains(driver).move_to_element_with_offset(target, *step["at"]).click().perform()
    elif "click" in step:
        click(session, find(session, step["click"], step.get("text")), step.get("modifier"), step.get("double", False))
    elif "hover" in step:
        ActionChains(driver).move_to_element(find(session, step["hover"], step.get("text"))).perform()
    elif "drag" in step:
        dx, dy = step["by"]
        target = find(session, step["drag"], step.get("text"))
        # In steps, as a hand moves: a view that follows the pointer sees every move.
        chain = ActionChains(driver)
        if "from" in step:
            # A point of the element other than its centre (a slider's thumb), from its centre.
            chain.move_to_element_with_offset(target, *step["from"]).click_and_hold()
        else:
            chain.click_and_hold(target)
        for _ in range(4):
            chain.move_by_offset(dx // 4, dy // 4)
        chain.release().perform()
    elif "scroll" in step:
        dx, dy = step["by"]
        origin = ScrollOrigin.from_element(find(session, step["scroll"], step.get("text")))
        ActionChains(driver).scroll_from_origin(origin, dx, dy).perform()
    elif "type" in step:
        field = find(session, step["into"])
        # A field the page has just focused keeps its caret and selection: a click would move them.
        if not session.run("return document.activeElement === arguments[0];", field):
            click(session, field)
        if step.get("replace"):
            press(session, "Ctrl+A")
        ActionChains(driver).send_keys(step["type"]).perform()
    elif "choose" in step:
        Select(find(session, step["in"])).select_by_visible_text(step["choose"])
    elif "keys" in step:
        for chord in [step["keys"]] if isinstance(step["keys"], str) else step["keys"]:
            press(session, chord)
    elif "window" in step:
        use_window(session, step["window"])
    elif "wait" in step:
        session.wait_for(step["wait"], step["wait"])
    elif "highlight" in step:
        if not session.run(HIGHLIGHT, step["highlight"], None):
            raise SlideError(f'nothing titled "{step["highlight"]}" in the toolbar')
    elif "frame" in step:
        if not session.run(HIGHLIGHT, None, step["frame"]):
            raise SlideError(f'nothing in the page matches {step["frame"]}')
    else:
        raise SlideError(f"unknown step {step}")
    try:
        settle(session)
    except WebDriverException:
        # A step that closed its window ("Close" from the File menu) leaves nothing to settle:
        # the window goes while the page is asked.
        wait_until(lambda: session.current_window not in driver.window_handles, STEP_LIMIT, "the window closed")


def take(session, tool, caption, keep_pointer, out, temp):
    """The window's picture with the caption bar beneath it: the bar would hide the bottom of the
    window (the context strip and its lens, the event navigation) if it lay over the page."""
    bar = session.run(SHOW_CAPTION, caption)
    if not keep_pointer:
        # The pointer of the last click would leave its hover marks in the picture: it rests on
        # the caption bar, still transparent, which has none and covers what lies under it.
        ActionChains(session.driver).move_to_element(bar).perform()
    settle(session)
    shot = os.path.join(temp, "page.png")
    if not session.screenshot(shot):
        raise SlideError("no screenshot was taken")
    session.run("arguments[0].style.opacity = '1';", bar)
    session.run_async(TWO_FRAMES)
    strip = os.path.join(temp, "caption.png")
    session.run(REPAINT_START)
    try:
        if not bar.screenshot(strip):
            raise SlideError("no picture of the caption was taken")
    finally:
        session.run(REPAINT_STOP)
    whole = os.path.join(temp, "slide.png")
    stack(shot, strip, whole)
    if os.spawnv(os.P_WAIT, tool, [tool, "palette", whole, out]) != 0:
        raise SlideError(f"could not write {out}")
    print(out)


def stack(top, bottom, out):
    """One PNG of two pictures, the second beneath the first, as wide as the first."""
    upper = GdkPixbuf.Pixbuf.new_from_file(top)
    lower = GdkPixbuf.Pixbuf.new_from_file(bottom)
    width = upper.get_width()
    whole = GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, False, 8, width, upper.get_height() + lower.get_height())
    whole.fill(0x000000FF)
    for picture, y in ((upper, 0), (lower, upper.get_height())):
        w, h = min(width, picture.get_width()), picture.get_height()
        picture.composite(whole, 0, y, w, h, 0, y, 1.0, 1.0, GdkPixbuf.InterpType.NEAREST, 255)
    whole.savev(out, "png", [], [])


def make_set(program, tool, name, slides, wanted, web):
    folder = os.path.join(web, name)
    os.makedirs(folder, exist_ok=True)
    with ProgramSession(program) as session, tempfile.TemporaryDirectory() as temp:
        session.driver.set_window_size(WIDTH, HEIGHT)
        session.current_window = session.driver.current_window_handle
        session.known_windows = [session.current_window]
        session.wait_for(WELCOME_FILLED, "the welcome screen with its templates and examples")
        for number, slide in enumerate(slides, start=1):
            if number > max(wanted):
                break
            for step in slide["steps"]:
                try:
                    run_step(session, step)
                except Exception as error:
                    raise SlideError(f"{name} slide {number}, step {json.dumps(step)}: {error}") from error
            if number not in wanted:
                continue
            keep_pointer = any("hover" in step or "point" in step for step in slide["steps"][-1:])
            take(session, tool, slide["caption"], keep_pointer, os.path.join(folder, f"Teardown.{number:03d}.png"), temp)
        session.quit_session()
        session.wait_for_exit()


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    program, tool, table_path, web = sys.argv[1:5]
    with open(table_path, encoding="utf-8") as text:
        table = json.load(text)
    chosen = {}
    for arg in sys.argv[5:] or list(table):
        name, _, span = arg.partition(":")
        if name not in table:
            sys.exit(f"no set {name}")
        slides = table[name]["slides"]
        first, _, last = span.partition("-")
        chosen[name] = set(range(int(first or 1), int(last or first or len(slides)) + 1))
    for name, wanted in chosen.items():
        slides = table[name]["slides"]
        if slides:
            make_set(program, tool, name, slides, wanted, web)


if __name__ == "__main__":
    main()
