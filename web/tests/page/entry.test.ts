import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { JSDOM } from "jsdom";
import { OVTooltip } from "../../src/utilities/OVTooltip";
import { escapeHtml } from "../../src/utilities/OVUtilities";
import { bridgeArguments } from "./bridgeArguments";

// The bundle the program ships, run in a DOM of its own.
function bundleText(): string {
  const folder = process.env.ORVEL_WEB_BUILD_DIR;
  if (!folder) throw new Error("ORVEL_WEB_BUILD_DIR is not set (the tests run through ctest)");
  return readFileSync(join(folder, "js", "orveltimeline_bundle.js"), "utf8");
}

function loadPage(withBridge: boolean) {
  const dom = new JSDOM('<!DOCTYPE html><body><input type="text" id="field"><div id="tree"></div></body>', { runScripts: "outside-only", pretendToBeVisual: true });
  const calls: unknown[][] = [];
  const window = dom.window as any;
  if (withBridge) {
    window.ApplicationInterface = {};
    for (const name of ["readyForData", "consoleLog", "javascriptErrorOccurred"]) {
      window.ApplicationInterface[name] = (...args: unknown[]) => calls.push([name, ...bridgeArguments(args)]);
    }
  }
  window.console.log = () => {};
  window.console.dir = () => {};
  window.eval(bundleText());
  return { window, calls };
}

describe("the entry module", () => {
  test("announces the page once with document id 0", () => {
    const { window, calls } = loadPage(true);
    assert.deepEqual(calls, [["readyForData", 0]]);
    assert.equal(window.timelineDocumentId, 0);
    assert.equal(window.isOrvelWebExport, false);
    assert.equal(window.mainApp, null);
    assert.equal(window.welcomeScreen, null);
    assert.equal(typeof window.$, "function");
    assert.equal(window.$, window.jQuery);
  });

  test("reports uncaught errors in its exact words, without the document id", () => {
    const { window, calls } = loadPage(true);
    calls.length = 0;
    window.dispatchEvent(new window.ErrorEvent("error", { message: "boom", filename: "js/orveltimeline_bundle.js", lineno: 12, colno: 7, error: "TypeError: x" }));
    assert.deepEqual(calls, [["javascriptErrorOccurred", "Error: boom\nScript: js/orveltimeline_bundle.js Line: 12 Column: 7\nStackTrace: TypeError: x"]]);
  });

  test("logs through the bridge with the document id", () => {
    const { window, calls } = loadPage(true);
    calls.length = 0;
    window.setTimelineDocumentId(4);
    window.OVConsoleLog("what if?");
    window.OVConsoleDir({ a: [1, "b"] });
    assert.deepEqual(calls, [["consoleLog", 4, "what if?"], ["consoleLog", 4, '{"a":[1,"b"]}']]);
  });

  test("works without the bridge, sending nothing and throwing nothing", () => {
    const { window } = loadPage(false);
    assert.doesNotThrow(() => {
      window.checkApplicationReady();
      window.OVConsoleLog("text");
      window.onerror("m", "s", 1, 2, null);
    });
    assert.equal(typeof window.performance.now(), "number");
  });

  test("Enter leaves a text field", () => {
    const { window } = loadPage(false);
    const field = window.document.getElementById("field");
    field.focus();
    assert.equal(window.document.activeElement, field);
    field.dispatchEvent(new window.KeyboardEvent("keypress", { bubbles: true, key: "Enter", keyCode: 13, which: 13 } as any));
    assert.notEqual(window.document.activeElement, field);
  });

  test("installs the tooltip styles and the sync binder's tree plug-in", () => {
    const { window } = loadPage(false);
    const styles = window.OVTooltip.styles;
    assert.deepEqual(Object.keys(styles).sort(), ["eventDragTooltipStyle", "laneNodeTooltipStyle", "welcomeTooltipStyle"]);
    assert.equal(styles.welcomeTooltipStyle.borderColor, "#038ED9");
    assert.equal(styles.laneNodeTooltipStyle.targetJoint, "left middle");
    assert.equal(typeof window.$.jstree.plugins.syncBinderStatus, "function");
  });

  test("the sync binder's tree gives every drawn node a status element as its third child", async () => {
    const { window } = loadPage(false);
    const $ = window.$;
    const tree = $("#tree");
    await new Promise<void>((resolve) => {
      tree.on("ready.jstree", () => resolve());
      tree.jstree({ core: { data: [{ text: "Draft", children: [{ text: "Scene <b>1</b>" }] }], themes: { dots: false } }, plugins: ["syncBinderStatus"] });
    });
    tree.jstree(true).open_all();
    const nodes = [...window.document.querySelectorAll("#tree li")] as HTMLElement[];
    assert.equal(nodes.length, 2);
    for (const node of nodes) {
      const status = node.childNodes[2] as HTMLElement;
      assert.equal(status.className, "syncBinder-item-status", node.textContent ?? "");
      assert.equal(node.querySelectorAll(":scope > .syncBinder-item-status").length, 1, "one per drawing");
    }
  });
});

describe("model text in the DOM", () => {
  const title = '<img src=x onerror="window.ran=1">Tom & "Jerry"';

  test("goes in as text through the escaping helper and tooltips", () => {
    const dom = new JSDOM("<!DOCTYPE html><body><span id=target></span></body>", { runScripts: "dangerously" });
    const document = dom.window.document;
    const holder = document.createElement("div");
    holder.innerHTML = "<span class=title>" + escapeHtml(title) + "</span>";
    document.body.appendChild(holder);
    assert.equal(holder.querySelectorAll("img").length, 0);
    assert.equal(holder.textContent, title);

    const tip = new OVTooltip(document.getElementById("target") as HTMLElement, title).show();
    assert.equal(tip.textContent, title);
    assert.equal(document.querySelectorAll("img").length, 0);
    assert.equal((dom.window as any).ran, undefined);
  });

  test("markup meant as markup is cleaned first", () => {
    const dom = new JSDOM("<!DOCTYPE html><body><span id=target></span></body>");
    const tip = new OVTooltip(dom.window.document.getElementById("target") as HTMLElement, "<b>Bold</b>" + title, { html: true }).show();
    assert.equal(tip.querySelectorAll("b").length, 1);
    const image = tip.querySelector("img");
    assert.ok(image === null || !image.hasAttribute("onerror"));
  });
});

describe("the main page", () => {
  test("template.html holds the frame the views render into", () => {
    const html = readFileSync(join(process.env.ORVEL_SOURCE_DIR ?? "", "web", "template.html"), "utf8");
    const document = new JSDOM(html).window.document;
    const viewport = document.querySelector('meta[name="viewport"]')!.getAttribute("content")!;
    for (const part of ["width=device-width", "initial-scale=1.0", "minimum-scale=1.0", "maximum-scale=1.0", "user-scalable=no"]) {
      assert.ok(viewport.includes(part), part);
    }
    assert.equal(document.characterSet, "UTF-8");
    assert.equal(document.querySelector('link[rel="icon"]')!.getAttribute("href"), "images/favicon.png");
    assert.equal(document.querySelector('link[rel="stylesheet"]')!.getAttribute("href"), "css/orveltimeline.css");
    assert.deepEqual([...document.body.classList], ["dark", "windows"]);
    const blocks = [...document.body.children].filter((e) => e.tagName.toLowerCase() === "svg");
    assert.equal(blocks.length, 5);
    assert.ok(blocks.every((b) => (b as SVGElement).style.display === "none"));
    const ids = [...document.querySelectorAll("symbol")].map((s) => s.id);
    const expected = ("clock grid cog duplicate add edit filter more todo todo2 search trash undo redo backArrow create basic custom daily fiction " +
      "historical legal number pm screenplay weekly blank checkbox checkboxTick squareCheckbox squareCheckboxTick move chevron cloud delete " +
      "calendarDate calendarTime clear eye info leftSmall rightSmall left right minus notificationsEmpty notificationsAlert plus smallSearch " +
      "settings tick up down picture book bookmark bulb calendar case clip cube cursor flag folder gavel house mail map mortar organisation " +
      "person pin puzzle scales squareSmall star tag circle circle-f square square-f circle-text square-text circle-text-f square-text-f").split(" ");
    assert.deepEqual(ids, expected);
    assert.ok([...document.querySelectorAll("symbol")].every((s) => s.children.length > 0), "every symbol draws something");
    const header = document.getElementById("windowsMenuToolHeader")!;
    assert.deepEqual([...header.children].map((c) => c.id), ["menuDiv", "toolbarDiv"]);
    assert.ok(document.getElementById("bounds"));
    const last = document.body.lastElementChild!;
    assert.equal(last.tagName.toLowerCase(), "script");
    assert.equal(last.getAttribute("src"), "js/orveltimeline_bundle.js");
  });
});
