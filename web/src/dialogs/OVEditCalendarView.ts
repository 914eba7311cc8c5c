// "Edit Calendar": edits a private copy of one date range's calendar (eras, months, weekdays,
// hours in day). OK hands the copy to the caller; nothing reaches native code from here.
import { checkbox, element, field, OVGroupedEditorView, textInput, type OVEditorGroup, type OVRecord } from "./OVGroupedEditorView";

const kGroups: OVEditorGroup[] = [
  { key: "eras", title: "Eras", icon: "calendar", singular: "Era" },
  { key: "months", title: "Months", icon: "calendar", singular: "Month" },
  { key: "weekdays", title: "Weekdays", icon: "calendar", singular: "Weekday" },
];

// The characters native code strips from era, month and weekday names as well.
const kMetacharacters = /[-[\]{}()*+?.,\\^$|#]/g;
const kInvalidCharacters = /[<>{}[\]]/;
const kIsolatedNumber = /\b\d+\b/;

export function cleanedCalendarName(text: string): string {
  return text.replace(kMetacharacters, "").trim();
}

// A whole number from a committed text; `fallback` where the text is not one or is below `minimum`.
function committedCount(text: string, minimum: number): number {
  const value = Number.parseInt(text.trim(), 10);
  return Number.isNaN(value) || value < minimum ? 1 : value;
}

export class OVEditCalendarView extends OVGroupedEditorView {
  calendar: OVRecord = {};
  callback: ((calendar: OVRecord) => void) | null = null;

  constructor(element_: HTMLElement) {
    const cancel = element("button", "btn btn-default cancelButton", "Cancel");
    cancel.type = "button";
    cancel.setAttribute("data-dismiss", "modal");
    const ok = element("button", "btn btn-primary okButton", "OK");
    ok.type = "submit";
    super(element_, "Edit Calendar", kGroups, [cancel, ok]);
    this.element.classList.add("ovEditCalendar");
  }

  grabInitialCalendar(calendar: unknown): void {
    this.calendar = JSON.parse(JSON.stringify(calendar ?? {}));
    for (const group of kGroups) if (!Array.isArray(this.calendar[group.key])) this.calendar[group.key] = [];
    this.openGroupWithFirstItem("eras");
  }

  setCompletionCallback(callback: (calendar: OVRecord) => void): void {
    this.callback = callback;
  }

  protected items(group: string): OVRecord[] {
    return this.calendar[group] ?? [];
  }

  protected itemIcon(): string {
    return "calendar";
  }

  protected controlsShown(group: string | null): boolean {
    return group !== null;
  }

  protected canAdd(): boolean {
    return true;
  }

  // The first era and the last (which holds timestamp 0) stay in place.
  protected canRemove(group: string, index: number): boolean {
    const count = this.items(group).length;
    if (count <= 1) return false;
    return !(group === "eras" && (index === 0 || index === count - 1));
  }

  // Names.

  private allItems(): OVRecord[] {
    return kGroups.flatMap((group) => this.items(group.key));
  }

  // Why a (cleaned) name or short name may not be used, or null.
  nameProblem(text: string, key: "name" | "shortName"): string | null {
    if (!text) return "The string entered is empty.";
    if (this.allItems().some((item) => item[key] === text)) return "The name is already used.";
    if (kInvalidCharacters.test(text)) return "Invalid character detected";
    if (kIsolatedNumber.test(text)) return "Names cannot have isolated numbers";
    return null;
  }

  private nextName(singular: string): string {
    const taken = (name: string) => this.nameProblem(name, "name") !== null || this.nameProblem(name, "shortName") !== null;
    if (!taken(singular)) return singular;
    let n = 1;
    while (taken(singular + n)) n++;
    return singular + n;
  }

  private nameInput(item: OVRecord, key: "name" | "shortName", className: string): HTMLInputElement {
    const input = textInput(String(item[key] ?? ""), className);
    input.addEventListener("change", () => {
      const text = cleanedCalendarName(input.value);
      if (text !== item[key] && this.nameProblem(text, key) === null) {
        item[key] = text;
        if (key === "name") this.renderList();
      }
      input.value = item[key];
    });
    return input;
  }

  private numberInput(value: unknown, className: string, commit: (text: string) => number): HTMLInputElement {
    const input = element("input", "form-control " + className);
    input.type = "number";
    input.value = String(value ?? "");
    input.addEventListener("change", () => {
      input.value = String(commit(input.value));
    });
    return input;
  }

  // Adding, removing, moving.

  private renumber(group: string): void {
    this.items(group).forEach((item, index) => (item.index = index));
  }

  protected addItem(): void {
    const group = this.openGroup;
    if (group === null) return;
    const name = this.nextName(kGroups.find((g) => g.key === group)!.singular);
    const list = this.items(group);
    let at = list.length;
    if (group === "eras") {
      // New eras go before the last, which holds timestamp 0.
      at = Math.max(0, list.length - 1);
      list.splice(at, 0, { name, shortName: name, duration: 1, isBackwards: false, hasLeap: false });
    } else if (group === "months") {
      list.push({ name, shortName: name, normalDuration: 31, leapDuration: 31 });
    } else {
      list.push({ name, shortName: name });
    }
    this.renumber(group);
    this.selectedIndex = at;
    this.redraw();
  }

  protected removeItem(): void {
    const group = this.openGroup;
    const index = this.selectedIndex;
    if (group === null || index < 0 || !this.canRemove(group, index)) return;
    const list = this.items(group);
    if (group === "weekdays") {
      const zero = Number(this.calendar.weekdayIndexAtZero ?? 0);
      // The weekday at zero keeps its place; removing it when last makes the new last one zero.
      if (index < zero || (index === zero && index === list.length - 1)) this.calendar.weekdayIndexAtZero = zero - 1;
    }
    list.splice(index, 1);
    this.renumber(group);
    this.selectAfterRemoval(index);
    this.redraw();
  }

  canMove(group: string, index: number, step: number): boolean {
    const count = this.items(group).length;
    if (group === "eras") return step < 0 ? index > 1 && index < count - 1 : index > 0 && index < count - 2;
    return step < 0 ? index > 0 : index < count - 1;
  }

  protected moveItem(step: number): void {
    const group = this.openGroup;
    const index = this.selectedIndex;
    if (group === null || index < 0) return;
    this.renumber(group);
    if (!this.canMove(group, index, step)) return;
    const list = this.items(group);
    const target = index + step;
    [list[index], list[target]] = [list[target], list[index]];
    if (group === "weekdays") {
      // The weekday at zero stays the same weekday wherever it moves.
      const zero = Number(this.calendar.weekdayIndexAtZero ?? 0);
      if (zero === index) this.calendar.weekdayIndexAtZero = target;
      else if (zero === target) this.calendar.weekdayIndexAtZero = index;
    }
    this.renumber(group);
    this.selectedIndex = target;
    this.redraw();
  }

  // Details.

  protected renderDetails(): void {
    const item = this.selectedItem();
    const box = this.details;
    box.replaceChildren();
    if (!item || this.openGroup === null) return;
    box.append(field("Name", this.nameInput(item, "name", "nameField")), field("Short Name", this.nameInput(item, "shortName", "shortNameField")));
    if (this.openGroup === "eras") {
      const list = this.items("eras");
      const fixed = this.selectedIndex === 0 || this.selectedIndex === list.length - 1;
      const duration = this.numberInput(item.duration, "durationField", (text) => (item.duration = committedCount(text, 1)));
      duration.disabled = fixed;
      box.append(field("Duration", duration, "years"));
      const backwards = checkbox("Years counted Backwards", Boolean(item.isBackwards), (checked) => (item.isBackwards = checked), "backwardsBox");
      backwards.box.disabled = fixed;
      box.append(backwards.row);
      box.append(checkbox("Era contains leap years", Boolean(item.hasLeap), (checked) => (item.hasLeap = checked), "leapBox").row);
    } else if (this.openGroup === "months") {
      box.append(
        field("Regular Year", this.numberInput(item.normalDuration, "normalDurationField", (text) => (item.normalDuration = committedCount(text, 0))), "days"),
        field("Leap Year", this.numberInput(item.leapDuration, "leapDurationField", (text) => (item.leapDuration = committedCount(text, 0))), "days"),
      );
    } else {
      const radio = element("input", "zeroWeekdayRadio");
      radio.type = "radio";
      radio.checked = Number(this.calendar.weekdayIndexAtZero) === this.selectedIndex;
      const index = this.selectedIndex;
      radio.addEventListener("change", () => {
        if (radio.checked) this.calendar.weekdayIndexAtZero = index;
      });
      const label = element("label", "radio");
      label.append(radio, document.createTextNode(" This is the first day of the final era"));
      box.append(label);
      box.append(field("Hours in Day", this.numberInput(this.calendar.hoursInDay, "hoursInDayField", (text) => (this.calendar.hoursInDay = committedCount(text, 1)))));
    }
  }

  protected submit(): void {
    const calendar = this.calendar;
    this.close();
    this.callback?.(calendar);
  }
}
