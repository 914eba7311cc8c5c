import { dom, installRecordingBridge, base64 } from "./pageDom";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import "../../src/main";
import type { OVMainTimelineApp } from "../../src/frame/OVMainTimelineApp";
import { readJson } from "./calendarSupport";
import type { ReplayCase } from "./modelReplay";

// An event's details as the timeline view draws them when a value is taken away: the page merges
// the values an update carries into those it holds, and the native side sends a value taken away
// as the empty text, so each kind of item must show the empty text as it shows a value never set.

const page = dom.window as any;
const kEmpty = "00000000-0000-0000-0000-000000000000";

// One item of each kind of property, as the view model's fixture deltas_values.json names them.
const kKinds: [string, string][] = [
  ["Notes", "text"],
  ["Summary", "multitext"],
  ["Draft", "richtext"],
  ["Count", "number"],
  ["Cost", "currency"],
  ["Weight", "decimal"],
  ["Tension", "percentage"],
  ["Complete", "boolean"],
  ["Stage", "list"],
];
const kSettings = {
  layout: "cascade",
  scrollingBehaviour: "bounce",
  showEventId: false,
  showEventDate: false,
  showTodayLine: false,
  skin: "dark",
  size: 100,
  moreInfoLeftColumn: kKinds.map(([name, type]) => ({ name, type, show: true })),
  moreInfoRightColumn: [],
};

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout", "Date"], now: 1000000 });
  installRecordingBridge();
  page.isOrvelWebExport = false;
  page.mainApp = null;
});

afterEach(() => mock.timers.reset());

// A page that took the updates as native code sends them, the first with the details of every kind.
function pageWith(first: Record<string, unknown>, ...later: Record<string, unknown>[]): OVMainTimelineApp {
  page.setTimelineDocumentId(3);
  page.buildApp();
  page.mainApp.setForWindows();
  page.createToolbar();
  const app = page.mainApp as OVMainTimelineApp;
  app.loadNewData(base64({ ...first, displayTemplate: kSettings }));
  for (const update of later) app.loadNewData(base64(update));
  mock.timers.tick(0);
  return app;
}

// The details of each event by title: every item's label and what it shows.
function detailsByTitle(app: OVMainTimelineApp): Record<string, string[]> {
  const shown: Record<string, string[]> = {};
  for (const event of app.timeline.flattenedEventList()) {
    const block = page.document.createElement("div");
    block.innerHTML = String(event.get("contentHTML") ?? "");
    shown[String(event.get("title"))] = [...block.querySelectorAll(".moreInfoItem")].map((item: any) => {
      const label = item.querySelector(".moreInfoLabel")?.textContent ?? "";
      const bar = item.querySelector(".progressBarFill");
      return label + ": " + (bar ? "bar " + bar.style.width : item.textContent.slice(label.length));
    });
  }
  return shown;
}

describe("details of a value taken away", () => {
  test("each kind of item shows the empty text as it shows a value never set", () => {
    const record = (id: string, title: string, extra: Record<string, unknown> = {}) => ({ id, title, displayId: id, startTS: 1, endTS: 2, precision: 0, dateString: "1 - 2", color: "blue", ...extra });
    const app = pageWith({
      timelineType: "integer",
      unitScale: 1,
      startPixel: 0,
      lanes: { [kEmpty]: false },
      laneTypeName: "None",
      eventUpdates: [record("1", "Never"), record("2", "Emptied", { valueUpdates: Object.fromEntries(kKinds.map(([name]) => [name, ""])) })],
    });
    const shown = detailsByTitle(app);
    // A number shows 0 when empty, a yes/no box "No".
    assert.deepEqual(shown.Never, ["Notes: ", "Summary: ", "Draft: ", "Count: 0", "Cost: 0", "Weight: 0", "Tension: bar 0%", "Complete: No", "Stage: "]);
    assert.equal(app.timeline.findEvent("2")!.get("contentHTML"), app.timeline.findEvent("1")!.get("contentHTML"));
  });

  // The view model's own deltas: values taken away by an undo, a property removed from the
  // template, a new property named as a renamed one was. The page that took the delta must draw
  // every event's details as a page built from the edited timeline does.
  const cases: ReplayCase[] = readJson("viewmodel", "tests", "fixtures", "golden_deltas.json").cases.filter((c: ReplayCase) => c.fixture === "deltas_values.json");

  test("the table holds the cases", () => assert.equal(cases.length, 3));
  for (const c of cases) {
    test(c.name, () => {
      const fresh = detailsByTitle(pageWith(c.after));
      // The edit shows in the details at all, or agreement would prove nothing.
      assert.notDeepEqual(detailsByTitle(pageWith(c.before)), fresh, "before and after differ");
      assert.deepEqual(detailsByTitle(pageWith(c.before, c.delta)), fresh, c.edit);
    });
  }
});
