// The small windows' pages as they ship: the page's markup (scripts removed) in a DOM of its
// own, then the page's scripts run in it, with a bridge that records every call.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { JSDOM } from "jsdom";
import { bridgeArguments } from "./bridgeArguments";

export function folder(variable: "ORVEL_SOURCE_DIR" | "ORVEL_WEB_BUILD_DIR"): string {
  const value = process.env[variable];
  if (!value) throw new Error(`${variable} is not set (the tests run through ctest)`);
  return value;
}

export function sourceFile(path: string): string {
  return readFileSync(join(folder("ORVEL_SOURCE_DIR"), "web", path), "utf8");
}

export function builtFile(path: string): string {
  return readFileSync(join(folder("ORVEL_WEB_BUILD_DIR"), path), "utf8");
}

export interface SmallPage {
  window: any;
  document: Document;
  calls: unknown[][];
}

// `markup` without its script elements; `scripts` run in order.
export function loadSmallPage(markup: string, scripts: string[], url = "orvel-app://app/page.html", withBridge = true): SmallPage {
  const dom = new JSDOM(markup.replace(/<script[\s\S]*?<\/script>/g, ""), { runScripts: "outside-only", pretendToBeVisual: true, url });
  const window = dom.window as any;
  const calls: unknown[][] = [];
  if (withBridge) {
    window.ApplicationInterface = new Proxy(
      {},
      { get: (_target, name) => (...args: unknown[]) => calls.push([String(name), ...bridgeArguments(args)]) },
    );
  }
  window.console.log = () => {};
  for (const script of scripts) window.eval(script);
  return { window, document: window.document, calls };
}

export function click(page: SmallPage, id: string): void {
  const element = page.document.getElementById(id)!;
  element.dispatchEvent(new page.window.MouseEvent("click", { bubbles: true, cancelable: true }));
}
