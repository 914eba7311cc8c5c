// A drop-down list of options, each with an icon, its initial and a label, opened at a point over
// the relationship view (the role menu of a crossing). Choosing an option or clicking outside
// closes it with a short slide.

export interface OVIconMenuOption {
  value: string;
  icon?: string;
  initial?: string;
  label: string;
  color?: string;
}

export const kIconMenuCloseMilliseconds = 250;

export class OVIconContextMenu {
  element: HTMLElement | null = null;
  private closing: ReturnType<typeof setTimeout> | null = null;
  private onChoose: ((value: string) => void) | null = null;

  constructor(private readonly container: HTMLElement) {}

  isOpen(): boolean {
    return this.element !== null && !this.element.classList.contains("closing");
  }

  open(options: OVIconMenuOption[], left: number, top: number, onChoose: (value: string) => void): void {
    this.removeNow();
    this.onChoose = onChoose;
    const doc = this.container.ownerDocument;
    const list = doc.createElement("ul");
    list.className = "ovIconContextMenu";
    list.style.left = left + "px";
    list.style.top = top + "px";
    for (const option of options) {
      const row = doc.createElement("li");
      row.className = "ovIconContextMenuItem";
      row.dataset.value = option.value;
      const badge = doc.createElement("span");
      badge.className = "ovIconContextMenuIcon";
      if (option.color) badge.style.background = option.color;
      if (option.icon) {
        const image = doc.createElement("img");
        image.src = option.icon;
        image.alt = "";
        badge.appendChild(image);
      } else {
        badge.textContent = option.initial ?? "";
      }
      const label = doc.createElement("span");
      label.className = "ovIconContextMenuLabel";
      label.textContent = option.label;
      row.append(badge, label);
      row.addEventListener("mousedown", (event) => event.stopPropagation());
      row.addEventListener("click", (event) => {
        event.stopPropagation();
        this.choose(option.value);
      });
      list.appendChild(row);
    }
    this.container.appendChild(list);
    this.element = list;
  }

  choose(value: string): void {
    const callback = this.onChoose;
    this.close();
    callback?.(value);
  }

  close(): void {
    const element = this.element;
    if (!element || element.classList.contains("closing")) return;
    this.onChoose = null;
    element.classList.add("closing");
    this.closing = setTimeout(() => this.removeNow(), kIconMenuCloseMilliseconds);
  }

  private removeNow(): void {
    if (this.closing !== null) clearTimeout(this.closing);
    this.closing = null;
    this.element?.remove();
    this.element = null;
  }
}
