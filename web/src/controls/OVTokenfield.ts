// bootstrap-tokenfield on the page's one jQuery, loaded at first use.
import $ from "jquery";

let loaded = false;

// bootstrap-tokenfield 0.12.0 picks its CommonJS branch inside a bundle and reads
// "global.window.$" there; a browser page has no "global", and the page's jQuery must be the
// one it extends.
function prepareTokenfieldGlobals(): void {
  const globals = globalThis as any;
  globals.global ??= globals;
  const page = window as any;
  page.$ ??= $;
  page.jQuery ??= $;
}

export function loadTokenfield(): void {
  if (loaded) return;
  prepareTokenfieldGlobals();
  // eslint-disable-next-line @typescript-eslint/no-require-imports
  const exported = require("bootstrap-tokenfield");
  if (!($.fn as any).tokenfield && typeof exported === "function") exported($);
  loaded = true;
}
