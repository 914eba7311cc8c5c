import { describe, test, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { OVEvent, OVEventDisplay, OVEventList, kEventRecordFields, pickFields } from "../../src/timeline/model/OVEvent";
import { OVEntity, OVEntityList, kEntityRecordFields } from "../../src/timeline/model/OVEntity";
import { OVTimeline } from "../../src/timeline/model/OVTimeline";
import { OVEmptyGuidString } from "../../src/utilities/OVIds";
import { bridgeArguments } from "./bridgeArguments";

// A bridge that records what the model sends, and a console log that records what it logs.
const page = globalThis as any;
let sent: unknown[][] = [];
let logged: string[] = [];
beforeEach(() => {
  sent = [];
  logged = [];
  page.timelineDocumentId = 7;
  page.ApplicationInterface = { selectionChanged: (...args: unknown[]) => sent.push(["selectionChanged", ...bridgeArguments(args)]) };
  page.OVConsoleLog = (text: string) => logged.push(text);
});

function event(id: string, fields: Record<string, unknown> = {}) {
  return { id, title: id, startTS: 0, endTS: 0, displayId: "1", ...fields };
}

// How many keys (ids and client ids) a list's id table holds, whatever form the table takes.
function idCount(list: OVEventList): number {
  const table = (list as any)._byId;
  return table == null ? 0 : table instanceof Map ? table.size : Object.keys(table).length;
}

function loaded(u: Record<string, unknown>): OVTimeline {
  const timeline = new OVTimeline();
  timeline.update({ timelineType: "number", ...u });
  return timeline;
}

describe("applying updates", () => {
  test("the first update logs what it lacks and builds the range conversion anyway", () => {
    const cases: [Record<string, unknown>, string[], string][] = [
      [{}, ["ERROR: First update() in timeline does not have timelineType"], "undefined"],
      [{ timelineType: "date" }, ["ERROR: First update() in timeline for date type does not have calendar"], "date"],
      [{ timelineType: "number" }, [], "number"],
    ];
    for (const [u, logs, type] of cases) {
      logged = [];
      const timeline = new OVTimeline();
      let changed = 0;
      timeline.on("rangeConversionChanged", () => changed++);
      timeline.update(u);
      assert.deepEqual(logged, logs, JSON.stringify(u));
      assert.equal(String(timeline.rangeConversion?.type), type);
      assert.equal(changed, 1);
      timeline.update({ eventUpdates: [] });
      assert.equal(changed, 1, "an update without type or calendar leaves the conversion alone");
    }
  });

  test("a date timeline's calendar is built from the update and replaced by a later one", () => {
    const calendar = { eras: [{ index: 0, name: "BC", shortName: "BC", duration: 0, isBackwards: true, hasLeap: true }, { index: 1, name: "AD", shortName: "AD", duration: 0, isBackwards: false, hasLeap: true }], months: [["January", 31, 31], ["February", 28, 29], ["March", 31, 31], ["April", 30, 30], ["May", 31, 31], ["June", 30, 30], ["July", 31, 31], ["August", 31, 31], ["September", 30, 30], ["October", 31, 31], ["November", 30, 30], ["December", 31, 31]].map(([name, n, l], index) => ({ index, name, shortName: String(name).slice(0, 3), normalDuration: n, leapDuration: l })), weekdays: ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"].map((name, index) => ({ index, name, shortName: name.slice(0, 3) })), hoursInDay: 24, weekdayIndexAtZero: 0, zeroDateTS: 0, calendarType: 0, dateFormat: "%d/%m/%Y" };
    const timeline = new OVTimeline();
    timeline.update({ timelineType: "date", calendar });
    const conversion = timeline.rangeConversion!;
    assert.ok(conversion.isDate());
    assert.equal(conversion.calendar!.dateFormat, "%d/%m/%Y");
    // 63460972800 is 1 January 2012 in the default calendar.
    assert.equal(conversion.stringFromValue(63460972800, "%d/%m/%Y"), "01/01/2012");
    timeline.update({ calendar: { ...calendar, dateFormat: "%Y" } });
    assert.equal(timeline.rangeConversion, conversion);
    assert.equal(conversion.calendar!.dateFormat, "%Y");
  });

  test("valueUpdates replace one value, keep the others and recompute the nesting level", () => {
    const timeline = loaded({ eventUpdates: [event("a", { displayId: "1.2.3", valueUpdates: { k1: "one", k2: "two" } })] });
    const a = timeline.findEvent("a")!;
    assert.deepEqual(a.get("values"), { k1: "one", k2: "two" });
    assert.equal(a.get("nestingLevel"), 2, "two dots");

    timeline.update({ eventUpdates: [{ id: "a", displayId: "4" }] });
    assert.equal(a.get("nestingLevel"), 2, "without valueUpdates the level stays");
    timeline.update({ eventUpdates: [{ id: "a", valueUpdates: { k2: "TWO" } }] });
    assert.deepEqual(a.get("values"), { k1: "one", k2: "TWO" });
    assert.equal(a.get("nestingLevel"), 0);
    assert.equal(a.get("title"), "a", "a merge keeps the fields the record leaves out");
  });

  test("the nesting level is the number of dots in the display id, for an event built new or merged", () => {
    // Counted apart from the code: the parts a split makes, less one; anything but text has none.
    const dots = (id: unknown) => (typeof id === "string" ? id.split(".").length - 1 : 0);
    const ids: unknown[] = ["", "1", "1.2", "1.2.3.4", "1..2", "...", ".1.", "12.345", 5, null];
    for (const displayId of ids) {
      const timeline = loaded({ eventUpdates: [event("a", { displayId, valueUpdates: { k: "v" } })] });
      assert.equal(timeline.findEvent("a")!.get("nestingLevel"), dots(displayId), `built new: ${JSON.stringify(displayId)}`);
      const merged = loaded({ eventUpdates: [event("a", { displayId: "1.1.1.1.1" })] });
      merged.update({ eventUpdates: [{ id: "a", displayId, valueUpdates: { k: "v" } }] });
      assert.equal(merged.findEvent("a")!.get("nestingLevel"), dots(displayId), `merged: ${JSON.stringify(displayId)}`);
    }
  });

  test("child records carry the same fields as top-level ones and point at their parent", () => {
    const timeline = loaded({ eventUpdates: [event("p", { maxScale: 9, childUpdates: [event("c", { maxScale: 3, priority: 100, childUpdates: [event("g")] })] })] });
    const c = timeline.findEvent("c")!;
    assert.equal(c.get("maxScale"), 3);
    assert.equal(c.get("priority"), 100);
    assert.equal(c.get("parentId"), "p");
    assert.equal(timeline.findEvent("g")!.get("parentId"), "c");
    assert.equal(timeline.findEvent("p")!.get("parentId"), OVEmptyGuidString);
    assert.equal(timeline.events().length, 1, "children are not top-level events");

    timeline.update({ eventUpdates: [{ id: "p", childDeletes: ["c", "nothing"] }], eventDeletes: ["nothing"] });
    assert.equal(timeline.findEvent("c"), null);
    assert.ok(timeline.findEvent("p"));
  });

  test("event records keep only the known fields; relationships gain the entity's small id", () => {
    const timeline = loaded({ eventUpdates: [event("a", { relationships: [{ entityId: "e1" }], unknownField: 1 })] });
    const a = timeline.findEvent("a")!;
    assert.equal(a.get("unknownField"), undefined);
    const fast = a.get("relationships")[0].fastEntityId;
    assert.equal(typeof fast, "number");
    assert.equal(loaded({ eventUpdates: [event("b", { relationships: [{ entityId: "e1" }] })] }).findEvent("b")!.get("relationships")[0].fastEntityId, fast);
  });

  test("only relationships that name an entity gain its small id, whether built, merged or set; the others stay as they came", () => {
    const relationships = () => [null, { entityId: null, role: "r" }, { role: "r" }, { entityId: "e2", age: "4" }, { entityId: "e1" }, { entityId: "e2" }];
    const check = (kept: any[], sent: any[], how: string) => {
      assert.equal(kept.length, sent.length, how);
      const numbers = new Map<string, number>();
      kept.forEach((relationship, k) => {
        if (sent[k]?.entityId == null) return assert.deepEqual(relationship, sent[k], how);
        assert.deepEqual({ ...relationship, fastEntityId: undefined }, { ...sent[k], fastEntityId: undefined }, how);
        assert.equal(typeof relationship.fastEntityId, "number", how);
        assert.equal(numbers.get(sent[k].entityId) ?? relationship.fastEntityId, relationship.fastEntityId, how);
        numbers.set(sent[k].entityId, relationship.fastEntityId);
      });
      assert.notEqual(numbers.get("e1"), numbers.get("e2"), how);
    };
    const timeline = loaded({ eventUpdates: [event("a", { relationships: relationships() }), event("b")] });
    check(timeline.findEvent("a")!.get("relationships"), relationships(), "built");
    timeline.update({ eventUpdates: [{ id: "b", relationships: relationships() }] });
    check(timeline.findEvent("b")!.get("relationships"), relationships(), "merged");
    const a = timeline.findEvent("a")!;
    a.set("relationships", relationships().reverse());
    check(a.get("relationships"), relationships().reverse(), "set");
  });

  test("an event's small number follows its id: one per id text, kept when the event is built anew", () => {
    const timeline = loaded({ eventUpdates: [event("num-a", { childUpdates: [event("num-c")] }), event("num-b")] });
    const first = timeline.findEvent("num-c")!;
    // Moving the child builds it anew under its new parent.
    timeline.update({ eventUpdates: [{ id: "num-a", childDeletes: ["num-c"] }, { id: "num-b", childUpdates: [event("num-c")] }] });
    const moved = timeline.findEvent("num-c")!;
    assert.notEqual(moved, first);
    // Read after the move, the old event still answers for its id as the new one does.
    assert.equal(first.fastId, moved.fastId);
    // Built by the library's constructor, an event with the same id has the same number.
    assert.equal(new OVEvent({ id: "num-c" }).fastId, moved.fastId);
    const numbers = ["num-a", "num-b", "num-c"].map((id) => timeline.findEvent(id)!.fastId);
    for (const number of numbers) assert.ok(Number.isInteger(number) && number > 0);
    assert.equal(new Set(numbers).size, 3);
    // Asked twice, an event gives the same number.
    assert.equal(timeline.findEvent("num-a")!.fastId, numbers[0]);
  });

  test("entities are listed by name whatever order they arrive in, and merge their relationships", () => {
    const timeline = loaded({
      entityUpdates: [
        { id: "3", name: "Mary", relUpdates: { r1: 1, r2: 2 } },
        { id: "1", name: "Anna" },
        { id: "2", name: "Zoe" },
      ],
    });
    const names = () => timeline.entities().map((e) => e.get("name"));
    assert.deepEqual(names(), ["Anna", "Mary", "Zoe"]);
    let changed = 0;
    timeline.entities().get("3")!.on("relationshipsChanged", () => changed++);
    timeline.update({ entityUpdates: [{ id: "3", name: "Bob", relDeletes: ["r1"], relUpdates: { r3: 3 } }], entityDeletes: ["2"] });
    assert.deepEqual(names(), ["Anna", "Bob"]);
    assert.deepEqual(timeline.entities().get("3")!.get("relationships"), { r2: 2, r3: 3 });
    assert.equal(changed, 1);
  });

  test("an entity's relationships are what its records add and remove, one update after another", () => {
    const cases: [string, Record<string, unknown>[][], Record<string, unknown>][] = [
      ["added, then more", [[{ relUpdates: { a: 1, b: 2 } }], [{ relUpdates: { c: 3, a: 9 } }]], { a: 9, b: 2, c: 3 }],
      ["added, then one removed", [[{ relUpdates: { a: 1, b: 2 } }], [{ relDeletes: ["a"] }]], { b: 2 }],
      ["removed and added at once first", [[{ relDeletes: ["a"], relUpdates: { a: 1, b: 2 } }]], { a: 1, b: 2 }],
      ["two records in one update", [[{ relUpdates: { a: 1 } }, { relUpdates: { b: 2 } }]], { a: 1, b: 2 }],
      ["all removed, then new ones", [[{ relUpdates: { a: 1 } }], [{ relDeletes: ["a"] }], [{ relUpdates: { b: 2 } }], [{ relUpdates: { c: 3 } }]], { b: 2, c: 3 }],
      ["nothing to add", [[{ relDeletes: [] }]], {}],
    ];
    for (const [name, updates, expected] of cases) {
      const timeline = loaded({});
      const sent = updates.map((records) => records.map((record) => ({ id: "3", name: "Mary", ...record })));
      const copies = structuredClone(sent);
      for (const entityUpdates of sent) timeline.update({ entityUpdates });
      const relationships = timeline.entities().get("3")!.get("relationships");
      assert.deepEqual(Object.entries(relationships), Object.entries(expected), name);
      // A later update never changes what an earlier one brought.
      assert.deepEqual(sent, copies, name);
    }
  });

  test("lanes, lane type and the lists arrive as the update gives them, and stay when an update omits them", () => {
    const timeline = loaded({
      lanes: { l1: true, l2: 0 },
      laneTypeName: "Arc",
      columnTypeName: "Place",
      omittedLanes: ["x"],
      name: "Plot",
      todos: [1],
      suggestions: [2],
      bookmarks: [{ name: "b" }],
      filters: [{ name: "f" }],
      entityUpdates: [{ id: "1", name: "Anna" }],
      eventUpdates: [event("a")],
    });
    const full = {
      laneIds: { l1: true, l2: false },
      laneTypeName: "Arc",
      columnTypeName: "Place",
      omittedLanes: ["x"],
      todos: [1],
      suggestions: [2],
      bookmarks: [{ name: "b" }],
      filters: [{ name: "f" }],
    };
    const members = () => Object.fromEntries(Object.keys(full).map((member) => [member, timeline.get(member)]));
    assert.deepEqual(members(), full);
    assert.equal(timeline.get("name"), "Plot");
    const conversion = timeline.rangeConversion;

    timeline.update({ laneTypeName: "" });
    assert.equal(timeline.get("laneTypeName"), "Arc", "an empty lane type name changes nothing");
    // The native side sends the lists only when they change: an update without them keeps them.
    timeline.update({ name: "Plot 2", eventUpdates: [event("b")] });
    assert.equal(timeline.get("name"), "Plot 2");
    assert.deepEqual(members(), full);
    assert.equal(timeline.rangeConversion, conversion);
    assert.deepEqual(timeline.entities().map((e) => e.get("name")), ["Anna"]);
    assert.ok(timeline.findEvent("a") && timeline.findEvent("b"));
  });
});

describe("an entity's first relationships", () => {
  // What the entity says of the change and what listening to it hears, against an entity the
  // library sets the same map on.
  function heard(entity: OVEntity, change: (entity: OVEntity) => void, nested: boolean): unknown[] {
    const seen: unknown[] = [];
    const look = (when: string) =>
      seen.push([when, entity.hasChanged(), entity.hasChanged("relationships"), entity.changedAttributes(), entity.previous("relationships"), Object.entries(entity.attributes)]);
    // The options a "change" notice carries are those of the attribute's own notice.
    let attributeOptions: unknown = null;
    entity.on("all", (name: string, ...args: any[]) => {
      const options = args[name.startsWith("change:") ? 2 : 1];
      if (name.startsWith("change:")) attributeOptions = options;
      seen.push(["heard", name, args[0] === entity, name.startsWith("change:") ? args[1] : undefined, Object.keys(options ?? {}), name === "change" && options === attributeOptions]);
      if (nested && name === "change:relationships") {
        look("in the notice");
        entity.set("color", "red");
      }
    });
    look("before");
    change(entity);
    look("after");
    entity.set("name", "Other");
    look("after a later set");
    return seen;
  }

  test("are set as the library sets them: changes, previous values and notices alike", () => {
    const cases: [string, Record<string, unknown> | undefined, boolean][] = [
      ["a first map", { r1: 1, r2: 2 }, false],
      ["a first map while the notice sets another attribute", { r1: 1 }, true],
      ["an empty first map", {}, false],
      ["no map", undefined, false],
    ];
    for (const [name, relUpdates, nested] of cases) {
      const fields = { id: "3", name: "Mary", color: "blue" };
      const ours = heard(new OVEntity(fields), (entity) => entity.update({ relUpdates: relUpdates === undefined ? undefined : { ...relUpdates }, relDeletes: [] }), nested);
      const library = heard(
        new OVEntity(fields),
        (entity) => {
          entity.set("relationships", { ...relUpdates });
          entity.trigger("relationshipsChanged", entity);
        },
        nested,
      );
      assert.deepEqual(ours, library, name);
    }
  });
});

describe("entities built from their records", () => {
  // The library's own way to the same entities: each record's known fields added to the list with
  // a merge, then its relationships applied, and the list sorted once at the end (nothing reads
  // the list's order or hears its "sort" while an update adds entities).
  function byTheLibrary(timeline: OVTimeline, records: Record<string, any>[]): void {
    for (const record of records) {
      const entity = timeline.entities().add(pickFields(record, kEntityRecordFields), { merge: true, sort: false });
      entity.update(record);
    }
    if (records.length) timeline.entities().sort();
  }

  // Every entity's attributes, fields and state, and every notice the list and its entities gave.
  function built(apply: (timeline: OVTimeline) => void): unknown[] {
    const timeline = loaded({});
    const heard: unknown[] = [];
    timeline.entities().on("all", (name: string, model: any, ...rest: any[]) => {
      const options = rest.find((arg) => arg && typeof arg === "object" && !(arg instanceof OVEntityList) && !Array.isArray(arg));
      const list = timeline.entities();
      heard.push([name, model?.id ?? (model === list ? "list" : model), list.map((e) => e.id), list.length, Object.keys(options ?? {})]);
    });
    apply(timeline);
    const entities = timeline.entities().models.map((entity: any) => [
      Object.entries(entity.attributes),
      Object.keys(entity).filter((key) => key !== "cid"),
      [entity.id, entity.fastId, entity.collection === timeline.entities(), timeline.entities().get(entity.cid) === entity, timeline.entities().get(entity.id) === entity],
      [entity.hasChanged(), entity.changedAttributes(), entity.previousAttributes(), entity._changing, entity._pending],
    ]);
    return [entities, heard];
  }

  test("hold what the library makes of the records, and the list says what it said", () => {
    const cases: [string, Record<string, any>[][]][] = [
      ["every field, by name out of order", [[
        { id: "3", name: "Mary", sortOrder: 2, color: "red", icon: "user", visibleAsColumn: false, type: "Person", startTS: 5, stopTS: 9, hasStart: true, hasStop: true, relUpdates: { r1: "a" }, relDeletes: [] },
        { id: "1", name: "Anna", relUpdates: {} },
        { id: "2", name: "Anna", unknownField: 1 },
      ]]],
      ["only an id", [[{ id: "7" }]]],
      ["fields left undefined or null", [[{ id: "4", name: undefined, color: null, sortOrder: undefined, icon: undefined, relationships: { kept: 1 } }]]],
      ["one entity twice in an update", [[{ id: "5", name: "Zed", relUpdates: { a: 1 } }, { id: "5", name: "Abe", relUpdates: { b: 2 } }]]],
      ["new ones beside known ones, later", [[{ id: "1", name: "Bob" }], [{ id: "2", name: "Al" }, { id: "1", name: "Cy", relDeletes: ["x"] }, { id: "3", name: "Bob" }]]],
    ];
    for (const [name, updates] of cases) {
      const ours = built((timeline) => {
        for (const entityUpdates of structuredClone(updates)) timeline.update({ entityUpdates });
      });
      const library = built((timeline) => {
        for (const entityUpdates of structuredClone(updates)) byTheLibrary(timeline, entityUpdates);
      });
      assert.deepEqual(ours, library, name);
    }
  });

  test("have client ids of their own, found in their list, beside the library's", () => {
    const timeline = loaded({ entityUpdates: [{ id: "1", name: "A" }, { id: "2", name: "B" }] });
    const library = timeline.entities().add({ id: "3", name: "C" });
    const cids = timeline.entities().map((entity) => entity.cid);
    assert.equal(new Set(cids).size, 3, cids.join());
    for (const entity of timeline.entities().models) assert.equal(timeline.entities().get(entity.cid), entity);
    timeline.update({ entityDeletes: ["1"] });
    assert.deepEqual([timeline.entities().get(cids[0]), timeline.entities().get(library.cid)], [undefined, library]);
  });
});

describe("derived event texts", () => {
  // A new event's title is put in without a change of its own when its content is set right
  // after; with or without a details template the event must read and be measured alike.
  test("a new event is measured once with its title, and again when the title changes", () => {
    const saved = { ...OVEventDisplay };
    const cases: [boolean, ((e: any) => string) | null, unknown][] = [
      [false, (e) => "more " + e.id, "more a"],
      [false, null, undefined],
      [true, (e) => "more " + e.id, undefined],
    ];
    try {
      for (const [isIos, moreTemplate, content] of cases) {
        const measured: unknown[][] = [];
        Object.assign(OVEventDisplay, { isIos, moreTemplate, showEventId: true, textMeasurer: (e: any) => measured.push([e.id, e.get("displayTitle"), e.get("contentHTML")]) });
        const timeline = loaded({ eventUpdates: [event("a", { title: "Dig", displayId: "3" })] });
        const a = timeline.findEvent("a")!;
        const label = `isIos ${isIos}, template ${Boolean(moreTemplate)}`;
        assert.deepEqual(measured, [["a", "3. Dig", undefined]], label);
        assert.deepEqual([a.get("displayTitle"), a.get("contentHTML")], ["3. Dig", content], label);
        timeline.update({ eventUpdates: [{ id: "a", title: "Fill" }] });
        assert.deepEqual(measured.slice(1), [["a", "3. Fill", content]], label);
      }
    } finally {
      Object.assign(OVEventDisplay, saved);
    }
  });

  test("the display title is the number, a dot and the title, with the duration when shown", () => {
    const saved = { ...OVEventDisplay };
    // showEventId, showDurationInTitle, the record's fields, the title wanted.
    const cases: [boolean, boolean, Record<string, unknown>, string][] = [
      [true, false, { displayId: "3", title: "Dig" }, "3. Dig"],
      [false, false, { displayId: "3", title: "Dig" }, "Dig"],
      [true, false, { displayId: null, title: "Dig" }, "Dig"],
      [true, false, { displayId: "", title: "Dig" }, ". Dig"],
      [true, false, { displayId: 4, title: null }, "4. "],
      [false, false, { title: 7 }, "7"],
      [true, true, { displayId: "2.1", title: "Dig", durationString: "2 days" }, "2.1. Dig [2 days]"],
      [true, true, { displayId: "2.1", title: "Dig", durationString: "" }, "2.1. Dig"],
      [false, true, { title: "Dig", durationString: "5" }, "Dig [5]"],
    ];
    try {
      for (const template of [null, (e: any) => "more " + e.id]) {
        for (const [showEventId, showDurationInTitle, fields, wanted] of cases) {
          Object.assign(OVEventDisplay, { isIos: false, moreTemplate: template, textMeasurer: null, showEventId, showDurationInTitle });
          const timeline = loaded({ eventUpdates: [{ id: "a", ...fields }] });
          const label = `${JSON.stringify(fields)} id ${showEventId} duration ${showDurationInTitle} template ${Boolean(template)}`;
          assert.strictEqual(timeline.findEvent("a")!.get("displayTitle"), wanted, label);
        }
      }
    } finally {
      Object.assign(OVEventDisplay, saved);
    }
  });

  test("an event reacts to its own changes before anyone listening hears of them", () => {
    const saved = { ...OVEventDisplay };
    try {
      Object.assign(OVEventDisplay, { isIos: false, showEventId: true, textMeasurer: null, moreTemplate: (e: any) => `${e.get("title")}: ${JSON.stringify(e.get("values"))}${e.get("relationships").map((r: any) => " " + r.entityId).join("")}` });
      const timeline = loaded({ eventUpdates: [event("a", { title: "Dig", displayId: "3", relationships: [{ entityId: "e1" }] })] });
      const a = timeline.findEvent("a")!;
      const seen: unknown[][] = [];
      a.on("change:title", () => seen.push(["title", a.get("displayTitle")]));
      a.on("change:values", () => seen.push(["values", a.get("contentHTML")]));
      a.on("change:relationships", () => seen.push(["relationships", a.get("contentHTML"), a.get("relationships").map((r: any) => typeof r.fastEntityId)]));
      a.set({ title: "Fill", values: { k: 1 }, relationships: [{ entityId: "e2" }] });
      a.trigger("change:title change:values");
      // Details already read are redone when the relationships alone change.
      a.set({ relationships: [{ entityId: "e3" }] });
      assert.deepEqual(seen, [
        ["title", "3. Fill"],
        ["values", 'Fill: {"k":1} e2'],
        ["relationships", 'Fill: {"k":1} e2', ["number"]],
        ["title", "3. Fill"],
        ["values", 'Fill: {"k":1} e2'],
        ["relationships", 'Fill: {"k":1} e3', ["number"]],
      ]);
    } finally {
      Object.assign(OVEventDisplay, saved);
    }
  });
});

describe("details of new events", () => {
  // The details template as the test's own function of an event's values: what any reader must
  // find, whenever it reads.
  const details = (e: OVEvent) => `<p>${e.get("title")}: ${Object.entries(e.get("values") ?? {}).map(([k, v]) => k + "=" + v).join(",")}</p>`;

  function withTemplate(run: (made: string[]) => void): void {
    const saved = { ...OVEventDisplay };
    const made: string[] = [];
    Object.assign(OVEventDisplay, { isIos: false, showEventId: true, textMeasurer: null, moreTemplate: (e: OVEvent) => (made.push(String(e.id)), details(e)) });
    try {
      run(made);
    } finally {
      Object.assign(OVEventDisplay, saved);
    }
  }

  // Records with both fields the defaults lack (as the document's are) and records without.
  const kRecordForms: [string, Record<string, unknown>][] = [
    ["records with every field", { maxScale: 3 }],
    ["records without maxScale", {}],
  ];

  test("are made only for the events whose details are read, and read alike by every reader", () => {
    const readers: [string, (e: OVEvent) => unknown][] = [
      ["get", (e) => e.get("contentHTML")],
      ["the attributes", (e) => e.attributes.contentHTML],
      ["their entries", (e) => Object.fromEntries(Object.entries(e.attributes)).contentHTML],
      ["their JSON", (e) => JSON.parse(JSON.stringify(e.attributes)).contentHTML],
      ["toJSON", (e) => e.toJSON().contentHTML],
      ["has", (e) => (e.has("contentHTML") ? e.attributes.contentHTML : null)],
    ];
    for (const [form, extra] of kRecordForms) {
      for (const [reader, read] of readers) {
        const name = `${form}, ${reader}`;
        withTemplate((made) => {
          const timeline = loaded({
            eventUpdates: [
              event("a", { title: "Dig", valueUpdates: { k: "1" }, childUpdates: [event("c", { title: "Sift", valueUpdates: { n: "2" }, ...extra })], ...extra }),
              event("b", { title: "Fill", ...extra }),
            ],
          });
          assert.deepEqual(made, [], `${name}: nothing is made while building`);
          const c = timeline.findEvent("c")!;
          assert.equal(read(c), "<p>Sift: n=2</p>", name);
          assert.equal(read(c), "<p>Sift: n=2</p>", `${name}, again`);
          assert.deepEqual(made, ["c"], `${name}: made once, for the event read`);
          assert.deepEqual(Object.keys(c.attributes), Object.keys(timeline.findEvent("b")!.attributes), `${name}: the attribute keeps its place`);
        });
      }
    }
  });

  test("follow the changes made before they are first read", () => {
    const steps: [string, (e: OVEvent) => void, string][] = [
      ["values set", (e) => e.set("values", { k: "3" }), "<p>Dig: k=3</p>"],
      ["values merged by an update", (e) => e.update({ valueUpdates: { m: "4" } }), "<p>Dig: k=1,m=4</p>"],
      // A title is no input of the details: they stay as the event was built.
      ["title set", (e) => e.set("title", "Fill"), "<p>Dig: k=1</p>"],
      ["title set silently", (e) => e.set("title", "Fill", { silent: true }), "<p>Dig: k=1</p>"],
      ["details set", (e) => e.set("contentHTML", "given"), "given"],
      ["details set silently", (e) => e.set("contentHTML", "quiet", { silent: true }), "quiet"],
    ];
    for (const [form, extra] of kRecordForms) {
      for (const [step, change, expected] of steps) {
        const name = `${form}, ${step}`;
        withTemplate(() => {
          const a = loaded({ eventUpdates: [event("a", { title: "Dig", valueUpdates: { k: "1" }, ...extra })] }).findEvent("a")!;
          change(a);
          assert.equal(a.get("contentHTML"), expected, name);
          assert.equal(a.attributes.contentHTML, expected, name);
        });
      }
    }
  });
});

describe("events built from their first records", () => {
  // The model library's own way to a new event: the record's known fields over the defaults,
  // then the values and the level they bring set one after the other.
  function builtByTheLibrary(record: Record<string, any>, parentId: unknown): OVEvent {
    const fields = pickFields(record, kEventRecordFields);
    fields.parentId = parentId;
    const built = new OVEvent(fields);
    if (record.valueUpdates) {
      built.set("values", { ...built.get("values"), ...record.valueUpdates });
      built.set("nestingLevel", String(built.get("displayId")).split(".").length - 1);
    }
    return built;
  }

  test("hold what the library makes of the record, in the same order", () => {
    const saved = { ...OVEventDisplay };
    const records: [string, Record<string, any>][] = [
      ["every field and values", event("a", { displayId: "1.2.3", maxScale: 4, color: "red", tags: ["t"], links: [{ url: "u" }], relationships: [{ entityId: "e1" }], dependencies: { b: 1 }, successors: ["b"], isFaded: true, valueUpdates: { k: "v", n: "1" } })],
      ["no values", event("a", { priority: 100 })],
      ["empty values", event("a", { displayId: "2.1", valueUpdates: {} })],
      ["only an id", { id: "a" }],
      ["fields left undefined", { id: "a", title: undefined, maxScale: undefined, startTS: 3 }],
      ["unknown fields", event("a", { unknownField: 1, selected: true, nestingLevel: 9 })],
      ["fields given as null, zero or false", event("a", { title: null, displayId: null, links: null, tags: null, relationships: null, dependencies: null, priority: 0, filterResult: 0, isFaded: false, color: "", precision: 0 })],
      ["fields named like the page's own", event("a", { parentId: "p", values: { k: "v" }, children: [] })],
    ];
    try {
      for (const moreTemplate of [null, (e: any) => `more ${e.get("title")} ${Object.keys(e.get("values")).join()}`]) {
        Object.assign(OVEventDisplay, { isIos: false, moreTemplate, showEventId: true, textMeasurer: null });
        for (const [name, record] of records) {
          const label = `${name}, template ${Boolean(moreTemplate)}`;
          const timeline = loaded({ eventUpdates: [{ ...record, childUpdates: [event("c", { valueUpdates: { k: "w" } })] }] });
          const built = timeline.findEvent("a")!;
          const expected = builtByTheLibrary(record, OVEmptyGuidString);
          assert.deepEqual(Object.entries(built.attributes), Object.entries(expected.attributes), label);
          assert.equal(built.id, expected.id, label);
          assert.equal(built.collection, timeline.events(), label);
          const child = timeline.findEvent("c")!;
          assert.deepEqual(Object.entries(child.attributes), Object.entries(builtByTheLibrary(event("c", { valueUpdates: { k: "w" } }), "a").attributes), label);
          assert.equal(child.collection, built.children, label);
        }
      }
      // Defaults that are lists or maps are each event's own.
      const two = loaded({ eventUpdates: [{ id: "a" }, { id: "b" }] });
      const [a, b] = ["a", "b"].map((id) => two.findEvent(id)!.attributes);
      for (const key of ["values", "links", "attachments", "tags", "relationships", "dependencies", "successors"]) assert.notEqual(a[key], b[key], key);
    } finally {
      Object.assign(OVEventDisplay, saved);
    }
  });

  // Every way a list takes events fills that event's list alone.
  test("each own an empty children list like the one the library makes, that later updates fill", () => {
    const ways: [string, (timeline: OVTimeline, a: OVEvent) => void][] = [
      ["an update's child records", (timeline) => timeline.update({ eventUpdates: [{ ...event("a"), childUpdates: [event("c")] }] })],
      ["add", (_, a) => a.children.add(event("c"))],
      ["set", (_, a) => a.children.set([event("c")])],
      ["push", (_, a) => (a.children as any).push(event("c"))],
      ["unshift", (_, a) => (a.children as any).unshift(event("c"))],
      ["reset", (_, a) => a.children.reset([event("c")])],
    ];
    for (const [way, fill] of ways) {
      const timeline = loaded({ eventUpdates: [event("a"), event("b", { title: "b" })] });
      const [a, b] = ["a", "b"].map((id) => timeline.findEvent(id)!);
      const library = new OVEventList();
      for (const list of [a.children, b.children]) {
        assert.equal(Object.getPrototypeOf(list), OVEventList.prototype, way);
        assert.deepEqual(Object.entries(list), Object.entries(library), way);
      }
      fill(timeline, a);
      assert.deepEqual(a.children.models.map((child) => child.id), ["c"], way);
      assert.equal(a.children.get("c"), timeline.findEvent("c"), way);
      assert.deepEqual([b.children.length, b.children.models.length, idCount(b.children)], [0, 0, 0], way);
    }
  });

  // fromRecord builds events without the library's constructor and sets their fields itself: a
  // field every event gets when built must be on these too, or a new field set only in the
  // library's path would be missing from every event of an update. A field the event's
  // prototype holds until a set writes it must read as the library's event has it.
  test("built from records, have every field an event the library builds has", () => {
    const own = (object: object, field: string) => Object.prototype.hasOwnProperty.call(object, field);
    const saved = { ...OVEventDisplay };
    // With a details template (the page's) a new event is built without a set of its own.
    for (const moreTemplate of [null, (e: OVEvent) => `<p>${e.get("title")}</p>`]) {
      try {
        Object.assign(OVEventDisplay, { isIos: false, moreTemplate });
        const timeline = loaded({ eventUpdates: [event("a", { childUpdates: [event("c1")] })] });
        timeline.events().add([{ id: "lib1" }]);
        const library = timeline.findEvent("lib1")!;
        for (const built of [timeline.findEvent("a")!, timeline.findEvent("c1")!]) {
          const label = `${built.id}, ${moreTemplate ? "with" : "without"} details`;
          void built.cid;
          // Listeners are kept when first added (the list relays its own events' notices instead).
          const missing = Object.keys(library).filter((field) => field !== "_events" && !own(built, field) && !own(OVEvent.prototype, field));
          assert.deepEqual(missing, [], `${label}: fields the library's event has`);
          for (const field of Object.keys(library).filter((field) => !own(built, field) && own(OVEvent.prototype, field))) {
            assert.deepEqual((built as any)[field], (library as any)[field], `${label}: ${field}`);
          }
        }
      } finally {
        Object.assign(OVEventDisplay, saved);
      }
    }
  });

  // Client ids are made only when asked for; each event must still have one of its own that
  // stays what it first read, beside those the library gives the events it builds.
  test("have client ids of their own, as the library's events do, kept once read or written", () => {
    const timeline = loaded({ eventUpdates: [event("a", { childUpdates: [event("c1"), event("c2")] }), event("b")] });
    timeline.update({ eventUpdates: [event("d"), { id: "a", childUpdates: [event("c3")] }] });
    timeline.events().add([{ id: "lib1" }, { title: "no id" }]);
    const all: OVEvent[] = [];
    timeline.appendAllEvents(all);
    const first = all.map((e) => e.cid);
    assert.equal(new Set(first).size, all.length, first.join());
    for (const cid of first) assert.match(cid, /^[ce][0-9]+$/);
    assert.deepEqual(all.map((e) => e.cid), first);
    for (const e of all) assert.ok(Object.keys(e).includes("cid"), `${e.id}: an own field once read`);
    const d = timeline.findEvent("d")!;
    d.cid = "given";
    assert.deepEqual([d.cid, timeline.events().get(first[all.indexOf(d)])], ["given", undefined]);
    const untouched = loaded({ eventUpdates: [event("x")] }).findEvent("x")!;
    untouched.cid = "written";
    assert.equal(untouched.cid, "written");
    // The event without an id is found by its client id, which was read when it joined.
    const noId = all.find((e) => e.id == null)!;
    assert.equal(timeline.events().get(noId.cid), noId);
  });

  test("join their list whole, in record order, after the events already there", () => {
    const timeline = loaded({ eventUpdates: [event("a"), event("b")] });
    const heard: string[] = [];
    const list = timeline.events();
    list.on("add", (added: OVEvent) => heard.push(`add ${added.id}: ${added.get("title")}, ${added.get("values").k}, ${added.children.map((c) => c.id)}`));
    list.on("update", () => heard.push("update"));
    list.on("change:title", (changed: OVEvent) => heard.push(`title ${changed.id}`));
    timeline.update({
      eventUpdates: [
        event("n1", { title: "first", valueUpdates: { k: "1" } }),
        { id: "a", title: "A" },
        event("n2", { childUpdates: [event("n2c")] }),
        // A second record for an event this update brings: it lands on that event.
        { id: "n1", title: "second", childUpdates: [event("n1c")] },
      ],
      eventDeletes: ["b"],
    });
    assert.deepEqual(
      list.map((e) => e.id),
      ["a", "n1", "n2"],
    );
    assert.deepEqual(heard, ["title a", "update", "add n1: second, 1, n1c", "add n2: n2, undefined, n2c", "update", "update"]);
    assert.equal(timeline.findEvent("n1c")!.get("parentId"), "n1");
  });

  test("heard, leave the events an update added apart from the list that took them", () => {
    for (const first of [[], [event("a")]]) {
      const timeline = loaded({ eventUpdates: first });
      const added: string[][] = [];
      const lists: OVEvent[][] = [];
      timeline.events().on("update", (_list: unknown, options: Record<string, any>) => lists.push(options.changes.added));
      timeline.update({ eventUpdates: [event("b"), event("c")] });
      timeline.update({ eventUpdates: [event("d")] });
      for (const list of lists) added.push(list.map((e) => String(e.id)));
      assert.deepEqual(added, [["b", "c"], ["d"]], `after ${first.length} events`);
      assert.deepEqual(timeline.events().map((e) => e.id), [...first.map((e) => e.id), "b", "c", "d"]);
    }
  });

  // New events join their list as the library's add would have put them there: found by id, by
  // client id and as themselves, relaying their notices, removable, heard with the same options.
  test("join their list as the library's add joins it", () => {
    const heardWith = (list: OVEventList) => {
      const heard: unknown[] = [];
      list.on("add", (added: OVEvent, to: unknown, options: Record<string, unknown>) => heard.push(["add", added.id, to === list, { ...options }]));
      list.on("update", (to: unknown, options: Record<string, any>) => heard.push(["update", to === list, options.changes.added.map((e: OVEvent) => e.id), options.changes.removed.length, options.changes.merged.length]));
      list.on("change:title", (changed: OVEvent) => heard.push(["title", changed.id]));
      return heard;
    };
    const timeline = loaded({ eventUpdates: [event("a")] });
    const merged = timeline.events();
    const mergedHeard = heardWith(merged);
    timeline.update({ eventUpdates: [event("n1"), event("n2")] });
    const library = new OVEventList();
    library.add(new OVEvent({ id: "a" }));
    const libraryHeard = heardWith(library);
    library.add([new OVEvent({ id: "n1" }), new OVEvent({ id: "n2" })]);
    assert.deepEqual(mergedHeard, libraryHeard);
    for (const list of [merged, library]) {
      const n1 = list.get("n1")!;
      assert.deepEqual([list.length, list.map((e) => e.id)], [3, ["a", "n1", "n2"]]);
      assert.equal(list.get(n1.cid), n1);
      assert.equal(list.get(n1), n1);
      assert.equal(n1.collection, list);
    }
    for (const list of [merged, library]) {
      const heard = list === merged ? mergedHeard : libraryHeard;
      heard.length = 0;
      const n1 = list.get("n1")!;
      n1.set("title", "renamed");
      list.remove("n1");
      n1.set("title", "after removal");
      assert.deepEqual(heard, [["title", "n1"], ["update", true, [], 1, 0]]);
      assert.deepEqual([list.get("n1"), list.get(n1.cid), list.length], [undefined, undefined, 2]);
    }
  });

  // What an event says of its changes, before and after sets (one of them made while another's
  // notice runs), is what an event the library built says.
  test("record their changes as the library's events do", () => {
    const history = (e: OVEvent) => {
      const seen: unknown[] = [];
      const look = (when: string) => seen.push([when, e.hasChanged(), e.hasChanged("title"), e.changedAttributes(), e.previous("title"), e.previous("color")]);
      e.on("change:title", () => {
        look("in the title notice");
        if (e.get("title") === "first") e.set("color", "red");
      });
      look("built");
      e.set("title", "first");
      look("after the first set");
      e.set({ title: "second", priority: 9 });
      look("after the second set");
      e.set("title", "second");
      look("after a set that changes nothing");
      return seen;
    };
    const saved = { ...OVEventDisplay };
    try {
      // Without details the title goes in with a set of its own while the event is built.
      for (const moreTemplate of [null, (e: OVEvent) => `more ${e.get("title")}`]) {
        Object.assign(OVEventDisplay, { isIos: false, moreTemplate, showEventId: true, textMeasurer: null });
        const built = loaded({ eventUpdates: [event("a", { title: "t" })] }).findEvent("a")!;
        const expected = history(new OVEvent(pickFields(event("a", { title: "t" }), kEventRecordFields)));
        assert.deepEqual(history(built), expected, `template ${Boolean(moreTemplate)}`);
      }
    } finally {
      Object.assign(OVEventDisplay, saved);
    }
  });

});

describe("finding events in their lists", () => {
  // The answer a list owes for a key: one of its events whose id reads as the key, or whose
  // client id is the key, or the event itself when given one of the list's events.
  function expectedFind(list: OVEventList, key: unknown): OVEvent | undefined {
    if (key == null) return undefined;
    const byId = (id: unknown) => list.models.find((e) => e.id != null && id != null && String(e.id) === String(id));
    if (key instanceof OVEvent) return list.models.includes(key) ? key : byId(key.id);
    if (typeof key === "object") return byId((key as any).id);
    return byId(key) ?? list.models.find((e) => e.cid === key);
  }

  // Every key the steps have used, and every event and client id they have made, asked of every list.
  function checkAll(timeline: OVTimeline, keys: unknown[], step: string): void {
    const lists = [timeline.events()];
    for (const e of lists[0].models) lists.push(e.children);
    const events = lists.flatMap((list) => list.models);
    const probes = [...keys, ...events, ...events.map((e) => e.cid), ...events.map((e) => ({ id: e.id }))];
    for (const list of lists) {
      for (const key of probes) assert.equal(list.get(key), expectedFind(list, key), `${step}: ${key && typeof key === "object" ? JSON.stringify((key as any).id) : String(key)}`);
      // One key an event (its id, or its client id when it has none), none left of events gone.
      assert.equal(idCount(list), list.length, `${step}: keys`);
    }
  }

  test("by id, client id or the event, after every kind of change, as a walk over the list finds them", () => {
    const timeline = new OVTimeline();
    const keys: unknown[] = ["a", "b", "c", "d", "n", "g", "x", 5, "5", "undefined", "e1", "c1", null, undefined];
    const steps: [string, () => void][] = [
      // A first update, one event twice (the second record lands on the first), one with a number id.
      ["first update", () => timeline.update({ timelineType: "number", eventUpdates: [event("a", { childUpdates: [event("c")] }), event("b"), { id: 5, title: "five" }, { id: "a", title: "again" }] })],
      ["events added beside known ones", () => timeline.update({ eventUpdates: [event("d"), { id: "b", title: "B" }] })],
      ["a child added to a known event", () => timeline.update({ eventUpdates: [{ id: "b", childUpdates: [event("n")] }] })],
      ["events removed", () => timeline.update({ eventDeletes: ["a", 5] })],
      ["a child removed", () => timeline.update({ eventUpdates: [{ id: "b", childDeletes: ["n"] }] })],
      ["records without an id, beside known events and into an emptied list", () => timeline.update({ eventUpdates: [{ title: "r1" }, { id: "b", childUpdates: [{ title: "r2" }] }] })],
      ["an id changed", () => timeline.events().get("d")!.set("id", "e1")],
      ["events added through the list", () => timeline.events().add([{ id: "x" }, { title: "no id" }])],
      ["an event without an id given one", () => timeline.events().models.find((e) => e.get("title") === "no id")!.set("id", "g")],
      ["an event's id taken away", () => timeline.events().get("x")!.set("id", null)],
      ["an event without an id removed", () => timeline.events().remove(timeline.events().models.find((e) => e.id == null)!)],
      ["the list emptied and filled again", () => timeline.events().reset([{ id: "a" }])],
      ["removed by client id", () => timeline.events().remove(timeline.events().models[0].cid)],
      ["an update after emptying", () => timeline.update({ eventUpdates: [event("a"), event("b", { childUpdates: [event("c"), event("c", { title: "C" })] })] })],
    ];
    for (const [step, change] of steps) {
      change();
      keys.push(...timeline.events().models.map((e) => e.id));
      checkAll(timeline, keys, step);
    }
    // The second record of "c" in one update landed on the first.
    assert.deepEqual([timeline.findEvent("b")!.children.length, timeline.findEvent("c")!.get("title")], [1, "C"]);
  });

  test("an update that fails while building its new events leaves no trace of them", () => {
    const timeline = loaded({});
    assert.throws(() => timeline.update({ eventUpdates: [event("a"), null] }), TypeError);
    assert.deepEqual([timeline.events().length, timeline.findEvent("a"), idCount(timeline.events())], [0, null, 0]);
    timeline.update({ eventUpdates: [event("a", { title: "built" })] });
    assert.deepEqual(timeline.events().map((e) => [e.id, e.get("title")]), [["a", "built"]]);
    assert.equal(timeline.findEvent("a"), timeline.events().models[0]);
  });
});

describe("notices of new events", () => {
  // Who hears what of an event, and in which order: listeners on the event and on its list, added
  // and removed in the ways the model library offers.
  const scenarios: [string, (e: OVEvent, list: OVEventList, say: (text: string) => void, other: OVEvent) => void][] = [
    ["a set, heard through the list", (e) => e.set("title", "t2")],
    ["a listener of its own", (e, _l, say) => (e.on("change:title", () => say("own title")), e.set("title", "t2"))],
    ["a listener of everything", (e, _l, say) => (e.on("all", (name: string) => say("own " + name)), e.set({ title: "t2", color: "red" }))],
    ["a listener that another listens through", (e, _l, say, other) => (other.listenTo(e, "change", () => say("other heard")), e.set("title", "t2"), other.stopListening(e), e.set("title", "t3"))],
    ["a listener once", (e, _l, say) => (e.once("change:title", () => say("once")), e.set("title", "t2"), e.set("title", "t3"))],
    ["listeners removed by name", (e, _l, say) => (e.on("change:title", () => say("own")), e.off("change:title"), e.set("title", "t2"))],
    ["every listener removed", (e, _l, say) => (e.on("change:title", () => say("own")), e.off(), e.set("title", "t2"))],
    ["every listener removed at once", (e) => (e.off(), e.set("title", "t2"))],
    ["the list's relay removed by name", (e) => (e.off("all"), e.set("title", "t2"))],
    ["removed from the list", (e, list, say) => (e.on("change:title", () => say("own")), list.remove(e), e.set("title", "t2"))],
    ["removed from the list first", (e, list) => (list.remove(e), e.set("title", "t2"), list.add(e), e.set("title", "t3"))],
    ["several names in one trigger", (e) => e.trigger("custom other", e)],
    ["a map of names", (e) => e.trigger({ custom: 1 } as never, e)],
    ["its id changed", (e, list, say) => (e.set("id", "renamed"), say(`found ${list.get("renamed") === e} ${list.get("n1") === undefined}`))],
    // What the library's destroy announces once the server has agreed.
    ["destroyed", (e, list, say) => (e.trigger("destroy", e, e.collection, {}), say(`left ${list.length}`))],
  ];

  test("are heard, in order, as those of events the library adds", () => {
    for (const [name, scenario] of scenarios) {
      const run = (make: (list: OVEventList) => OVEventList): string[] => {
        const heard: string[] = [];
        const holder = new OVEventList();
        const list = make(holder);
        list.on("all", (notice: string, what: any) => heard.push(`list ${notice} ${what instanceof OVEvent ? what.id : ""}`));
        const e = list.get("n1")!;
        scenario(e, list, (text) => heard.push(text), new OVEvent({ id: "other" }));
        return heard;
      };
      const ours = run(() => {
        const timeline = loaded({ eventUpdates: [event("n1"), event("n2")] });
        return timeline.events();
      });
      const library = run((list) => {
        list.add([new OVEvent(pickFields(event("n1"), kEventRecordFields)), new OVEvent(pickFields(event("n2"), kEventRecordFields))]);
        return list;
      });
      assert.deepEqual(ours, library, name);
    }
  });
});

describe("selection", () => {
  const records = [event("late", { startTS: 9 }), event("b", { startTS: 1, endTS: 5, title: "beta" }), event("a", { startTS: 1, endTS: 5, title: "alpha" }), event("short", { startTS: 1, endTS: 2 })];

  test("an id named twice is selected once; the ids go out by start, end and title", () => {
    const timeline = loaded({ eventUpdates: records });
    timeline.selectEventsWithIDs(["late", "b", "late", "a", "short", "missing"]);
    assert.deepEqual(sent, [["selectionChanged", 7, "short,a,b,late"]]);
    assert.ok(timeline.findEvent("late")!.get("selected"));
    assert.equal(timeline.findEvent("missing"), null);
  });

  test("silent changes send nothing; clearing unselects every event", () => {
    const timeline = loaded({ eventUpdates: records });
    timeline.selectEventWithID("a", true);
    timeline.toggleEventSelectionWithID("b", true);
    assert.deepEqual(sent, []);
    assert.deepEqual([timeline.isEventWithIdSelected("a"), timeline.isEventWithIdSelected("b")], [true, true]);
    timeline.toggleEventSelectionWithID("a");
    assert.deepEqual(sent, [["selectionChanged", 7, "b"]]);
    timeline.clearSelection();
    assert.equal(timeline.findEvent("b")!.get("selected"), false);
    assert.deepEqual(sent.at(-1), ["selectionChanged", 7, ""]);
  });

  test("many ids, children among them, are selected as few are: once each, by start, and cleared", () => {
    const children = Array.from({ length: 12 }, (_, i) => event("c" + i, { startTS: 30 - i }));
    const timeline = loaded({ eventUpdates: [...records, event("p", { startTS: 0, childUpdates: children })] });
    const ids = ["late", ...children.map((c) => c.id), "c3", "missing", "b"];
    timeline.selectEventsWithIDs(ids);
    const expected = [...children.map((c) => c.id).reverse(), "b", "late"].sort((x, y) => (timeline.findEvent(x)!.get("startTS") as number) - (timeline.findEvent(y)!.get("startTS") as number));
    assert.deepEqual(timeline.selectedEvents, expected);
    assert.deepEqual(sent, [["selectionChanged", 7, expected.join(",")]]);
    assert.ok(timeline.findEvent("c11")!.get("selected"));
    timeline.selectEventsWithIDs(["a"]);
    assert.deepEqual(children.map((c) => timeline.findEvent(c.id)!.get("selected")), children.map(() => false));
    assert.deepEqual(timeline.selectedEvents, ["a"]);
  });

  test("each change of the selection is heard once, with every event's flag following it", () => {
    // Twelve children under p, so that lookups go through the one walk over the timeline.
    const children = Array.from({ length: 12 }, (_, i) => event("c" + i, { startTS: 30 - i, endTS: 40 }));
    const timeline = loaded({ eventUpdates: [...records, event("p", { startTS: 0, endTS: 50, childUpdates: children })] });
    let heard = 0;
    let perEvent = 0;
    timeline.on("selectionChanged", () => heard++);
    timeline.events().on("all", () => perEvent++);
    for (const child of timeline.findEvent("p")!.children.models) child.on("all", () => perEvent++);
    const many = ["late", ...children.map((c) => c.id), "c3", "missing", "p"];
    // Each step with the ids it leaves selected, by start, end and title, worked out by hand.
    const steps: [string, (t: OVTimeline) => void, string][] = [
      ["select many", (t) => t.selectEventsWithIDs(many), "p,late,c11,c10,c9,c8,c7,c6,c5,c4,c3,c2,c1,c0"],
      ["add one", (t) => t.selectEventWithID("a"), "p,a,late,c11,c10,c9,c8,c7,c6,c5,c4,c3,c2,c1,c0"],
      ["add one already there", (t) => t.selectEventWithID("c4"), "p,a,late,c11,c10,c9,c8,c7,c6,c5,c4,c3,c2,c1,c0"],
      ["toggle one off", (t) => t.toggleEventSelectionWithID("c11"), "p,a,late,c10,c9,c8,c7,c6,c5,c4,c3,c2,c1,c0"],
      ["unselect one", (t) => t.unselectEventWithID("late"), "p,a,c10,c9,c8,c7,c6,c5,c4,c3,c2,c1,c0"],
      ["select one in place of many", (t) => t.selectEventsWithIDs(["c7"]), "c7"],
      ["select many again", (t) => t.selectEventsWithIDs(many), "p,late,c11,c10,c9,c8,c7,c6,c5,c4,c3,c2,c1,c0"],
      ["clear", (t) => t.clearSelection(), ""],
    ];
    const all = timeline.flattenedEventList();
    for (const [name, step, expected] of steps) {
      heard = 0;
      sent = [];
      step(timeline);
      assert.equal(heard, 1, name);
      assert.deepEqual(sent, [["selectionChanged", 7, expected]], name);
      const chosen = new Set(expected.split(",").filter(Boolean));
      const flagged = all.filter((e) => e.get("selected")).map((e) => String(e.id));
      assert.deepEqual(new Set(flagged), chosen, name + ": the events' flags");
      assert.deepEqual(
        all.filter((e) => timeline.isEventWithIdSelected(String(e.id))).map((e) => String(e.id)),
        flagged,
        name + ": the timeline's answer",
      );
    }
    assert.equal(perEvent, 0, "the selection is announced by the timeline alone, not by each event");
  });

  test("a selected event that an update builds anew is sorted and cleared as it now is", () => {
    const timeline = loaded({ eventUpdates: [event("a", { startTS: 5 }), event("p", { startTS: 0, childUpdates: [event("c", { startTS: 1 })] }), event("q", { startTS: 2 })] });
    timeline.selectEventsWithIDs(["a", "c"]);
    assert.deepEqual(sent.at(-1), ["selectionChanged", 7, "c,a"]);
    const before = timeline.findEvent("c")!;
    // A new parent: the event leaves p's children and is built again under q, now starting at 9.
    timeline.update({ eventUpdates: [{ id: "p", childDeletes: ["c"] }, { id: "q", childUpdates: [event("c", { startTS: 9 })] }] });
    const after = timeline.findEvent("c")!;
    assert.notEqual(after, before);
    timeline.selectEventWithID("q");
    assert.deepEqual(sent.at(-1), ["selectionChanged", 7, "q,a,c"]);
    after.set("selected", true);
    timeline.selectEventsWithIDs(["a"]);
    assert.equal(after.get("selected"), false, "the event as it now is leaves the selection");
    assert.deepEqual(sent.at(-1), ["selectionChanged", 7, "a"]);
  });

  test("without the bridge nothing is sent and nothing thrown", () => {
    delete page.ApplicationInterface;
    const timeline = loaded({ eventUpdates: records });
    assert.doesNotThrow(() => timeline.selectEventsWithIDs(["a"]));
  });
});

describe("questions the views ask", () => {
  // P has children C1 (with child G) and C2; D depends on C1; X is before P; E is before C2;
  // K's only child KD depends on D.
  const hierarchy = () =>
    loaded({
      eventUpdates: [
        event("P", { startTS: 10, childUpdates: [event("C1", { startTS: 11, childUpdates: [event("G", { startTS: 12 })] }), event("C2", { startTS: 13 })] }),
        event("D", { startTS: 20, dependencies: { C1: { offset: 0 } } }),
        event("X", { startTS: 1, successors: ["P"] }),
        event("E", { startTS: 2, successors: ["C2"] }),
        event("K", { startTS: 30, childUpdates: [event("KD", { startTS: 31, dependencies: { D: {} } })] }),
      ],
    });

  test("draggable: not with a dependency, not when no child is", () => {
    const timeline = hierarchy();
    const cases: [string, boolean][] = [
      ["D", false],
      ["KD", false],
      ["K", false],
      ["P", true],
      ["G", true],
      ["unknown", true],
    ];
    for (const [id, expected] of cases) assert.equal(timeline.isEventDraggable(id), expected, id);
    timeline.selectEventsWithIDs(["P", "G"], true);
    assert.equal(timeline.selectedEventsDraggable(), true);
    timeline.selectEventWithID("D", true);
    assert.equal(timeline.selectedEventsDraggable(), false);
  });

  test("which event may become a child of which", () => {
    const timeline = hierarchy();
    const cases: [string, string, boolean, string][] = [
      ["D", "P", false, "D depends on a child of P"],
      ["P", "D", false, "the new parent depends on a child of the event"],
      ["X", "P", false, "X is followed by P"],
      ["P", "E", false, "the new parent is before a child of the event"],
      ["P", "G", false, "P is an ancestor of G"],
      ["C2", "P", false, "P already is C2's parent"],
      ["C2", "D", true, "unrelated"],
      ["G", "C2", true, "a grandchild under its uncle"],
    ];
    for (const [id, parent, expected, why] of cases) assert.equal(timeline.canBeMadeChild(id, parent), expected, why);
    assert.equal(timeline.canBeMadeChildren(["C2", "G"], "D"), true);
    assert.equal(timeline.canBeMadeChildren(["C2", "P"], "D"), false);
  });

  test("ancestors nearest first, dependencies through a chain", () => {
    const timeline = hierarchy();
    assert.deepEqual(timeline.ancestorIdsForEvents(["G", "C2", "D"]), ["C1", "P", "P"]);
    assert.ok(timeline.isEventAncestor("G", "P"));
    assert.ok(!timeline.isEventAncestor("P", "G"));
    assert.ok(timeline.isDependentOnEvent("KD", "C1"), "through D");
    assert.ok(!timeline.isDependentOnEvent("C1", "KD"));
    assert.ok(timeline.isSuccessorOfEventChild("E", "P"));
    assert.ok(!timeline.isSuccessorOfEvent("E", "P"));
  });

  test("illegal predecessors follow successors and their ancestors, each once", () => {
    // L1 -> L2 -> L3 -> L1 (a cycle a damaged file may hold), L3 inside M; N stands apart.
    const timeline = loaded({
      eventUpdates: [
        event("L1", { successors: ["L2"] }),
        event("L2", { successors: ["L3"] }),
        event("M", { childUpdates: [event("L3", { successors: ["L1"] })] }),
        event("N"),
      ],
    });
    assert.deepEqual(timeline.illegalPredecessorsForEvents(["L1"]).sort(), ["L1", "L2", "L3", "M"]);
    assert.deepEqual(timeline.illegalPredecessorsForEvents(["N"]), ["N"]);
    assert.equal(timeline.isSuccessorOfEvent("L1", "N"), false, "the cycle ends the search");
    assert.equal(timeline.isSuccessorOfEvent("L3", "L2"), true);
  });

  test("the flattened list puts equal starts in display-id order", () => {
    const timeline = loaded({ eventUpdates: [event("x", { startTS: 5, displayId: "2.10" }), event("y", { startTS: 5, displayId: "2.9" }), event("z", { startTS: 1, displayId: "3", childUpdates: [event("zc", { startTS: 7, displayId: "3.1" })] })] });
    assert.deepEqual(timeline.flattenedEventList().map((e) => e.id), ["z", "y", "x", "zc"]);
    assert.equal(timeline.firstEventAfterTimestamp(5)!.id, "zc");
    assert.equal(timeline.firstEventAfterTimestamp(7), null);
  });
});
