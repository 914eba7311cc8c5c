import { dom, installBridge, sent, sentTo } from "./pageDom";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import { OVModalDialog } from "../../src/frame/OVModalDialog";
import { OVAddEventView, OVDocumentSource } from "../../src/dialogs/OVAddEventView";
import { OVAddEntityView } from "../../src/dialogs/OVAddEntityView";
import { OVManageEntitiesView } from "../../src/dialogs/OVManageEntitiesView";
import { OVEnterDateView } from "../../src/dialogs/OVEnterDateView";
import { OVEnterNameView } from "../../src/dialogs/OVEnterNameView";
import { OVFindReplaceView } from "../../src/dialogs/OVFindReplaceView";
import type { OVDate } from "../../src/timeline/model/OVCalendarParts";
import { OVTimeline } from "../../src/timeline/model/OVTimeline";
import { OVEmptyGuidString } from "../../src/utilities/OVIds";
import { OVRangeConversion } from "../../src/timeline/OVRangeConversion";
import { pageCalendar, rowDate, rowsOf } from "./dateTextSupport";

const doc = dom.window.document;
const page = dom.window as any;

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout"] });
  installBridge();
  page.timelineDocumentId = 4;
  for (const name of ["addEvent", "addEntity", "removeEntity", "moveEntityToPositionOfEntity", "sortEntitiesOfType", "setEntityName", "setEntityNotes", "setEntityColor", "setEntityCreatePosition", "setEntityDestroyPosition", "setEntityCreateEvent", "removeEntityCreateEvent", "setEntityDestroyEvent", "removeEntityDestroyEvent"]) page.ApplicationInterface[name] = (...args: unknown[]) => sent.push([name, ...args]);
  doc.body.replaceChildren();
});
afterEach(() => mock.timers.reset());

// A number-line timeline: "Port" (1) has a child, "Battle" (2) has none; two characters and
// an arc; the template has two colours out of order and two entity types.
function documentSource(): OVDocumentSource {
  const timeline = new OVTimeline();
  timeline.update({
    timelineType: "number",
    eventUpdates: [
      { id: "p1", displayId: "1", title: "Port", childUpdates: [{ id: "p1a", displayId: "1.1", title: "Quay" }] },
      { id: "b2", displayId: "2", title: "Battle" },
    ],
    entityUpdates: [
      { id: "c1", name: "Ann <i>", type: "Character" },
      { id: "c2", name: "Ben", type: "Character" },
      { id: "a1", name: "Rising", type: "Arc" },
    ],
  });
  return {
    timeline,
    template: {
      colors: [
        { colorId: "k2", name: "Blue", color: "blue", sortOrder: 2 } as any,
        { colorId: "k1", name: "Red", color: "red", sortOrder: 1 },
      ],
      types: [
        {
          typeId: "T-CHAR",
          name: "Character",
          sortOrder: 1,
          roles: [
            { roleId: "r-part", name: "Participant", multiplePerEvent: true, sortOrder: 1 } as any,
            { roleId: "r-obs", name: "Observer", multiplePerEvent: true, sortOrder: 2 },
            { roleId: "r-pov", name: "Point of View", multiplePerEvent: false, sortOrder: 3 },
          ],
        },
        { typeId: "T-ARC", name: "Arc", persistent: true, sortOrder: 0, roles: [{ roleId: "r-arc", name: "Arc", multiplePerEvent: false, sortOrder: 0 }] },
      ],
    },
    entitiesByType: {
      character: [
        { entityId: "c1", name: "Ann <i>" },
        { entityId: "c2", name: "Ben" },
      ],
      Arc: [{ entityId: "a1", name: "Rising" }],
    },
  };
}

function open<V>(View: new (element: HTMLElement) => V): { view: V; modal: OVModalDialog } {
  const element = doc.createElement("div");
  doc.body.append(element);
  const modal = new OVModalDialog(element);
  const view = new View(element);
  modal.show();
  return { view, modal };
}

function submit(element: HTMLElement): void {
  element.querySelector("form")!.dispatchEvent(new dom.window.Event("submit", { bubbles: true, cancelable: true }));
}

function openAddEvent(parentId = OVEmptyGuidString, entityId = OVEmptyGuidString) {
  const opened = open(OVAddEventView);
  const source = documentSource();
  opened.view.source = () => source;
  opened.view.setRangeConversion(source.timeline.rangeConversion);
  opened.view.resetForm(7, parentId, entityId);
  return { ...opened, source };
}

describe("Add Event", () => {
  test("without typing the title stays empty after 500 ms and Add Event stays disabled", () => {
    const { view } = openAddEvent();
    mock.timers.tick(499);
    assert.equal(view.isAddEnabled(), false);
    mock.timers.tick(1);
    assert.equal(view.titleText(), "");
    assert.equal(view.isAddEnabled(), false);
    submit(view.element);
    assert.deepEqual(sentTo("addEvent"), []);
  });

  test("keys typed while it opens land in the title with the cursor at the end", () => {
    const { view } = openAddEvent();
    const catcher = doc.activeElement as HTMLInputElement;
    assert.equal(catcher.id, "modalInputCatcher");
    catcher.value = "Battle";
    mock.timers.tick(500);
    const title = view.element.querySelector(".titleField") as HTMLInputElement;
    assert.equal(title.value, "Battle");
    assert.equal(doc.activeElement, title);
    assert.equal(title.selectionStart, 6);
    assert.equal(title.selectionEnd, 6);
    assert.equal(view.isAddEnabled(), true);
  });

  test("defaults, the given parent and entity, and what one submission sends", () => {
    const { view, modal } = openAddEvent("b2", "c2");
    assert.equal(view.colorDropdown.getValue(), "Red", "the first colour by sort order");
    assert.equal(view.parentDropdown.getValue(), "b2");
    assert.deepEqual(view.parentDropdown.optionLabels(), ["(No Parent)", "1. Port", "1.1. Quay", "2. Battle"]);
    assert.equal((view.element.querySelector(".durationField") as HTMLInputElement).value, "0");
    assert.equal(view.startPicker.text(), "7");
    assert.equal(view.endPicker.text(), "7");
    assert.deepEqual(view.roleEntityNames("r-part"), ["Ben"], "the first multiple role holds the entity");
    assert.deepEqual(view.roleEntityNames("r-obs"), [], "later multiple roles start empty");
    assert.deepEqual(view.roleEntityNames("r-pov"), ["Ben"], "a single role shows the entity of its type");
    assert.deepEqual(view.roleEntityNames("r-arc"), ["None"], "the entity is not an arc");
    // The types come in template order: arcs first.
    const labels = [...view.element.querySelectorAll(".roleField > label")].map((l) => l.textContent);
    assert.deepEqual(labels, ["Arc", "Participant", "Observer", "Point of View"]);

    (doc.getElementById("modalInputCatcher") as HTMLInputElement).value = "Siege";
    mock.timers.tick(500);
    const asked: string[] = [];
    view.askNewParent = (parentId, answer) => {
      asked.push(parentId);
      answer(true);
    };
    submit(view.element);
    submit(view.element);
    assert.deepEqual(asked, ["b2"], "a childless parent asks the New Parent question");
    const calls = sentTo("addEvent");
    assert.equal(calls.length, 1, "a second submit sends nothing");
    const [documentId, title, color, parent, answer, start, duration, relationships] = calls[0] as any[];
    assert.deepEqual([documentId, title, color, parent, answer, start, duration], [4, "Siege", "Red", "b2", true, "7", "0"]);
    assert.deepEqual(JSON.parse(relationships), { "r-part": ["c2"], "r-pov": ["c2"] }, "only roles with entities");
    assert.equal(modal.isShown, false);
  });

  test("a parent with children or no parent sends false without asking", () => {
    for (const parentId of ["p1", OVEmptyGuidString]) {
      sent.length = 0;
      const { view } = openAddEvent(parentId);
      (doc.getElementById("modalInputCatcher") as HTMLInputElement).value = "X";
      mock.timers.tick(500);
      view.askNewParent = () => assert.fail("asked for " + parentId);
      submit(view.element);
      assert.deepEqual(sentTo("addEvent").map((c) => [c[3], c[4], JSON.parse(c[7] as string)]), [[parentId, false, {}]]);
    }
  });

  test("the role menu offers the type's entities not yet chosen, names as text; remove drops one", () => {
    const { view } = openAddEvent(OVEmptyGuidString, "c1");
    const groups = [...view.element.querySelectorAll(".roleField")];
    const observer = groups[2];
    (observer.querySelector(".addRoleEntityButton") as HTMLButtonElement).click();
    const menu = doc.querySelector(".ovSearchableContextMenu") as HTMLElement;
    const offered = () => [...menu.querySelectorAll("li")].map((li) => li.textContent);
    assert.deepEqual(offered(), ["Ann <i>", "Ben"]);
    (menu.querySelectorAll("li")[1] as HTMLElement).dispatchEvent(new dom.window.MouseEvent("mousedown", { bubbles: true }));
    (menu.querySelectorAll("li")[1] as HTMLElement).click();
    assert.deepEqual(view.roleEntityNames("r-obs"), ["Ben"]);
    const participant = groups[1];
    assert.equal(participant.querySelector("i"), null, "the name is text");
    assert.equal(participant.querySelector(".roleEntityName")!.textContent, "Ann <i>");
    (participant.querySelector(".addRoleEntityButton") as HTMLButtonElement).click();
    assert.deepEqual(offered(), ["Ben"], "Ann is already there");
    (participant.querySelector(".removeRoleEntityButton") as HTMLButtonElement).click();
    assert.deepEqual(view.roleEntityNames("r-part"), []);
    assert.deepEqual(view.relationships(), { "r-obs": ["c2"], "r-pov": ["c1"] });
  });
});

function openAddEntity(typeId: string) {
  const opened = open(OVAddEntityView);
  const source = documentSource();
  opened.view.source = () => source;
  opened.view.setTypeId(typeId);
  opened.view.setRangeConversion(source.timeline.rangeConversion);
  opened.view.resetForm();
  return opened;
}

function typeName(view: OVAddEntityView, text: string): void {
  const field = view.element.querySelector(".nameField") as HTMLInputElement;
  field.value = text;
  field.dispatchEvent(new dom.window.Event("input", { bubbles: true }));
}

describe("Add Entity", () => {
  test("reserved, empty and taken names are refused; a new name is taken", () => {
    const { view } = openAddEntity("T-CHAR");
    mock.timers.tick(500);
    assert.equal(view.isOkEnabled(), false);
    const cases: [string, boolean][] = [
      ["Tag", false],
      ["Timeline", false],
      ["", false],
      ["Rising", false],
      ["Ann <i>", false],
      ["Arc", true],
      ["tag", true],
    ];
    for (const [name, valid] of cases) {
      typeName(view, name);
      assert.equal(view.isOkEnabled(), valid, name);
      assert.equal(view.element.querySelector(".nameField")!.classList.contains("invalid"), !valid, name);
    }
    typeName(view, "Tag");
    submit(view.element);
    assert.deepEqual(sentTo("addEntity"), []);
  });

  test("a persistent type hides the creation section and sends empty creation data, once", () => {
    const { view, modal } = openAddEntity("t-arc");
    assert.equal(view.isCreationShown(), false);
    (doc.getElementById("modalInputCatcher") as HTMLInputElement).value = "Falling";
    mock.timers.tick(500);
    submit(view.element);
    modal.show();
    submit(view.element);
    assert.deepEqual(sentTo("addEntity"), [[4, "Falling", "t-arc", "", "", false, ""]]);
    assert.equal(modal.isShown, false, "a second submission only closes");
  });

  test("choosing an event fills the offset and side and disables the date; (No Event) undoes it", () => {
    const { view } = openAddEntity("T-CHAR");
    assert.equal(view.isCreationShown(), true);
    assert.equal(view.offsetField.disabled, true);
    assert.equal(view.datePicker.field.disabled, false);
    view.eventDropdown.setValue("b2");
    view.eventDropdown.trigger("change", "b2");
    assert.equal(view.offsetField.value, "0 seconds");
    assert.equal(view.sideDropdown.getText(), "from start");
    assert.equal(view.datePicker.field.disabled, true);
    assert.equal(view.offsetField.disabled, false);
    typeName(view, "Cid");
    submit(view.element);
    assert.deepEqual(sentTo("addEntity"), [[4, "Cid", "T-CHAR", "b2", "0 seconds", true, ""]]);

    view.resetForm();
    view.eventDropdown.setValue("b2");
    view.eventDropdown.trigger("change", "b2");
    view.eventDropdown.setValue(OVEmptyGuidString);
    view.eventDropdown.trigger("change", OVEmptyGuidString);
    assert.equal(view.offsetField.value, "");
    assert.equal(view.offsetField.disabled, true);
    assert.equal(view.datePicker.field.disabled, false);
  });
});

const catcher = () => doc.getElementById("modalInputCatcher") as HTMLInputElement;

// A click as the engine makes one: the press, which focuses what can take the focus under it
// (or the dialog's frame beside its fields), then the click.
function click(target: HTMLElement): void {
  target.dispatchEvent(new dom.window.MouseEvent("mousedown", { bubbles: true, cancelable: true }));
  (target.closest<HTMLElement>("input, button, [tabindex]") ?? doc.body).focus();
  target.dispatchEvent(new dom.window.MouseEvent("click", { bubbles: true, cancelable: true }));
}

// Keys typed where the focus is.
function typeKeys(text: string): void {
  const field = doc.activeElement as HTMLInputElement;
  field.value += text;
  field.dispatchEvent(new dom.window.Event("input", { bubbles: true }));
}

function field(view: { element: HTMLElement }, selector: string): HTMLInputElement {
  return view.element.querySelector(selector) as HTMLInputElement;
}

describe("keys typed while a dialog opens", () => {
  // "Bat" is typed before the click, 150 ms after the dialog opened; each row clicks there and
  // types on. The focus stays where the click put it, past the half second, and the title has
  // what was typed before the click and nothing after it, unless the click was into the title.
  const rows: { where: string; clicked: (view: OVAddEventView) => HTMLElement; typed?: string; title: string; open?: (view: OVAddEventView) => boolean }[] = [
    { where: "the Start field", clicked: (view) => view.startPicker.field, typed: "12", title: "Bat" },
    { where: "the title", clicked: (view) => field(view, ".titleField"), typed: "tle", title: "Battle" },
    { where: "the Color list", clicked: (view) => view.colorDropdown.element, title: "Bat", open: (view) => view.colorDropdown.isOpen },
    { where: "the Parent list", clicked: (view) => view.parentDropdown.element, typed: "Bat", title: "Bat", open: (view) => view.parentDropdown.isOpen },
    { where: "a role's entity menu", clicked: (view) => field(view, ".addRoleEntityButton"), typed: "An", title: "Bat", open: () => doc.querySelector<HTMLElement>(".ovSearchableContextMenu")!.style.display === "block" },
  ];
  for (const row of rows) {
    test(`in Add Event, a click into ${row.where} keeps the focus there`, () => {
      const { view } = openAddEvent();
      catcher().value = "Bat";
      mock.timers.tick(150);
      click(row.clicked(view));
      const chosen = doc.activeElement;
      assert.notEqual(chosen, catcher(), "the click took the focus from the catcher");
      if (row.typed) typeKeys(row.typed);
      const typedInto = doc.activeElement as HTMLInputElement;
      const text = typedInto.value;
      mock.timers.tick(1000);
      assert.equal(doc.activeElement, chosen, "the focus stays where the user put it");
      assert.equal(typedInto.value, text, "what was typed there stays");
      assert.equal(field(view, ".titleField").value, row.title);
      if (row.open) assert.equal(row.open(view), true, "the list stays open");
    });
  }

  // Nothing the user chose has the focus: the title takes the keys and the focus at 500 ms.
  const unchosen: { what: string; act: (view: OVAddEventView) => void }[] = [
    { what: "nothing clicked", act: () => {} },
    { what: "a click beside the fields", act: (view) => click(view.element.querySelector<HTMLElement>(".modal-body label")!) },
    { what: "a Tab typed ahead onto the page", act: () => doc.getElementById("toolbarButton")!.focus() },
  ];
  for (const { what, act } of unchosen) {
    test(`in Add Event, with ${what}, the title takes the keys and the focus after 500 ms`, () => {
      const button = doc.createElement("button");
      button.id = "toolbarButton";
      const { view } = openAddEvent();
      doc.body.prepend(button);
      catcher().value = "Bat";
      mock.timers.tick(150);
      act(view);
      mock.timers.tick(349);
      const title = field(view, ".titleField");
      assert.equal(title.value, "");
      mock.timers.tick(1);
      assert.equal(title.value, "Bat");
      assert.equal(doc.activeElement, title);
      assert.equal(title.selectionStart, 3);
    });
  }

  test("a dialog closed within its half second leaves what is typed to the dialog opened next", () => {
    const { view: event, modal } = openAddEvent();
    mock.timers.tick(100);
    modal.hide();
    mock.timers.tick(100);
    const find = resetOpen(OVFindReplaceView);
    catcher().value = "harb";
    mock.timers.tick(300);
    assert.equal(field(event, ".titleField").value, "", "the closed dialog took nothing");
    assert.equal(catcher().value, "harb");
    mock.timers.tick(200);
    assert.equal(field(find, ".findField").value, "harb");
    assert.equal(doc.activeElement, field(find, ".findField"));
  });

  // Every dialog with the catcher: its main field takes what was typed before a click into one of
  // its fields, and the focus stays in the field clicked.
  const dialogs: { name: string; open: () => { element: HTMLElement }; main: string; clicked: string; typed: string; mainHolds: string; clickedHolds: string }[] = [
    { name: "Add Entity", open: () => openAddEntity("T-CHAR").view, main: ".nameField", clicked: ".dateField", typed: "7", mainHolds: "Bat", clickedHolds: "7" },
    { name: "Find And Replace", open: () => resetOpen(OVFindReplaceView), main: ".findField", clicked: ".replaceField", typed: "Port", mainHolds: "Bat", clickedHolds: "Port" },
    { name: "Add Bookmark", open: () => resetOpen(OVEnterNameView), main: ".nameField", clicked: ".nameField", typed: "tle", mainHolds: "Battle", clickedHolds: "Battle" },
  ];
  for (const dialog of dialogs) {
    test(`in ${dialog.name}, a field clicked before 500 ms keeps the focus and the main field takes what came before`, () => {
      const view = dialog.open();
      catcher().value = "Bat";
      mock.timers.tick(150);
      const clicked = field(view, dialog.clicked);
      click(clicked);
      typeKeys(dialog.typed);
      mock.timers.tick(1000);
      assert.equal(doc.activeElement, clicked);
      assert.equal(field(view, dialog.main).value, dialog.mainHolds);
      assert.equal(clicked.value, dialog.clickedHolds);
    });
  }
});

function resetOpen<V extends { resetForm(): void }>(View: new (element: HTMLElement) => V): V {
  const { view } = open(View);
  view.resetForm();
  return view;
}

// A date typed into Add Event's Start or Add Entity's Date reaches the document as a text that
// reads back as the date the typed-date rows give for what was typed, at the same precision (the
// page's reader stands in for the document's: the rows hold both to the same answers); Enter Date
// hands over that date itself.
describe("dates typed into Add Event, Add Entity and Enter Date", () => {
  const kTyped = [
    "12 Jun 2027 08:00",
    "12 Jun 2027 5:30",
    "12 Jun 2027 5:30am",
    "12 Jun 2027 8am",
    "12 Jun 2027 2pm",
    "10:30 pm 5 May 2019",
    "1430 hrs 5 May 2019",
    "Tuesday 5 May 2019 10:30:15",
    "12/06/2027 08:00",
    "2027-06-12 08:00",
    "12 March 2019",
    "March 2019",
  ];
  const rows = rowsOf("typed_dates", "parse.json").filter((row) => !row.page && (row.calendar?.dateOrder ?? 2) === 2 && Object.keys(row.calendar ?? {}).every((k) => k === "dateOrder"));

  function typeDate(field: HTMLInputElement, text: string): void {
    field.focus();
    field.value = text;
    field.setSelectionRange(text.length, text.length);
    field.dispatchEvent(new dom.window.Event("input", { bubbles: true }));
    field.blur();
  }

  // 0: hours written "8:00" in the natural texts; 1: "8am".
  for (const timeFormat of [0, 1]) {
    test(`each text reads back at its own date and precision (time format ${timeFormat})`, () => {
      const calendar = pageCalendar({ timeFormat });
      const conversion = new OVRangeConversion("date", calendar);
      const start = calendar.dateWithComponents(1, 2000, 1, 1, 0, 0, 0);
      for (const text of kTyped) {
        const row = rows.find((r) => r.text === text);
        assert.ok(row, text + " has a row");
        const want = rowDate(calendar, row.date);
        sent.length = 0;

        const event = open(OVAddEventView).view;
        event.source = documentSource;
        event.setRangeConversion(conversion);
        event.resetForm(start);
        mock.timers.tick(500);
        (event.element.querySelector(".titleField") as HTMLInputElement).value = "T";
        typeDate(event.startPicker.field, text);
        submit(event.element);

        const entity = open(OVAddEntityView).view;
        entity.source = documentSource;
        entity.setTypeId("T-CHAR");
        entity.setRangeConversion(conversion);
        entity.resetForm();
        mock.timers.tick(500);
        typeName(entity, "Cid");
        typeDate(entity.datePicker.field, text);
        submit(entity.element);

        const prompt = open(OVEnterDateView).view;
        const picked: OVDate[] = [];
        prompt.setRangeConversion(conversion);
        prompt.setCallback((date: OVDate) => picked.push(date));
        prompt.setTimestamp(start.timestamp, start.precision);
        prompt.resetForm();
        mock.timers.tick(500);
        typeDate(prompt.picker.field, text);
        submit(prompt.element);
        assert.deepEqual(picked.map((date) => [date.timestamp, date.precision]), [[want.timestamp, want.precision]], `${text} in Enter Date`);

        const texts = [sentTo("addEvent")[0]?.[5], sentTo("addEntity")[0]?.[6]];
        for (const sentText of texts) {
          const read = calendar.dateWithPartialString(String(sentText));
          const seen = read.validDate && read.errorRanges.length === 0 ? [read.date!.timestamp, read.date!.precision] : null;
          assert.deepEqual(seen, [want.timestamp, want.precision], `${text} sent as ${sentText}`);
        }
      }
    });
  }
});

// Manage Entities over a small document: what the dialog sends is applied here and the lists
// pushed back only when the test says so, as native code would.
function openManageEntities() {
  const opened = open(OVManageEntitiesView);
  const source = documentSource();
  source.entitiesByType = {
    Character: [
      { entityId: "c1", name: "Ann <i>", notes: "n", color: "red", icon: "person", createPosition: "", destroyPosition: "", createEvent: { eventId: OVEmptyGuidString, offsetString: "", baseString: "start", eventLabel: "" }, destroyEvent: { eventId: "b2", offsetString: "2 days", baseString: "end", eventLabel: "" } },
      { entityId: "c2", name: "Ben", notes: "", color: "", icon: "", createPosition: "", destroyPosition: "" },
    ],
    arc: [{ entityId: "a1", name: "Rising", color: "blue" }],
  };
  opened.view.source = () => source;
  opened.view.setRangeConversion(new OVRangeConversion("date", pageCalendar()));
  opened.view.updateDetailFields();
  return { ...opened, source };
}

function heading(view: OVManageEntitiesView, name: string): HTMLElement {
  return [...view.element.querySelectorAll<HTMLElement>(".ovEditorGroupHeading")].find((h) => h.firstChild?.textContent === name)!;
}

function itemNames(view: OVManageEntitiesView): string[] {
  return [...view.element.querySelectorAll(".ovEditorGroup.open .ovEditorItemName")].map((n) => n.textContent ?? "");
}

describe("Manage Entities", () => {
  test("no selection leaves every field empty and disabled with a grey colour", () => {
    const { view } = openManageEntities();
    assert.deepEqual([...view.element.querySelectorAll(".ovEditorGroupHeading")].map((h) => h.textContent), ["Arc", "Character"]);
    assert.equal(view.nameField.disabled, true);
    assert.equal(view.nameField.value, "");
    assert.equal(view.notesField.disabled, true);
    assert.equal(view.colorButton.disabled, true);
    assert.equal(view.colorButton.dataset.color, "#8c8c8c");
    assert.equal(view.lifetimes[0].date.field.disabled, true);
    assert.equal(view.lifetimes[0].offset.disabled, true);
  });

  test("opening a type selects its first entity and shows its lifetime; a persistent type has none", () => {
    const { view } = openManageEntities();
    heading(view, "Character").click();
    assert.deepEqual(itemNames(view), ["Ann <i>", "Ben"]);
    assert.equal(view.element.querySelector(".ovEditorItemName i"), null, "names are text");
    assert.equal(view.nameField.value, "Ann <i>");
    assert.equal(view.nameField.disabled, false);
    const [birth, death] = view.lifetimes;
    assert.equal(birth.event.getValue(), OVEmptyGuidString);
    assert.equal(birth.date.field.disabled, false);
    assert.equal(birth.offset.disabled, true);
    assert.equal(death.event.getValue(), "b2");
    assert.equal(death.offset.value, "2 days");
    assert.equal(death.side.getValue(), "end");
    assert.equal(death.date.field.disabled, true);
    assert.deepEqual(sent, [], "drawing sends nothing");
    heading(view, "Arc").click();
    assert.equal(view.nameField.value, "Rising");
    assert.equal((view.element.querySelector(".lifetimeHolder") as HTMLElement).style.display, "none");
    heading(view, "Arc").click();
    assert.equal(view.selectedEntity(), null, "closing the open type clears the selection");
  });

  test("two adds give New Entity and New Entity 1; the second is selected with its name focused", () => {
    const { view, source } = openManageEntities();
    heading(view, "Character").click();
    const push = (id: string, name: string) => {
      source.entitiesByType.Character.push({ entityId: id, name });
      view.updateDetailFields();
    };
    (view.element.querySelector(".addEntityButton") as HTMLButtonElement).click();
    assert.deepEqual(itemNames(view), ["Ann <i>", "Ben"], "nothing changes until the lists come back");
    push("n1", "New Entity");
    (view.element.querySelector(".addEntityButton") as HTMLButtonElement).click();
    push("n2", "New Entity 1");
    assert.deepEqual(sentTo("addEntity"), [
      [4, "New Entity", "T-CHAR", OVEmptyGuidString, "", false, ""],
      [4, "New Entity 1", "T-CHAR", OVEmptyGuidString, "", false, ""],
    ]);
    assert.equal(view.selectedEntity()!.entityId, "n2");
    mock.timers.tick(100);
    assert.equal(doc.activeElement, view.nameField);
    assert.equal(view.nameField.selectionStart, 0);
    assert.equal(view.nameField.selectionEnd, "New Entity 1".length);
  });

  test("moving the first up or the last down sends nothing; otherwise the neighbour's id", () => {
    const { view } = openManageEntities();
    heading(view, "Character").click();
    const up = view.element.querySelector(".moveUpButton") as HTMLButtonElement;
    const down = view.element.querySelector(".moveDownButton") as HTMLButtonElement;
    up.click();
    down.click();
    (view.element.querySelectorAll(".ovEditorItem")[1] as HTMLElement).click();
    down.click();
    up.click();
    assert.deepEqual(sentTo("moveEntityToPositionOfEntity"), [
      [4, "c1", "c2"],
      [4, "c2", "c1"],
    ]);
    (view.element.querySelector(".sortButton") as HTMLButtonElement).click();
    assert.deepEqual(sentTo("sortEntitiesOfType"), [[4, "T-CHAR"]]);
  });

  test("a refused rename reverts and still sends the current name; a good one is sent", () => {
    const { view } = openManageEntities();
    heading(view, "Character").click();
    const cases: [string, string][] = [
      ["Rising", "Ann <i>"],
      ["Tag", "Ann <i>"],
      ["", "Ann <i>"],
      ["An{n}", "Ann <i>"],
      ["Anna", "Anna"],
    ];
    for (const [typed, kept] of cases) {
      sent.length = 0;
      view.nameField.value = typed;
      view.nameField.dispatchEvent(new dom.window.Event("input"));
      assert.equal(view.nameField.classList.contains("invalid"), typed !== "Anna", typed);
      view.nameField.dispatchEvent(new dom.window.Event("change"));
      assert.equal(view.nameField.value, kept, typed);
      assert.deepEqual(sentTo("setEntityName"), [[4, kept, "c1"]], typed);
    }
  });

  test("clearing a creation date sends an empty position, as does a text that is no date", () => {
    const { view, source } = openManageEntities();
    source.entitiesByType.Character[0].createPosition = "3 May 1850";
    heading(view, "Character").click();
    const birth = view.lifetimes[0];
    assert.equal(birth.date.text(), "3 May 1850");
    for (const text of ["", "zzz"]) {
      birth.date.field.value = text;
      birth.date.field.dispatchEvent(new dom.window.Event("input"));
      birth.date.field.dispatchEvent(new dom.window.Event("blur"));
      assert.equal(birth.date.text(), "", text);
    }
    assert.deepEqual(sentTo("setEntityCreatePosition"), [
      [4, "", "c1"],
      [4, "", "c1"],
    ]);
  });

  test("choosing an event fills 0 seconds from start; (No Event) sends the remove call", () => {
    const { view } = openManageEntities();
    heading(view, "Character").click();
    const [birth, death] = view.lifetimes;
    birth.event.setValue("p1");
    birth.event.trigger("change", "p1");
    assert.equal(birth.offset.value, "0 seconds");
    assert.equal(birth.date.field.disabled, true);
    death.side.setValue("start");
    death.side.trigger("change", "start");
    death.event.setValue(OVEmptyGuidString);
    death.event.trigger("change", OVEmptyGuidString);
    assert.deepEqual(sentTo("setEntityCreateEvent"), [[4, "p1", "0 seconds", true, "c1"]]);
    assert.deepEqual(sentTo("setEntityDestroyEvent"), [[4, "b2", "2 days", true, "c1"]]);
    assert.deepEqual(sentTo("removeEntityDestroyEvent"), [[4, "c1"]]);
  });

  test("clicking an entity moves the selection to its row and shows it; the rows stay as drawn", () => {
    const { view } = openManageEntities();
    heading(view, "Character").click();
    const rows = [...view.element.querySelectorAll<HTMLElement>(".ovEditorGroup.open .ovEditorItem")];
    rows[1].click();
    const after = [...view.element.querySelectorAll<HTMLElement>(".ovEditorGroup.open .ovEditorItem")];
    assert.deepEqual(after.map((row) => row.classList.contains("selected")), [false, true]);
    assert.ok(after.every((row, i) => row === rows[i]), "the rows are the ones drawn when the type opened");
    assert.equal(view.nameField.value, "Ben");
    assert.equal(view.lifetimes[1].event.getValue(), OVEmptyGuidString, "Ben has no destruction event");
    assert.equal((view.element.querySelector(".removeItemButton") as HTMLButtonElement).disabled, false);
    rows[0].click();
    assert.equal(view.nameField.value, "Ann <i>");
    assert.equal(view.lifetimes[1].event.getValue(), "b2");
    assert.deepEqual(sent, [], "selecting sends nothing");
  });

  test("deleting selects the next entity, or the previous one for the last; colour and notes are sent", () => {
    const { view, source } = openManageEntities();
    heading(view, "Character").click();
    (view.element.querySelector('.paletteSwatch[data-swatch="denim"]') as HTMLButtonElement).click();
    view.notesField.value = "tall";
    view.notesField.dispatchEvent(new dom.window.Event("change"));
    assert.deepEqual(sentTo("setEntityColor"), [[4, "denim", "c1"]]);
    assert.deepEqual(sentTo("setEntityNotes"), [[4, "tall", "c1"]]);
    (view.element.querySelector(".removeItemButton") as HTMLButtonElement).click();
    source.entitiesByType.Character.shift();
    view.updateDetailFields();
    assert.equal(view.selectedEntity()!.entityId, "c2");
    (view.element.querySelector(".removeItemButton") as HTMLButtonElement).click();
    source.entitiesByType.Character.shift();
    view.updateDetailFields();
    assert.equal(view.selectedEntity(), null);
    assert.deepEqual(sentTo("removeEntity"), [[4, "c1"], [4, "c2"]]);
  });
});
