import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readJson } from "./calendarSupport";
import { ReplayCase, differences, modelFrom, modelSnapshot, replayDifferences } from "./modelReplay";
import { OVTimeline } from "../../src/timeline/model/OVTimeline";
import { OVEmptyGuidString } from "../../src/utilities/OVIds";

// Cases written by hand in the native update format: nested child records, a child moving
// between parents with its own child, entity deletes and renames, a deleted selected event,
// replaced lists and a replaced calendar.
describe("hand-made updates replayed into the model copy", () => {
  const cases: ReplayCase[] = readJson("web", "tests", "page", "fixtures", "model_deltas.json").cases;

  for (const c of cases) {
    test(c.name, () => {
      // The comparison must see the edit at all, or agreement would prove nothing.
      assert.notDeepEqual(differences(modelSnapshot(modelFrom(c.before)), modelSnapshot(modelFrom(c.after))), [], "before and after differ");
      assert.deepEqual(replayDifferences(c), []);
    });
  }

  test("a moved event is found under its new parent only, selected, with its own child", () => {
    const c = cases.find((one) => one.edit === "move X into B")!;
    const timeline = modelFrom(c.before, c.delta);
    const [a, b] = timeline.events().models;
    const moved = timeline.findEvent(c.delta.selectedEvents[0])!;
    assert.equal(a.children.length, 0);
    assert.equal(moved.get("parentId"), b.id);
    assert.equal(moved.get("selected"), true);
    assert.equal(moved.get("displayTitle"), "2.1. Arrival");
    assert.deepEqual(moved.children.map((g) => [g.get("displayId"), g.get("nestingLevel")]), [["2.1.1", 2]]);
  });

  test("entities keep name order through a rename", () => {
    const c = cases.find((one) => one.edit.startsWith("remove Mary"))!;
    assert.deepEqual(modelSnapshot(modelFrom(c.before, c.delta)).entityNames, ["Abby", "Anna"]);
  });
});

// The native view model's own table: each edit's delta taken by a copy of the first update must
// leave it as a copy of the first update of the edited timeline.
describe("the view model's deltas replayed into the model copy", () => {
  const cases: ReplayCase[] = readJson("viewmodel", "tests", "fixtures", "golden_deltas.json").cases;

  test("the table holds cases", () => assert.ok(cases.length > 0));
  for (const c of cases) {
    test(`${c.fixture}: ${c.name}`, () => assert.deepEqual(replayDifferences(c), [], c.edit));
  }
});

// The same replays against outlines written by hand from the fixture timelines (integer range;
// parents span their children, Departure starts 2 after Market's end, display ids follow start
// order), so a fault the native side makes alike in "delta" and "after" still shows.
describe("the view model's deltas give the timeline written by hand", () => {
  const cases: ReplayCase[] = readJson("viewmodel", "tests", "fixtures", "golden_deltas.json").cases;

  // Every event, start then display id: "display id, title, start-end", "< parent title" for a child.
  function outline(timeline: OVTimeline): string[] {
    return timeline.flattenedEventList().map((event) => {
      const parentId = event.get("parentId");
      const parent = parentId === OVEmptyGuidString ? "" : " < " + timeline.findEvent(parentId)?.get("title");
      return `${event.get("displayId")} ${event.get("title")} ${event.get("startTS")}-${event.get("endTS")}${parent}`;
    });
  }
  const titleOf = (timeline: OVTimeline, id: string) => timeline.findEvent(id)?.get("title") ?? id;

  const landfall = ["1 Landfall 12-16", "1.1 Arrival 12-12 < Landfall", "1.1.1 Rope 12-12 < Arrival", "1.2 Mooring 15-16 < Landfall"];
  const town = ["2 Town 31-33", "2.1 Market 31-33 < Town"];
  const harbour = [...landfall, ...town, "3 Departure 35-35", "4 Gale 50-55"];
  const retitled = harbour.map((line) => line.replace("Rope", "Line"));
  const added = Array.from({ length: 100 }, (_, i) => `${i + 5} Added ${i} ${100 + i}-${101 + i}`);
  const roles = { Anna: { Landfall: "Captain" }, Mary: { Departure: "Pilot" } };
  const maryAlone = { Anna: { Landfall: "Captain" }, Mary: {} };
  const expected: Record<string, { outline: string[]; roles?: Record<string, Record<string, string>>; selected?: string[] }> = {
    "a child's title changes": { outline: retitled, roles },
    "a root event is given a parent": { outline: [...landfall, "2 Town 31-55", "2.1 Market 31-33 < Town", "3 Departure 35-35", "2.2 Gale 50-55 < Town"] },
    "two changes to one field": { outline: harbour.map((line) => line.replace("Departure", "Left")) },
    "filtering on, a grandchild changes": { outline: retitled },
    "a child is removed after its title changed": { outline: ["1 Landfall 12-12", ...landfall.slice(1, 3), ...town, "3 Departure 35-35", "4 Gale 50-55"] },
    "the only relationship of an entity is removed": { outline: harbour, roles: maryAlone },
    "hold, 100 adds, release": { outline: [...harbour, ...added], roles },
    "a selected event is deleted": { outline: [...landfall, ...town, "3 Gale 50-55"], roles: maryAlone, selected: ["Landfall"] },
  };

  test("every hand-written outline has its case", () => {
    assert.deepEqual(Object.keys(expected).filter((name) => !cases.some((c) => c.name === name)), []);
  });

  for (const c of cases.filter((one) => expected[one.name])) {
    test(c.name, () => {
      const timeline = modelFrom(c.before, c.delta);
      const want = expected[c.name];
      assert.deepEqual(outline(timeline), want.outline);
      if (want.roles) {
        const roles = Object.fromEntries(
          timeline.entities().map((entity) => [
            entity.get("name"),
            Object.fromEntries(Object.entries(entity.get("relationships")).map(([id, role]) => [titleOf(timeline, id), role])),
          ]),
        );
        assert.deepEqual(roles, want.roles);
      }
      assert.deepEqual(timeline.selectedEvents.map((id) => titleOf(timeline, id)), want.selected ?? []);
    });
  }

  test("with the filter on tag sea, the renamed grandchild matches and its ancestors hold a match", () => {
    const c = cases.find((one) => one.name === "filtering on, a grandchild changes")!;
    const timeline = modelFrom(c.before, c.delta);
    const results = timeline.flattenedEventList().map((event) => `${event.get("title")} ${event.get("filterResult")}`);
    assert.deepEqual(results, ["Landfall 1", "Arrival 1", "Line 2", "Mooring 0", "Town 1", "Market 2", "Departure 0", "Gale 2"]);
  });
});
