import { dom, installBridge, sent, sentTo, logged, base64 } from "./pageDom";
import "./viewCallRecorder";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import "../../src/main";
import type { OVMainTimelineApp } from "../../src/frame/OVMainTimelineApp";
import { kDialogSlotIds } from "../../src/frame/OVMainWindowLayout";
import { sourceFile } from "./smallPages";
import type { OVManageEntitiesView } from "../../src/dialogs/OVManageEntitiesView";
import type { OVImportCsvView } from "../../src/dialogs/OVImportCsvView";
import type { OVAddEntityView } from "../../src/dialogs/OVAddEntityView";
import { OVOpenPanels } from "../../src/controls/OVOpenPanels";
import type { OVExportImageView } from "../../src/dialogs/OVExportImageView";
import type { OVEnterDurationView } from "../../src/dialogs/OVEnterDurationView";
import type { OVEnterNameView } from "../../src/dialogs/OVEnterNameView";
import type { OVNewParentView } from "../../src/dialogs/OVNewParentView";

const page = dom.window as any;
const body = dom.window.document.body;

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout"] });
  installBridge();
  page.isOrvelWebExport = false;
  page.mainApp = null;
  page.welcomeScreen = null;
  body.className = "dark windows";
});

afterEach(() => mock.timers.reset());

// Mock time in 1 ms steps, so timers that animations set from inside timers run too.
function advance(milliseconds: number): void {
  for (let i = 0; i < milliseconds; i++) mock.timers.tick(1);
}

const firstUpdate = { timelineType: "number", unitScale: 1000, eventUpdates: [{ id: "e1", title: "One", startTS: 10, endTS: 20, displayId: "1" }, { id: "e2", title: "Two", startTS: 5, endTS: 6, displayId: "2" }] };

// The document sequence native code runs, up to the first update.
function documentSequence(update: Record<string, unknown> = firstUpdate, beforeLoad?: (app: OVMainTimelineApp) => void): OVMainTimelineApp {
  page.setTimelineDocumentId(3);
  page.welcomeScreen = null;
  page.buildApp();
  page.mainApp.setForWindows();
  page.createToolbar();
  const app = page.mainApp as OVMainTimelineApp;
  beforeLoad?.(app);
  app.loadNewData(base64(update));
  return app;
}

describe("start-up", () => {
  test("the document sequence gives the main app; the page counts as loaded only after a zero-delay timer", () => {
    body.classList.add("welcomeScreen");
    const app = documentSequence();
    assert.ok(body.classList.contains("mainApp"));
    assert.ok(body.classList.contains("windows"));
    assert.ok(!body.classList.contains("welcomeScreen"));
    assert.ok(!body.classList.contains("loaded"));
    assert.equal(app.isWindows && !app.isMac && !app.isIos, true);
    mock.timers.tick(0);
    assert.ok(body.classList.contains("loaded"));
    assert.equal(app.firstDataLoad, false);
    assert.ok(page.appToolbar, "the document sequence makes the toolbar");
  });

  test("building the app replaces the welcome screen", () => {
    page.buildWelcome();
    assert.ok(page.welcomeScreen);
    page.createToolbar();
    assert.ok(page.appToolbar, "the welcome screen makes the toolbar");
    page.welcomeScreen = null;
    page.buildApp();
    assert.equal(page.welcomeScreen, null);
    assert.ok(page.mainApp);
    assert.ok(dom.window.document.querySelector("#bounds > #mainTimelineCanvas"));
    page.buildWelcome();
    assert.equal(page.mainApp, null);
  });

  test("in the web copy the timeline view is resized for the web toolbar", () => {
    const app = documentSequence();
    page.configureWebExport();
    assert.equal(page.isOrvelWebExport, true);
    assert.deepEqual(app.timelineView.callsTo("resizeWindow").length > 0, true);
  });

  test("the web copy hides the bookmark bar's Add and the relationship view's settings", () => {
    documentSequence();
    const shown = () =>
      ["#bookmarks .bookmarkAdd", ".relationshipSettingsCog"].map((selector) => {
        const element = dom.window.document.querySelector(selector) as HTMLElement | null;
        return element ? element.style.display !== "none" : null;
      });
    assert.deepEqual(shown(), [true, true], "both are there in the program's window");
    page.configureWebExport();
    assert.deepEqual(shown(), [false, false]);
  });
});

describe("the first update", () => {
  const cases: { name: string; update: Record<string, unknown>; x: number; unitScale: number; range?: [number, number] }[] = [
    { name: "scrolls to the average content x", update: {}, x: 123, unitScale: 1000 },
    { name: "a numeric start pixel replaces it", update: { startPixel: 40 }, x: 40, unitScale: 1000 },
    { name: "a start pixel that is no number does not", update: { startPixel: "40" }, x: 123, unitScale: 1000 },
    { name: "a unit scale becomes the view model's", update: { unitScale: 50 }, x: 123, unitScale: 50 },
    { name: "positive-only limits the horizontal range", update: { positiveOnly: true }, x: 123, unitScale: 1000, range: [-20, Number.MAX_VALUE] },
  ];
  for (const c of cases) {
    test(c.name, () => {
      const app = documentSequence({ ...firstUpdate, ...c.update }, (app) => (app.timelineViewModel.contentXAverage = 123));
      const view = app.timelineView;
      assert.deepEqual(view.callsTo("scrollTopLeftToPoint"), [[c.x, 0, false]]);
      assert.deepEqual(view.callsTo("animateContextBarReturn"), [[0, 0, false]]);
      assert.equal(app.timelineViewModel.unitScale, c.unitScale);
      if (c.range) assert.deepEqual(view.callsTo("setHorizontalRange"), [c.range]);
      else assert.deepEqual(view.callsTo("setHorizontalRange"), []);
    });
  }

  test("rendering holds and releases balance: the first update releases once more", () => {
    const app = documentSequence();
    const view = app.timelineView;
    assert.equal(view.holdCount, 0, "the view starts held once; the first update lets it go");
    assert.equal(view.callsTo("releaseRendering").length - view.callsTo("holdRendering").length, 1);
    app.loadNewData(base64({ eventUpdates: [{ id: "e3", title: "Three" }] }));
    assert.equal(view.holdCount, 0);
    assert.deepEqual(view.callsTo("scrollTopLeftToPoint").length, 1, "only the first update scrolls");
    assert.equal(app.timeline.findEvent("e3")?.get("title"), "Three");
  });

  test("zoom limits of 0 change nothing; other limits zoom into range, the limits following later", () => {
    const app = documentSequence({ ...firstUpdate, minUnitScale: 0, maxUnitScale: 0 });
    const view = app.timelineView;
    assert.deepEqual([view.minUnitScale, view.maxUnitScale], [1, 3162240000000000]);
    assert.deepEqual(view.callsTo("animatedZoomToUnitScale"), []);
    view.painter.transitionDuration = 300;

    app.loadNewData(base64({ minUnitScale: 10, maxUnitScale: 500 }));
    assert.deepEqual(view.callsTo("animatedZoomToUnitScale"), [[500, 1000]]);
    mock.timers.tick(1099);
    assert.deepEqual([view.minUnitScale, view.maxUnitScale], [1, 3162240000000000]);
    mock.timers.tick(1);
    assert.deepEqual([view.minUnitScale, view.maxUnitScale], [10, 500]);

    app.setForExport();
    app.loadNewData(base64({ minUnitScale: 600 }));
    assert.deepEqual(view.callsTo("zoomToScale"), [[600]], "without animations at once");
    assert.deepEqual([view.minUnitScale, view.maxUnitScale], [600, 500]);
  });

  test("selected events are selected and scrolled to", () => {
    const app = documentSequence({ ...firstUpdate, selectedEvents: ["e1", "e2"] });
    assert.deepEqual(app.timeline.selectedEvents, ["e2", "e1"]);
    assert.deepEqual(app.timelineView.callsTo("scrollToEventsIfOffScreen"), [[["e1", "e2"]]]);
    assert.deepEqual(sentTo("selectionChanged"), [[3, "e2,e1"]]);
  });

  test("the display template reaches the view and the events' titles", () => {
    const app = documentSequence({ ...firstUpdate, displayTemplate: { showEventId: true, showDurationInTitle: true, skin: "dark" }, eventUpdates: [{ id: "d", title: "Dig", displayId: "4", durationString: "2 days" }] });
    assert.deepEqual(app.timelineView.callsTo("setDisplayTemplateSettings"), [[{ showEventId: true, showDurationInTitle: true, skin: "dark" }]]);
    assert.equal(app.timeline.findEvent("d")!.get("displayTitle"), "4. Dig [2 days]");
    assert.equal(app.inspectorView.rangeConversion, app.timeline.rangeConversion);
  });
});

describe("zoom and scroll reports", () => {
  test("two zooms within 100 ms send one unit scale, as text", () => {
    const app = documentSequence();
    app.setForExport();
    app.setUnitScale(250);
    mock.timers.tick(60);
    app.setUnitScale(125.5);
    mock.timers.tick(99);
    assert.deepEqual(sentTo("setUnitScale"), []);
    mock.timers.tick(1);
    assert.deepEqual(sentTo("setUnitScale"), [[3, "125.5"]]);
    assert.deepEqual(sentTo("setScrollDimensions"), [], "Windows gets no dimensions");
  });

  test("an animated zoom reports once, 100 ms after it ends", () => {
    const app = documentSequence();
    // The view animates only with transitions on.
    app.timelineView.painter.transitionDuration = 300;
    app.setUnitScale(2000);
    advance(500);
    assert.equal(app.getUnitScale(), 2000);
    const steps = app.timelineView.callsTo("zoomToScale").map(([scale]) => scale as number);
    assert.ok(steps.length > 2 && steps.every((s, i) => i === 0 || s >= steps[i - 1]), "moves steadily from 1000 to 2000");
    advance(99);
    assert.deepEqual(sentTo("setUnitScale"), []);
    advance(1);
    assert.deepEqual(sentTo("setUnitScale"), [[3, "2000"]]);
  });

  test("a unit scale that is not a finite number above 0 changes nothing", () => {
    const app = documentSequence();
    app.setForExport();
    for (const bad of [0, -1, NaN, Infinity, "abc"]) app.setUnitScale(bad);
    mock.timers.tick(1000);
    assert.equal(app.getUnitScale(), 1000);
    assert.deepEqual(app.timelineView.callsTo("zoomToScale"), []);
    assert.deepEqual(sentTo("setUnitScale"), []);
    assert.equal(app.pixelForTimestamp(5000), 5);
  });

  test("scroll changes within 100 ms send the origin of the last one", () => {
    const app = documentSequence();
    // Room to scroll down: the view keeps its origin inside the lanes' height.
    app.timelineView.verticalRange = { min: 0, max: 2000 };
    app.setScrollPosition(10, 20);
    mock.timers.tick(50);
    app.setScrollPosition(30.5, 40);
    mock.timers.tick(100);
    assert.deepEqual(sentTo("setScrollPosition"), [[3, "30.5", "40"]]);
  });
});

describe("the modal stack", () => {
  test("a dialog hides the one below unless it opens over it; the last close is announced once", () => {
    const app = documentSequence();
    app.showFindReplaceModal();
    const find = app.modalFor("findReplaceModal")!;
    app.showAddEventModal();
    const add = app.modalFor("addEventModal")!;
    mock.timers.tick(0);
    assert.equal(find.isShown, false, "Add Event hides Find and Replace");
    assert.deepEqual(app.modalStack, [add]);

    app.showShiftEventsModal();
    const shift = app.modalFor("enterDurationModal")!;
    mock.timers.tick(0);
    assert.equal(add.isShown, true, "Shift Events opens over Add Event");
    assert.deepEqual(app.modalStack, [add, shift]);
    assert.equal(sentTo("modalOpened").length, 3);

    shift.hide();
    mock.timers.tick(0);
    assert.deepEqual(sentTo("lastModalClosed"), []);
    add.hide();
    mock.timers.tick(0);
    assert.deepEqual(sentTo("lastModalClosed"), [[3]]);
    assert.deepEqual(app.modalStack, []);
  });

  test("a dialog closing under an open panel leaves the last close to the panel", () => {
    const app = documentSequence();
    app.showFindReplaceModal();
    OVOpenPanels.opened();
    app.modalFor("findReplaceModal")!.hide();
    mock.timers.tick(0);
    assert.deepEqual(sentTo("lastModalClosed"), []);
    OVOpenPanels.closed();
    assert.deepEqual(sentTo("lastModalClosed"), [[3]]);
  });

  test("dialogs get their view's settings before showing", () => {
    const app = documentSequence();
    app.showShiftEventsModal();
    const view = app.dialogView<OVEnterDurationView>("enterDurationModal")!;
    assert.equal(view.windowTitle(), "Shift Events By...");
    view.callback!("2d");
    assert.deepEqual(sentTo("moveSelectedEventsByDuration"), [[3, "2d"]]);
    app.showManageEntitiesModal();
    const manage = app.dialogView<OVManageEntitiesView>("manageEntitiesModal")!;
    let measured = 0;
    manage.immediateUpdateExpandedGroupHeight = () => void measured++;
    mock.timers.tick(249);
    assert.equal(measured, 0);
    mock.timers.tick(1);
    assert.equal(measured, 1);
    app.showExportImage();
    const image = app.dialogView<OVExportImageView>("exportImageModal")!;
    assert.equal(image.startPicker.rangeConversion, app.timeline.rangeConversion);
    const shown: unknown[] = [];
    const calculate = image.calculateRangeOnShow.bind(image);
    image.calculateRangeOnShow = () => {
      shown.push(image.startPicker.rangeConversion);
      calculate();
    };
    image.setRangeConversion = () => assert.fail("the conversion is given once, when the dialog is made");
    app.showExportImage();
    assert.equal(app.dialogView<OVExportImageView>("exportImageModal"), image);
    assert.deepEqual(shown, [app.timeline.rangeConversion]);
  });

  test("in the web copy no dialog opens; popovers announce without touching the stack", () => {
    const app = documentSequence();
    page.isOrvelWebExport = true;
    app.showFindReplaceModal();
    assert.equal(app.modalFor("findReplaceModal")!.isShown, false);
    assert.deepEqual(sentTo("modalOpened"), []);
    page.isOrvelWebExport = false;
    app.signalPopoverOpened();
    app.signalPopoverClosed();
    assert.deepEqual(sent.filter((c) => c[0] === "modalOpened" || c[0] === "lastModalClosed"), [["modalOpened", 3], ["lastModalClosed", 3]]);
    assert.deepEqual(app.modalStack, []);
  });

  test("Add Entity refuses reserved, existing and empty names", () => {
    const app = documentSequence({ ...firstUpdate, entityUpdates: [{ id: "n1", name: "Mary" }] });
    app.showAddEntityModal("type-1");
    const view = app.dialogView<OVAddEntityView>("addEntityModal")!;
    assert.equal(view.windowTitle(), "Add Entity");
    assert.equal(view.element.querySelector(".belowMessage")!.textContent, "NOTE: Entity names must be unique (e.g. Arcs and Characters cannot share a name).");
    const cases: [string, boolean][] = [
      ["Tag", false],
      ["Timeline", false],
      ["Mary", false],
      ["", false],
      ["Arc", true],
      ["tag", true],
    ];
    for (const [name, valid] of cases) assert.equal(view.validator!(name), valid, JSON.stringify(name));
  });

  test("the second import page needs data and the first page", () => {
    const app = documentSequence();
    app.showImportCsvSecondModal("");
    assert.deepEqual(logged, []);
    app.showImportCsvSecondModal(base64(["a", "b"]));
    assert.deepEqual(logged, ["attempting to show Csv Second page when first page was never shown"]);
    app.showImportCsvFirstModal();
    app.showImportCsvSecondModal(base64([["a", "b"], { properties: [], types: [] }]));
    const view = app.dialogView<OVImportCsvView>("importCsvModal")!;
    assert.equal(view.page, 2);
    assert.deepEqual(view.columns.map((c) => c.header), ["a", "b"]);
  });

  test("the new parent prompt answers false at once for an event with children or none", () => {
    const app = documentSequence({ ...firstUpdate, eventUpdates: [{ id: "p", title: "<b>P</b>", childUpdates: [{ id: "c", title: "C" }] }] });
    const answers: boolean[] = [];
    app.showNewParentPromptIfNeeded("p", (a) => answers.push(a));
    app.showNewParentPromptIfNeeded("missing", (a) => answers.push(a));
    assert.deepEqual(answers, [false, false]);
    app.showNewParentPromptIfNeeded("c", (a) => answers.push(a));
    assert.equal(app.dialogView<OVNewParentView>("newParentModal")!.windowTitle(), "Convert 'C' to Parent");
  });

  // The event being added waits for the answer: a dialog that would take the question's place is
  // neither prepared nor shown; one that opens over it does, and leaves it there.
  test("the New Parent question stays in front until it is answered", () => {
    const app = documentSequence({ ...firstUpdate, eventUpdates: [{ id: "c", title: "C" }] });
    const answers: boolean[] = [];
    app.showNewParentPromptIfNeeded("c", (a) => answers.push(a));
    const question = app.modalFor("newParentModal")!;
    const focused = dom.window.document.activeElement;
    app.showAddEventModal();
    app.showFindReplaceModal();
    mock.timers.tick(600);
    assert.equal(app.modalFor("addEventModal")?.isShown ?? false, false);
    assert.equal(app.modalFor("findReplaceModal")?.isShown ?? false, false);
    assert.equal(dom.window.document.activeElement, focused, "no dialog's typing-ahead catcher took the focus");
    assert.deepEqual(app.modalStack, [question]);
    assert.equal(question.isShown, true);

    app.showShiftEventsModal();
    const shift = app.modalFor("enterDurationModal")!;
    assert.deepEqual(app.modalStack, [question, shift]);
    shift.hide();
    mock.timers.tick(0);
    assert.deepEqual([app.modalStack, question.isShown, answers], [[question], true, []]);

    (question.element.querySelector(".yesButton") as HTMLElement).click();
    mock.timers.tick(0);
    assert.deepEqual(answers, [true]);
    app.showAddEventModal();
    assert.equal(app.modalFor("addEventModal")!.isShown, true, "answered, the question lets the next dialog open");
  });
});

describe("bookmarks, keys and the toolbar before it exists", () => {
  test("Add Bookmark sends the centre in units; in the relationship view only a number", () => {
    const app = documentSequence({ ...firstUpdate, unitScale: 4 });
    app.timelineView.origin = { x: 100, y: 0 };
    app.showAddBookmarkModal();
    const view = app.dialogView<OVEnterNameView>("enterNameModal")!;
    assert.equal(view.windowTitle(), "Add Bookmark");
    view.callback!("Here");
    assert.deepEqual(sentTo("addBookmark"), [[3, "Here", (100 + 400) * 4, 4]]);

    app.switchToRelationshipView();
    view.callback!("Nowhere");
    assert.equal(sentTo("addBookmark").length, 1);
    app.relationshipView.fakeCenterTsForBookmark = () => 77;
    view.callback!("There");
    assert.deepEqual(sentTo("addBookmark")[1], [3, "There", 77, 4]);
  });

  test("Home, End, Page Up and Page Down act on the current view and return false", () => {
    const app = documentSequence();
    app.timelineView.verticalRange = { min: -5, max: 900 };
    assert.deepEqual([app.homeKey(), app.endKey(), app.pageUpKey(), app.pageDownKey()], [false, false, false, false]);
    assert.deepEqual(app.timelineView.callsTo("scrollTopToPoint"), [[-5], [900]]);
    assert.deepEqual(app.timelineView.callsTo("scrollPage"), [[-1], [1]]);
    app.switchToRelationshipView();
    app.pageDownKey();
    assert.deepEqual(app.relationshipView.callsTo("gotoNextEvent"), [[]]);
    // The keys are bound: a real Home key press reaches the handler.
    const before = app.relationshipView.callsTo("scrollTopToPoint").length;
    dom.window.document.dispatchEvent(new dom.window.KeyboardEvent("keydown", { key: "Home", keyCode: 36, which: 36, bubbles: true } as any));
    assert.equal(app.relationshipView.callsTo("scrollTopToPoint").length, before + 1);
  });

  test("toolbar entry points log their failure until the toolbar exists", () => {
    const app = documentSequence();
    const toolbar = page.appToolbar;
    delete page.appToolbar;
    try {
      app.enableToolbarItem("undo");
      app.disableToolbarItem("undo");
      app.setToolbarItemState("filter", 1);
      app.bulkSetToolbarItemsEnabledState('{"undo":true}');
      assert.deepEqual(logged, [
        "enableToolbarItem FAILED because toolbar does not exist yet",
        "disableToolbarItem FAILED because toolbar does not exist yet",
        "setToolbarItemState FAILED because toolbar does not exist yet",
        "setToolbarItemState FAILED because toolbar does not exist yet",
      ]);
    } finally {
      page.appToolbar = toolbar;
    }
  });

  test("export set-up reports the timeline height in physical pixels", () => {
    const app = documentSequence();
    app.timelineViewModel.lastLaneBottom = 400;
    app.timelineView.physicalScaleFactor = 2;
    app.reportExportSetupCompletion();
    assert.deepEqual(sentTo("exportSetupComplete"), [[3, (400 + 53) * 2]]);
    assert.equal(app.getTimelineHeightForExport(), 400 + 53 + 53 + 33 + 22);
    app.switchToRelationshipView();
    app.timelineViewModel.lastLaneBottom = null;
    assert.equal(app.timelineHeight(), 120);
  });
});

describe("search results and the toolbar once it exists", () => {
  test("a search result selects its event, or scrolls to its position", () => {
    const app = documentSequence();
    app.applySearchResult(base64({ highlightString: "On", selectEventId: "e1" }), 0, 1);
    assert.deepEqual(app.timeline.selectedEvents, ["e1"]);
    assert.equal(app.timelineView.painter.highlightString, "On");
    assert.equal(app.relationshipView.painter.highlightString, "On");
    app.applySearchResult(JSON.stringify({ highlightString: "", selectEventId: "00000000-0000-0000-0000-000000000000", scrollPosition: 1234 }), true, false);
    assert.deepEqual(app.timelineView.callsTo("scrollToTimestamp"), [[1234]]);
    assert.deepEqual(app.timeline.selectedEvents, ["e1"], "the empty id selects nothing");
  });

  test("the window's two-argument call: a found event, then a search that found nothing", () => {
    const marks: unknown[][] = [];
    const toolbar = { toolbarCommands: [], menuCommands: [] } as any;
    for (const name of ["setDisabled", "setSelectionCount", "setState", "focusTextItem", "setItemSliderValue", "adjustItemSliderValue", "setSliderPositionRange", "updateOptionsForIdentifier"]) {
      toolbar[name] = () => {};
    }
    toolbar.markErrorTextItem = (...args: unknown[]) => marks.push(args);
    const real = page.appToolbar;
    page.appToolbar = toolbar;
    try {
      const app = documentSequence();
      app.applySearchResult(base64({ highlightString: "On", selectEventId: "e1" }), false);
      assert.deepEqual(app.timeline.selectedEvents, ["e1"]);
      assert.equal(app.timelineView.painter.highlightString, "On");
      app.applySearchResult("", true);
      assert.equal(app.timelineView.painter.highlightString, "", "the old highlight goes");
      assert.equal(app.relationshipView.painter.highlightString, "");
      assert.deepEqual(marks, [["search", false], ["search", true]]);
    } finally {
      page.appToolbar = real;
    }
  });

  test("selecting from native code skips empty pieces and scrolls only to several events", () => {
    const app = documentSequence();
    app.selectAndScrollToEvents("e1,,");
    assert.deepEqual(app.timeline.selectedEvents, ["e1"]);
    assert.deepEqual(app.timelineView.callsTo("scrollToEventsIfOffScreen"), []);
    app.selectAndScrollToEvents("e1,e2");
    assert.deepEqual(app.timelineView.callsTo("scrollToEventsIfOffScreen"), [[["e1", "e2"]]]);
    assert.equal(app.timelineView.holdCount, 0);
  });

  test("zoom keys move the slider, the view switch sets its items, option lists follow the data", () => {
    const toolbar = { calls: [] as unknown[][], toolbarCommands: [], menuCommands: [] } as any;
    const real = page.appToolbar;
    for (const name of ["setDisabled", "setSelectionCount", "setState", "focusTextItem", "markErrorTextItem", "setItemSliderValue", "adjustItemSliderValue", "setSliderPositionRange", "updateOptionsForIdentifier"]) {
      toolbar[name] = (...args: unknown[]) => toolbar.calls.push([name, ...args]);
    }
    page.appToolbar = toolbar;
    try {
      const app = documentSequence();
      toolbar.calls.length = 0;
      app.zoomIn();
      app.zoomOut();
      app.switchToRelationshipView();
      app.setRecentFiles(base64([{ name: "<b>Plot</b>.orvelzip", url: "/x", icon: "" }]));
      app.setInspectorTemplate(base64({ types: [{ typeId: 7, name: "Arc" }] }));
      assert.deepEqual(toolbar.calls, [
        ["adjustItemSliderValue", "zoom", 10],
        ["adjustItemSliderValue", "zoom", -10],
        ["setState", "timelineView", false],
        ["setState", "relationshipView", true],
        ["setDisabled", ["zoom", "zoomIn", "zoomOut"], true],
        ["updateOptionsForIdentifier", "openRecent", [{ identifier: "openRecent_0", text: "<b>Plot</b>.orvelzip" }]],
        ["updateOptionsForIdentifier", "addEntity", [{ identifier: "addEntity7", text: "Add Arc" }]],
        ["updateOptionsForIdentifier", "addEntityMenu", [{ identifier: "addEntity7", text: "Add Arc" }]],
        ["updateOptionsForIdentifier", "lane", [{ identifier: "laneNone", text: "None", shortcut: "Ctrl+0" }, { identifier: "-" }, { identifier: "laneArc", text: "Group by Arc", shortcut: "Ctrl+1" }]],
      ]);
      assert.deepEqual(app.inspectorModel.get("template"), { types: [{ typeId: 7, name: "Arc" }] });
    } finally {
      page.appToolbar = real;
    }
  });
});

describe("the main window layout", () => {
  const byId = (id: string) => dom.window.document.getElementById(id) as HTMLElement;

  test("the first inspector show without a width opens at 350, the canvas taking the rest", () => {
    const app = documentSequence();
    app.showInspector(0);
    assert.equal(byId("inspector").style.width, "350px");
    assert.equal(byId("inspector").style.display, "");
    assert.equal(app.canvasManager.canvasWidth, "-webkit-calc(100% - 350px)");
    app.setInspectorWidthWhenOpen(280);
    app.hideInspector(1);
    advance(150);
    const halfway = parseFloat(byId("inspector").style.width);
    assert.ok(halfway > 0 && halfway < 350, "animated over 300 ms");
    advance(150);
    assert.equal(byId("inspector").style.width, "0px");
    assert.equal(byId("inspector").style.display, "none");
    app.showInspector(0);
    assert.equal(byId("inspector").style.width, "280px");
  });

  test("the export form leaves out the footer bar with its bookmark buttons, and only the export form", () => {
    const app = documentSequence();
    const footer = byId("bookmarks");
    assert.match(footer.textContent ?? "", /First.*Previous.*Last.*Next.*Add/s);
    assert.notEqual(dom.window.getComputedStyle(footer).display, "none", "shown in a document window");
    app.setForExport();
    assert.equal(dom.window.getComputedStyle(footer).display, "none");
    assert.equal(footer.getBoundingClientRect().height, 0);
  });

  test("in the export form both views reach the bottom edge where the footer bar was", () => {
    const sheet = dom.window.document.createElement("style");
    sheet.textContent = sourceFile("css/orveltimeline.css");
    dom.window.document.head.append(sheet);
    try {
      const app = documentSequence();
      const contents = ["mainTimelineContentDiv", "relationshipContentDiv"].map(byId);
      for (const content of contents) assert.equal(dom.window.getComputedStyle(content).bottom, "22px", content.id + " above the bar in a window");
      app.setForExport();
      for (const content of contents) assert.equal(dom.window.getComputedStyle(content).bottom, "0px", content.id);
    } finally {
      sheet.remove();
    }
  });

  test("the sync binder sits left of the canvas; hidden without animation it is gone at once", () => {
    const app = documentSequence();
    assert.equal(byId("syncBinder").style.display, "none", "hidden at start");
    page.isOrvelWebExport = true;
    app.showSyncBinder(0, 200, base64({ projectName: "Harbour", binderTree: [] }), "", 0);
    assert.equal(app.syncBinderView!.syncData.projectName, "Harbour");
    assert.equal(byId("syncBinder").style.width, "200px");
    assert.equal(byId("mainTimelineCanvas").style.left, "200px");
    assert.equal(byId("mainTimelineCanvas").style.width, "calc(100% - 200px)", "the web copy's spelling");
    app.hideSyncBinder(false);
    assert.equal(byId("syncBinder").style.width, "0px");
    assert.equal(byId("syncBinder").style.display, "none");
  });

  test("a project that failed to open shows its message in the panel, with or without binder data", () => {
    // Native code sends no binder data when no project could be read.
    const cases = [
      { name: "no data", data: "", project: "" },
      { name: "data", data: base64({ projectName: "Harbour", binderTree: [] }), project: "Harbour" },
    ];
    for (const c of cases) {
      const app = documentSequence();
      app.showSyncBinder(0, 300, c.data, "The project <x> is locked.<br />Close it first.", 0);
      assert.equal(byId("syncBinder").style.width, "300px", c.name);
      const message = byId("syncBinderErrorMessage");
      assert.equal(message.textContent, "The project <x> is locked.Close it first.", c.name);
      assert.equal(message.querySelectorAll("br").length, 1, c.name);
      assert.equal(app.syncBinderView!.syncData.projectName ?? "", c.project, c.name);
      // A reload answer without data keeps the message.
      app.updateSyncData("");
      assert.equal(message.textContent, "The project <x> is locked.Close it first.", c.name);
      app.hideSyncBinder(false);
    }
  });

  test("the filter bar takes the control's height plus 9 and pushes both contents down", () => {
    const app = documentSequence();
    app.filterBarView.controlOuterHeight = () => 30;
    app.showFilterBar(0);
    assert.equal(byId("filterBarDiv").style.height, "0px", "sized 100 ms later");
    mock.timers.tick(100);
    assert.equal(byId("filterBarDiv").style.height, "39px");
    assert.ok(byId("filterBarDiv").classList.contains("visibleFilter"));
    assert.equal(byId("mainTimelineContentDiv").style.top, "39px");
    assert.equal(byId("relationshipContentDiv").style.top, "39px");
    app.hideFilterBar(1);
    advance(100 + 150);
    assert.ok(!byId("filterBarDiv").classList.contains("visibleFilter"));
    advance(150);
    assert.equal(byId("filterBarDiv").style.height, "0px");
    assert.equal(byId("filterBarDiv").style.display, "none");
    assert.equal(app.timelineView.holdCount, 0, "each step holds and releases");
  });

  test("the dialog slots lie in order after the canvas, the input catcher last", () => {
    documentSequence();
    const ids = Array.from(byId("bounds").children).map((e) => e.id);
    assert.deepEqual(ids, ["syncBinder", "inspector", "mainTimelineCanvas", ...kDialogSlotIds, "modalInputCatcher"]);
    assert.deepEqual(kDialogSlotIds.slice(0, 3), ["onboardingModal", "relationshipViewRoleContextMenu", "addEventModal"]);
    assert.deepEqual(kDialogSlotIds.slice(-5), ["newParentModal", "enterNameModal", "enterDateModal", "enterDurationModal", "editCalendarModal"]);
    for (const id of ["event_layer", "laneNavSvg", "contextLens", "relationshipOffsetButton", "xScrollSvg", "bookmarks"]) assert.ok(byId(id), id);
  });
});
