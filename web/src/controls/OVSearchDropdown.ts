// The searchable drop-down: opening shows a search field above the list; each change of the
// search text filters the options anew. Raises "change" when the user picks an option.
import { OVEmptyGuidString } from "../utilities/OVIds";
import { OVEventSource } from "./OVEventSource";
import { kFlipSpace, kSlideMilliseconds, keyName } from "./OVDropdown";
import { OVEscapeKey } from "./OVEscapeKey";

export interface OVSearchOption {
  value: string;
  label: string;
}

export const kSearchFocusLossMilliseconds = 100;
const kFallbackRowHeight = 24;
// Rows drawn while the list has no height yet, and rows drawn beyond each edge of the view.
const kUnmeasuredRows = 40;
const kOverscanRows = 10;

// Word-by-word ranking: for each option, the number of (query word, label word) pairs whose label
// word begins with the query word. Options without a pair are left out; more pairs rank first and
// ties keep the options' own order, so a list reads the same every time. labelWords, when given,
// holds each option's lower-cased label split at spaces, made once for many searches.
export function wordByWordMatches<T extends { label: string }>(options: T[], query: string, labelWords?: string[][]): T[] {
  const words = query.toLowerCase().split(" ").filter((w) => w.length > 0);
  if (words.length === 0) return options.slice();
  // Counts are small whole numbers: one bucket each, filled in the options' order.
  const buckets: number[][] = [];
  for (let i = 0; i < options.length; i++) {
    const label = labelWords ? labelWords[i] : options[i].label.toLowerCase().split(" ");
    let count = 0;
    for (let w = 0; w < words.length; w++) {
      const word = words[w];
      for (let l = 0; l < label.length; l++) if (label[l].startsWith(word)) count++;
    }
    if (count > 0) (buckets[count] ??= []).push(i);
  }
  const result: T[] = [];
  for (let count = buckets.length - 1; count > 0; count--) {
    const bucket = buckets[count];
    if (bucket) for (const i of bucket) result.push(options[i]);
  }
  return result;
}

// Shared by the searchable drop-down and the searchable context menu: the search field, the
// filtered list, its highlight and the keys.
export abstract class OVSearchList<T extends { label: string }> extends OVEventSource {
  element: HTMLElement;
  protected search: HTMLInputElement;
  protected list: HTMLElement;
  protected shown: T[] = [];
  protected highlightIndex = -1;
  protected focusTimer: ReturnType<typeof setTimeout> | null = null;
  protected slideTimer: ReturnType<typeof setTimeout> | null = null;
  private rowHeight = 0;
  isOpen = false;

  constructor(className: string) {
    super();
    this.element = document.createElement("div");
    this.element.className = className;
    this.search = document.createElement("input");
    this.search.type = "text";
    this.search.className = "bselect-search";
    this.list = document.createElement("ul");
    this.list.className = "bselect-list";
    this.search.addEventListener("input", () => this.filter());
    this.search.addEventListener("keydown", (event) => this.searchKeyDown(event));
    // A click in the list or scrolling it counts as the focus coming back.
    this.list.addEventListener("mousedown", () => this.cancelFocusLoss());
    this.list.addEventListener("scroll", () => {
      this.cancelFocusLoss();
      this.renderList();
    });
    this.search.addEventListener("focus", () => this.cancelFocusLoss());
    this.list.addEventListener("click", (event) => {
      const item = (event.target as HTMLElement).closest("li");
      if (item && this.list.contains(item)) this.pickShown(Number(item.dataset.index));
    });
  }

  protected abstract focusLossMilliseconds(): number;
  protected abstract matches(query: string): T[];
  protected abstract picked(option: T | null): void;

  protected itemText(option: T): string {
    return option.label;
  }

  protected filter(): void {
    this.shown = this.matches(this.search.value);
    this.highlightIndex = this.shown.length > 0 ? 0 : -1;
    this.list.scrollTop = 0;
    this.renderList();
  }

  // Only the rows in view (and a few around them) are in the document; spacers stand for the
  // rest, so ten thousand options open and filter as fast as a few.
  protected renderList(): void {
    const total = this.shown.length;
    const rowHeight = this.rowHeight || kFallbackRowHeight;
    const viewHeight = this.list.clientHeight;
    const rows = viewHeight > 0 ? Math.ceil(viewHeight / rowHeight) : kUnmeasuredRows;
    const first = Math.min(Math.max(0, Math.floor(this.list.scrollTop / rowHeight) - kOverscanRows), Math.max(0, total - rows));
    const last = Math.min(total, first + rows + 2 * kOverscanRows);
    const fragment = document.createDocumentFragment();
    if (first > 0) fragment.append(this.spacer(first * rowHeight));
    for (let index = first; index < last; index++) {
      const item = document.createElement("li");
      item.textContent = this.itemText(this.shown[index]);
      item.dataset.index = String(index);
      if (index === this.highlightIndex) item.className = "highlight";
      fragment.append(item);
    }
    if (last < total) fragment.append(this.spacer((total - last) * rowHeight));
    this.list.replaceChildren(fragment);
    if (!this.rowHeight) {
      const item = this.list.querySelector("li[data-index]") as HTMLElement | null;
      if (item && item.offsetHeight > 0) this.rowHeight = item.offsetHeight;
    }
  }

  private spacer(height: number): HTMLElement {
    const spacer = document.createElement("li");
    spacer.className = "bselect-spacer";
    spacer.style.height = height + "px";
    spacer.style.padding = "0";
    return spacer;
  }

  // Brings the highlighted row into view (to the middle when centre is set) and redraws.
  protected renderHighlight(centre = false): void {
    const rowHeight = this.rowHeight || kFallbackRowHeight;
    const viewHeight = this.list.clientHeight;
    if (this.highlightIndex >= 0 && viewHeight > 0) {
      const top = this.highlightIndex * rowHeight;
      if (centre && (top < this.list.scrollTop || top + rowHeight > this.list.scrollTop + viewHeight)) this.list.scrollTop = Math.max(0, top - (viewHeight - rowHeight) / 2);
      else if (top < this.list.scrollTop) this.list.scrollTop = top;
      else if (top + rowHeight > this.list.scrollTop + viewHeight) this.list.scrollTop = top + rowHeight - viewHeight;
    }
    this.renderList();
  }

  // The labels the list holds now, in order (rows out of view included).
  visibleLabels(): string[] {
    return this.shown.map((option) => this.itemText(option));
  }

  highlightedLabel(): string | null {
    const option = this.shown[this.highlightIndex];
    return option === undefined ? null : this.itemText(option);
  }

  protected pickShown(index: number): void {
    const option = this.shown[index];
    if (option !== undefined) this.picked(option);
  }

  protected searchKeyDown(event: KeyboardEvent): void {
    const key = keyName(event);
    switch (key) {
      case "ArrowUp":
      case "ArrowDown": {
        event.preventDefault();
        const count = this.shown.length;
        if (count === 0) return;
        if (this.highlightIndex < 0) this.highlightIndex = key === "ArrowUp" ? count - 1 : 0;
        else this.highlightIndex = Math.min(count - 1, Math.max(0, this.highlightIndex + (key === "ArrowUp" ? -1 : 1)));
        this.renderHighlight();
        return;
      }
      case "Enter":
      case "Tab":
        event.preventDefault();
        event.stopPropagation();
        if (this.highlightIndex >= 0) this.pickShown(this.highlightIndex);
        else this.picked(null);
        return;
      case "Escape":
        // A list that has already closed leaves the key to what lies under it.
        if (!this.isOpen) return;
        event.preventDefault();
        event.stopPropagation();
        this.picked(null);
        return;
    }
  }

  // Losing focus closes the list a moment later unless the focus came back meanwhile.
  protected focusLost(): void {
    this.cancelFocusLoss();
    this.focusTimer = setTimeout(() => {
      this.focusTimer = null;
      if (this.isOpen && !this.element.contains(document.activeElement)) this.picked(null);
    }, this.focusLossMilliseconds());
  }

  protected cancelFocusLoss(): void {
    if (this.focusTimer) clearTimeout(this.focusTimer);
    this.focusTimer = null;
  }

  protected slide(phase: string, done?: () => void): void {
    if (this.slideTimer) clearTimeout(this.slideTimer);
    this.element.classList.remove("opening", "closing");
    this.element.classList.add(phase);
    this.slideTimer = setTimeout(() => {
      this.slideTimer = null;
      this.element.classList.remove(phase);
      done?.();
    }, kSlideMilliseconds);
  }
}

export class OVSearchDropdown extends OVSearchList<OVSearchOption> {
  protected label: HTMLElement;
  protected chevron: HTMLElement;
  protected panel: HTMLElement;
  protected options: OVSearchOption[] = [];
  private labelWords: string[][] = [];
  protected value: string | null = null;
  protected placeholder = "\u00a0";
  protected disabled = false;
  protected wordByWord = false;

  constructor() {
    super("bselect bselect-searchable");
    this.element.tabIndex = 0;
    this.label = document.createElement("span");
    this.label.className = "bselect-label";
    this.chevron = document.createElement("button");
    this.chevron.setAttribute("type", "button");
    this.chevron.tabIndex = -1;
    this.chevron.className = "bselect-button";
    this.panel = document.createElement("div");
    this.panel.className = "bselect-dropdown";
    this.panel.style.display = "none";
    this.panel.append(this.search, this.list);
    this.element.append(this.label, this.chevron, this.panel);
    this.element.addEventListener("click", (event) => {
      if (this.panel.contains(event.target as Node)) return;
      if (this.isOpen) this.close();
      else this.open();
    });
    this.element.addEventListener("keydown", (event) => {
      if (event.target !== this.element) return;
      const key = keyName(event);
      if (key === "ArrowDown" || key === "ArrowUp" || key === "Enter") {
        event.preventDefault();
        this.open();
      }
    });
    this.search.addEventListener("blur", () => this.focusLost());
    this.renderLabel();
  }

  protected focusLossMilliseconds(): number {
    return kSearchFocusLossMilliseconds;
  }

  setWordByWordSearch(on: boolean): void {
    this.wordByWord = on;
  }

  protected matches(query: string): OVSearchOption[] {
    if (this.wordByWord) return wordByWordMatches(this.options, query, this.labelWords);
    const text = query.toLowerCase();
    return text === "" ? this.options.slice() : this.options.filter((o) => o.label.toLowerCase().includes(text));
  }

  setOptions(options: OVSearchOption[]): void {
    this.options = options.slice();
    this.labelWords = this.options.map((o) => o.label.toLowerCase().split(" "));
    if (this.value !== null && !this.options.some((o) => o.value === this.value)) this.value = null;
    this.renderLabel();
    if (this.isOpen) this.filter();
  }

  setValue(value: string | null): void {
    this.value = value;
    this.renderLabel();
  }

  optionLabels(): string[] {
    return this.options.map((o) => o.label);
  }

  getValue(): string | null {
    return this.value;
  }

  setDisabled(disabled: boolean): void {
    this.disabled = disabled;
    this.element.classList.toggle("disabled", disabled);
    if (disabled) this.close();
  }

  setPlaceholder(text: string): void {
    this.placeholder = text;
    this.renderLabel();
  }

  // The empty id means nothing is chosen.
  protected renderLabel(): void {
    const option = this.value === null || this.value === OVEmptyGuidString ? undefined : this.options.find((o) => o.value === this.value);
    this.label.textContent = option ? option.label : this.placeholder;
  }

  open(): void {
    if (this.isOpen || this.disabled) return;
    this.isOpen = true;
    const below = window.innerHeight - this.element.getBoundingClientRect().bottom;
    this.element.classList.toggle("flipped", below < kFlipSpace);
    this.element.classList.add("open");
    this.panel.style.display = "";
    this.slide("opening");
    OVEscapeKey.opened(this.element, () => this.close());
    this.search.value = "";
    this.shown = this.options.slice();
    this.highlightIndex = this.shown.findIndex((o) => o.value === this.value);
    this.list.scrollTop = 0;
    this.renderList();
    this.renderHighlight(true);
    this.search.focus();
  }

  close(): void {
    if (!this.isOpen) return;
    this.isOpen = false;
    OVEscapeKey.closed(this.element);
    this.cancelFocusLoss();
    this.element.classList.remove("open");
    this.search.value = "";
    this.slide("closing", () => {
      if (!this.isOpen) {
        this.panel.style.display = "none";
        this.list.replaceChildren();
      }
    });
    this.element.focus();
  }

  protected picked(option: OVSearchOption | null): void {
    if (option) {
      this.value = option.value;
      this.renderLabel();
    }
    this.close();
    if (option) this.trigger("change", option.value);
  }
}
