// The page's own menu widgets: a popup menu (entries with shortcut texts, separators, disabled
// entries and submenus), the menu bar that opens popups from its titles, and a context menu.
// They behave as desktop menus do: a click on a title opens its menu, pointing at another title
// then opens that one, Escape or a click outside closes, arrow keys and Enter work in an open
// menu. Every text goes into the page as text.

export interface OVMenuItem {
  id: string;
  text: string;
  shortcutText: string;
  enabled: boolean;
  separator: boolean;
  // A chosen option of a selectable list shows a mark.
  checked: boolean;
  children: OVMenuItem[];
}

export function menuItem(id: string, text = "", shortcutText = ""): OVMenuItem {
  return { id, text, shortcutText, enabled: true, separator: false, checked: false, children: [] };
}

export function menuSeparator(id: string): OVMenuItem {
  return { ...menuItem(id), separator: true };
}

// Finds an item at any depth.
export function findMenuItem(items: OVMenuItem[], id: string): OVMenuItem | null {
  for (const item of items) {
    if (item.id === id && !item.separator) return item;
    const inner = findMenuItem(item.children, id);
    if (inner) return inner;
  }
  return null;
}

// Key codes of the keys an open menu handles, for engines that leave "key" empty.
const kKeyNames: Record<number, string> = { 13: "Enter", 27: "Escape", 37: "ArrowLeft", 38: "ArrowUp", 39: "ArrowRight", 40: "ArrowDown" };

// The one open popup chain of the page: opening another menu closes it first.
let openChain: OVPopupMenu | null = null;

// Closes whatever menu or list is open (a toolbar rebuilt under an open menu, a page switch).
export function closeOpenMenus(): void {
  openChain?.close();
}

// A popup menu over the page, with its open submenu (if any) as a chained popup.
export class OVPopupMenu {
  element: HTMLElement;
  items: OVMenuItem[];
  highlighted = -1;
  submenu: OVPopupMenu | null = null;
  parent: OVPopupMenu | null;
  private onChoose: (id: string) => void;
  private onClose: () => void;
  private keyHandler = (event: KeyboardEvent) => this.handleKey(event);
  private outsideHandler = (event: Event) => this.handleOutside(event);
  // Elements whose clicks count as inside (the title or button that opened the menu).
  owners: HTMLElement[] = [];

  constructor(items: OVMenuItem[], onChoose: (id: string) => void, onClose: () => void = () => {}, parent: OVPopupMenu | null = null) {
    this.items = items;
    this.onChoose = onChoose;
    this.onClose = onClose;
    this.parent = parent;
    this.element = document.createElement("div");
    this.element.className = "ovMenuPopup";
    this.render();
  }

  // Opens the menu with its top left corner at a page point.
  openAt(left: number, top: number): void {
    if (!this.parent) {
      if (openChain && openChain !== this) openChain.close();
      openChain = this;
      document.addEventListener("keydown", this.keyHandler, true);
      document.addEventListener("mousedown", this.outsideHandler, true);
    }
    this.element.style.left = left + "px";
    this.element.style.top = top + "px";
    document.body.appendChild(this.element);
    this.keepOnScreen();
  }

  private keepOnScreen(): void {
    const box = this.element.getBoundingClientRect();
    const width = window.innerWidth;
    const height = window.innerHeight;
    if (width > 0 && box.right > width) this.element.style.left = Math.max(0, width - box.width) + "px";
    if (height > 0 && box.bottom > height) this.element.style.top = Math.max(0, height - box.height) + "px";
  }

  isOpen(): boolean {
    return this.element.isConnected;
  }

  close(): void {
    this.submenu?.close();
    this.submenu = null;
    if (!this.isOpen()) return;
    this.element.remove();
    if (!this.parent) {
      document.removeEventListener("keydown", this.keyHandler, true);
      document.removeEventListener("mousedown", this.outsideHandler, true);
      if (openChain === this) openChain = null;
      this.onClose();
    }
  }

  root(): OVPopupMenu {
    return this.parent ? this.parent.root() : this;
  }

  private render(): void {
    this.element.textContent = "";
    this.items.forEach((item, index) => {
      const row = document.createElement("div");
      if (item.separator) {
        row.className = "ovMenuSeparator";
        this.element.appendChild(row);
        return;
      }
      row.className = "ovMenuEntry";
      row.dataset.id = item.id;
      if (!item.enabled) row.classList.add("disabled");
      if (item.children.length) row.classList.add("hasSubmenu");
      if (item.checked) row.classList.add("checked");
      if (index === this.highlighted) row.classList.add("highlight");
      const mark = document.createElement("span");
      mark.className = "ovMenuMark";
      const text = document.createElement("span");
      text.className = "ovMenuText";
      text.textContent = item.text;
      const shortcut = document.createElement("span");
      shortcut.className = "menuShortcut";
      shortcut.textContent = item.shortcutText;
      const arrow = document.createElement("span");
      arrow.className = "ovMenuArrow";
      row.append(mark, text, shortcut, arrow);
      row.addEventListener("mouseenter", () => this.highlight(index, true));
      row.addEventListener("mousedown", (event) => event.preventDefault());
      row.addEventListener("click", (event) => {
        event.stopPropagation();
        this.activate(index);
      });
      this.element.appendChild(row);
    });
  }

  private rowOf(index: number): HTMLElement | null {
    return this.element.children[index] as HTMLElement | null;
  }

  // Highlights an entry; pointing at an entry with a submenu opens the submenu.
  highlight(index: number, openSubmenu = false): void {
    this.rowOf(this.highlighted)?.classList.remove("highlight");
    this.highlighted = index;
    this.rowOf(index)?.classList.add("highlight");
    const item = this.items[index];
    if (this.submenu && this.submenu.items !== item?.children) {
      this.submenu.close();
      this.submenu = null;
    }
    if (openSubmenu && item && item.enabled && item.children.length && !this.submenu) this.openSubmenu(index);
  }

  private openSubmenu(index: number): OVPopupMenu {
    const item = this.items[index];
    const sub = new OVPopupMenu(item.children, (id) => this.choose(id), () => {}, this);
    this.submenu = sub;
    const row = this.rowOf(index)!.getBoundingClientRect();
    sub.openAt(row.right + window.scrollX, row.top + window.scrollY);
    return sub;
  }

  private choose(id: string): void {
    if (this.parent) {
      this.parent.choose(id);
      return;
    }
    this.close();
    this.onChoose(id);
  }

  private activate(index: number): void {
    const item = this.items[index];
    if (!item || item.separator || !item.enabled) return;
    if (item.children.length) {
      if (!this.submenu) this.openSubmenu(index);
      return;
    }
    this.choose(item.id);
  }

  private step(from: number, delta: number): number {
    const count = this.items.length;
    for (let i = 1; i <= count; i++) {
      const index = (((from + delta * i) % count) + count) % count;
      const item = this.items[index];
      if (!item.separator && item.enabled) return index;
    }
    return -1;
  }

  // The innermost open popup of the chain takes the keys.
  private innermost(): OVPopupMenu {
    return this.submenu ? this.submenu.innermost() : this;
  }

  // Returns true when the key was a menu key; the menu bar adds Left and Right between titles.
  handleMenuKey(key: string): boolean {
    const menu = this.innermost();
    switch (key) {
      case "ArrowDown":
        menu.highlight(menu.step(menu.highlighted < 0 ? -1 : menu.highlighted, 1));
        return true;
      case "ArrowUp":
        menu.highlight(menu.step(menu.highlighted < 0 ? 0 : menu.highlighted, -1));
        return true;
      case "ArrowRight": {
        const item = menu.items[menu.highlighted];
        if (item && item.enabled && item.children.length) {
          const sub = menu.submenu ?? menu.openSubmenu(menu.highlighted);
          sub.highlight(sub.step(-1, 1));
          return true;
        }
        return false;
      }
      case "ArrowLeft":
        if (menu.parent) {
          menu.parent.submenu = null;
          menu.close();
          return true;
        }
        return false;
      case "Enter":
        if (menu.highlighted >= 0) menu.activate(menu.highlighted);
        return true;
      case "Escape":
        if (menu.parent) {
          menu.parent.submenu = null;
          menu.close();
        } else this.close();
        return true;
    }
    return false;
  }

  // Set by the menu bar: Left and Right at the top level move between titles.
  onSideKey: ((direction: number) => void) | null = null;

  private handleKey(event: KeyboardEvent): void {
    const key = kKeyNames[event.keyCode] ?? event.key;
    let handled = this.handleMenuKey(key);
    if (!handled && (key === "ArrowLeft" || key === "ArrowRight") && this.onSideKey) {
      this.onSideKey(key === "ArrowLeft" ? -1 : 1);
      handled = true;
    }
    if (handled || this.isOpen()) {
      // An open menu keeps the keys from the page and its shortcuts.
      event.preventDefault();
      event.stopPropagation();
    }
  }

  contains(target: Node): boolean {
    if (this.element.contains(target)) return true;
    if (this.owners.some((owner) => owner.contains(target))) return true;
    return this.submenu ? this.submenu.contains(target) : false;
  }

  private handleOutside(event: Event): void {
    const target = event.target as Node | null;
    if (target && this.contains(target)) return;
    this.close();
  }
}

// The menu bar: one title per top-level item; each opens its children as a popup below it.
export class OVMenuBar {
  element: HTMLElement;
  items: OVMenuItem[] = [];
  openMenu: OVPopupMenu | null = null;
  openIndex = -1;
  onChoose: (id: string) => void = () => {};

  constructor(element: HTMLElement) {
    this.element = element;
    this.element.classList.add("ovMenuBar");
  }

  clear(): void {
    this.close();
    this.items = [];
    this.render();
  }

  setItems(items: OVMenuItem[]): void {
    this.close();
    this.items = items;
    this.render();
  }

  find(id: string): OVMenuItem | null {
    return findMenuItem(this.items, id);
  }

  render(): void {
    this.element.textContent = "";
    this.items.forEach((item, index) => {
      const title = document.createElement("div");
      title.className = "ovMenuTitle";
      title.dataset.id = item.id;
      if (!item.enabled) title.classList.add("disabled");
      title.textContent = item.text;
      title.addEventListener("mousedown", (event) => event.preventDefault());
      title.addEventListener("click", () => {
        if (this.openIndex === index) this.close();
        else this.open(index);
      });
      title.addEventListener("mouseenter", () => {
        if (this.openMenu && this.openIndex !== index) this.open(index);
      });
      this.element.appendChild(title);
    });
  }

  titleElement(index: number): HTMLElement | null {
    return this.element.children[index] as HTMLElement | null;
  }

  open(index: number): void {
    const item = this.items[index];
    if (!item || !item.enabled) return;
    this.close();
    const title = this.titleElement(index)!;
    const menu = new OVPopupMenu(item.children, (id) => this.onChoose(id), () => this.menuClosed(menu));
    menu.owners = [this.element];
    menu.onSideKey = (direction) => {
      const count = this.items.length;
      this.open((((this.openIndex + direction) % count) + count) % count);
    };
    this.openMenu = menu;
    this.openIndex = index;
    title.classList.add("open");
    const box = title.getBoundingClientRect();
    menu.openAt(box.left + window.scrollX, box.bottom + window.scrollY);
  }

  private menuClosed(menu: OVPopupMenu): void {
    if (this.openMenu !== menu) return;
    this.titleElement(this.openIndex)?.classList.remove("open");
    this.openMenu = null;
    this.openIndex = -1;
  }

  close(): void {
    this.openMenu?.close();
  }
}

// A menu opened by the page at a point, not by a title (the saved filters' menu).
export class OVContextMenu {
  items: OVMenuItem[] = [];
  popup: OVPopupMenu | null = null;
  onChoose: (id: string) => void = () => {};

  find(id: string): OVMenuItem | null {
    return findMenuItem(this.items, id);
  }

  showAt(left: number, top: number, owners: HTMLElement[] = []): void {
    this.hide();
    const popup = new OVPopupMenu(this.items, (id) => this.onChoose(id), () => {
      if (this.popup === popup) this.popup = null;
    });
    popup.owners = owners;
    this.popup = popup;
    popup.openAt(left, top);
  }

  hide(): void {
    this.popup?.close();
  }
}
