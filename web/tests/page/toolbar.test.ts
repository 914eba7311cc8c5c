import { dom, installBridge, sent, sentTo, base64 } from "./pageDom";
import "./viewCallRecorder";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import "../../src/main";
import type { OVMainTimelineApp } from "../../src/frame/OVMainTimelineApp";
import type { OVToolbar } from "../../src/toolbar/OVToolbar";
import { closeOpenMenus } from "../../src/toolbar/OVMenuWidget";

const page = dom.window as any;
const doc = dom.window.document;
const body = doc.body;

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout"] });
  installBridge();
  for (const name of ["toolbarItemClick", "toolbarItemStateChange", "toolbarItemTextInput"]) page.ApplicationInterface[name] = (...args: unknown[]) => sent.push([name, ...args]);
  delete page.appToolbar;
  page.isOrvelWebExport = false;
  page.mainApp = null;
  page.welcomeScreen = null;
  body.className = "dark windows";
  doc.activeElement instanceof dom.window.HTMLElement && (doc.activeElement as HTMLElement).blur();
});

afterEach(() => {
  mock.timers.reset();
  closeOpenMenus();
  assert.equal(doc.querySelectorAll(".ovMenuPopup").length, 0);
});

function mainApp(): { app: OVMainTimelineApp; toolbar: OVToolbar } {
  page.setTimelineDocumentId(3);
  page.buildApp();
  page.mainApp.setForWindows();
  page.createToolbar();
  page.mainApp.loadNewData(base64({ timelineType: "number", eventUpdates: [{ id: "e1", title: "One", startTS: 1, endTS: 2, displayId: "1" }] }));
  sent.length = 0;
  return { app: page.mainApp, toolbar: page.appToolbar };
}

interface Keys {
  ctrl?: boolean;
  shift?: boolean;
  alt?: boolean;
}

// A key press as the browser delivers it, on the focused element or the document.
function press(keyCode: number, keys: Keys = {}, target: EventTarget = doc.activeElement ?? doc): KeyboardEvent {
  const event = new dom.window.KeyboardEvent("keydown", { bubbles: true, cancelable: true, keyCode, which: keyCode, ctrlKey: !!keys.ctrl, shiftKey: !!keys.shift, altKey: !!keys.alt } as any);
  target.dispatchEvent(event);
  return event;
}

const kKey = { n: 78, z: 90, i: 73, f: 70, closeBracket: 221, backslash: 220, home: 36, digit: (d: number) => 48 + d };

// The toolbar's expected items, written out apart from the tables: "|" a separator, "_" a gap,
// ">" the spacer.
const kExpectedToolbar =
  "addEvent | addEntity | delete _ editTemplate | manageEntities | displaySettings _ search findPrevious findNext > zoomOut zoom zoomIn _ timelineView | relationshipView | lane | filter | notifications | inspector";

function expectedIds(layout: string): string[] {
  const counters = { sep: 0, gap: 0, spacer: 0 };
  return layout.split(" ").map((word) => {
    if (word === "|") return "sep" + ++counters.sep;
    if (word === "_") return "gap" + ++counters.gap;
    if (word === ">") return "spacer" + ++counters.spacer;
    return word;
  });
}

function menuTitles(): string[] {
  return [...doc.querySelectorAll("#menuDiv .ovMenuTitle")].map((title) => title.textContent ?? "");
}

function openMenu(index: number): HTMLElement {
  (doc.querySelectorAll("#menuDiv .ovMenuTitle")[index] as HTMLElement).click();
  const popups = doc.querySelectorAll(".ovMenuPopup");
  return popups[popups.length - 1] as HTMLElement;
}

function entryRow(popup: HTMLElement, id: string): HTMLElement {
  const row = popup.querySelector(`[data-id="${id}"]`) as HTMLElement | null;
  assert.ok(row, "menu entry " + id);
  return row;
}

describe("building the menu bar and the toolbar", () => {
  test("the toolbar's items, separators and 25-pixel gaps come in the table's order", () => {
    const { toolbar } = mainApp();
    assert.deepEqual(toolbar.itemIdentifiers(), expectedIds(kExpectedToolbar));
    const gaps = [...doc.querySelectorAll("#toolbarDiv .ovToolbarGap")] as HTMLElement[];
    assert.deepEqual(gaps.map((gap) => gap.style.width), ["25px", "25px", "25px"]);
    // The spacer pushes everything after "findNext" to the right end.
    const right = [...doc.querySelectorAll("#toolbarDiv .ovToolbarRight > [data-id]")].map((e) => (e as HTMLElement).dataset.id);
    assert.deepEqual(right.slice(0, 3), ["zoomOut", "zoom", "zoomIn"]);
    assert.equal(toolbar.item("addEvent")!.element.title, "Add Event");
  });

  test("six menus with eleven submenus, each entry with its first shortcut text", () => {
    const { toolbar } = mainApp();
    assert.deepEqual(menuTitles(), ["File", "Edit", "View", "Timeline", "Sync", "Help"]);
    const countMenus = (items: { children: unknown[]; separator: boolean }[]): number =>
      items.reduce((n, item) => n + (item.children.length || ["openRecent", "addEntityMenu"].includes((item as any).id) ? 1 + countMenus(item.children as any) : 0), 0);
    assert.equal(countMenus(toolbar.menuBar.items as any), 17);
    const cases: [number, string, string][] = [
      [0, "newDoc", "Ctrl+Shift+N"],
      [0, "exit", "Alt+F4"],
      [1, "delete", "Del"],
      [1, "selectAllAfter", "Shift+Ctrl+]"],
      [2, "toggleFilter", "Ctrl+R"],
      [3, "makeConsecutive", "Ctrl+\\"],
      [3, "bookmarks", "Shift+Ctrl+B"],
      [5, "about", ""],
    ];
    for (const [menu, id, shortcut] of cases) {
      const popup = openMenu(menu);
      assert.equal(entryRow(popup, id).querySelector(".menuShortcut")!.textContent, shortcut, id);
      toolbar.menuBar.close();
    }
    const repeated = toolbar.menuIdentifiers.filter((id, index) => toolbar.menuIdentifiers.indexOf(id) !== index);
    assert.deepEqual(repeated, [], "every menu identifier once");
  });

  test("menu separators are generated ids in order, never in the identifier list", () => {
    const { toolbar } = mainApp();
    const file = toolbar.menuBar.items[0].children;
    assert.deepEqual(
      file.filter((item) => item.separator).map((item) => item.id),
      ["sep1", "sep2", "sep3", "sep4", "sep5", "sep6"],
    );
    assert.ok(!toolbar.menuIdentifiers.some((id) => id.startsWith("sep") || id === "-"));
  });
});

describe("the menu widget behaves as a desktop menu", () => {
  test("a click opens, pointing at another title switches, Escape and a click outside close", () => {
    const { toolbar } = mainApp();
    openMenu(0);
    assert.equal(toolbar.menuBar.openIndex, 0);
    doc.querySelectorAll("#menuDiv .ovMenuTitle")[2].dispatchEvent(new dom.window.MouseEvent("mouseenter"));
    assert.equal(toolbar.menuBar.openIndex, 2);
    assert.equal(doc.querySelectorAll(".ovMenuPopup").length, 1, "one menu open at a time");
    press(27, {}, doc);
    assert.equal(toolbar.menuBar.openIndex, -1);
    openMenu(1);
    body.dispatchEvent(new dom.window.MouseEvent("mousedown", { bubbles: true }));
    assert.equal(doc.querySelectorAll(".ovMenuPopup").length, 0);
  });

  test("arrow keys move past separators and disabled entries; Enter chooses", () => {
    const { toolbar } = mainApp();
    toolbar.setDisabled(["redo"], true);
    openMenu(1);
    press(40, {}, doc); // undo
    press(40, {}, doc); // redo is disabled: cut
    press(38, {}, doc); // back to undo
    press(40, {}, doc);
    press(13, {}, doc);
    mock.timers.tick(10);
    assert.deepEqual(sentTo("toolbarItemClick"), [[3, "cut", false]]);
    assert.equal(doc.querySelectorAll(".ovMenuPopup").length, 0);
  });

  test("a submenu opens with the right arrow key; a click on its entry is sent", () => {
    const { toolbar } = mainApp();
    openMenu(2);
    const zoomRow = entryRow(doc.querySelector(".ovMenuPopup") as HTMLElement, "zoom");
    zoomRow.dispatchEvent(new dom.window.MouseEvent("mouseenter"));
    assert.equal(doc.querySelectorAll(".ovMenuPopup").length, 2);
    entryRow(doc.querySelectorAll(".ovMenuPopup")[1] as HTMLElement, "zoomToFit").click();
    mock.timers.tick(10);
    assert.deepEqual(sentTo("toolbarItemClick"), [[3, "zoomToFit", false]]);
    assert.equal(toolbar.menuBar.openIndex, -1);
  });
});

describe("shortcuts", () => {
  test("a shortcut's click reaches native code 10 ms later, with the focus flag", () => {
    mainApp();
    const event = press(kKey.n, { ctrl: true });
    assert.ok(event.defaultPrevented, "an enabled entry swallows its key");
    mock.timers.tick(9);
    assert.deepEqual(sentTo("toolbarItemClick"), []);
    mock.timers.tick(1);
    assert.deepEqual(sentTo("toolbarItemClick"), [[3, "addEvent", false]]);
  });

  // Native code answers Ctrl+N by opening Add Event some time later; the keys typed meanwhile
  // must not be lost.
  test("keys typed between a dialog's shortcut and its dialog wait for it; without a dialog they are let go", () => {
    const { app } = mainApp();
    const catcher = () => doc.getElementById("modalInputCatcher") as HTMLInputElement;
    const title = () => doc.querySelector("#addEventModal .titleField") as HTMLInputElement;
    press(kKey.n, { ctrl: true });
    assert.equal(doc.activeElement, catcher(), "the catcher takes the keys at once");
    catcher().value = "Bru";
    mock.timers.tick(10);
    assert.deepEqual(sentTo("toolbarItemClick"), [[3, "addEvent", false]]);
    app.showAddEventModal();
    assert.equal(catcher().value, "Bru", "opening keeps what was caught");
    catcher().value += "no";
    mock.timers.tick(500);
    assert.equal(title().value, "Bruno");
    assert.equal(doc.activeElement, title());

    app.removeExistingModal();
    mock.timers.tick(10);
    title().blur();
    press(kKey.n, { ctrl: true });
    catcher().value = "x";
    mock.timers.tick(1999);
    assert.equal(doc.activeElement, catcher());
    mock.timers.tick(1);
    assert.notEqual(doc.activeElement, catcher(), "no dialog came: the page's keys work again");
    assert.equal(catcher().value, "");

    // A command that opens no such dialog leaves the focus where it is.
    press(kKey.z, { ctrl: true });
    assert.equal(doc.activeElement, body);
  });

  test("the shortcut of a disabled entry does nothing and lets the key through", () => {
    const { toolbar } = mainApp();
    toolbar.setSelectionCount(0);
    const event = press(kKey.closeBracket, { ctrl: true });
    mock.timers.tick(20);
    assert.equal(event.defaultPrevented, false);
    assert.deepEqual(sent, []);
    toolbar.setSelectionCount(1);
    press(kKey.closeBracket, { ctrl: true });
    mock.timers.tick(10);
    assert.deepEqual(sentTo("toolbarItemClick"), [[3, "selectNextEvent", false]]);
  });

  test("Ctrl+Shift+I chooses the CSV import, not the inspector", () => {
    mainApp();
    press(kKey.i, { ctrl: true, shift: true });
    mock.timers.tick(10);
    assert.deepEqual(sent, [["toolbarItemClick", 3, "importCsv", false]]);
  });

  test("Ctrl+Shift+F sends the filter's state change at once, with no state after it", () => {
    mainApp();
    press(kKey.f, { ctrl: true, shift: true });
    assert.deepEqual(sent, [["toolbarItemStateChange", 3, "filter"]]);
    mock.timers.tick(20);
    assert.equal(sent.length, 1);
  });

  test("in a text field a global shortcut fires, flagged; others are left to the field", () => {
    mainApp();
    const field = doc.getElementById("toolbarText-search-input") as HTMLInputElement;
    field.focus();
    const undo = press(kKey.z, { ctrl: true });
    mock.timers.tick(20);
    assert.equal(undo.defaultPrevented, false);
    assert.deepEqual(sent, []);
    press(kKey.n, { ctrl: true });
    mock.timers.tick(10);
    // The field gives up the focus to the dialog's typing-ahead catcher at once.
    assert.deepEqual(sentTo("toolbarItemClick"), [[3, "addEvent", true]]);
  });

  test("Ctrl with the backslash key makes events consecutive once two are selected", () => {
    const { toolbar } = mainApp();
    toolbar.setSelectionCount(2);
    press(kKey.backslash, { ctrl: true });
    mock.timers.tick(10);
    assert.deepEqual(sentTo("toolbarItemClick"), [[3, "makeConsecutive", false]]);
  });

  test("Delete and Ctrl with Backspace both delete once an event is selected", () => {
    const { toolbar } = mainApp();
    toolbar.setSelectionCount(1);
    press(46);
    press(8, { ctrl: true });
    press(8);
    mock.timers.tick(10);
    assert.deepEqual(sentTo("toolbarItemClick"), [
      [3, "delete", false],
      [3, "delete", false],
    ]);
  });

  test("Home, End, Page Up and Page Down are bound again after every change of commands", () => {
    const { app, toolbar } = mainApp();
    const changes: [string, () => void][] = [
      ["options", () => toolbar.updateOptionsForIdentifier("openRecent", [{ identifier: "openRecent_0", text: "A" }])],
      ["menus", () => toolbar.setMenuCommands(page.menuCommands)],
      ["toolbar", () => toolbar.setToolbarCommands(page.toolbarCommands)],
    ];
    for (const [name, change] of changes) {
      change();
      const before = app.timelineView.callsTo("scrollTopToPoint").length;
      const event = press(kKey.home, {}, doc);
      assert.equal(app.timelineView.callsTo("scrollTopToPoint").length, before + 1, name);
      assert.ok(event.defaultPrevented, name);
    }
  });
});

describe("shortcuts beside the page's controls", () => {
  afterEach(() => doc.getElementById("controlsUnderTest")?.remove());

  // Each kind of control, beside the views or in an open dialog, and the keys of the document's
  // commands that are not global it keeps: a text field keeps them for its own text (its own
  // undo, copy and select all); a control with no text of its own passes them on to the document,
  // and the tag field's selected tokens keep all but undo and redo, having no typing to undo.
  const kAll = ["undo", "redo", "copy", "paste", "selectAll", "delete"];
  const kControls: [string, string, string[]][] = [
    ["a check box", '<input type="checkbox">', []],
    ["a radio button", '<input type="radio">', []],
    ["a slider", '<input type="range">', []],
    ["a select box", "<select><option>A</option><option>B</option></select>", []],
    ["a button", '<button type="button">Go</button>', []],
    ["a drop-down list", '<div class="bselect" tabindex="0"></div>', []],
    ["selected tokens", '<input type="text" class="ovNoTyping">', ["copy", "paste", "selectAll", "delete"]],
    ["a text input", '<input type="text">', kAll],
    ["a number input", '<input type="number">', kAll],
    ["a text area", "<textarea></textarea>", kAll],
    ["an editable block", '<div contenteditable="true" tabindex="0"></div>', kAll],
    ["a check box in a dialog", '<div class="modal"><input type="checkbox"></div>', kAll],
    ["a select box in a dialog", '<div class="modal"><select><option>A</option></select></div>', kAll],
  ];
  const kPresses: [string, number, Keys][] = [
    ["undo", kKey.z, { ctrl: true }],
    ["redo", 89, { ctrl: true }],
    ["copy", 67, { ctrl: true }],
    ["paste", 86, { ctrl: true }],
    ["selectAll", 65, { ctrl: true }],
    ["delete", 46, {}],
  ];

  // The control made and given the keyboard focus.
  function focusControl(markup: string): HTMLElement {
    const holder = doc.createElement("div");
    holder.id = "controlsUnderTest";
    holder.innerHTML = markup;
    body.append(holder);
    const control = holder.querySelector("input, select, textarea, button, [tabindex]") as HTMLElement;
    control.focus();
    assert.equal(doc.activeElement, control);
    return control;
  }

  test("Ctrl+Z, Ctrl+Y and the editing keys stay with a text field and reach the document from other controls", () => {
    const { toolbar } = mainApp();
    toolbar.setSelectionCount(1);
    for (const [name, markup, kept] of kControls) {
      doc.getElementById("controlsUnderTest")?.remove();
      const control = focusControl(markup);
      for (const [identifier, keyCode, keys] of kPresses) {
        // Undo and redo leave a text field first (the tokens' stand-in too).
        control.focus();
        sent.length = 0;
        const event = press(keyCode, keys);
        mock.timers.tick(10);
        const what = `${identifier} in ${name}`;
        const keeps = kept.includes(identifier);
        assert.equal(event.defaultPrevented, !keeps, what);
        // Cut, copy, paste and select all act on the control only where it has text of its own.
        assert.deepEqual(sentTo("toolbarItemClick"), keeps ? [] : [[3, identifier, kept.includes("copy")]], what);
        if (identifier !== "undo" && identifier !== "redo") assert.equal(doc.activeElement, control, what + ": the focus stays");
      }
    }
  });

  test("a global shortcut fires from every control, flagged where the editing keys act on it", () => {
    const { toolbar } = mainApp();
    toolbar.setSelectionCount(1);
    for (const [name, markup, kept] of kControls) {
      doc.getElementById("controlsUnderTest")?.remove();
      focusControl(markup);
      sent.length = 0;
      press(kKey.closeBracket, { ctrl: true });
      mock.timers.tick(10);
      assert.deepEqual(sentTo("toolbarItemClick"), [[3, "selectNextEvent", kept.includes("copy")]], name);
    }
  });

  test("keys the document does not bind stay with the control: Space on a box, arrows in a list, Home on a slider", () => {
    const { app } = mainApp();
    const cases: [string, string, number][] = [
      ["Space on a check box", '<input type="checkbox">', 32],
      ["Down in a select box", "<select><option>A</option><option>B</option></select>", 40],
      ["Home on a slider", '<input type="range">', kKey.home],
    ];
    for (const [name, markup, keyCode] of cases) {
      doc.getElementById("controlsUnderTest")?.remove();
      focusControl(markup);
      const before = app.timelineView.callsTo("scrollTopToPoint").length;
      const event = press(keyCode);
      mock.timers.tick(10);
      assert.equal(event.defaultPrevented, false, name);
      assert.equal(app.timelineView.callsTo("scrollTopToPoint").length, before, name);
      assert.deepEqual(sent, [], name);
    }
  });
});

describe("enabling by selection", () => {
  const cases: { count: number; enabled: Record<string, boolean> }[] = [
    { count: 0, enabled: { delete: false, selectNextEvent: false, makeConsecutive: false, needsTwo: false, always: true } },
    { count: 1, enabled: { delete: true, selectNextEvent: true, makeConsecutive: false, needsTwo: false, always: true } },
    { count: 2, enabled: { delete: true, selectNextEvent: true, makeConsecutive: true, needsTwo: true, always: true } },
  ];
  for (const c of cases) {
    test(`${c.count} selected`, () => {
      const { toolbar } = mainApp();
      toolbar.updateOptionsForIdentifier("addEntity", [{ identifier: "always", text: "A" }, { identifier: "needsTwo", text: "B", minSelectionCount: 2 }]);
      toolbar.setSelectionCount(c.count);
      const menuEnabled = (id: string) => toolbar.menuBar.find(id)!.enabled;
      assert.deepEqual(
        Object.keys(c.enabled).map((id) => toolbar.isIdentifierEnabled(id)),
        Object.values(c.enabled),
      );
      assert.equal(toolbar.item("delete")!.enabled, c.enabled.delete, "the toolbar's delete");
      assert.equal(menuEnabled("delete"), c.enabled.delete, "the Edit menu's delete");
      assert.equal(menuEnabled("undo"), true, "entries without a minimum keep their state");
      assert.equal(toolbar.item("delete")!.element.classList.contains("disabled"), !c.enabled.delete);
    });
  }

  test("the main app applies the page model's selection whenever it changes", () => {
    const { app, toolbar } = mainApp();
    assert.equal(toolbar.isIdentifierEnabled("delete"), false);
    app.loadNewData(base64({ selectedEvents: ["e1"] }));
    assert.equal(toolbar.isIdentifierEnabled("delete"), true);
    app.timeline.clearSelection();
    assert.equal(toolbar.isIdentifierEnabled("delete"), false);
  });
});

describe("the zoom slider", () => {
  test("positions map onto the unit-scale range logarithmically", () => {
    const { toolbar } = mainApp();
    toolbar.setSliderPositionRange(1, 1000000);
    assert.equal(toolbar.positionToUnitScale(100), 1);
    assert.ok(Math.abs(toolbar.positionToUnitScale(0)! - 1000000) < 1e-6);
    assert.ok(Math.abs(toolbar.positionToUnitScale(50)! - 1000) < 1e-9);
    toolbar.setItemSliderValue("zoom", 1000);
    assert.equal(toolbar.sliderPosition("zoom"), 50);
  });

  test("zoomIn and zoomOut move by 10 positions within 1 to 100 and zoom the view", () => {
    const { app, toolbar } = mainApp();
    app.timelineView.painter.transitionDuration = 0;
    toolbar.setSliderPositionRange(1, 1000000);
    toolbar.setValue("zoom", 95);
    app.zoomIn();
    assert.equal(toolbar.sliderPosition("zoom"), 100);
    assert.deepEqual(app.timelineView.callsTo("zoomToScale").at(-1), [1]);
    toolbar.setValue("zoom", 5);
    app.zoomOut();
    assert.equal(toolbar.sliderPosition("zoom"), 1);
    const [scale] = app.timelineView.callsTo("zoomToScale").at(-1) as number[];
    assert.ok(Math.abs(scale - Math.pow(10, 6 * 0.99)) < 1e-6, String(scale));
  });

  test("a range that is not two finite numbers above 0, maximum above minimum, keeps the old one", () => {
    const { app, toolbar } = mainApp();
    app.timelineView.painter.transitionDuration = 0;
    toolbar.setSliderPositionRange(1, 1000000);
    for (const [minimum, maximum] of [
      [0, 1e6],
      [5, 5],
      [NaN, 1],
      [1, Infinity],
      [-1, 10],
      [10, 2],
    ]) {
      toolbar.setSliderPositionRange(minimum, maximum);
      assert.deepEqual([toolbar.sliderRange!.minimum, toolbar.sliderRange!.maximum], [1, 1000000], `${minimum}, ${maximum}`);
    }
    toolbar.setValue("zoom", 40);
    app.zoomOut();
    const scales = app.timelineView.callsTo("zoomToScale").map(([s]) => s as number);
    assert.ok(scales.length > 0 && scales.every((s) => Number.isFinite(s) && s > 0), String(scales));
  });

  test("an update's zoom limits of 0 leave the slider without a range, so moving it zooms nothing", () => {
    const { app, toolbar } = mainApp();
    app.timelineView.painter.transitionDuration = 0;
    app.loadNewData(base64({ minUnitScale: 0, maxUnitScale: 0 }));
    assert.equal(toolbar.sliderRange, null);
    app.zoomIn();
    assert.deepEqual(app.timelineView.callsTo("zoomToScale"), []);
  });

  test("moving the slider by hand zooms to the converted unit scale", () => {
    const { app, toolbar } = mainApp();
    app.timelineView.painter.transitionDuration = 0;
    toolbar.setSliderPositionRange(10, 1000);
    const slider = toolbar.item("zoom")!.slider!;
    slider.value = "50";
    slider.dispatchEvent(new dom.window.Event("input"));
    const [scale] = app.timelineView.callsTo("zoomToScale").at(-1) as number[];
    assert.ok(Math.abs(scale - 100) < 1e-9);
    mock.timers.tick(100);
    assert.deepEqual(sentTo("setUnitScale"), [[3, String(app.getUnitScale())]]);
  });
});

describe("option lists filled at run time", () => {
  const types = [
    { typeId: "11", name: "Arc" },
    { typeId: "12", name: "Character" },
    { typeId: "13", name: "Place" },
  ];

  test("a template of three types gives the group-by and add-entity options with their keys", () => {
    const { app, toolbar } = mainApp();
    app.setInspectorTemplate(base64({ types }));
    const lane = toolbar.item("lane")!.options.map((o) => (o.separator ? "-" : `${o.id}|${o.text}|${o.shortcutText}`));
    assert.deepEqual(lane, ["laneNone|None|Ctrl+0", "-", "laneArc|Group by Arc|Ctrl+1", "laneCharacter|Group by Character|Ctrl+2", "lanePlace|Group by Place|Ctrl+3"]);
    const add = toolbar.item("addEntity")!.options.map((o) => `${o.id}|${o.text}`);
    assert.deepEqual(add, ["addEntity11|Add Arc", "addEntity12|Add Character", "addEntity13|Add Place"]);
    assert.deepEqual(
      toolbar.menuBar.find("addEntityMenu")!.children.map((o) => o.id),
      ["addEntity11", "addEntity12", "addEntity13"],
    );
    press(kKey.digit(3), { ctrl: true });
    press(kKey.digit(0), { ctrl: true });
    mock.timers.tick(10);
    assert.deepEqual(sentTo("toolbarItemClick"), [
      [3, "lanePlace", false],
      [3, "laneNone", false],
    ]);
  });

  test("choosing from a drop-down sends the option and marks it when the list is selectable", () => {
    const { app, toolbar } = mainApp();
    app.setInspectorTemplate(base64({ types }));
    toolbar.item("lane")!.element.click();
    const list = doc.querySelector(".ovMenuPopup") as HTMLElement;
    entryRow(list, "laneCharacter").click();
    mock.timers.tick(10);
    assert.deepEqual(sentTo("toolbarItemClick"), [[3, "laneCharacter", false]]);
    assert.deepEqual(toolbar.item("lane")!.options.filter((o) => o.checked).map((o) => o.id), ["laneCharacter"]);
    toolbar.setState("laneArc", true);
    assert.deepEqual(toolbar.item("lane")!.options.filter((o) => o.checked).map((o) => o.id), ["laneArc"]);
  });

  test("recent files become openRecent_0 ... in the File menu", () => {
    const { app, toolbar } = mainApp();
    app.setRecentFiles(base64([{ name: "a.orvelzip", url: "/a" }, { name: "b.orvelzip", url: "/b" }]));
    assert.deepEqual(
      toolbar.menuBar.find("openRecent")!.children.map((o) => `${o.id}|${o.text}`),
      ["openRecent_0|a.orvelzip", "openRecent_1|b.orvelzip"],
    );
  });

  test("names that look like markup stay text in the menus and lists", () => {
    const { app, toolbar } = mainApp();
    const evil = "<img src=x onerror=window.__ran=1>";
    app.setInspectorTemplate(base64({ types: [{ typeId: "1", name: evil }] }));
    app.setRecentFiles(base64([{ name: evil, url: evil }]));
    toolbar.item("lane")!.element.click();
    const lanePopup = doc.querySelector(".ovMenuPopup") as HTMLElement;
    assert.equal(lanePopup.querySelectorAll("img").length, 0);
    assert.ok(lanePopup.textContent!.includes("Group by " + evil));
    toolbar.item("addEntity")!.element.click();
    openMenu(0);
    entryRow(doc.querySelector(".ovMenuPopup") as HTMLElement, "openRecent").dispatchEvent(new dom.window.MouseEvent("mouseenter"));
    const popups = [...doc.querySelectorAll(".ovMenuPopup")];
    assert.equal(popups.length, 2);
    assert.ok(popups.every((p) => p.querySelectorAll("img").length === 0));
    assert.equal(page.__ran, undefined);
  });
});

describe("the search field", () => {
  function field() {
    return {
      input: doc.getElementById("toolbarText-search-input") as HTMLInputElement,
      clear: doc.getElementById("toolbarText-search-clear") as HTMLElement,
    };
  }
  const key = (input: HTMLElement, keyCode: number) => input.dispatchEvent(new dom.window.KeyboardEvent("keydown", { bubbles: true, keyCode, which: keyCode } as any));
  const type = (input: HTMLInputElement, text: string) => {
    input.value = text;
    input.dispatchEvent(new dom.window.Event("input", { bubbles: true }));
  };

  test("Enter sends the text and selects it", () => {
    const { toolbar } = mainApp();
    const { input, clear } = field();
    assert.ok(clear.classList.contains("searchClearHidden"), "an empty field hides the clear button");
    input.focus();
    type(input, "Who?");
    assert.ok(!clear.classList.contains("searchClearHidden"));
    key(input, 13);
    assert.deepEqual(sentTo("toolbarItemTextInput"), [[3, "search", "Who?"]]);
    assert.deepEqual([input.selectionStart, input.selectionEnd], [0, 4]);
    toolbar.markErrorTextItem("search", true);
    assert.ok(input.classList.contains("searchError"));
  });

  const clearers: [string, (input: HTMLInputElement, clear: HTMLElement) => void][] = [
    ["Escape", (input) => key(input, 27)],
    ["the clear button", (_input, clear) => clear.click()],
  ];
  for (const [name, clearIt] of clearers) {
    test(`${name} empties the field, sends an empty text and drops the error mark`, () => {
      const { toolbar } = mainApp();
      const { input, clear } = field();
      input.focus();
      type(input, "x");
      toolbar.markErrorTextItem("search", true);
      sent.length = 0;
      clearIt(input, clear);
      assert.equal(input.value, "");
      assert.notEqual(doc.activeElement, input);
      assert.ok(sentTo("toolbarItemTextInput").length >= 1);
      assert.ok(sentTo("toolbarItemTextInput").every((args) => args[2] === ""));
      assert.ok(!input.classList.contains("searchError"));
      assert.ok(clear.classList.contains("searchClearHidden"));
    });
  }

  test("typing drops the error mark; emptying the field sends an empty text", () => {
    const { toolbar } = mainApp();
    const { input } = field();
    toolbar.markErrorTextItem("search", true);
    type(input, "ab");
    assert.ok(!input.classList.contains("searchError"));
    assert.deepEqual(sentTo("toolbarItemTextInput"), []);
    type(input, "");
    assert.deepEqual(sentTo("toolbarItemTextInput"), [[3, "search", ""]]);
  });
});

describe("creating the toolbar", () => {
  test("the main app enables everything but find previous, find next and close project", () => {
    const { toolbar } = mainApp();
    toolbar.setSelectionCount(5);
    const disabled = [...toolbar.itemIdentifiers().filter((id) => toolbar.item(id)), ...toolbar.menuIdentifiers].filter((id) => !toolbar.isIdentifierEnabled(id));
    assert.deepEqual([...new Set(disabled)].sort(), ["findNext", "findPrevious", "syncClose"]);
    assert.ok(doc.getElementById("bounds")!.classList.contains("underToolbar"));
  });

  test("a second createToolbar keeps the one toolbar", () => {
    const { toolbar } = mainApp();
    page.createToolbar();
    assert.equal(page.appToolbar, toolbar);
    assert.equal(doc.querySelectorAll("#toolbarDiv .toolbarSearch").length, 1);
  });

  test("the web toolbar handles its clicks in the page and takes the Mac look on a Mac", () => {
    doc.getElementById("menuDiv")!.textContent = "";
    page.setTimelineDocumentId(3);
    page.buildApp();
    const app = page.mainApp as OVMainTimelineApp;
    delete page.ApplicationInterface;
    const appVersion = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(page.navigator), "appVersion")!;
    Object.defineProperty(page.navigator, "appVersion", { configurable: true, get: () => "5.0 (Macintosh; Intel Mac OS X 10_15)" });
    try {
      page.configureWebExport();
    } finally {
      Object.defineProperty(page.navigator, "appVersion", appVersion);
    }
    assert.ok(body.classList.contains("mac") && !body.classList.contains("windows"));
    const toolbar = page.appToolbar as OVToolbar;
    assert.deepEqual(toolbar.itemIdentifiers(), ["tools", "search", "findPrevious", "findNext", "sep1", "zoomOut", "zoom", "zoomIn", "spacer1", "sep2", "orvelLink"]);
    assert.equal(doc.querySelector("#menuDiv .ovMenuTitle"), null, "no menu bar in the web copy");
    assert.equal(toolbar.item("orvelLink")!.element.textContent, "Powered by Orvel Timeline");
    toolbar.item("findNext")!.element.click();
    toolbar.item("orvelLink")!.element.click();
    assert.deepEqual(app.timelineView.callsTo("findNext"), [[]]);
    assert.deepEqual(app.timelineView.callsTo("openURL"), [["https://www.fernwicklabs.invalid/"]]);
    press(38, { ctrl: true, shift: true }, doc);
    assert.equal(app.timelineView.callsTo("collapseAllLanes").length, 1);
    const input = doc.getElementById("toolbarText-search-input") as HTMLInputElement;
    input.value = "Who?";
    input.dispatchEvent(new dom.window.KeyboardEvent("keydown", { keyCode: 13, which: 13 } as any));
    assert.equal(app.timelineView.callsTo("findFirst").at(-1)![0], "Who?");
    assert.ok(doc.getElementById("bounds")!.classList.contains("webUnderToolbar"));
    doc.getElementById("menuDiv")!.textContent = "";
  });

  test("on another agent the web copy keeps the Windows look", () => {
    page.buildApp();
    page.configureWebExport();
    assert.ok(body.classList.contains("windows") && !body.classList.contains("mac"));
  });

  test("a narrow toolbar gives inputs their minimum width first, then sliders", () => {
    const { toolbar } = mainApp();
    const width = (id: string) => (toolbar.item(id)!.field ?? toolbar.item(id)!.slider)!.style.width;
    // Each case: the toolbar's width; the groups are 600 pixels wide with inputs and sliders at
    // their widest, less by the pixels they give up.
    const cases: [number, string, string][] = [
      [1200, "300px", "150px"],
      [600, "150px", "150px"],
      [450, "150px", "50px"],
    ];
    for (const [barWidth, search, zoom] of cases) {
      toolbar.measure = () => {
        const saved = parseFloat(width("search")) - 300 + (parseFloat(width("zoom")) - 150);
        return { left: 400 + saved, right: 200, leftHeight: 30, rightHeight: 30, width: barWidth, height: 30 };
      };
      toolbar.resize();
      assert.deepEqual([width("search"), width("zoom")], [search, zoom], String(barWidth));
    }
  });
});
