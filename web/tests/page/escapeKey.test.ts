import { dom, installBridge, sent } from "./pageDom";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import { OVModalDialog } from "../../src/frame/OVModalDialog";
import { OVAddEventView } from "../../src/dialogs/OVAddEventView";
import { OVNewParentView } from "../../src/dialogs/OVNewParentView";
import { OVSearchableContextMenu } from "../../src/controls/OVSearchableContextMenu";
import { OVPopover } from "../../src/controls/OVPopover";
import { OVTimeline } from "../../src/timeline/model/OVTimeline";
import { OVRangeConversion } from "../../src/timeline/OVRangeConversion";
import { pageCalendar } from "./dateTextSupport";

const doc = dom.window.document;
const page = dom.window as any;

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout"] });
  installBridge();
  page.timelineDocumentId = 4;
  page.ApplicationInterface.addEvent = (...args: unknown[]) => sent.push(["addEvent", ...args]);
  doc.body.replaceChildren();
});
afterEach(() => mock.timers.reset());

// Add Event on a date range, with the New Parent question, a searchable menu and a touch-style
// popover that can be opened over it.
function page1() {
  const element = doc.createElement("div");
  const questionElement = doc.createElement("div");
  doc.body.append(element, questionElement);
  const dialog = new OVModalDialog(element);
  const view = new OVAddEventView(element);
  const timeline = new OVTimeline();
  view.source = () => ({ timeline, template: { colors: [{ colorId: "k", name: "Red", color: "red" }, { colorId: "b", name: "Blue", color: "blue" }] }, entitiesByType: {} });
  const conversion = new OVRangeConversion("date", pageCalendar());
  view.setRangeConversion(conversion);
  const question = new OVModalDialog(questionElement);
  const questionView = new OVNewParentView(questionElement);
  const answers: boolean[] = [];
  questionView.setCallback((yes: boolean) => answers.push(yes));
  const menu = new OVSearchableContextMenu();
  menu.setOptions([{ value: "a", label: "Ann" }]);
  const popover = new OVPopover({ placement: "bottom" });
  dialog.show();
  view.resetForm(conversion.calendar!.dateWithComponents(1, 2019, 5, 5, 0, 0, 0));
  mock.timers.tick(500);
  const open: Record<string, () => boolean> = {
    dialog: () => dialog.isShown,
    question: () => question.isShown,
    colors: () => view.colorDropdown.isOpen,
    parents: () => view.parentDropdown.isOpen,
    calendar: () => view.startPicker.calendar() !== null,
    menu: () => menu.isOpen,
    popover: () => popover.isShown,
  };
  const openers: Record<string, () => void> = {
    question: () => question.show(),
    colors: () => view.colorDropdown.open(),
    parents: () => view.parentDropdown.open(),
    calendar: () => view.startPicker.showCalendar(),
    menu: () => menu.showAt(view.element),
    popover: () => popover.showAtElement(view.element),
  };
  return { view, open, openers, answers, menu };
}

function escape(target: EventTarget): KeyboardEvent {
  const event = new dom.window.KeyboardEvent("keydown", { key: "Escape", keyCode: 27, bubbles: true, cancelable: true } as any);
  target.dispatchEvent(event);
  return event;
}

describe("Escape", () => {
  // Each row opens these over Add Event, in order; every Escape (pressed where the focus is) then
  // closes the one opened last.
  const rows: string[][] = [
    ["calendar"],
    ["colors"],
    ["parents"],
    ["menu"],
    ["popover"],
    ["calendar", "colors"],
    ["popover", "calendar", "colors"],
  ];
  for (const row of rows) {
    test(`over Add Event: ${row.join(", ")}`, () => {
      const { open, openers, answers } = page1();
      for (const name of row) openers[name]();
      const names = ["dialog", ...row];
      for (let shown = names.length; shown > 0; shown--) {
        const state = Object.fromEntries(Object.keys(open).map((name) => [name, open[name]()]));
        const expected = Object.fromEntries(Object.keys(open).map((name) => [name, names.slice(0, shown).includes(name)]));
        assert.deepEqual(state, expected, `before Escape ${names.length - shown + 1}`);
        const event = escape(doc.activeElement ?? doc.body);
        assert.equal(event.defaultPrevented, true, "the key went no further");
        mock.timers.tick(300);
      }
      assert.equal(open.dialog(), false);
      assert.deepEqual(sent.filter(([name]) => name === "addEvent"), [], "Add Event closed without adding");
      assert.deepEqual(answers, [], "the question closed unanswered");
      assert.equal(escape(doc.body).defaultPrevented, false, "with nothing open the key is the page's");
    });
  }

  // The user opens the list with a click, which gives it the focus, and presses Escape there: the
  // list reads the key itself and closes; the dialog stays for the next Escape.
  const lists: [string, (view: OVAddEventView) => HTMLElement][] = [
    ["colors", (view) => view.colorDropdown.element],
    ["parents", (view) => view.parentDropdown.element],
  ];
  for (const [name, element] of lists) {
    test(`with the focus in the open ${name} list, Escape closes only the list`, () => {
      const { view, open } = page1();
      const list = element(view);
      list.focus();
      list.click();
      assert.equal(open[name](), true);
      assert.ok(list.contains(doc.activeElement), "the focus is in the list");
      assert.equal(escape(doc.activeElement!).defaultPrevented, true);
      assert.equal(open[name](), false, "the list closed");
      assert.equal(open.dialog(), true, "the dialog stays");
      escape(doc.activeElement ?? doc.body);
      assert.equal(open.dialog(), false, "the next Escape closes the dialog");
    });
  }

  // The event waiting for the answer would be lost: Escape leaves the question, and what it stands
  // over, until "No" or "Yes" answers it. What opens over the question still closes by Escape.
  for (const over of [[], ["menu"]]) {
    test(`the New Parent question takes no Escape${over.length ? ", with " + over.join(", ") + " over it" : ""}`, () => {
      const { open, openers, answers } = page1();
      openers.question();
      for (const name of over) openers[name]();
      for (const name of over) {
        escape(doc.activeElement ?? doc.body);
        mock.timers.tick(300);
        assert.equal(open[name](), false, `${name} closed by Escape`);
      }
      for (let press = 0; press < 3; press++) {
        const event = escape(doc.activeElement ?? doc.body);
        assert.equal(event.defaultPrevented, true, "nothing under the question takes the key");
        mock.timers.tick(300);
        assert.deepEqual([open.question(), open.dialog()], [true, true], `after Escape ${press + 1}`);
      }
      assert.deepEqual(answers, []);
      (doc.querySelector(".noButton") as HTMLElement).click();
      assert.deepEqual(answers, [false]);
      assert.equal(open.question(), false);
      escape(doc.activeElement ?? doc.body);
      assert.equal(open.dialog(), false, "Escape is the dialog's again");
    });
  }

  test("a menu taken out of the page without closing does not keep Escape from the dialog", () => {
    const { open, openers, menu } = page1();
    openers.menu();
    menu.element.remove();
    escape(doc.body);
    assert.equal(open.dialog(), false);
  });

  test("the calendar closed by Escape leaves the typed text and the focus in its field", () => {
    const { view } = page1();
    const field = view.startPicker.field;
    view.startPicker.showCalendar();
    const twelfth = [...view.startPicker.calendar()!.element.querySelectorAll<HTMLElement>(".ovCalendarDay")].find((cell) => cell.textContent === "12")!;
    twelfth.click();
    assert.equal(field.value, "12 May 2019");
    escape(doc.activeElement ?? doc.body);
    assert.equal(view.startPicker.calendar(), null);
    assert.equal(doc.activeElement, field);
    assert.equal(field.value, "12 May 2019");
  });
});
