import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readJson } from "./calendarSupport";
import { ReplayCase, differences, modelFrom, modelSnapshot, replayDifferences } from "./modelReplay";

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
