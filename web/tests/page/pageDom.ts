// A page for the frame's tests: the body of the main page in jsdom, installed as the globals the
// page's modules expect, before any of them loads (import this first).
import { JSDOM } from "jsdom";
import { bridgeArguments, convertingBridge } from "./bridgeArguments";

export { bridgeArguments };

export const dom = new JSDOM('<!DOCTYPE html><html><body class="dark windows"><header id="windowsMenuToolHeader"><div id="menuDiv"></div><div id="toolbarDiv"></div></header><div id="bounds"></div></body></html>', {
  pretendToBeVisual: true,
});

const globals = globalThis as any;
globals.window = dom.window;
globals.document = dom.window.document;
// Libraries built for the browser find their global object as "self".
if (globals.self === undefined) globals.self = dom.window;
for (const name of ["navigator", "HTMLElement", "Element", "Node", "KeyboardEvent", "Event", "CustomEvent", "getComputedStyle"]) {
  if (!(name in globals) || globals[name] === undefined) globals[name] = (dom.window as any)[name];
}

// What the page sends through the bridge, in order.
export const sent: unknown[][] = [];
export const logged: string[] = [];

export function installBridge(): void {
  sent.length = 0;
  logged.length = 0;
  const names = ["readyForData", "consoleLog", "javascriptErrorOccurred", "selectionChanged", "modalOpened", "lastModalClosed", "setUnitScale", "setScrollPosition", "setScrollDimensions", "addBookmark", "saveFilterWithName", "moveSelectedEventsByDuration", "exportSetupComplete"];
  const bridge = convertingBridge();
  for (const name of names) bridge[name] = (...args: unknown[]) => sent.push([name, ...args]);
  bridge.consoleLog = (_id: unknown, text: unknown) => logged.push(String(text));
  (dom.window as any).ApplicationInterface = bridge;
}

// installBridge's bridge that also takes every other name, each call recorded in `sent`: the
// views call names the list above leaves out.
export function installRecordingBridge(): void {
  installBridge();
  const bridge = (dom.window as any).ApplicationInterface;
  (dom.window as any).ApplicationInterface = new Proxy(bridge, {
    get(target, name: string) {
      if (name in target) return target[name];
      return (...args: unknown[]) => sent.push([name, ...bridgeArguments(args)]);
    },
  });
}

export function sentTo(name: string): unknown[][] {
  return sent.filter((call) => call[0] === name).map((call) => call.slice(1));
}

export function base64(value: unknown): string {
  return Buffer.from(JSON.stringify(value), "utf8").toString("base64");
}
