import { dom, installBridge, sent, sentTo } from "./pageDom";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { OVModalDialog } from "../../src/frame/OVModalDialog";
import { OVDisplaySettingsView, previewHtml } from "../../src/dialogs/OVDisplaySettingsView";
import { OVTimeline } from "../../src/timeline/model/OVTimeline";

const doc = dom.window.document;
const page = dom.window as any;
const source = process.env.ORVEL_SOURCE_DIR ?? path.resolve(__dirname, "../../..");
// The native template view model's fixture: properties Location, Priority, Done, Progress.
const fixtureTemplate = JSON.parse(readFileSync(path.join(source, "web/tests/page/fixtures/template_view_model.json"), "utf8"));

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout"] });
  installBridge();
  page.timelineDocumentId = 5;
  page.ApplicationInterface.updateDisplaySettings = (...args: unknown[]) => sent.push(["updateDisplaySettings", ...args]);
  doc.body.replaceChildren();
});
afterEach(() => mock.timers.reset());

function open(template: any, settings: any) {
  const element = doc.createElement("div");
  doc.body.append(element);
  const modal = new OVModalDialog(element);
  const view = new OVDisplaySettingsView(element);
  view.source = () => ({ timeline: new OVTimeline(), template, entitiesByType: {} });
  modal.show();
  view.setDisplayTemplateSettings(settings);
  return { view, modal };
}

const template = {
  properties: [
    { name: "Notes <b>", type: "multitext" },
    { name: "Cost", type: "currency" },
  ],
  types: [{ name: "Person & Co", roles: [{ name: "Participant" }] }],
};

function drag(view: OVDisplaySettingsView, name: string, target: Element): void {
  const row = view.element.querySelector(`.displayItem[data-name="${name}"]`)!;
  row.dispatchEvent(new dom.window.Event("dragstart", { bubbles: true }));
  const over = new dom.window.Event("dragover", { bubbles: true, cancelable: true });
  target.dispatchEvent(over);
  assert.equal(over.defaultPrevented, true, "the target accepts the drop");
  target.dispatchEvent(new dom.window.Event("drop", { bubbles: true, cancelable: true }));
}

describe("Display Settings", () => {
  test("missing settings show their defaults; stored ones are shown", () => {
    const { view } = open(template, {});
    assert.deepEqual(["skin", "size", "scrollingBehaviour", "layout"].map((k) => view.selectedText(k)), ["Dark", "100%", "Bounce once at first/last event, then continue", "Only return to top when clear of all previous"]);
    view.setDisplayTemplateSettings({ skin: "ocean", size: 130, layout: "compact", scrollingBehaviour: "free", showTodayLine: true });
    assert.deepEqual(["skin", "size", "scrollingBehaviour", "layout"].map((k) => view.selectedText(k)), ["Ocean", "130%", "Do not constrain scrolling", "Use minimum space possible"]);
    assert.equal((view.element.querySelector(".showTodayLineBox") as HTMLInputElement).checked, true);
    assert.equal((view.element.querySelector(".showEventIdBox") as HTMLInputElement).checked, false);
  });

  test("columns follow the settings by name; a renamed property drops from them", () => {
    const settings = { moreInfoLeftColumn: [{ name: "Location" }, { name: "Gone" }, { name: "Tags" }], moreInfoRightColumn: [{ name: "Done" }] };
    const { view } = open(fixtureTemplate, settings);
    assert.deepEqual(view.columnNames("left"), ["Location", "Tags"]);
    assert.deepEqual(view.columnNames("right"), ["Done"]);
    assert.deepEqual(view.columnNames("other"), ["Image", "Attachments", "Links", "Priority", "Progress", ...fixtureTemplate.types.flatMap((t: any) => t.roles.map((r: any) => r.name))]);
  });

  test("dragging onto an item inserts before it, onto the target appends, onto Other removes", () => {
    const { view } = open(template, { moreInfoLeftColumn: [{ name: "Image" }], moreInfoRightColumn: [{ name: "Cost" }, { name: "Links" }] });
    const rightFirst = view.element.querySelector('.rightColumn .displayItem[data-name="Cost"]')!;
    drag(view, "Tags", rightFirst);
    assert.deepEqual(view.columnNames("right"), ["Tags", "Cost", "Links"]);
    drag(view, "Image", view.element.querySelector(".rightColumn .dropTarget")!);
    assert.deepEqual(view.columnNames("left"), []);
    assert.deepEqual(view.columnNames("right"), ["Tags", "Cost", "Links", "Image"]);
    drag(view, "Cost", view.element.querySelector('.displayColumn[data-column="other"]')!);
    assert.deepEqual(view.columnNames("right"), ["Tags", "Links", "Image"]);
    (view.element.querySelector('.rightColumn .displayItem[data-name="Links"] .removeDisplayItem') as HTMLElement).click();
    assert.deepEqual(view.columnNames("right"), ["Tags", "Image"]);
    assert.ok(view.columnNames("other").includes("Links"));
  });

  test("Apply then the cross keeps the applied settings; entries carry their fields; Save sends once", () => {
    const settings: any = { skin: "light", keep: "me", moreInfoLeftColumn: [{ name: "Notes <b>" }, { name: "Participant" }], moreInfoRightColumn: [] };
    const { view, modal } = open(template, settings);
    drag(view, "Tags", view.element.querySelector(".rightColumn .dropTarget")!);
    const skin = view.element.querySelector(".skinSelect") as HTMLSelectElement;
    skin.value = "print";
    skin.dispatchEvent(new dom.window.Event("change"));
    (view.element.querySelector(".applyButton") as HTMLButtonElement).click();
    assert.equal(modal.isShown, true);
    (view.element.querySelector(".close") as HTMLButtonElement).click();
    assert.equal(modal.isShown, false);
    const applied = JSON.parse(sentTo("updateDisplaySettings")[0][1] as string);
    assert.equal(applied.skin, "print");
    assert.equal(applied.keep, "me", "other fields pass through");
    assert.equal(settings.skin, "print", "the frame's object keeps the edit");
    assert.deepEqual(applied.moreInfoRightColumn.map((e: any) => Object.keys(e).sort()), [["innerHtml", "name", "optionId", "show", "type"]]);
    assert.deepEqual(applied.moreInfoRightColumn[0], { name: "Tags", type: "tags", show: true, innerHtml: previewHtml("Tags", "tags"), optionId: "" });
    for (const entry of applied.moreInfoLeftColumn) assert.deepEqual(Object.keys(entry).sort(), ["innerHtml", "name", "show", "type"]);
    // Names are text inside the fixed markup.
    const holder = doc.createElement("div");
    holder.innerHTML = applied.moreInfoLeftColumn[0].innerHtml;
    assert.equal(holder.querySelector("b"), null);
    assert.equal(holder.querySelector(".previewHeading")!.textContent, "Notes <b>");
    holder.innerHTML = applied.moreInfoLeftColumn[1].innerHtml;
    assert.deepEqual([...holder.querySelectorAll(".previewLine")].map((l) => l.textContent), ["Person & Co 1", "Person & Co 2"]);

    view.setDisplayTemplateSettings(settings);
    modal.show();
    view.element.querySelector("form")!.dispatchEvent(new dom.window.Event("submit", { bubbles: true, cancelable: true }));
    modal.show();
    view.element.querySelector("form")!.dispatchEvent(new dom.window.Event("submit", { bubbles: true, cancelable: true }));
    assert.equal(sentTo("updateDisplaySettings").length, 2, "Save sends once per opening");
    assert.equal(modal.isShown, false);
  });
});
