import { dom, installBridge, sent, sentTo } from "./pageDom";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import { OVNotificationManager } from "../../src/notifications/OVNotificationManager";
import { OVOnboardSuggestions, suggestionIds } from "../../src/notifications/OVOnboardSuggestions";
import { OVTimeline } from "../../src/timeline/model/OVTimeline";
import { OVOpenPanels } from "../../src/controls/OVOpenPanels";

const doc = dom.window.document;
const page = dom.window as any;
const kCalls = ["addTodo", "editTodo", "deleteTodo", "markTodo", "moveTodo", "deleteTodos", "deleteSuggestions"];

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout"] });
  installBridge();
  page.timelineDocumentId = 2;
  for (const name of kCalls) page.ApplicationInterface[name] = (...args: unknown[]) => sent.push([name, ...args]);
  doc.body.replaceChildren();
  OVOpenPanels.count = 0;
});
afterEach(() => mock.timers.reset());

function panel(todos: unknown[], suggestions: unknown[]) {
  const timeline = new OVTimeline();
  timeline.update({ todos, suggestions });
  const manager = new OVNotificationManager(timeline);
  manager.show();
  return { manager, timeline, element: manager.element };
}

const q = (element: HTMLElement, selector: string) => element.querySelector(selector) as HTMLElement;
const texts = (element: HTMLElement, selector: string) => [...element.querySelectorAll(selector)].map((e) => e.textContent);

describe("the suggestions table", () => {
  test("33 suggestions with their tabled ids; the last four without description; two to six steps", () => {
    const ids = suggestionIds();
    assert.equal(ids.length, 33);
    assert.equal(new Set(ids).size, 33);
    assert.equal(OVOnboardSuggestions.get("drag_event")!.title, "Drag events to different dates on your timeline");
    assert.equal(OVOnboardSuggestions.get("ios_relationship_columns")!.title, "Change visible columns in Relationship View");
    ids.forEach((id, index) => {
      const s = OVOnboardSuggestions.get(id)!;
      assert.equal(s.description === "", index >= 29, id);
      assert.ok(s.desktopSteps.length >= 2 && s.desktopSteps.length <= 6, id);
    });
  });
});

describe("Notifications", () => {
  test("Clear completed sends the completed ids; emptying a to-do deletes it; edits, ticks and moves are sent", () => {
    const { element } = panel(
      [
        { id: "t1", text: "Call <b>", complete: true },
        { id: "t2", text: "Write", complete: false },
        { id: "t3", text: "Post", complete: true },
      ],
      [],
    );
    assert.equal(q(element, ".suggestionsSection"), null, "no suggestions, no list");
    assert.equal(element.querySelector(".todoRow b"), null);
    q(element, ".clearCompletedButton").click();
    assert.deepEqual(sentTo("deleteTodos"), [[2, "t1,t3"]]);
    const rows = [...element.querySelectorAll<HTMLElement>(".todoRow")];
    assert.equal((q(rows[0], ".todoText") as HTMLInputElement).disabled, true, "a complete to-do is not editable");
    const text = q(rows[1], ".todoText") as HTMLInputElement;
    text.value = "Write more";
    text.dispatchEvent(new dom.window.Event("change"));
    text.value = "";
    text.dispatchEvent(new dom.window.Event("change"));
    const box = q(rows[1], ".todoComplete") as HTMLInputElement;
    box.checked = true;
    box.dispatchEvent(new dom.window.Event("change"));
    (q(rows[1], ".moveTodoDown") as HTMLButtonElement).click();
    (q(rows[0], ".moveTodoUp") as HTMLButtonElement).click();
    const entry = q(element, ".todoEntry") as HTMLInputElement;
    assert.equal(entry.placeholder, "Tap to add item");
    entry.value = "Buy ink";
    entry.dispatchEvent(new dom.window.KeyboardEvent("keydown", { key: "Enter" }));
    assert.deepEqual(
      sent.filter((c) => c[0] !== "modalOpened"),
      [
        ["deleteTodos", 2, "t1,t3"],
        ["editTodo", 2, "t2", "Write more"],
        ["deleteTodo", 2, "t2"],
        ["markTodo", 2, "t2", true],
        ["moveTodo", 2, "t2", 2],
        ["addTodo", 2, "Buy ink"],
      ],
    );
  });

  test("Clear list shows only when every listed suggestion is complete; unknown ids are not listed", () => {
    const { element, timeline } = panel([], [
      { id: "drag_event", complete: true },
      { id: "no_such_tip", complete: false },
      { id: "generic_add_event", complete: false },
    ]);
    assert.deepEqual(texts(element, ".suggestionTitle"), ["Drag events to different dates on your timeline", "Add your first events to your timeline"]);
    assert.equal(q(element, ".clearListButton"), null);
    timeline.update({ suggestions: [{ id: "drag_event", complete: true }, { id: "no_such_tip", complete: false }, { id: "generic_add_event", complete: true }] });
    mock.timers.tick(0);
    q(element, ".clearListButton").click();
    assert.deepEqual(sentTo("deleteSuggestions"), [[2, "drag_event,no_such_tip,generic_add_event"]]);
    assert.equal(element.querySelectorAll(".suggestionRow.complete .tick").length, 2);
  });

  test("edit mode's Delete sends the selected to-dos and suggestions; Done leaves it", () => {
    const { element } = panel([{ id: "t1", text: "A", complete: false }, { id: "t2", text: "B", complete: true }], [{ id: "drag_event", complete: false }, { id: "generic_add_event", complete: true }]);
    const left = q(element, ".leftButton");
    const right = q(element, ".rightButton");
    assert.deepEqual([left.textContent, right.textContent], ["Edit", "Close"]);
    left.click();
    assert.deepEqual([left.textContent, right.textContent], ["Delete", "Done"]);
    assert.equal(q(element, ".clearCompletedButton"), null, "footers hide in edit mode");
    (element.querySelectorAll(".todoRow")[1] as HTMLElement).click();
    (element.querySelectorAll(".suggestionRow")[0] as HTMLElement).click();
    assert.equal(texts(element, ".ovNotificationsTitle")[0], "Notifications", "a row in edit mode is selected, not opened");
    left.click();
    assert.deepEqual(sentTo("deleteTodos"), [[2, "t2"]]);
    assert.deepEqual(sentTo("deleteSuggestions"), [[2, "drag_event"]]);
    right.click();
    assert.deepEqual([left.textContent, right.textContent], ["Edit", "Close"]);
  });

  test("a suggestion opens its information; closing returns to the first page after 250 ms", () => {
    const { element, manager } = panel([], [{ id: "ios_drag_event", complete: false }, { id: "drag_event", complete: false }]);
    (element.querySelectorAll(".suggestionRow")[0] as HTMLElement).click();
    assert.equal(q(element, ".ovNotificationsTitle").textContent, "Suggestion Info");
    assert.equal(q(element, ".suggestionDescription"), null, "an empty description is hidden");
    assert.deepEqual(texts(element, ".suggestionSteps li"), OVOnboardSuggestions.get("ios_drag_event")!.desktopSteps);
    q(element, ".rightButton").click();
    assert.equal(manager.isShown, false);
    mock.timers.tick(249);
    assert.equal(manager.page, "info");
    mock.timers.tick(1);
    assert.equal(manager.page, "notifications");
    assert.deepEqual(sentTo("lastModalClosed"), [[2]]);
  });
});
