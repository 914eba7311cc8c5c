import { dom, installBridge, sent, sentTo } from "./pageDom";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import $ from "jquery";
import { OVModalDialog } from "../../src/frame/OVModalDialog";
import { OVEnterNameView } from "../../src/dialogs/OVEnterNameView";
import { OVEnterDurationView } from "../../src/dialogs/OVEnterDurationView";
import { OVEnterDateView } from "../../src/dialogs/OVEnterDateView";
import { OVNewParentView } from "../../src/dialogs/OVNewParentView";
import { OVFindReplaceView } from "../../src/dialogs/OVFindReplaceView";
import { OVTagManagerView } from "../../src/dialogs/OVTagManagerView";
import { OVEmbedInNewParentView, parentCandidates } from "../../src/dialogs/OVEmbedInNewParentView";
import { OVTimeline } from "../../src/timeline/model/OVTimeline";
import { OVRangeConversion } from "../../src/timeline/OVRangeConversion";
import { OVDate } from "../../src/timeline/model/OVCalendarParts";
import { OVEmptyGuidString } from "../../src/utilities/OVIds";
import { pageCalendar } from "./dateTextSupport";
import { sourceFile } from "./smallPages";
import { OVProjectManagerView } from "../../src/dialogs/OVProjectManagerView";
import { OVSyncSettingsView } from "../../src/dialogs/OVSyncSettingsView";

const doc = dom.window.document;
const page = dom.window as any;

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout"] });
  installBridge();
  page.timelineDocumentId = 6;
  page.ApplicationInterface.findAndReplace = (...args: unknown[]) => sent.push(["findAndReplace", ...args]);
  page.ApplicationInterface.removeTagFromAllEvents = (...args: unknown[]) => sent.push(["removeTagFromAllEvents", ...args]);
  page.ApplicationInterface.editTagInAllEvents = (...args: unknown[]) => sent.push(["editTagInAllEvents", ...args]);
  page.ApplicationInterface.embedSelectedEventsInNewParentEvent = (...args: unknown[]) => sent.push(["embedSelectedEventsInNewParentEvent", ...args]);
  doc.body.replaceChildren();
});
afterEach(() => mock.timers.reset());

// A dialog view on its slot, shown as the main app shows it.
function open<V>(View: new (element: HTMLElement) => V): { view: V; modal: OVModalDialog } {
  const element = doc.createElement("div");
  doc.body.append(element);
  const modal = new OVModalDialog(element);
  const view = new View(element);
  modal.show();
  return { view, modal };
}

function type(field: HTMLInputElement, text: string): void {
  field.value = text;
  field.setSelectionRange?.(text.length, text.length);
  field.dispatchEvent(new dom.window.Event("input", { bubbles: true }));
}

function submit(element: HTMLElement): void {
  element.querySelector("form")!.dispatchEvent(new dom.window.Event("submit", { bubbles: true, cancelable: true }));
}

function button(element: HTMLElement, selector: string): HTMLButtonElement {
  return element.querySelector(selector) as HTMLButtonElement;
}

describe("Enter Name", () => {
  test("an empty name keeps OK disabled; a name is sent once and a second submission only closes", () => {
    const { view, modal } = open(OVEnterNameView);
    const names: string[] = [];
    view.setWindowTitle("Add Bookmark");
    view.setCallback((name: string) => names.push(name));
    view.resetForm();
    const field = view.element.querySelector(".nameField") as HTMLInputElement;
    const ok = button(view.element, ".okButton");
    assert.equal(ok.disabled, true);
    type(field, "");
    submit(view.element);
    assert.deepEqual(names, []);
    type(field, "Harbour <b>");
    assert.equal(ok.disabled, false);
    submit(view.element);
    assert.equal(modal.isShown, false);
    modal.show();
    submit(view.element);
    assert.deepEqual(names, ["Harbour <b>"]);
    assert.equal(modal.isShown, false, "the second submission closes");
    assert.equal(view.element.querySelector("b"), null);
  });

  test("the validator decides OK; messages hide when empty; typed-ahead text lands after 500 ms", () => {
    const { view } = open(OVEnterNameView);
    view.setValidatorFunction((name: string) => name.length > 3);
    view.setWindowBelowMessage("Note <i>this</i>");
    view.resetForm();
    const catcher = doc.getElementById("modalInputCatcher") as HTMLInputElement;
    assert.equal(doc.activeElement, catcher);
    catcher.value = "Arcs";
    mock.timers.tick(499);
    const field = view.element.querySelector(".nameField") as HTMLInputElement;
    assert.equal(field.value, "");
    mock.timers.tick(1);
    assert.equal(field.value, "Arcs");
    assert.equal(doc.activeElement, field);
    assert.equal(button(view.element, ".okButton").disabled, false);
    assert.equal((view.element.querySelector(".aboveMessage") as HTMLElement).style.display, "none");
    assert.equal(view.element.querySelector(".belowMessage")!.textContent, "Note <i>this</i>");
  });
});

describe("Enter Duration and Enter Date", () => {
  const calendar = pageCalendar();
  const dates = new OVRangeConversion("date", calendar);

  test("Shift Events By... sends the duration text as typed", () => {
    const { view, modal } = open(OVEnterDurationView);
    const texts: string[] = [];
    view.setRangeConversion(dates);
    view.setCallback((text: string) => texts.push(text));
    view.resetForm();
    mock.timers.tick(500);
    type(view.picker.field, "3 days");
    submit(view.element);
    assert.deepEqual(texts, ["3 days"]);
    assert.equal(modal.isShown, false);
  });

  test("OK follows the validator of the picked date; submitting hands the date over", () => {
    const { view } = open(OVEnterDateView);
    const picked: OVDate[] = [];
    view.setRangeConversion(dates);
    view.setValidatorFunction((date: OVDate) => date.year > 1000);
    view.setCallback((date: OVDate) => picked.push(date));
    view.setTimestamp(calendar.dateWithComponents(1, 2013, 5, 1, 0, 0, 0).timestamp, 5);
    view.resetForm();
    assert.equal(view.picker.text(), "1 May 2013");
    const ok = button(view.element, ".okButton");
    assert.equal(ok.disabled, false);
    type(view.picker.field, "3 May 500");
    assert.equal(ok.disabled, true);
    type(view.picker.field, "3 May 2014");
    assert.equal(ok.disabled, false);
    submit(view.element);
    assert.deepEqual(picked.map((d) => [d.year, d.month, d.day]), [[2014, 5, 3]]);
  });
});

describe("New Parent question", () => {
  test("the title quotes the event as text; the answer is given before the dialog closes", () => {
    const { view, modal } = open(OVNewParentView);
    view.setParentEventTitle("<b>Siege</b>");
    assert.equal(view.element.querySelector(".modal-title")!.textContent, "Convert '<b>Siege</b>' to Parent");
    assert.equal(view.element.querySelector(".close"), null, "no close button");
    const answers: [boolean, boolean][] = [];
    view.setCallback((yes: boolean) => answers.push([yes, modal.isShown]));
    button(view.element, ".yesButton").click();
    modal.show();
    view.setCallback((yes: boolean) => answers.push([yes, modal.isShown]));
    button(view.element, ".noButton").click();
    assert.deepEqual(answers, [[true, true], [false, true]]);
    assert.equal(modal.isShown, false);
  });
});

describe("Find And Replace", () => {
  test("Replace All needs both texts and a ticked box; the boxes keep their state between openings", () => {
    const { view, modal } = open(OVFindReplaceView);
    view.resetForm();
    const find = view.element.querySelector(".findField") as HTMLInputElement;
    const replace = view.element.querySelector(".replaceField") as HTMLInputElement;
    const boxes = Array.from(view.element.querySelectorAll(".includeBoxes input")) as HTMLInputElement[];
    const replaceAll = button(view.element, ".replaceAllButton");
    assert.deepEqual(boxes.map((b) => b.checked), [true, true, true, true, true]);
    type(find, "Harbor");
    assert.equal(replaceAll.disabled, true, "the replace text is empty");
    submit(view.element);
    assert.deepEqual(sentTo("findAndReplace"), []);
    type(replace, "Harbour");
    assert.equal(replaceAll.disabled, false);
    for (const box of boxes) {
      box.checked = false;
      box.dispatchEvent(new dom.window.Event("change", { bubbles: true }));
    }
    assert.equal(replaceAll.disabled, true, "no box ticked");
    boxes[2].checked = true;
    boxes[2].dispatchEvent(new dom.window.Event("change", { bubbles: true }));
    submit(view.element);
    assert.deepEqual(sentTo("findAndReplace"), [[6, "Harbor", "Harbour", false, false, true, false, false]]);
    assert.equal(modal.isShown, false);
    modal.show();
    view.resetForm();
    assert.deepEqual([find.value, replace.value, replaceAll.disabled], ["", "", true]);
    assert.deepEqual(boxes.map((b) => b.checked), [false, false, true, false, false]);
  });
});

describe("Tag Manager", () => {
  function tagField(view: OVTagManagerView): any {
    return $(view.element.querySelector(".tagField") as HTMLElement) as any;
  }

  test("removing tokens sends one removal per tag", () => {
    const { view } = open(OVTagManagerView);
    view.setTags(["alpha", "<beta>", "gamma"]);
    assert.deepEqual(view.tokenTexts(), ["alpha", "<beta>", "gamma"]);
    assert.equal(view.element.querySelector("beta"), null, "tags are text");
    for (const close of Array.from(view.element.querySelectorAll(".token .close")).slice(0, 2)) {
      // A click moves the focus off the typing field first, as a pointer does.
      (doc.activeElement as HTMLElement | null)?.blur();
      (close as HTMLElement).click();
    }
    assert.deepEqual(sentTo("removeTagFromAllEvents"), [[6, "alpha"], [6, "<beta>"]]);
    assert.deepEqual(view.tags, ["gamma"]);
  });

  test("a rename is sent as (new, old); a rename to another tag and a brand-new token are refused", () => {
    const { view } = open(OVTagManagerView);
    view.setTags(["alpha", "beta"]);
    const field = tagField(view);
    const tokenfield = field.data("bs.tokenfield");
    const token = (text: string) => $(Array.from(view.element.querySelectorAll(".token")).find((t) => t.getAttribute("data-value") === text) as HTMLElement);

    tokenfield.createToken("delta");
    assert.deepEqual(view.tokenTexts(), ["alpha", "beta"], "no new tags here");

    tokenfield.edit(token("alpha"));
    tokenfield.createToken("beta");
    assert.deepEqual(sentTo("editTagInAllEvents"), [], "beta is another tag");
    tokenfield.createToken("alpha");
    assert.deepEqual(sentTo("editTagInAllEvents"), [], "unchanged");

    tokenfield.edit(token("beta"));
    tokenfield.createToken("Beta Two");
    assert.deepEqual(sentTo("editTagInAllEvents"), [[6, "Beta Two", "beta"]]);
    assert.deepEqual(view.tags, ["alpha", "Beta Two"]);
    assert.deepEqual(sentTo("removeTagFromAllEvents"), []);
  });
});

describe("Add New Parent Event", () => {
  // p1 holds a > (a1, a2 > a2x); b depends on c, c depends on b (a cycle read from a file);
  // d depends on a1; e is a predecessor of a1; f depends on b.
  function timeline(selected: string[]): OVTimeline {
    const t = new OVTimeline();
    t.update({
      timelineType: "number",
      eventUpdates: [
        { id: "p1", displayId: "1", title: "Port", childUpdates: [{ id: "a", displayId: "1.1", title: "Arrival", childUpdates: [{ id: "a1", displayId: "1.1.1", title: "Dock", dependencies: { e: 1 } }, { id: "a2", displayId: "1.1.2", title: "Crane", childUpdates: [{ id: "a2x", displayId: "1.1.2.1", title: "Hook" }] }] }] },
        { id: "b", displayId: "2", title: "Battle", dependencies: { c: 1 } },
        { id: "c", displayId: "3", title: "Camp", dependencies: { b: 1 } },
        { id: "d", displayId: "10", title: "Dawn", dependencies: { a1: 1 } },
        { id: "e", displayId: "4", title: "Escape" },
        { id: "f", displayId: "5", title: "Feast", dependencies: { b: 1 } },
        { id: "g", displayId: "6", title: "Gate", childUpdates: [{ id: "g1", displayId: "6.1", title: "Guard" }] },
      ],
    });
    t.selectEventsWithIDs(selected, true);
    return t;
  }

  test("candidates leave out the selection, what lies below it, and what leads to it through predecessors", () => {
    const cases: [string[], string[]][] = [
      // a1 selected: e is its predecessor, d depends on it.
      [["a1"], ["p1", "a", "a2", "a2x", "b", "c", "f", "g", "g1"]],
      // a selected: a1, a2 and a2x lie inside it; e is a1's predecessor, d leads into a1.
      [["a"], ["p1", "b", "c", "e", "f", "g", "g1"]],
      // b selected: c and b depend on each other; f depends on b. The walk ends at the cycle.
      [["b"], ["p1", "a", "a1", "a2", "a2x", "d", "e", "g", "g1"]],
      // g selected: its child goes too.
      [["g"], ["p1", "a", "a1", "a2", "a2x", "b", "c", "d", "e", "f"]],
    ];
    for (const [selected, expected] of cases) {
      const offered = parentCandidates(timeline(selected)).map((e) => String(e.id));
      assert.deepEqual(new Set(offered), new Set(expected), selected.join(","));
      const order = parentCandidates(timeline(selected)).map((e) => String(e.get("displayId")));
      assert.deepEqual(order, [...order].sort((x, y) => x.localeCompare(y, undefined, { numeric: true })), "dotted display-id order");
    }
  });

  test("the parent starts at the common parent; labels are display id and title; one submission sends once", () => {
    const { view, modal } = open(OVEmbedInNewParentView);
    const t = timeline(["a1", "a2"]);
    view.source = () => ({ timeline: t, colors: [{ colorId: "2", name: "Blue", color: "blue", sortOrder: 2 } as any, { colorId: "1", name: "Red", color: "red", sortOrder: 1 }] });
    view.resetForm(OVEmptyGuidString);
    assert.deepEqual(view.parentLabels().slice(0, 3), ["(No Parent)", "1. Port", "1.1. Arrival"]);
    assert.equal(view.parentDropdown.getValue(), "a");
    assert.equal(view.colorDropdown.getValue(), "Red", "the template's first colour");
    const title = view.element.querySelector(".titleField") as HTMLInputElement;
    assert.equal(title.value, "New Event");
    mock.timers.tick(500);
    assert.equal(doc.activeElement, title);
    submit(view.element);
    submit(view.element);
    assert.deepEqual(sentTo("embedSelectedEventsInNewParentEvent"), [[6, "New Event", "Red", "a"]]);
    assert.equal(modal.isShown, false);

    const mixed = timeline(["a1", "b"]);
    view.source = () => ({ timeline: mixed, colors: [] });
    view.resetForm(OVEmptyGuidString);
    assert.equal(view.parentDropdown.getValue(), OVEmptyGuidString);
    assert.equal(view.parentDropdown.element.querySelector(".bselect-label")!.textContent, "(No Parent)");
  });
});

describe("Small prompts' look", () => {
  test("each small prompt is drawn as a white box with a header, body and footer, its fields full width", () => {
    const style = doc.createElement("style");
    style.textContent = sourceFile("css/orveltimeline.css");
    doc.head.append(style);
    try {
      const views = [OVEnterNameView, OVEnterDurationView, OVEnterDateView, OVNewParentView, OVFindReplaceView, OVTagManagerView, OVEmbedInNewParentView, OVProjectManagerView, OVSyncSettingsView];
      for (const View of views) {
        const { view } = open(View as new (element: HTMLElement) => { element: HTMLElement });
        const computed = (selector: string) => dom.window.getComputedStyle(view.element.querySelector(selector)!);
        // The two sync dialogs lay their rows out as forms, label beside field, in a wider box.
        const form = View === OVProjectManagerView || View === OVSyncSettingsView;
        assert.equal(computed(".modal-dialog").width, form ? "32rem" : "28rem", View.name);
        assert.equal(computed(".modal-dialog").position, "relative", View.name);
        assert.equal(computed(".modal-content").backgroundColor, "rgb(255, 255, 255)", View.name);
        assert.equal(computed(".modal-header").borderBottom, "1px solid rgb(229, 229, 229)", View.name);
        assert.equal(computed(".modal-footer").display, "flex", View.name);
        assert.equal(computed(".modal-footer .btn-primary").backgroundColor, "rgb(10, 132, 255)", View.name);
        const field = view.element.querySelector(".form-group > .form-control");
        if (field && !form) assert.equal(dom.window.getComputedStyle(field).width, "100%", View.name);
      }
    } finally {
      style.remove();
    }
  });
});
