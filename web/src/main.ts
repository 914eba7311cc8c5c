// The entry module of the main page: installs the page's globals, then announces the page to
// native code with readyForData. From then on native code drives the page by running script.
import $ from "jquery";
import "jstree";
import { OVTooltip } from "./utilities/OVTooltip";
import { installMainAppEntryPoints } from "./frame/OVMainAppEntry";
import { mainMenuCommands, mainToolbarCommands, webToolbarCommands } from "./toolbar/OVToolbarCommands";

// The bridge native code binds in every page; absent when the page is shown outside the program.
interface ApplicationInterface {
  [name: string]: ((...args: unknown[]) => void) | undefined;
}

type PageWindow = Window &
  typeof globalThis & {
    ApplicationInterface?: ApplicationInterface;
    timelineDocumentId: number;
    isOrvelWebExport: boolean;
    toolbarCommands: unknown[];
    menuCommands: unknown[];
    webToolbarCommands: unknown[];
    mainApp: unknown;
    welcomeScreen: unknown;
    appToolbar?: unknown;
    $: typeof $;
    jQuery: typeof $;
    checkApplicationReady: () => void;
    setTimelineDocumentId: (id: number) => void;
    OVConsoleLog: (text: string) => void;
    OVConsoleDir: (value: unknown) => void;
    OVTooltip: typeof OVTooltip;
  };

const page = window as PageWindow;

function bridge(name: string): ((...args: unknown[]) => void) | null {
  const bound = page.ApplicationInterface;
  const call = bound ? bound[name] : undefined;
  return typeof call === "function" ? call.bind(bound) : null;
}

page.timelineDocumentId = 0;
page.isOrvelWebExport = false;
page.toolbarCommands = mainToolbarCommands();
page.menuCommands = mainMenuCommands();
page.webToolbarCommands = webToolbarCommands();
page.mainApp = null;
page.welcomeScreen = null;
// One instance of the DOM library for the whole page, the model library's included.
page.$ = $;
page.jQuery = $;
page.OVTooltip = OVTooltip;

page.setTimelineDocumentId = (id: number) => {
  page.timelineDocumentId = id;
};

page.OVConsoleLog = (text: string) => {
  console.log(text);
  bridge("consoleLog")?.(page.timelineDocumentId, text);
};

page.OVConsoleDir = (value: unknown) => {
  console.dir(value);
  bridge("consoleLog")?.(page.timelineDocumentId, JSON.stringify(value));
};

// An uncaught error is reported to native code; the page keeps running.
page.onerror = (message, script, line, column, error) => {
  const text =
    "Error: " + message + "\n" + "Script: " + script + " Line: " + line + " Column: " + column + "\n" + "StackTrace: " + error;
  bridge("javascriptErrorOccurred")?.(text);
  return false;
};

// Engines without the high-resolution clock get the vendor-prefixed one or the current time.
function installClockFallback(): void {
  const performance = (page.performance ?? {}) as Performance & Record<string, unknown>;
  if (typeof performance.now === "function") return;
  const prefixed = ["webkitNow", "mozNow", "msNow", "oNow"].map((name) => performance[name]).find((f) => typeof f === "function");
  (performance as { now: () => number }).now = prefixed ? (prefixed as () => number).bind(performance) : () => Date.now();
}

// Enter in a text field ends the edit: the field gives up the focus.
function installEnterLeavesTextFields(): void {
  $(document).on("keypress", "input[type=text]", function (this: HTMLElement, event) {
    if (event.which === 13 || event.keyCode === 13) $(this).trigger("blur");
  });
}

function installTooltipStyles(): void {
  OVTooltip.styles.eventDragTooltipStyle = {
    className: "dark",
    delay: 0,
    stem: false,
    offset: [0, 0],
    tipJoint: "left",
    removeElementsOnHide: true,
  };
  OVTooltip.styles.welcomeTooltipStyle = {
    className: "glass",
    background: "white",
    borderColor: "#038ED9",
    delay: 0,
    target: true,
    removeElementsOnHide: true,
  };
  OVTooltip.styles.laneNodeTooltipStyle = {
    className: "dark",
    delay: 0,
    target: true,
    tipJoint: "right",
    targetJoint: "left middle",
    removeElementsOnHide: true,
  };
}

// Every redrawn node of the sync binder tree gets an empty status element as its third child,
// which the binder fills with the item's sync state.
function installSyncBinderTreePlugin(): void {
  const tree = ($ as unknown as { jstree?: { plugins: Record<string, unknown> } }).jstree;
  if (!tree) return;
  tree.plugins.syncBinderStatus = function (this: { redraw_node: unknown }, _options: unknown, parent: { redraw_node: (...args: unknown[]) => HTMLElement | false }) {
    this.redraw_node = function (this: unknown, ...args: unknown[]) {
      const node = parent.redraw_node.apply(this, args);
      if (node) {
        const status = document.createElement("span");
        status.className = "syncBinder-item-status";
        node.insertBefore(status, node.childNodes[2] ?? null);
      }
      return node;
    };
  };
}

page.checkApplicationReady = () => {
  bridge("readyForData")?.(page.timelineDocumentId);
};

installClockFallback();
installEnterLeavesTextFields();
installTooltipStyles();
installSyncBinderTreePlugin();
installMainAppEntryPoints();
page.checkApplicationReady();
