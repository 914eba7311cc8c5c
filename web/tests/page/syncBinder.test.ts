import { dom, installBridge, sent, sentTo } from "./pageDom";
import { describe, test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import $ from "jquery";
import "jstree";
import { OVSyncBinderView } from "../../src/inspector/OVSyncBinderView";
import { canDropInTree, canDropOnCanvas, contextMenuStatus, compareDisplayIds, countStatus, fieldTextHtml, linkCandidates, pruneTree, type OVSyncNode } from "../../src/inspector/OVSyncBinderModel";

const doc = dom.window.document;
const page = dom.window as any;
page.$ = page.jQuery = $;

const kCalls = ["revealExternalLink", "expandedSyncItemsChanged", "setSyncBinderWidth", "renameSyncItem", "moveSyncItemsToParent", "createSyncItemsFromEvents", "changeSyncItemSelection", "showSyncContextMenu", "syncContextMenuItemClicked", "showSyncItemStatus", "chooseSyncItemResolution", "updateSyncItems", "unlinkSyncItems", "createEventsFromSyncItems", "ignoreSyncItems", "trashSyncItems", "linkEventAndSyncItem", "reloadSyncBinder", "showSyncSettings", "closeSyncBinder", "syncUpdateAll", "syncManager"];

beforeEach(() => {
  installBridge();
  page.timelineDocumentId = 4;
  for (const name of kCalls) page.ApplicationInterface[name] = (...args: unknown[]) => sent.push([name, ...args]);
  page.mainApp = { defaultRangeString: () => "1 January 2020" };
  doc.body.replaceChildren();
});
afterEach(() => {
  // Known projects are managed from the Sync menu only; the panel never asks for them.
  assert.deepEqual(sentTo("syncManager"), []);
  $(doc).off(".syncBinder");
  page.mainApp = null;
});

function node(id: string, status: string, type = "document", children: OVSyncNode[] = [], text = id): OVSyncNode {
  return { id, itemId: id, text, type, li_attr: { class: status, title: "" }, data: { status }, children };
}

function group(id: string, children: OVSyncNode[]): OVSyncNode {
  return { id, itemId: "", text: id, type: id, li_attr: { class: "warning", title: "" }, data: { status: "warning" }, children };
}

const binderTree = [
  node("draft", "syncStatusUnchanged", "draft", [
    node("ch1", "syncStatusUnchanged", "folder", [node("sc1", "syncStatusChangedItem"), node("sc2", "syncStatusUnchanged")]),
    node("ch2", "syncStatusUnchanged", "folder", [node("sc3", "syncStatusUnchanged"), node("sc4", "syncStatusIgnored")]),
  ]),
  node("research", "syncStatusNewItem", "research"),
];

function binderData(extra: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    binderTree,
    warningsTree: [group("conflicts", [node("sc1", "syncStatusConflict")]), group("deletedEvents", []), group("newItems", [node("research", "syncStatusNewItem")])],
    eventsTree: [group("deletedItems", [node("E1", "syncStatusItemDeleted", "event")]), group("newEvents", [node("E2", "syncStatusNewEvent", "event")])],
    linkedEvents: ["E9"],
    projectName: "Harbour",
    projectType: "Scrivener",
    projectPath: "/p/Harbour.scriv",
    expandedItems: {},
    ...extra,
  };
}

function makeView(): OVSyncBinderView {
  const element = doc.createElement("div");
  element.id = "syncBinder";
  doc.body.append(element);
  return new OVSyncBinderView(element, { events: () => [] });
}

// Sets the data and waits until the tree has drawn it.
async function load(view: OVSyncBinderView, data: unknown): Promise<void> {
  await redrawn(view, () => view.setSyncData(JSON.stringify(data)));
}

// Runs the action and waits until the tree it rebuilt (any tab's) has drawn; fails when the
// action rebuilt none.
async function redrawn(view: OVSyncBinderView, action: () => void): Promise<void> {
  let rebuilt = false;
  let finish = () => {};
  const drawn = new Promise<void>((resolve) => (finish = resolve));
  const handlers = view.treeElements.map((element) => {
    const handler = () => {
      rebuilt = true;
      finish();
    };
    $(element).one("refresh.jstree", handler);
    return [element, handler] as const;
  });
  action();
  if (!rebuilt && !view.waitingForRefresh) assert.fail("no tree was rebuilt");
  await drawn;
  for (const [element, handler] of handlers) $(element).off("refresh.jstree", handler);
}

// Runs the action, a tab switch, and checks that it rebuilt no tree.
function shownAgain(view: OVSyncBinderView, action: () => void): void {
  let rebuilds = 0;
  const count = () => void rebuilds++;
  for (const element of view.treeElements) $(element).on("refresh.jstree", count);
  action();
  for (const element of view.treeElements) $(element).off("refresh.jstree", count);
  assert.equal(rebuilds, 0, "the tab's tree was rebuilt");
  assert.equal(view.waitingForRefresh, false);
}

function shownIds(view: OVSyncBinderView): string[] {
  return Array.from(view.treeElements[view.activeTab].querySelectorAll<HTMLElement>("li.jstree-node")).map((li) => li.id);
}

function tree(view: OVSyncBinderView): any {
  return ($(view.treeElements[view.activeTab]) as any).jstree(true);
}

describe("counters and the sync icon", () => {
  const conflict = (id: string) => node(id, "syncStatusConflict");
  const cases = [
    { name: "one conflict", warnings: [group("conflicts", [conflict("a")])], title: "1 conflict must be resolved", disabled: true, count: "1", cls: "conflictCount" },
    { name: "two conflicts", warnings: [group("conflicts", [conflict("a"), conflict("b")]), group("newItems", [node("n", "syncStatusNewItem")])], title: "2 conflicts must be resolved", disabled: true, count: "3", cls: "conflictCount" },
    { name: "a deleted event", warnings: [group("deletedEvents", [node("d", "syncStatusEventDeleted")])], title: "Update All", disabled: false, count: "1", cls: "warningCount" },
    { name: "no warnings tree", warnings: undefined, title: "Update All", disabled: false, count: "0", cls: "" },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const view = makeView();
      const data = binderData({ warningsTree: c.warnings });
      if (!c.warnings) delete data.warningsTree;
      if (!c.warnings) delete data.eventsTree;
      await load(view, data);
      const sync = doc.getElementById("syncBinderSyncButton")!;
      assert.equal(sync.title, c.title);
      assert.equal(sync.classList.contains("disabled"), c.disabled);
      const warnings = doc.getElementById("syncBinderWarningsCount")!;
      assert.equal(warnings.textContent, c.count);
      for (const cls of ["conflictCount", "warningCount"]) assert.equal(warnings.classList.contains(cls), cls === c.cls, cls);
      assert.equal(doc.getElementById("syncBinderEventsCount")!.textContent, c.warnings ? "2" : "0");
      sync.click();
      assert.equal(sentTo("syncUpdateAll").length, c.disabled ? 0 : 1);
    });
  }

  test("the counter reads every status member of the JSON text, as a plain text search does", () => {
    const data = binderData();
    for (const status of ["syncStatusConflict", "syncStatusNewItem", "syncStatusItemDeleted", "syncStatusUnchanged", "warning"]) {
      for (const key of ["binderTree", "warningsTree", "eventsTree"]) {
        const text = JSON.stringify(data[key]);
        const oracle = text.split('"status":"' + status + '"').length - 1;
        assert.equal(countStatus(data[key], status), oracle, key + " " + status);
      }
    }
  });
});

describe("the tree", () => {
  test("hiding unchanged nodes keeps an unchanged folder with a changed child; hiding ignored drops an ignored leaf", async () => {
    const view = makeView();
    await load(view, binderData({ expandedItems: { "0": ["draft", "ch1", "ch2"] } }));
    assert.deepEqual(shownIds(view), ["draft", "ch1", "sc1", "sc2", "ch2", "sc3", "sc4", "research"]);
    const unchanged = view.element!.querySelector<HTMLInputElement>(".syncBinderShowUnchanged")!;
    await redrawn(view, () => {
      unchanged.checked = false;
      unchanged.dispatchEvent(new dom.window.Event("change"));
    });
    assert.deepEqual(shownIds(view), ["draft", "ch1", "sc1", "ch2", "sc4", "research"]);
    const ignored = view.element!.querySelector<HTMLInputElement>(".syncBinderShowIgnored")!;
    await redrawn(view, () => {
      ignored.checked = false;
      ignored.dispatchEvent(new dom.window.Event("change"));
    });
    assert.deepEqual(shownIds(view), ["draft", "ch1", "sc1", "research"]);
    assert.deepEqual(
      pruneTree([node("f", "syncStatusIgnored", "folder", [node("x", "syncStatusIgnored")])], true, false).length,
      0,
      "an ignored folder of ignored nodes goes",
    );
  });

  test("labels are text, however they are spelt", async () => {
    const view = makeView();
    await load(view, binderData({ binderTree: [node("x", "syncStatusNewItem", "document", [], '<img src=x onerror="alert(1)">')] }));
    const anchor = view.element!.querySelector(".jstree-anchor")!;
    assert.equal(anchor.querySelector("img"), null);
    assert.match(anchor.textContent ?? "", /<img src=x onerror="alert\(1\)">/);
  });

  test("open folders come back per tab from expandedItems; an array holds none", async () => {
    const view = makeView();
    await load(view, binderData({ expandedItems: { "0": ["draft"], "1": ["conflicts"] } }));
    assert.deepEqual(view.openNodeIdsPerTab, { "0": ["draft"], "1": ["conflicts"], "2": [] });
    assert.deepEqual(shownIds(view), ["draft", "ch1", "ch2", "research"]);
    await redrawn(view, () => (view.element!.querySelector('[data-tab="1"]') as HTMLElement).click());
    assert.deepEqual(shownIds(view), ["conflicts", "sc1", "deletedEvents", "newItems"]);
    await redrawn(view, () => (view.element!.querySelector('[data-tab="2"]') as HTMLElement).click());
    assert.deepEqual(shownIds(view), ["deletedItems", "newEvents"]);
    await load(view, { binderTree: [], linkedEvents: [], projectName: "Harbour.scriv", projectType: "", projectPath: "/p", expandedItems: [] });
    assert.deepEqual(view.openNodeIdsPerTab, { "0": [], "1": [], "2": [] });
    assert.equal(doc.getElementById("syncBinderTitle")!.textContent, "Project: Harbour.scriv");
  });

  test("a redraw puts the list back where it was scrolled, after the new rows took the old ones' place", async () => {
    const view = makeView();
    await load(view, binderData({ expandedItems: { "0": ["draft", "ch1", "ch2"] } }));
    // Each tab has its list; a browser moves one to what the new rows allow while they replace
    // the old ones.
    const lists = view.treeElements.map((element) => element.parentElement!);
    const shownList = () => lists[view.activeTab];
    view.treeElements.forEach((element, n) => $(element).on("redraw.jstree", () => (lists[n].scrollTop = 0)));
    const tab = (n: number) => () => (view.element!.querySelector('[data-tab="' + n + '"]') as HTMLElement).click();
    for (const [position, action, rebuilt] of [
      [120, tab(1), true],
      [48, () => view.setSyncData(JSON.stringify(binderData())), true],
      [0, tab(0), true],
      [72, tab(1), false],
      [36, tab(0), false],
      [0, tab(1), false],
    ] as const) {
      shownList().scrollTop = position;
      if (rebuilt) await redrawn(view, action);
      else shownAgain(view, action);
      assert.equal(shownList().scrollTop, position);
    }
  });

  test("opening a node reports the tab's open nodes; the native expand call opens every descendant", async () => {
    const view = makeView();
    await load(view, binderData());
    tree(view).open_node("draft");
    assert.deepEqual(sentTo("expandedSyncItemsChanged").at(-1), [4, "draft", 0]);
    sent.length = 0;
    view.expandItemInBinder("ch1,ch2");
    assert.deepEqual(sentTo("expandedSyncItemsChanged"), [[4, "draft,ch1,ch2", 0]]);
  });
});

describe("tabs", () => {
  const tab = (view: OVSyncBinderView, n: number) => () => (view.element!.querySelector('[data-tab="' + n + '"]') as HTMLElement).click();
  const rightClick = (id: string) => doc.getElementById(id + "_anchor")!.dispatchEvent(new dom.window.MouseEvent("contextmenu", { bubbles: true, cancelable: true }));

  test("a tab shown again keeps its selection and open folders, and reports its selection", async () => {
    const view = makeView();
    await load(view, binderData({ expandedItems: { "0": ["draft"], "1": ["conflicts"] } }));
    tree(view).open_node("ch1");
    tree(view).select_node(["sc1", "sc2"]);
    await redrawn(view, tab(view, 1));
    tree(view).select_node("sc1");
    tree(view).open_node("newItems");
    assert.deepEqual(view.openNodeIdsPerTab["1"], ["conflicts", "newItems"]);
    sent.length = 0;
    shownAgain(view, tab(view, 0));
    assert.deepEqual(tree(view).get_selected(), ["sc1", "sc2"]);
    assert.deepEqual(shownIds(view), ["draft", "ch1", "sc1", "sc2", "ch2", "research"]);
    assert.deepEqual(sentTo("changeSyncItemSelection"), [[4, "sc1,sc2", true, false, "syncStatusVariable"]]);
    sent.length = 0;
    shownAgain(view, tab(view, 1));
    assert.deepEqual(tree(view).get_selected(), ["sc1"]);
    assert.deepEqual(shownIds(view), ["conflicts", "sc1", "deletedEvents", "newItems", "research"]);
    assert.deepEqual(sentTo("changeSyncItemSelection"), [[4, "sc1", false, false, "syncStatusConflict"]]);
    assert.deepEqual(sentTo("expandedSyncItemsChanged"), [], "showing a tab opens nothing");
    // The tabs hold nodes of the same ids: the page finds the shown one.
    assert.equal(doc.querySelectorAll('[id="sc1"]').length, 1);
    assert.ok(view.treeElements[1].contains(doc.getElementById("sc1_anchor")));
    shownAgain(view, tab(view, 0));
    assert.equal(doc.querySelectorAll('[id="sc1"]').length, 1);
    assert.ok(view.treeElements[0].contains(doc.getElementById("sc1_anchor")));
  });

  // What new data, sent while the binder tab shows, does to the warnings tab's tree.
  const dataCases = [
    { name: "another binder tree", extra: { binderTree: [node("draft", "syncStatusUnchanged", "draft")] }, rebuilt: false },
    { name: "the same data again", extra: {}, rebuilt: false },
    { name: "the warnings tab's own open folders sent back", extra: { expandedItems: { "0": ["draft"], "1": ["newItems", "conflicts"] } }, rebuilt: false },
    { name: "another warnings tree", extra: { warningsTree: [group("conflicts", [node("sc2", "syncStatusConflict")])] }, rebuilt: true },
    { name: "other open folders of the warnings tab", extra: { expandedItems: { "0": ["draft"], "1": [] } }, rebuilt: true },
  ];
  for (const c of dataCases) {
    test("new data with " + c.name + (c.rebuilt ? " rebuilds" : " keeps") + " the hidden tab's tree", async () => {
      const view = makeView();
      const expandedItems = { "0": ["draft"], "1": ["conflicts"] };
      await load(view, binderData({ expandedItems }));
      await redrawn(view, tab(view, 1));
      tree(view).open_node("newItems");
      tree(view).select_node("sc1");
      shownAgain(view, tab(view, 0));
      await load(view, binderData({ expandedItems: { "0": ["draft"], "1": ["conflicts", "newItems"] }, ...c.extra }));
      if (c.rebuilt) {
        await redrawn(view, tab(view, 1));
        assert.deepEqual(tree(view).get_selected(), []);
        const warnings = (c.extra as { warningsTree?: OVSyncNode[] }).warningsTree;
        assert.deepEqual(shownIds(view), warnings ? ["conflicts", "sc2"] : ["conflicts", "deletedEvents", "newItems"]);
      } else {
        shownAgain(view, tab(view, 1));
        assert.deepEqual(tree(view).get_selected(), ["sc1"]);
        assert.deepEqual(shownIds(view), ["conflicts", "sc1", "deletedEvents", "newItems", "research"]);
      }
    });
  }

  // Fails when the promise has not resolved within a few frames of the page (counted, not timed).
  const withinFrames = <T,>(promise: Promise<T>, what: string): Promise<T> => {
    let done = false;
    const frames = (left: number): Promise<never> =>
      new Promise((resolve) => page.requestAnimationFrame(resolve)).then(() => (done ? new Promise<never>(() => {}) : left === 0 ? Promise.reject(new Error(what)) : frames(left - 1)));
    return Promise.race([promise.finally(() => (done = true)), frames(30)]);
  };
  // Resolves when the tab's tree has next been rebuilt.
  const rebuiltTab = (view: OVSyncBinderView, n: number) => withinFrames(new Promise<void>((resolve) => $(view.treeElements[n]).one("refresh.jstree", () => resolve())), "tab " + n + " was not rebuilt");
  // A tree's rows by label (the fixtures' labels are their ids), shown or hidden.
  const rowIds = (view: OVSyncBinderView, n: number) => Array.from(view.treeElements[n].querySelectorAll("li.jstree-node > .jstree-anchor"), (anchor) => anchor.textContent);

  test("once the shown tree is drawn the hidden tabs' trees are built, so a switch after new data finds them ready", async () => {
    const view = makeView();
    const expandedItems = { "0": ["draft"], "1": ["conflicts", "newItems"], "2": ["newEvents"] };
    const hidden = Promise.all([rebuiltTab(view, 1), rebuiltTab(view, 2)]);
    await load(view, binderData({ expandedItems }));
    sent.length = 0;
    await hidden;
    assert.deepEqual(sent, [], "building a hidden tree tells native code nothing");
    // Built, yet out of the page's ids, the keyboard and screen readers.
    assert.deepEqual(rowIds(view, 1), ["conflicts", "sc1", "deletedEvents", "newItems", "research"]);
    assert.deepEqual(rowIds(view, 2), ["deletedItems", "newEvents", "E2"]);
    for (const n of [1, 2]) {
      assert.equal(view.treeElements[n].querySelectorAll("[id]").length, 0, "tab " + n);
      assert.equal(view.treeElements[n].parentElement!.getAttribute("aria-hidden"), "true");
      assert.equal(view.treeElements[n].querySelectorAll('[tabindex="0"]').length + Number(view.treeElements[n].getAttribute("tabindex") === "0"), 0);
    }
    // Both trees draw "research": the page finds the shown tree's.
    assert.equal(doc.querySelectorAll('[id="research"]').length, 1);
    assert.ok(view.treeElements[0].contains(doc.getElementById("research")));
    shownAgain(view, tab(view, 1));
    assert.deepEqual(shownIds(view), ["conflicts", "sc1", "deletedEvents", "newItems", "research"]);
    assert.deepEqual(tree(view).get_selected(), []);
    assert.deepEqual(sentTo("changeSyncItemSelection"), [[4, "", false, false, "syncStatusVariable"]]);
    assert.ok(view.treeElements[1].contains(doc.getElementById("research")));
    shownAgain(view, tab(view, 2));
    assert.deepEqual(shownIds(view), ["deletedItems", "newEvents", "E2"]);
    // New data while the events tab shows: the other two follow, each with its own part.
    const rebuilt = Promise.all([rebuiltTab(view, 0), rebuiltTab(view, 1)]);
    const warningsTree = [group("conflicts", [node("sc3", "syncStatusConflict")]), group("newItems", [node("sc4", "syncStatusNewItem")])];
    const binder = [node("draft", "syncStatusUnchanged", "draft", [node("sc3", "syncStatusConflict"), node("sc4", "syncStatusNewItem")])];
    await load(view, binderData({ expandedItems, binderTree: binder, warningsTree }));
    await rebuilt;
    sent.length = 0;
    shownAgain(view, tab(view, 1));
    assert.deepEqual(shownIds(view), ["conflicts", "sc3", "newItems", "sc4"]);
    shownAgain(view, tab(view, 0));
    assert.deepEqual(shownIds(view), ["draft", "sc3", "sc4"]);
    assert.deepEqual(sentTo("changeSyncItemSelection"), [
      [4, "", false, false, "syncStatusVariable"],
      [4, "", true, false, "syncStatusVariable"],
    ]);
    assert.equal(doc.querySelectorAll('[id="sc3"]').length, 1);
  });

  test("new data that arrives between two hidden tabs' builds reaches both; neither shows the old", async () => {
    const view = makeView();
    const expandedItems = { "0": ["draft"], "1": ["conflicts", "deletedEvents", "newItems"], "2": ["deletedItems", "newEvents"] };
    const newer = binderData({
      expandedItems,
      warningsTree: [group("conflicts", [node("sc2", "syncStatusConflict")]), group("deletedEvents", [node("sc4", "syncStatusEventDeleted")])],
      eventsTree: [group("newEvents", [node("E7", "syncStatusNewEvent", "event"), node("E8", "syncStatusNewEvent", "event")])],
    });
    // The new data comes in the task after the warnings tab was built from the old.
    let eventsRowsThen: (string | null)[] | null = null;
    const arrived = withinFrames(
      new Promise<void>((resolve) =>
        $(view.treeElements[1]).one("refresh.jstree", () =>
          setTimeout(() => {
            eventsRowsThen = rowIds(view, 2);
            view.setSyncData(JSON.stringify(newer));
            resolve();
          }, 0),
        ),
      ),
      "the warnings tab was not built",
    );
    await load(view, binderData({ expandedItems }));
    assert.deepEqual(rowIds(view, 1), [], "the warnings tab is built after the shown tree");
    await arrived;
    assert.deepEqual(eventsRowsThen, [], "the events tab was not built yet");
    await Promise.all([rebuiltTab(view, 1), rebuiltTab(view, 2)]);
    shownAgain(view, tab(view, 1));
    assert.deepEqual(shownIds(view), ["conflicts", "sc2", "deletedEvents", "sc4"]);
    shownAgain(view, tab(view, 2));
    assert.deepEqual(shownIds(view), ["newEvents", "E7", "E8"]);
    assert.deepEqual(view.element!.querySelector("#syncBinderWarningsCount")!.textContent, "2");
  });

  test("the keyboard reaches only the shown tab's tree", async () => {
    const view = makeView();
    await load(view, binderData({ expandedItems: { "0": ["draft"] } }));
    (doc.getElementById("ch1_anchor") as HTMLElement).focus();
    assert.ok(view.treeElements[0].contains(doc.activeElement), "an anchor of the binder tab has the focus");
    const stops = () =>
      view.treeElements.map((element) =>
        [element, ...Array.from(element.querySelectorAll("[tabindex]"))].filter((e) => Number(e.getAttribute("tabindex")) >= 0).length,
      );
    await redrawn(view, tab(view, 1));
    assert.ok(!view.treeElements[0].contains(doc.activeElement), "the hidden tree keeps no focus");
    assert.deepEqual(stops(), [0, 1, 0]);
    assert.deepEqual(
      view.treeElements.map((element) => element.parentElement!.getAttribute("aria-hidden")),
      ["true", null, "true"],
    );
    shownAgain(view, tab(view, 0));
    assert.deepEqual(stops(), [1, 0, 0]);
  });

  test("the show switches and the filter reach a tab shown again", async () => {
    const view = makeView();
    await load(view, binderData({ expandedItems: { "0": ["draft", "ch1", "ch2"], "1": ["conflicts", "newItems"] } }));
    await redrawn(view, tab(view, 1));
    shownAgain(view, tab(view, 0));
    const unchanged = view.element!.querySelector<HTMLInputElement>(".syncBinderShowUnchanged")!;
    await redrawn(view, () => {
      unchanged.checked = false;
      unchanged.dispatchEvent(new dom.window.Event("change"));
    });
    // Nothing in the warnings tab is unchanged, but it was drawn with the other switch.
    await redrawn(view, tab(view, 1));
    const filter = view.element!.querySelector<HTMLInputElement>(".syncBinderFilterField")!;
    filter.value = "sc";
    filter.dispatchEvent(new dom.window.Event("input"));
    const visible = () => shownIds(view).filter((id) => !doc.getElementById(id)!.classList.contains("jstree-hidden"));
    assert.deepEqual(visible(), ["conflicts", "sc1"]);
    shownAgain(view, tab(view, 0));
    assert.deepEqual(visible(), ["draft", "ch1", "sc1", "ch2", "sc4"]);
    filter.value = "";
    filter.dispatchEvent(new dom.window.Event("input"));
    shownAgain(view, tab(view, 1));
    assert.deepEqual(visible(), ["conflicts", "sc1", "deletedEvents", "newItems", "research"]);
  });

  test("each tab's tree answers a right click with its own tab's flags", async () => {
    const view = makeView();
    await load(view, binderData({ expandedItems: { "0": ["draft"], "1": ["conflicts", "newItems"], "2": ["newEvents"] } }));
    const cases = [
      { tab: 1, node: "sc1", call: [4, "sc1", false, false, "syncStatusConflict", "1 January 2020"] },
      { tab: 2, node: "E2", call: [4, "E2", false, true, "syncStatusNewEvent", "1 January 2020"] },
      { tab: 0, node: "ch2", call: [4, "ch2", true, false, "syncStatusChangedBoth", "1 January 2020"] },
      { tab: 1, node: "research", call: [4, "research", false, false, "syncStatusNewItem", "1 January 2020"] },
    ];
    for (const c of cases) {
      if (view.activeTab !== c.tab) {
        if (view.treeElements[c.tab].querySelector("li")) shownAgain(view, tab(view, c.tab));
        else await redrawn(view, tab(view, c.tab));
      }
      sent.length = 0;
      rightClick(c.node);
      assert.deepEqual(sentTo("showSyncContextMenu"), [c.call], "tab " + c.tab);
      assert.deepEqual(tree(view).get_selected(), [c.node]);
    }
  });

  test("a drag of timeline events shows the binder tab's tree again and starts at once; its nodes drop on the canvas", async () => {
    const view = makeView();
    await load(view, binderData({ expandedItems: { "0": ["draft"] } }));
    const binderTree = tree(view);
    await redrawn(view, tab(view, 2));
    const vakata = ($ as any).vakata.dnd;
    const keep = vakata.start;
    const started: number[] = [];
    vakata.start = () => void started.push(view.activeTab);
    try {
      shownAgain(view, () => view.receiveDrag(new dom.window.MouseEvent("mousedown"), { jstree: true, nodes: [{ id: "E5" }] }, "Launch"));
    } finally {
      vakata.start = keep;
    }
    assert.deepEqual(started, [0]);
    assert.equal(tree(view), binderTree);
    // The events go where the tree of the binder tab takes them.
    assert.equal(binderTree.check("copy_node", { id: "E5", type: "event", parent: "#" }, binderTree.get_node("ch1"), 0, { core: true, is_foreign: true }), false);
    $(doc).trigger("dnd_stop.vakata", [{ data: {}, event: { target: doc.body } }]);
    assert.deepEqual(sentTo("createSyncItemsFromEvents"), [[4, "E5", "ch1", 0]]);
    // And the binder's own nodes still drop on the timeline.
    const canvas = doc.createElement("div");
    canvas.className = "contentDiv";
    doc.body.append(canvas);
    const dropped: string[] = [];
    page.mainApp.currentView = () => ({ dropSyncItem: (ids: string, x: number, y: number) => void dropped.push([ids, x, y].join()) });
    $(doc).trigger("dnd_stop.vakata", [{ data: { jstree: true, origin: binderTree, nodes: ["research"] }, event: { target: canvas, pageX: 5, pageY: 6 } }]);
    $(doc).trigger("dnd_stop.vakata", [{ data: { jstree: true, origin: binderTree, nodes: ["sc1"] }, event: { target: canvas, pageX: 5, pageY: 6 } }]);
    assert.deepEqual(dropped, [], "the research folder and a changed document stay");
    binderTree.get_node("research").type = "folder";
    $(doc).trigger("dnd_stop.vakata", [{ data: { jstree: true, origin: binderTree, nodes: ["research"] }, event: { target: canvas, pageX: 5, pageY: 6 } }]);
    assert.deepEqual(dropped, ["research,5,6"]);
    // A node of another tab's tree is not the binder's drag.
    await redrawn(view, tab(view, 1));
    assert.equal(binderTree.settings.dnd.is_draggable([binderTree.get_node("ch1")]), false, "nothing drags from a hidden tab");
  });
});

describe("drops", () => {
  const folderCases = [
    { projectType: "Ulysses", parent: "#", ok: false },
    { projectType: "Ulysses", parent: "ch1", ok: true },
    { projectType: "Scrivener", parent: "#", ok: true },
  ];
  for (const c of folderCases) {
    test(c.projectType + " moving a document under " + c.parent, async () => {
      const view = makeView();
      await load(view, binderData({ projectType: c.projectType, expandedItems: { "0": ["draft", "ch2"] } }));
      assert.equal(tree(view).check("move_node", tree(view).get_node("sc3"), tree(view).get_node(c.parent), 0), c.ok);
    });
  }

  test("the draft never moves, nothing moves on the warnings tab, and a linked event is never dropped", () => {
    const check = { dropOnlyInFolder: false, binderTabShown: true, linkedEvents: ["e9"] };
    assert.equal(canDropInTree(check, "move_node", { id: "draft", type: "draft" }, { id: "#" }), false);
    assert.equal(canDropInTree({ ...check, binderTabShown: false }, "move_node", { id: "sc1", type: "document" }, { id: "#" }), false);
    assert.equal(canDropInTree(check, "copy_node", { id: "E9" }, { id: "ch1", type: "folder" }), false);
    assert.equal(canDropInTree(check, "copy_node", { id: "E8" }, { id: "ch1", type: "folder" }), true);
  });

  test("events dragged from the timeline are collected and sent at the drop; a linked one is left out", async () => {
    const view = makeView();
    await load(view, binderData({ expandedItems: { "0": ["draft"] } }));
    const t = tree(view);
    const parent = t.get_node("ch1");
    for (const id of ["E1", "E9", "E2"]) assert.equal(t.check("copy_node", { id, type: "event", parent: "#" }, parent, 1, { core: true, is_foreign: true }), false);
    $(doc).trigger("dnd_stop.vakata", [{ data: {}, event: { target: doc.body } }]);
    assert.deepEqual(sentTo("createSyncItemsFromEvents"), [[4, "E1,E2", "ch1", 1]]);
  });

  test("while events from the timeline move over the tree it accepts them where they may go, and keeps nothing", async () => {
    const view = makeView();
    await load(view, binderData({ expandedItems: { "0": ["draft"] } }));
    const t = tree(view);
    // What the tree asks during a drag from outside it (no origin tree).
    const moving = { dnd: true, origin: undefined, is_multi: undefined, is_foreign: true };
    const cases = [
      { id: "E1", parent: "ch1", ok: true },
      { id: "E1", parent: "#", ok: true },
      { id: "E9", parent: "ch1", ok: false },
    ];
    for (const c of cases) assert.equal(t.check("move_node", { id: c.id, text: c.id, type: "event" }, t.get_node(c.parent), 0, moving), c.ok, c.id + " over " + c.parent);
    assert.equal(view.draggedEventsToCreate, null, "nothing is recorded before the drop");
  });
});

describe("statuses of a selection", () => {
  test("binder nodes become events only when new or ignored, and never the fixed folders", () => {
    const cases = [
      { nodes: [{ type: "document", status: "syncStatusNewItem" }, { type: "folder", status: "syncStatusIgnored" }], ok: true },
      { nodes: [{ type: "document", status: "syncStatusNewItem" }, { type: "document", status: "syncStatusUnchanged" }], ok: false },
      { nodes: [{ type: "research", status: "syncStatusNewItem" }], ok: false },
      { nodes: [], ok: false },
    ];
    for (const c of cases) assert.equal(canDropOnCanvas(c.nodes), c.ok, JSON.stringify(c.nodes));
  });

  test("the context menu counts linked and unchanged items as changed on both sides", () => {
    const cases = [
      { statuses: ["syncStatusChangedEvent", "syncStatusUnchanged", "syncStatusChangedItem"], status: "syncStatusChangedBoth" },
      { statuses: ["syncStatusConflict"], status: "syncStatusConflict" },
      { statuses: ["syncStatusNewItem", "syncStatusUnchanged"], status: "syncStatusVariable" },
      { statuses: [], status: "syncStatusVariable" },
    ];
    for (const c of cases) assert.equal(contextMenuStatus(c.statuses), c.status, c.statuses.join());
  });
});

describe("selection and context menu", () => {
  test("a right click outside the selection acts on that node alone; entries come back as a menu", async () => {
    const view = makeView();
    await load(view, binderData({ expandedItems: { "0": ["draft", "ch1"] } }));
    const t = tree(view);
    t.select_node(["sc1", "sc2"]);
    sent.length = 0;
    const anchor = doc.getElementById("ch2_anchor")!;
    anchor.dispatchEvent(new dom.window.MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 30, clientY: 40 }));
    assert.deepEqual(sentTo("showSyncContextMenu"), [[4, "ch2", true, false, "syncStatusChangedBoth", "1 January 2020"]]);
    sent.length = 0;
    doc.getElementById("sc1_anchor")!.dispatchEvent(new dom.window.MouseEvent("contextmenu", { bubbles: true, cancelable: true }));
    assert.deepEqual(sentTo("showSyncContextMenu"), [[4, "sc1", true, false, "syncStatusChangedBoth", "1 January 2020"]]);
    t.select_node("research");
    sent.length = 0;
    doc.getElementById("sc1_anchor")!.dispatchEvent(new dom.window.MouseEvent("contextmenu", { bubbles: true, cancelable: true }));
    assert.deepEqual(sentTo("showSyncContextMenu"), [[4, "sc1,research", true, false, "syncStatusVariable", "1 January 2020"]], "a node of the selection keeps it");

    view.renderJsContextMenuWithItems("Reveal Events in Timeline,Sync Selection,Remove Link,-,Move to Trash");
    assert.equal(view.contextMenu.popup?.isOpen(), true, "the menu shows");
    assert.deepEqual(
      view.contextMenu.items.map((i) => (i.separator ? "-" : i.text)),
      ["Reveal Events in Timeline", "Sync Selection", "Remove Link", "-", "Move to Trash"],
    );
    view.contextMenu.onChoose("Move to Trash");
    assert.deepEqual(sentTo("syncContextMenuItemClicked"), [[4, "Move to Trash"]]);
  });

  test("the selection report names the common status, or variable", async () => {
    const view = makeView();
    await load(view, binderData({ expandedItems: { "0": ["draft", "ch1"] } }));
    const t = tree(view);
    sent.length = 0;
    t.select_node("sc1");
    t.select_node("sc2");
    assert.deepEqual(sentTo("changeSyncItemSelection"), [
      [4, "sc1", true, false, "syncStatusChangedItem"],
      [4, "sc1,sc2", true, false, "syncStatusVariable"],
    ]);
  });
});

describe("item status popover", () => {
  const state = {
    itemId: "sc1",
    itemName: "Draft/<i>Scene</i>",
    eventName: "E",
    eventDisplayId: "1",
    status: "conflict",
    displayStatus: "Conflicts detected",
    fields: {
      title: { displayName: "Title", status: "", resolution: "conflict", itemVal: "[orvel-delete]Old[/orvel-delete]\n[orvel-insert]<b>x</b>[/orvel-insert]", eventVal: "Other", singleLine: true },
      synopsis: { displayName: "Synopsis", resolution: "unchanged", itemVal: "<img src=x onerror=alert(1)>", eventVal: "" },
      notes: { displayName: "Notes", resolution: "keepEvent", itemVal: "", eventVal: "a\nb" },
      tags: { displayName: "Tags", resolution: "merged", itemVal: "t", eventVal: "t" },
    },
  };

  test("cells, classes, markers and the buttons of a conflict", async () => {
    const view = makeView();
    await load(view, binderData());
    view.showItemStatusPopover(state);
    const popover = view.popoverElement()!;
    assert.equal(popover.querySelector(".syncPopoverTitle")!.textContent, "Document: Draft/<i>Scene</i>");
    assert.ok(popover.querySelector(".syncStatusIcon")!.classList.contains("fa-exclamation-triangle"));
    assert.deepEqual(Array.from(popover.querySelectorAll("th")).map((th) => th.textContent), ["", "Document", "Timeline Event"]);
    const row = (key: string) => popover.querySelector<HTMLElement>('tr[data-field="' + key + '"]')!;
    assert.ok(row("title").querySelector(".comp-cell-label-conflict"));
    const item = row("title").querySelector(".comp-cell-item")!;
    assert.equal(item.className, "comp-cell comp-cell-item conflict");
    assert.equal(item.querySelectorAll("p.singleLine").length, 2);
    assert.equal(item.querySelector("span.old")!.textContent, "Old");
    assert.equal(item.querySelector("span.new")!.textContent, "<b>x</b>", "the item's markup is text");
    assert.equal(item.querySelector("b"), null);
    const synopsis = row("synopsis").querySelectorAll("td.comp-cell");
    assert.equal(synopsis.length, 1);
    assert.equal(synopsis[0].className, "comp-cell unchanged");
    assert.equal(synopsis[0].querySelector("img"), null);
    assert.equal(synopsis[0].textContent, "<img src=x onerror=alert(1)>");
    assert.equal(row("notes").querySelector(".comp-cell-item")!.className, "comp-cell comp-cell-item");
    assert.match(row("notes").querySelector(".comp-cell-item")!.innerHTML, /^&nbsp;<button/);
    assert.equal(row("notes").querySelector(".comp-cell-event")!.className, "comp-cell comp-cell-event selected");
    assert.equal(row("notes").querySelectorAll(".comp-cell-event p").length, 2);
    assert.equal(row("tags").querySelector(".comp-cell-item")!.className, "comp-cell comp-cell-item selected");
    assert.equal(row("tags").querySelector(".comp-cell-event")!.className, "comp-cell comp-cell-event selected");
    const buttons = Array.from(popover.querySelectorAll<HTMLButtonElement>(".syncPopoverFooter button"));
    assert.deepEqual(buttons.map((b) => [b.textContent, b.disabled]), [["Break Link", false], ["Sync Now", true]]);
    (popover.querySelector("#sync-choose-title-event") as HTMLElement).click();
    assert.deepEqual(sentTo("chooseSyncItemResolution"), [[4, "keepEvent", "title", "sc1"]]);
    buttons[0].click();
    assert.deepEqual(sentTo("unlinkSyncItems"), [[4, "sc1"]]);
    (doc.querySelector(".syncPopoverBackdrop") as HTMLElement).click();
    assert.equal(view.popoverElement(), null);
    assert.equal(view.itemStatusData, null);
  });

  const footerCases = [
    { status: "new", icon: "fa-question-circle", buttons: ["Move to Trash", "Ignore", "Create Event"], heads: ["", "Document Contents"] },
    { status: "ignored", icon: "fa-question-circle", buttons: ["Move to Trash", "Create Event"], heads: ["", "Document Contents"] },
    { status: "eventDeleted", icon: "fa-minus-circle", buttons: ["Move to Trash", "Ignore", "Create Event"], heads: ["", "Document Contents"] },
    { status: "loading", icon: "fa-spinner", buttons: ["Move to Trash", "Ignore", "Create Event"], heads: ["", "Document", "Timeline Event"] },
    { status: "unchanged", icon: "fa-check-circle", buttons: ["Break Link", "Sync Now"], heads: ["", "Document", "Timeline Event"] },
    { status: "changedItem", icon: "fa-exclamation-circle", buttons: ["Break Link", "Sync Now"], heads: ["", "Document", "Timeline Event"] },
    { status: "itemDeleted", icon: "fa-minus-circle", buttons: ["Break Link", "Sync Now"], heads: ["", "Document", "Timeline Event"] },
  ];
  for (const c of footerCases) {
    test("status " + c.status, async () => {
      const view = makeView();
      await load(view, binderData());
      view.showItemStatusPopover({ ...state, status: c.status });
      const popover = view.popoverElement()!;
      assert.ok(popover.querySelector(".syncStatusIcon")!.classList.contains(c.icon));
      assert.deepEqual(Array.from(popover.querySelectorAll(".syncPopoverFooter button")).map((b) => b.textContent), c.buttons);
      assert.deepEqual(Array.from(popover.querySelectorAll("th")).map((th) => th.textContent), c.heads);
      const create = Array.from(popover.querySelectorAll<HTMLButtonElement>(".syncPopoverFooter button")).find((b) => b.textContent === "Create Event");
      create?.click();
      assert.deepEqual(sentTo("createEventsFromSyncItems"), c.status === "loading" || !create ? [] : [[4, "sc1", "1 January 2020", "00000000-0000-0000-0000-000000000000"]]);
      view.closePopover();
    });
  }

  test("while the project loads the popover's buttons and the icons do nothing", async () => {
    const view = makeView();
    await load(view, binderData());
    view.showItemStatusPopover({ ...state, status: "new" });
    view.setSyncBinderIsLoading();
    sent.length = 0;
    for (const b of Array.from(view.popoverElement()!.querySelectorAll<HTMLButtonElement>(".syncPopoverFooter button"))) {
      assert.equal(b.disabled, true);
      b.click();
    }
    (view.element!.querySelector(".syncBinderSettings") as HTMLElement).click();
    doc.getElementById("syncBinderSyncButton")!.click();
    assert.deepEqual(sent.map((call) => call[0]).filter((name) => name !== "changeSyncItemSelection"), []);
    assert.ok(doc.getElementById("syncBinderSyncButton")!.classList.contains("fa-spinner"));
    assert.ok(Array.from(view.element!.querySelectorAll<HTMLInputElement>(".syncBinderShow input")).every((box) => box.disabled));
    assert.ok(Array.from(view.element!.querySelectorAll(".syncBinderTab")).every((tab) => tab.classList.contains("disabled")));
    doc.getElementById("syncBinder")!.querySelector<HTMLElement>(".jstree-anchor")!.dispatchEvent(new dom.window.MouseEvent("contextmenu", { bubbles: true, cancelable: true }));
    assert.deepEqual(sentTo("showSyncContextMenu"), [], "no context menu while loading");
    view.closePopover();
  });

  test("marker text and line breaks; nothing but the markers becomes markup", () => {
    const cases = [
      { text: "", singleLine: false, html: "&nbsp;" },
      { text: "a\nb", singleLine: false, html: "<p>a</p><p>b</p>" },
      { text: "[orvel-insert]<b>x</b>[/orvel-insert]", singleLine: true, html: '<p class="singleLine"><span class="new">&lt;b&gt;x&lt;/b&gt;</span></p>' },
      { text: "[orvel-delete]a & b[/orvel-delete]", singleLine: false, html: '<p><span class="old">a &amp; b</span></p>' },
    ];
    for (const c of cases) assert.equal(fieldTextHtml(c.text, c.singleLine), c.html, c.text);
  });
});

describe("error area", () => {
  test("a message breaks its lines at <br /> and is otherwise text; Try Again only when not loading", async () => {
    const view = makeView();
    await load(view, binderData());
    view.setErrorMessage("Cannot open 'A<b>.scriv'<br />Choose another", false);
    const message = doc.getElementById("syncBinderErrorMessage")!;
    assert.equal(message.querySelectorAll("br").length, 1);
    assert.equal(message.querySelector("b"), null);
    assert.equal(message.textContent, "Cannot open 'A<b>.scriv'Choose another");
    assert.equal((view.element!.querySelector(".syncBinderTryAgain") as HTMLElement).style.display, "");
    assert.ok(doc.getElementById("syncBinderSyncButton")!.classList.contains("disabled"));
    (view.element!.querySelector(".syncBinderTryAgain") as HTMLElement).click();
    assert.deepEqual(sentTo("reloadSyncBinder"), [[4]]);
    view.setErrorMessage("Loading…", true);
    assert.equal((view.element!.querySelector(".syncBinderTryAgain") as HTMLElement).style.display, "none");
    await load(view, binderData());
    assert.equal((view.element!.querySelector(".syncBinderError") as HTMLElement).style.display, "none");
  });

  test("an empty reload answer leaves the binder as it was", async () => {
    const view = makeView();
    await load(view, binderData());
    view.setSyncData("");
    view.setSyncData(null);
    assert.equal(view.syncData.projectName, "Harbour");
  });
});

describe("panel controls", () => {
  test("resizing clamps to 250..400 and reports each step; title, settings and close", async () => {
    const view = makeView();
    await load(view, binderData());
    for (const [asked, width] of [[100, 250], [300, 300], [900, 400]]) view.resizeTo(asked);
    assert.deepEqual(sentTo("setSyncBinderWidth"), [[4, 250], [4, 300], [4, 400]]);
    doc.getElementById("syncBinderTitle")!.click();
    (view.element!.querySelector(".syncBinderSettings") as HTMLElement).click();
    (view.element!.querySelector(".syncBinderClose") as HTMLElement).click();
    assert.deepEqual(sentTo("revealExternalLink"), [[4, "/p/Harbour.scriv"]]);
    assert.deepEqual(sentTo("showSyncSettings"), [[4]]);
    assert.deepEqual(sentTo("closeSyncBinder"), [[4]]);
  });
});

describe("linking an item to an event", () => {
  test("display ids order part by part, shorter first on equal parts", () => {
    const ids = ["10", "2.1", "2", "1.10", "1.2", "1"];
    assert.deepEqual(ids.slice().sort(compareDisplayIds), ["1", "1.2", "1.10", "2", "2.1", "10"]);
  });

  test("linked events are no candidates; choosing one links it", async () => {
    const events = [
      { id: "E2", displayId: "2", title: "Two", children: [{ id: "E3", displayId: "2.1", title: "Child" }] },
      { id: "E9", displayId: "1", title: "Linked" },
    ];
    assert.deepEqual(
      linkCandidates([{ id: "E2", displayId: "2", title: "Two" }, { id: "E3", displayId: "2.1", title: "Child" }, { id: "e9", displayId: "1", title: "x" }], ["E9"]).map((o) => o.label),
      ["2. Two", "2.1. Child"],
    );
    const element = doc.createElement("div");
    doc.body.append(element);
    const view = new OVSyncBinderView(element, { events: () => events });
    await load(view, binderData());
    view.showLinkEventPopoverForItem("research");
    assert.deepEqual(view.linkEventMenu!.visibleLabels(), ["2. Two", "2.1. Child"]);
    view.linkEventMenu!.trigger("change", "E3");
    assert.deepEqual(sentTo("linkEventAndSyncItem"), [[4, "E3", "research"]]);
  });
});
