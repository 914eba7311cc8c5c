import { dom, installBridge, sent, logged, base64 } from "./pageDom";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import "../../src/main";
import type { OVWelcomeScreen } from "../../src/welcome/OVWelcomeScreen";
import type { OVToolbar } from "../../src/toolbar/OVToolbar";

const page = dom.window as any;
const doc = dom.window.document;
const kEvil = "<img src=x onerror=window.__ran=1>";

const standard = [
  { name: "Fiction", icon: "fa-book", image: "fiction", description: "For authors" },
  { name: "Basic", icon: "fa-file-o", description: "A plain timeline" },
];
const examples = [{ name: "World Inventions", url: "World Inventions.orvel2" }];
const recent = [
  { name: "Plot.orvelzip", url: "/home/u/Plot.orvelzip", icon: "" },
  { name: "Notes.orvelzip", url: "/home/u/Notes.orvelzip", icon: "" },
];

beforeEach(() => {
  installBridge();
  for (const name of ["openFile", "chooseTemplate", "chooseFile", "deleteCustomTemplate"]) page.ApplicationInterface[name] = (...args: unknown[]) => sent.push([name, ...args]);
  delete page.appToolbar;
  page.mainApp = null;
  page.setTimelineDocumentId(5);
  doc.body.className = "dark windows";
});

afterEach(() => mock.restoreAll());

// The welcome sequence native code runs, with the lists it will send.
function welcome(withToolbar = true): OVWelcomeScreen {
  page.welcomeScreen = new page.OVWelcomeScreen();
  if (withToolbar) page.createToolbar();
  const screen = page.welcomeScreen as OVWelcomeScreen;
  screen.setStandardTemplates(JSON.stringify(standard));
  screen.setExampleFiles(JSON.stringify(examples));
  screen.setRecentFiles(base64(recent));
  sent.length = 0;
  return screen;
}

const byId = (id: string) => doc.getElementById(id) as HTMLElement;
const tiles = (block: string) => [...byId(block).querySelectorAll(".templateItem")] as HTMLElement[];
const files = () => [...byId("fileListRecent").querySelectorAll(".fileListItemWrapper > .fileListItem")] as HTMLElement[];

describe("the welcome screen's lists", () => {
  test("the layout in bounds, recent files first, the custom block hidden until it has an entry", () => {
    const screen = welcome();
    assert.ok(doc.body.classList.contains("welcomeScreen"));
    assert.equal(byId("openFileButton").textContent, "Open Existing File...");
    assert.ok(byId("navItemRecent").classList.contains("selected"));
    assert.deepEqual(files().map((f) => [f.textContent, f.title]), recent.map((r) => [r.name, r.url]));
    assert.deepEqual(tiles("standardCollection").map((t) => t.querySelector(".templateLabel")!.textContent), ["Fiction", "Basic"]);
    assert.ok(byId("customCollection").classList.contains("hidden"));
    screen.setCustomTemplates(JSON.stringify([{ name: "Mine", icon: "fa-star" }]));
    assert.ok(!byId("customCollection").classList.contains("hidden"));
    assert.equal(tiles("customCollection").length, 1);
    assert.ok(tiles("customCollection")[0].querySelector(".fa.fa-star"));
  });

  test("a recent entry sends mode 3, an example mode 2, with its address", () => {
    welcome();
    files()[1].click();
    byId("navItemExamples").click();
    assert.ok(byId("navItemExamples").classList.contains("selected") && !byId("navItemRecent").classList.contains("selected"));
    files()[0].click();
    byId("openFileButton").click();
    assert.deepEqual(sent, [
      ["chooseFile", 5, 3, "/home/u/Notes.orvelzip"],
      ["chooseFile", 5, 2, "World Inventions.orvel2"],
      ["openFile", 5],
    ]);
  });

  test("setRecentFiles before the toolbar updates the list only; after it, the Open Recent menu too", () => {
    const screen = welcome(false);
    assert.equal(page.appToolbar, undefined);
    assert.equal(files().length, 2);
    page.createToolbar();
    const toolbar = page.appToolbar as OVToolbar;
    assert.deepEqual(toolbar.menuBar.find("openRecent")!.children, []);
    screen.setRecentFiles(base64(recent.slice(0, 1)));
    assert.deepEqual(toolbar.menuBar.find("openRecent")!.children.map((c) => `${c.id}|${c.text}`), ["openRecent_0|Plot.orvelzip"]);
    assert.equal(files().length, 1);
  });
});

describe("choosing a template", () => {
  const choices: [string, (tile: HTMLElement) => void, boolean][] = [
    ["a double click", (tile) => tile.dispatchEvent(new dom.window.MouseEvent("dblclick", { bubbles: true })), false],
    ["Choose", (tile) => (tile.querySelector(".templateChoose") as HTMLElement).click(), false],
    ["Customise", (tile) => (tile.querySelector(".templateCustomise") as HTMLElement).click(), true],
  ];
  for (const [name, choose, customise] of choices) {
    test(`${name} sends the entry's mode, its name and customise ${customise}`, () => {
      const screen = welcome();
      screen.setCustomTemplates(JSON.stringify([{ name: "Mine", icon: "fa-star" }]));
      choose(tiles("standardCollection")[1]);
      choose(tiles("customCollection")[0]);
      assert.deepEqual(sent, [
        ["chooseTemplate", 5, 0, "Basic", customise],
        ["chooseTemplate", 5, 1, "Mine", customise],
      ]);
    });
  }

  test("a click marks one entry; Cancel clears it; the actions do not reach the entry", () => {
    const screen = welcome();
    tiles("standardCollection")[0].click();
    assert.deepEqual(tiles("standardCollection").map((t) => t.classList.contains("clicked")), [true, false]);
    tiles("standardCollection")[1].click();
    assert.deepEqual(tiles("standardCollection").map((t) => t.classList.contains("clicked")), [false, true]);
    (tiles("standardCollection")[1].querySelector(".templateCancel") as HTMLElement).click();
    assert.deepEqual(tiles("standardCollection").map((t) => t.classList.contains("clicked")), [false, false]);
    assert.deepEqual(screen.clicked, { mode: -99, index: -99 });
    assert.deepEqual(sent, []);
  });

  test("the delete icon of a custom template sends its name; standard ones show their description", () => {
    const screen = welcome();
    screen.setCustomTemplates(JSON.stringify([{ name: "Mine", icon: "fa-star" }, { name: "Yours", icon: "fa-star" }]));
    (tiles("customCollection")[1].querySelector(".templateDelete") as HTMLElement).click();
    assert.deepEqual(sent, [["deleteCustomTemplate", 5, "Yours"]]);
    assert.equal(tiles("customCollection")[1].classList.contains("clicked"), false);
    assert.equal(tiles("standardCollection")[0].querySelector(".templateDelete"), null);
    const info = tiles("standardCollection")[0].querySelector(".templateInfo") as HTMLElement;
    info.dispatchEvent(new dom.window.MouseEvent("mouseenter"));
    (tiles("standardCollection")[1].querySelector(".templateInfo") as HTMLElement).dispatchEvent(new dom.window.MouseEvent("mouseenter"));
    const shown = [...doc.querySelectorAll(".ovtooltip")];
    assert.deepEqual(shown.map((t) => t.textContent), ["A plain timeline"], "one tooltip at a time");
  });

  test("each tile's information or delete mark is one icon: the page's symbol, no font glyph as well", () => {
    welcome().setCustomTemplates(JSON.stringify([{ name: "Mine", icon: "fa-star" }]));
    const marks = [...doc.querySelectorAll(".templateItem")].map((tile) => {
      const mark = tile.querySelector(".templateInfo, .templateDelete")!;
      // Font Awesome draws its glyph for any element of class "fa".
      return [mark.className, [...mark.querySelectorAll("use")].map((use) => use.getAttribute("href")), mark.querySelectorAll(".fa").length];
    });
    assert.deepEqual(marks, [
      ["templateInfo", ["#info"], 0],
      ["templateInfo", ["#info"], 0],
      ["templateDelete", ["#trash"], 0],
    ]);
  });

  test("without a bridge nothing is sent and nothing fails", () => {
    welcome();
    delete page.ApplicationInterface;
    assert.doesNotThrow(() => {
      (tiles("standardCollection")[0].querySelector(".templateChoose") as HTMLElement).click();
      files()[0].click();
      byId("openFileButton").click();
    });
    assert.deepEqual(sent, []);
  });
});

describe("the welcome screen's toolbar", () => {
  test("only the entries that need no document are enabled", () => {
    welcome();
    const toolbar = page.appToolbar as OVToolbar;
    assert.ok(byId("bounds").classList.contains("underToolbar"));
    const commands = toolbar.itemIdentifiers().filter((id) => toolbar.item(id));
    assert.deepEqual(commands.filter((id) => toolbar.isIdentifierEnabled(id)), []);
    const help = toolbar.menuBar.find("help")!.children.filter((c) => !c.separator).map((c) => c.id);
    // checkUpdates is a Help entry.
    const expected = ["newDoc", "openDoc", "openRecent", "preferences", "exit", ...help];
    const enabledEntries = toolbar.menuIdentifiers.filter((id) => !["file", "edit", "view", "timeline", "sync", "help"].includes(id) && toolbar.isIdentifierEnabled(id));
    assert.deepEqual(enabledEntries.sort(), expected.sort());
  });

  test("a document's toolbar later enables what the welcome screen disabled", () => {
    welcome();
    page.welcomeScreen = null;
    page.buildApp();
    page.createToolbar();
    const toolbar = page.appToolbar as OVToolbar;
    for (const id of ["addEvent", "undo", "find", "saveDoc", "zoomIn"]) assert.ok(toolbar.isIdentifierEnabled(id), id);
  });

  test("enabling and disabling without a toolbar write the texts to the page console only", () => {
    const screen = welcome(false);
    const written: string[] = [];
    mock.method(console, "log", (text: string) => written.push(text));
    screen.enableToolbarItem("newDoc");
    screen.disableToolbarItem("newDoc");
    assert.deepEqual(written, ["enableToolbarItem FAILED because toolbar does not exist yet", "disableToolbarItem FAILED because toolbar does not exist yet"]);
    assert.deepEqual(logged, [], "nothing goes to native code's log");
    page.createToolbar();
    screen.disableToolbarItem("newDoc");
    assert.equal((page.appToolbar as OVToolbar).isIdentifierEnabled("newDoc"), false);
    screen.enableToolbarItem("newDoc");
    assert.equal((page.appToolbar as OVToolbar).isIdentifierEnabled("newDoc"), true);
  });
});

test("names, paths and descriptions that look like markup stay text", () => {
  const screen = welcome();
  screen.setStandardTemplates(JSON.stringify([{ name: kEvil, icon: "fa-book", description: kEvil }]));
  screen.setCustomTemplates(JSON.stringify([{ name: kEvil, icon: "fa-star" }]));
  screen.setRecentFiles(base64([{ name: kEvil, url: kEvil, icon: "" }]));
  (tiles("standardCollection")[0].querySelector(".templateInfo") as HTMLElement).dispatchEvent(new dom.window.MouseEvent("mouseenter"));
  assert.equal(byId("bounds").querySelectorAll("img").length, 1, "only the application icon");
  assert.equal(doc.querySelector(".ovtooltip")!.textContent, kEvil);
  assert.equal(files()[0].title, kEvil);
  assert.equal(tiles("customCollection")[0].querySelector(".templateLabel")!.textContent, kEvil);
  (tiles("customCollection")[0].querySelector(".templateDelete") as HTMLElement).click();
  assert.deepEqual(sent.at(-1), ["deleteCustomTemplate", 5, kEvil]);
  assert.equal(page.__ran, undefined);
});
