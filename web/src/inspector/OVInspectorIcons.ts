// The inspector's icons: the page's symbols where it has them, and a few of its own, drawn once
// into the page the first time an inspector icon is made.
const kSvg = "http://www.w3.org/2000/svg";
const kOwn: Record<string, string> = {
  ovInspectorEye: '<g stroke="currentColor" stroke-width="2" fill="none" stroke-linecap="round" stroke-linejoin="round"><path d="M2 12s4-7 10-7 10 7 10 7-4 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/></g>',
  ovInspectorFolder: '<g stroke="currentColor" stroke-width="2" fill="none" stroke-linecap="round" stroke-linejoin="round"><path d="M3 6h6l2 2h10v11H3z"/></g>',
  ovInspectorOpen: '<g stroke="currentColor" stroke-width="2" fill="none" stroke-linecap="round" stroke-linejoin="round"><path d="M14 4h6v6M20 4l-9 9M18 14v6H4V6h6"/></g>',
  ovInspectorFlag: '<g stroke="currentColor" stroke-width="2" fill="none" stroke-linecap="round" stroke-linejoin="round"><path d="M5 21V4M5 4h12l-2 4 2 4H5"/></g>',
  ovInspectorTags: '<g stroke="currentColor" stroke-width="2" fill="none" stroke-linecap="round" stroke-linejoin="round"><path d="M3 12V4h8l9 9-8 8z"/><circle cx="7.5" cy="8.5" r="1.5"/></g>',
  ovInspectorUsers: '<g stroke="currentColor" stroke-width="2" fill="none" stroke-linecap="round" stroke-linejoin="round"><circle cx="9" cy="8" r="3"/><path d="M3 20c0-4 3-6 6-6s6 2 6 6"/><path d="M16 5a3 3 0 0 1 0 6M18 14c2 1 3 3 3 6"/></g>',
  ovInspectorLink: '<g stroke="currentColor" stroke-width="2" fill="none" stroke-linecap="round" stroke-linejoin="round"><path d="M10 14a4 4 0 0 0 6 0l3-3a4 4 0 0 0-6-6l-1 1"/><path d="M14 10a4 4 0 0 0-6 0l-3 3a4 4 0 0 0 6 6l1-1"/></g>',
  ovInspectorArrow: '<g stroke="currentColor" stroke-width="2" fill="none" stroke-linecap="round" stroke-linejoin="round"><path d="M5 12h14M13 6l6 6-6 6"/></g>',
};

function ensureSprite(): void {
  if (document.getElementById("ovInspectorSymbols")) return;
  const sprite = document.createElementNS(kSvg, "svg");
  sprite.setAttribute("id", "ovInspectorSymbols");
  sprite.setAttribute("style", "display:none");
  sprite.innerHTML = Object.entries(kOwn)
    .map(([id, body]) => `<symbol id="${id}" viewBox="0 0 24 24">${body}</symbol>`)
    .join("");
  document.body.append(sprite);
}

export function inspectorIcon(symbol: string): SVGSVGElement {
  ensureSprite();
  const svg = document.createElementNS(kSvg, "svg");
  svg.setAttribute("class", "ovInspectorIcon");
  svg.setAttribute("viewBox", "0 0 24 24");
  const use = document.createElementNS(kSvg, "use");
  use.setAttribute("href", "#" + symbol);
  svg.append(use);
  return svg;
}
