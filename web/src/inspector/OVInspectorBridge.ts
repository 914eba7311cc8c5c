// The inspector's one way to native code: every edit is one bridge call whose first argument is
// the document id.
import { OVEmptyGuidString } from "../utilities/OVIds";

interface PageGlobals {
  ApplicationInterface?: Record<string, ((...args: unknown[]) => void) | undefined>;
  timelineDocumentId?: number;
  mainApp?: any;
}

export function pageGlobals(): PageGlobals {
  return window as unknown as PageGlobals;
}

export function sendToNative(name: string, ...args: unknown[]): void {
  const page = pageGlobals();
  const bridge = page.ApplicationInterface;
  const call = bridge ? bridge[name] : undefined;
  if (typeof call === "function") call.call(bridge, page.timelineDocumentId ?? 0, ...args);
}

// The main app, once the frame has built it; the inspector asks it for prompts and reveals.
export function mainApp(): any {
  return pageGlobals().mainApp ?? null;
}

// Clears the selection, selects the event and brings it into view.
export function selectAndRevealEvent(id: string): void {
  mainApp()?.selectAndScrollToEvents?.(id);
}

// Display ids ("1.10") read as dot-separated numbers, compared part by part; a prefix sorts
// first. Ids are parsed once per list, not once per comparison.
export function displayIdKey(displayId: unknown): number[] {
  if (displayId === null || displayId === undefined || displayId === "") return [];
  return String(displayId)
    .split(".")
    .map((part) => {
      const n = parseInt(part, 10);
      return Number.isFinite(n) ? n : 0;
    });
}

export function compareDisplayIdKeys(a: number[], b: number[]): number {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) if (a[i] !== b[i]) return a[i] - b[i];
  return a.length - b.length;
}

export function isEmptyGuid(id: unknown): boolean {
  return id === null || id === undefined || id === "" || String(id) === OVEmptyGuidString;
}

export function escapeText(text: unknown): string {
  return text === null || text === undefined ? "" : String(text);
}

// An element with text content only: model text never goes in as markup.
export function el<K extends keyof HTMLElementTagNameMap>(tag: K, className = "", text?: unknown): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  if (className) element.className = className;
  if (text !== undefined) element.textContent = escapeText(text);
  return element;
}

// A member of an object keyed by id. Identifier text is compared without regard to case: the
// template's ids and the inspector data's keys may be written in different cases.
export function memberById<T>(record: Record<string, T> | null | undefined, id: string): T | undefined {
  if (!record) return undefined;
  if (Object.prototype.hasOwnProperty.call(record, id)) return record[id];
  const wanted = id.toUpperCase();
  for (const key of Object.keys(record)) if (key.toUpperCase() === wanted) return record[key];
  return undefined;
}

export function sameId(a: unknown, b: unknown): boolean {
  return String(a ?? "").toUpperCase() === String(b ?? "").toUpperCase();
}
