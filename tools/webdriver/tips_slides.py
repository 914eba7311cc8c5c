#!/usr/bin/python3
"""Makes the tips slides: tips_slides.py <program> <artwork-tool> <table.json> <web folder> [set[:from-to]...]

Each set of the table runs on a fresh start of the program (in its test mode, driven through
WebKitWebDriver); each slide's steps run on top of the slides before it, its caption is shown in
the page, and the page's picture becomes "<set>/Teardown.NNN.png" under <web folder>, as an
8-bit palette PNG (artwork-tool palette). Sets, or ranges of a set's slides, may be named to make
only those. Needs a display (scripts/tips-slides.sh provides one).
"""

import os
import sys
import tempfile

from program_session import ProgramSession

WIDTH, HEIGHT = 1024, 700

# The caption: a bar along the bottom of the page, text only.
SHOW_CAPTION = """
let bar = document.getElementById("tipsSlideCaption");
if (!bar) {
  bar = document.createElement("div");
  bar.id = "tipsSlideCaption";
  bar.style.cssText = "position:fixed;left:0;right:0;bottom:0;z-index:2147483647;padding:14px 24px;" +
    "background:rgba(27,43,64,0.92);color:#fff;font:18px sans-serif;text-align:center;";
  document.body.appendChild(bar);
}
bar.textContent = arguments[0];
"""

CLICK_MENU = """
const title = Array.from(document.querySelectorAll(".ovMenuTitle")).find((e) => e.textContent === arguments[0]);
if (!title) return false;
title.click();
return true;
"""

# A frame around the toolbar item with the given title; none for null.
HIGHLIGHT = """
document.querySelectorAll("[data-tips-highlight]").forEach((e) => { e.style.outline = ""; delete e.dataset.tipsHighlight; });
if (arguments[0] === null) return true;
const target = document.querySelector('[title="' + arguments[0] + '"]') ||
  Array.from(document.querySelectorAll("input")).find((e) => e.placeholder && e.closest("[id^=toolbarText]"));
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


def run_step(session, step):
    if "template" in step:
        session.choose_template(step["template"])
    elif "menu" in step:
        if not session.run(CLICK_MENU, step["menu"]):
            raise RuntimeError(f'no menu "{step["menu"]}" in the page')
    elif "wait" in step:
        session.wait_for(step["wait"], step["wait"])
    elif "highlight" in step:
        if not session.run(HIGHLIGHT, step["highlight"]):
            raise RuntimeError(f'nothing titled "{step["highlight"]}" in the page')
    elif "script" in step:
        session.run(step["script"], *step.get("args", []))
    else:
        raise RuntimeError(f"unknown step {step}")


def make_set(program, tool, name, slides, wanted, web):
    folder = os.path.join(web, name)
    os.makedirs(folder, exist_ok=True)
    with ProgramSession(program) as session, tempfile.TemporaryDirectory() as temp:
        session.driver.set_window_size(WIDTH, HEIGHT)
        session.wait_for_welcome()
        for number, slide in enumerate(slides, start=1):
            for step in slide["steps"]:
                run_step(session, step)
            if number not in wanted:
                continue
            session.run(SHOW_CAPTION, slide["caption"])
            session.run_async(TWO_FRAMES)
            shot = os.path.join(temp, "shot.png")
            if not session.screenshot(shot):
                raise RuntimeError("no screenshot was taken")
            out = os.path.join(folder, f"Teardown.{number:03d}.png")
            if os.spawnv(os.P_WAIT, tool, [tool, "palette", shot, out]) != 0:
                raise RuntimeError(f"could not write {out}")
            print(out)
        session.quit_session()
        session.wait_for_exit()


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    program, tool, table_path, web = sys.argv[1:5]
    import json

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
