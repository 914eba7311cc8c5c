// A text field that completes what is typed from a list: the completion shows behind the typed
// text, a drop-down lists the options that begin with it, and the keys move through the list.
// Options are model text (field names, entity names, tags, values) and enter the page as text.

export interface OVSuggestLookup {
  match: string | null;
  list: string[];
}

const kOpenDelayMilliseconds = 50;
const kSlideMilliseconds = 250;

function startsWithIgnoringCase(text: string, prefix: string): boolean {
  return text.toLowerCase().startsWith(prefix.toLowerCase());
}

export class OVAutoSuggestField {
  element: HTMLElement;
  placeholderInput: HTMLInputElement;
  behindInput: HTMLInputElement;
  frontInput: HTMLInputElement;
  dropdown: HTMLElement;
  list: HTMLElement;

  options: string[] = [];
  matchingOptions: string[] = [];
  highlightedIndex = -1;
  hasFocus = false;
  valid = false;
  private lookup: ((text: string) => OVSuggestLookup) | null = null;
  private onFocus: () => void = () => {};
  private onBlur: () => void = () => {};
  private onGoToNextField: () => void = () => {};
  private openTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(element: HTMLElement) {
    this.element = element;
    element.classList.add("autosuggestDiv");
    element.textContent = "";
    const id = element.id;
    const input = (suffix: string, className: string, readOnly: boolean) => {
      const field = document.createElement("input");
      field.type = "text";
      field.id = id + suffix;
      field.className = className;
      field.readOnly = readOnly;
      field.autocomplete = "off";
      field.spellcheck = false;
      field.setAttribute("autocorrect", "off");
      field.setAttribute("autocapitalize", "off");
      if (readOnly) field.tabIndex = -1;
      element.appendChild(field);
      return field;
    };
    this.placeholderInput = input("-autosuggestPlaceholder", "autosuggestPlaceholder", true);
    this.behindInput = input("-autosuggestBehind", "autosuggestBehind", true);
    this.frontInput = input("-autosuggestFront", "autosuggestFront", false);
    this.dropdown = document.createElement("div");
    this.dropdown.id = id + "-dropdown";
    this.dropdown.className = "autosuggestDropdown";
    this.dropdown.style.display = "none";
    this.list = document.createElement("ul");
    this.list.id = id + "-list";
    this.dropdown.appendChild(this.list);
    element.appendChild(this.dropdown);

    const front = this.frontInput;
    front.addEventListener("input", () => this.input());
    front.addEventListener("keydown", (event) => this.keyDown(event));
    front.addEventListener("focus", () => this.focused());
    front.addEventListener("blur", () => this.blurred());
    for (const field of [this.placeholderInput, this.behindInput, this.frontInput]) field.addEventListener("mousedown", (event) => this.focusClickHandler(event));
  }

  setPlaceholderText(frontText: string, placeholderText: string): void {
    this.frontInput.placeholder = frontText;
    this.placeholderInput.value = placeholderText;
  }

  setOptions(options: string[]): void {
    this.options = options.slice();
    this.filterOptions();
  }

  setLookupFunction(lookup: (text: string) => OVSuggestLookup): void {
    this.lookup = lookup;
  }

  setOnFocus(callback: () => void): void {
    this.onFocus = callback;
  }

  setOnBlur(callback: () => void): void {
    this.onBlur = callback;
  }

  setOnGoToNextField(callback: () => void): void {
    this.onGoToNextField = callback;
  }

  clear(): void {
    this.frontInput.value = "";
    this.behindInput.value = "";
    this.frontInput.classList.remove("error");
    this.behindInput.classList.remove("overflowed");
    this.valid = false;
    this.filterOptions();
    this.hideList();
  }

  isInputValid(): boolean {
    return this.valid;
  }

  values(): { valid: boolean; original: string; suggestion: string } {
    return { valid: this.valid, original: this.frontInput.value, suggestion: this.behindInput.value };
  }

  // Typing: the completion shows behind, and the typed letters take the case of the match.
  input(): void {
    const text = this.frontInput.value;
    if (text === "") {
      this.behindInput.value = "";
      this.frontInput.classList.remove("error");
      this.valid = false;
    } else if (!this.lookup) {
      this.behindInput.value = text;
      this.valid = true;
    } else {
      const result = this.lookup(text);
      this.options = result.list.slice();
      if (result.match !== null && result.match !== undefined) {
        const caret = this.frontInput.selectionStart;
        this.behindInput.value = result.match;
        this.frontInput.value = result.match.substring(0, text.length);
        if (caret !== null) this.frontInput.setSelectionRange(caret, caret);
        this.frontInput.classList.remove("error");
        this.valid = true;
      } else {
        this.behindInput.value = "";
        this.frontInput.classList.add("error");
        this.valid = false;
      }
    }
    this.filterOptions();
    this.behindInput.classList.toggle("overflowed", this.textIsOverflowing());
  }

  private textIsOverflowing(): boolean {
    const width = this.frontInput.clientWidth;
    return width > 0 && this.frontInput.scrollWidth >= width - 2;
  }

  // The options that begin with the text before the caret.
  filterOptions(): void {
    const text = this.frontInput.value;
    const caret = this.frontInput.selectionStart ?? text.length;
    const before = text.substring(0, caret);
    this.matchingOptions = before === "" ? this.options.slice() : this.options.filter((option) => startsWithIgnoringCase(option, before));
    const exact = this.matchingOptions.findIndex((option) => option.toLowerCase() === text.toLowerCase());
    this.highlightedIndex = exact >= 0 && text !== "" ? exact : this.matchingOptions.length ? 0 : -1;
    this.drawList();
  }

  private drawList(): void {
    this.showPlaceholder();
    this.list.textContent = "";
    this.matchingOptions.forEach((option, index) => {
      const item = document.createElement("li");
      item.id = this.list.id + "-" + index;
      item.textContent = option;
      if (index === this.highlightedIndex) item.classList.add("highlight");
      item.addEventListener("mousedown", (event) => {
        event.preventDefault();
        this.selectIndex(index);
      });
      this.list.appendChild(item);
    });
  }

  private keyDown(event: KeyboardEvent): void {
    const count = this.matchingOptions.length;
    switch (event.keyCode || event.which) {
      case 27:
        this.frontInput.blur();
        break;
      case 13:
        if (this.highlightedIndex >= 0) this.selectIndex(this.highlightedIndex);
        break;
      case 38:
        // An empty list has nothing to move through.
        if (count) this.highlight(this.highlightedIndex < 0 ? count - 1 : Math.max(0, this.highlightedIndex - 1));
        break;
      case 40:
        if (count) this.highlight(this.highlightedIndex < 0 || this.highlightedIndex >= count - 1 ? 0 : this.highlightedIndex + 1);
        break;
      default:
        return;
    }
    event.preventDefault();
    event.stopPropagation();
  }

  private highlight(index: number): void {
    this.highlightedIndex = index;
    this.drawList();
    this.scrollToHighlighted();
  }

  private scrollToHighlighted(): void {
    const item = this.list.children[this.highlightedIndex] as HTMLElement | undefined;
    if (!item) return;
    const top = item.offsetTop;
    const bottom = top + item.offsetHeight;
    const view = this.dropdown;
    if (top < view.scrollTop || bottom > view.scrollTop + view.clientHeight) view.scrollTop = top - (view.clientHeight - item.offsetHeight) / 2;
  }

  // Choosing: both inputs show the option, and the focus moves on.
  selectIndex(index: number): void {
    this.takeOption(index);
    this.hideList();
    this.onGoToNextField();
  }

  private takeOption(index: number): void {
    const option = this.matchingOptions[index];
    if (option === undefined) return;
    this.frontInput.value = option;
    this.behindInput.value = option;
    this.frontInput.classList.remove("error");
    this.valid = true;
    this.showPlaceholder();
  }

  // The placeholder shows only while the field is empty.
  private showPlaceholder(): void {
    this.placeholderInput.style.visibility = this.frontInput.value === "" && this.behindInput.value === "" ? "" : "hidden";
  }

  private focused(): void {
    this.hasFocus = true;
    this.onFocus();
    this.filterOptions();
    if (this.openTimer !== null) clearTimeout(this.openTimer);
    this.openTimer = setTimeout(() => {
      this.openTimer = null;
      if (this.hasFocus && this.matchingOptions.length) this.showList();
    }, kOpenDelayMilliseconds);
  }

  private blurred(): void {
    this.hasFocus = false;
    if (this.openTimer !== null) clearTimeout(this.openTimer);
    this.openTimer = null;
    if (this.behindInput.value !== "") {
      this.frontInput.value = this.behindInput.value;
      this.showPlaceholder();
    } else if (this.highlightedIndex >= 0 && this.frontInput.value !== "") {
      this.takeOption(this.highlightedIndex);
    }
    this.hideList();
    this.onBlur();
  }

  focusClickHandler(event?: Event): void {
    event?.preventDefault();
    this.onFocus();
    this.frontInput.focus();
    this.frontInput.select();
  }

  // The list lies over the page (fixed), since the bar around the field clips what leaves it.
  showList(): void {
    const box = this.element.getBoundingClientRect();
    this.dropdown.style.left = box.left + "px";
    this.dropdown.style.top = box.bottom + "px";
    this.dropdown.style.minWidth = box.width + "px";
    this.dropdown.classList.add("open");
    this.dropdown.style.display = "";
    this.dropdown.style.transition = `max-height ${kSlideMilliseconds}ms`;
    this.scrollToHighlighted();
  }

  hideList(): void {
    this.dropdown.classList.remove("open");
    this.dropdown.style.display = "none";
  }

  isListOpen(): boolean {
    return this.dropdown.classList.contains("open");
  }
}
