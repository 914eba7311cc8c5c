// Escape closes, without acting, the topmost of the page's open dialogs, popovers and menus.
// Each one enters this stack when it opens and leaves it when it closes, so the one opened last
// is on top; a control that reads Escape itself first (an open list in a dialog) keeps it. A
// question that must be answered takes no Escape, and keeps it from what lies under it.
interface Layer {
  owner: HTMLElement;
  close: (() => void) | null;
}

export class OVEscapeKey {
  private static layers: Layer[] = [];
  private static listening: Document | null = null;

  // owner is the element that stands for what is open; close hides it as its close button would,
  // or is null for a question that must be answered.
  static opened(owner: HTMLElement, close: (() => void) | null): void {
    OVEscapeKey.closed(owner);
    OVEscapeKey.layers.push({ owner, close });
    const page = owner.ownerDocument;
    if (OVEscapeKey.listening !== page) {
      OVEscapeKey.listening?.removeEventListener("keydown", OVEscapeKey.keyDown);
      page.addEventListener("keydown", OVEscapeKey.keyDown);
      OVEscapeKey.listening = page;
    }
  }

  static closed(owner: HTMLElement): void {
    OVEscapeKey.layers = OVEscapeKey.layers.filter((layer) => layer.owner !== owner);
  }

  private static keyDown(event: KeyboardEvent): void {
    if (event.defaultPrevented || !(event.key === "Escape" || event.key === "Esc" || event.keyCode === 27)) return;
    // Something taken out of the page without closing is no longer on top of anything.
    OVEscapeKey.layers = OVEscapeKey.layers.filter((layer) => layer.owner.isConnected);
    const top = OVEscapeKey.layers[OVEscapeKey.layers.length - 1];
    if (!top) return;
    event.preventDefault();
    if (!top.close) return;
    OVEscapeKey.layers.pop();
    top.close();
  }
}
