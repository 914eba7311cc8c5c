import { dom } from "./pageDom";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import { OVDropdown } from "../../src/controls/OVDropdown";
import { OVColorDropdown } from "../../src/controls/OVColorDropdown";
import { OVSearchDropdown, wordByWordMatches } from "../../src/controls/OVSearchDropdown";
import { OVSearchableContextMenu } from "../../src/controls/OVSearchableContextMenu";
import { OVEmptyGuidString } from "../../src/utilities/OVIds";

const doc = dom.window.document;

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout"] });
  doc.body.replaceChildren();
});
afterEach(() => mock.timers.reset());

function key(target: Element, name: string): void {
  target.dispatchEvent(new dom.window.KeyboardEvent("keydown", { key: name, bubbles: true, cancelable: true }));
}

function type(input: HTMLInputElement, text: string): void {
  input.value = text;
  input.dispatchEvent(new dom.window.Event("input", { bubbles: true }));
}

function placeAt(element: Element, rect: { left: number; top: number; width: number; height: number }): void {
  (element as any).getBoundingClientRect = () => ({ ...rect, right: rect.left + rect.width, bottom: rect.top + rect.height, x: rect.left, y: rect.top });
}

function changes(control: { on(name: string, f: (...a: any[]) => void): unknown }): unknown[] {
  const seen: unknown[] = [];
  control.on("change", (value: unknown) => seen.push(value));
  return seen;
}

describe("drop-down", () => {
  test("built on a select it takes its options, selection and class; ids carry the cleaned value", () => {
    doc.body.innerHTML = '<form><select id="col" class="csvChoice"><option>Title</option><option value="Ignore this column" selected>Ignore this column</option><option value="a[b]:c">odd</option></select></form>';
    const dropdown = new OVDropdown(doc.getElementById("col") as HTMLSelectElement);
    assert.equal(doc.querySelector("select"), null, "the select is replaced");
    assert.ok(dropdown.element.classList.contains("csvChoice"));
    assert.equal(dropdown.getValue(), "Ignore this column");
    assert.ok(doc.getElementById("col_Ignore_-_this_-_column"), "id suffix of the cleaned value");
    assert.ok(doc.getElementById("col_a_-_b_-__-_c"));
    assert.equal(dropdown.valueForCleanedValue("Ignore_-_this_-_column"), "Ignore this column");
    assert.equal(dropdown.getText(), "Ignore this column");
  });

  test("set options keeps a selection that is still present and drops one that is not", () => {
    const dropdown = new OVDropdown(null, [{ name: "A" }, { name: "B", value: "b" }]);
    dropdown.setValue("b");
    dropdown.setOptions([{ name: "C" }, { name: "B again", value: "b" }]);
    assert.equal(dropdown.getValue(), "b");
    assert.equal(dropdown.getText(), "B again");
    dropdown.setOptions([{ name: "C" }]);
    assert.equal(dropdown.getValue(), null);
    assert.equal(dropdown.element.querySelector(".bselect-label")!.textContent, "\u00a0", "nothing selected shows a non-breaking space");
    dropdown.selectFirst();
    assert.equal(dropdown.getValue(), "C");
  });

  test("keys: Up from no highlight goes to the last option, Down to the first; Enter picks and raises change", () => {
    const cases: [string, string][] = [
      ["ArrowUp", "z"],
      ["ArrowDown", "x"],
    ];
    for (const [first, expected] of cases) {
      const dropdown = new OVDropdown(null, [{ name: "X", value: "x" }, { name: "Y", value: "y" }, { name: "Z", value: "z" }]);
      doc.body.append(dropdown.element);
      const seen = changes(dropdown);
      key(dropdown.element, first);
      assert.equal(dropdown.isOpen, true, "a key opens the closed list");
      key(dropdown.element, first);
      key(dropdown.element, "Enter");
      assert.deepEqual(seen, [expected], first);
      assert.equal(dropdown.isOpen, false);
    }
  });

  test("Down, Down, Enter from the first option picks the second; Escape closes without a change", () => {
    const dropdown = new OVDropdown(null, [{ name: "One" }, { name: "Two" }, { name: "Three" }]);
    doc.body.append(dropdown.element);
    dropdown.selectFirst();
    const seen = changes(dropdown);
    key(dropdown.element, "ArrowDown");
    key(dropdown.element, "ArrowDown");
    key(dropdown.element, "Enter");
    assert.deepEqual(seen, ["Two"]);
    key(dropdown.element, "ArrowDown");
    key(dropdown.element, "Escape");
    assert.equal(dropdown.isOpen, false);
    assert.deepEqual(seen, ["Two"]);
  });

  test("Enter on a closed list submits the form; disabled controls stay closed", () => {
    doc.body.innerHTML = "<form></form>";
    const form = doc.querySelector("form")!;
    let submitted = 0;
    form.addEventListener("submit", (e) => {
      e.preventDefault();
      submitted++;
    });
    const dropdown = new OVDropdown(null, [{ name: "One" }]);
    form.append(dropdown.element);
    key(dropdown.element, "Enter");
    assert.equal(submitted, 1);
    dropdown.setDisabled(true);
    dropdown.element.click();
    assert.equal(dropdown.isOpen, false);
    dropdown.setDisabled(false);
    dropdown.element.click();
    assert.equal(dropdown.isOpen, true);
    key(dropdown.element, "Enter");
    assert.equal(submitted, 1, "Enter on the open list does not submit");
  });

  test("a list opens flipped when less than 250 pixels remain below; the list slides shut in 250 ms", () => {
    const cases: [number, boolean][] = [
      [dom.window.innerHeight - 249, true],
      [dom.window.innerHeight - 250, false],
    ];
    for (const [bottom, flipped] of cases) {
      const dropdown = new OVDropdown(null, [{ name: "One" }]);
      doc.body.append(dropdown.element);
      placeAt(dropdown.element, { left: 0, top: bottom - 20, width: 100, height: 20 });
      dropdown.open();
      assert.equal(dropdown.element.classList.contains("flipped"), flipped, String(bottom));
      dropdown.close();
      const list = dropdown.element.querySelector(".bselect-list") as HTMLElement;
      mock.timers.tick(249);
      assert.notEqual(list.style.display, "none");
      mock.timers.tick(1);
      assert.equal(list.style.display, "none");
    }
  });

  test("a click on an option picks it; option labels are text", () => {
    const dropdown = new OVDropdown(null, [{ name: "<b>bold</b>", value: "v" }]);
    doc.body.append(dropdown.element);
    const seen = changes(dropdown);
    dropdown.element.click();
    (dropdown.element.querySelector("li") as HTMLElement).click();
    assert.deepEqual(seen, ["v"]);
    assert.equal(dropdown.element.querySelector("b"), null);
    assert.equal(dropdown.getText(), "<b>bold</b>");
  });

  test("the colour drop-down returns the colour's name and draws its square", () => {
    const dropdown = new OVColorDropdown();
    dropdown.setColors([{ colorId: "c1", name: "Red", color: "#ff0000" }, { colorId: "c2", name: "Blue", color: "#0000ff" }]);
    dropdown.setValue("Blue");
    assert.equal(dropdown.getValue(), "Blue");
    const square = dropdown.element.querySelector(".bselect-label .bselect-swatch") as HTMLElement;
    assert.equal(square.style.backgroundColor, "rgb(0, 0, 255)");
  });

  test("a list of a thousand options shows them all once opened, picks by click and keys, and follows new options", () => {
    const options = Array.from({ length: 1000 }, (_, i) => ({ name: "Entity " + i, value: "e" + i }));
    const dropdown = new OVDropdown(null, options);
    doc.body.append(dropdown.element);
    dropdown.setValue("e700");
    assert.equal(dropdown.getText(), "Entity 700");
    assert.equal(dropdown.element.querySelector(".bselect-label")!.textContent, "Entity 700");
    const seen = changes(dropdown);
    dropdown.element.click();
    const items = [...dropdown.element.querySelectorAll<HTMLElement>(".bselect-list li")];
    assert.equal(items.length, 1000);
    assert.equal(items[321].textContent, "Entity 321");
    assert.ok(items[321].id.endsWith("_e321"));
    assert.deepEqual(
      items.flatMap((item, i) => (item.classList.contains("active") ? [i] : [])),
      [700],
      "the chosen option is marked",
    );
    items[321].click();
    assert.equal(dropdown.getValue(), "e321");
    dropdown.element.dispatchEvent(new dom.window.KeyboardEvent("keydown", { key: "ArrowDown", bubbles: true }));
    dropdown.element.dispatchEvent(new dom.window.KeyboardEvent("keydown", { key: "ArrowDown", bubbles: true }));
    dropdown.element.dispatchEvent(new dom.window.KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    assert.deepEqual(seen, ["e321", "e322"]);
    mock.timers.tick(250);
    dropdown.setOptions(options.slice(0, 500).map((o) => ({ ...o, name: o.name + " again" })));
    assert.equal(dropdown.getText(), "Entity 322 again");
    dropdown.element.click();
    const again = [...dropdown.element.querySelectorAll<HTMLElement>(".bselect-list li")];
    assert.equal(again.length, 500);
    assert.equal(again[499].textContent, "Entity 499 again");
    dropdown.element.remove();
  });

  test("the colour drop-down draws swatch words in the palette's colours", () => {
    // The palette's values as the template editor's swatch table gives them.
    const cases = [
      { word: "midBlue", css: "rgb(0, 162, 239)" },
      { word: "pureNavy", css: "rgb(0, 0, 128)" },
      { word: "blue500", css: "rgb(33, 150, 243)" },
      { word: "darkTeal", css: "rgb(10, 123, 117)" },
      { word: "#336699", css: "rgb(51, 102, 153)" },
    ];
    const dropdown = new OVColorDropdown();
    dropdown.setColors(cases.map((c, i) => ({ colorId: "c" + i, name: "Colour " + i, color: c.word })));
    doc.body.append(dropdown.element);
    dropdown.element.click();
    const squares = [...dropdown.element.querySelectorAll("li .bselect-swatch")] as HTMLElement[];
    assert.deepEqual(
      squares.map((s) => s.style.backgroundColor),
      cases.map((c) => c.css),
    );
    for (const [i, c] of cases.entries()) {
      dropdown.setValue("Colour " + i);
      const label = dropdown.element.querySelector(".bselect-label .bselect-swatch") as HTMLElement;
      assert.equal(label.style.backgroundColor, c.css, c.word);
    }
    dropdown.element.remove();
  });
});

const battles = [
  { value: "e3", label: "3. Battle" },
  { value: "e7", label: "7. Harbour" },
  { value: "e12", label: "12. Battle of Hampton" },
  { value: "e13", label: "13. Hampton Court" },
];

describe("searchable drop-down", () => {
  test("word-by-word ranking: more word pairs first, ties in the options' order, an empty query shows all", () => {
    const cases: [string, string[]][] = [
      ["bat ham", ["12. Battle of Hampton", "3. Battle", "13. Hampton Court"]],
      ["BAT", ["3. Battle", "12. Battle of Hampton"]],
      ["ttle", []],
      ["", battles.map((b) => b.label)],
      ["  ham  ", ["12. Battle of Hampton", "13. Hampton Court"]],
    ];
    for (const [query, labels] of cases) assert.deepEqual(wordByWordMatches(battles, query).map((o) => o.label), labels, query);
  });

  test("typing filters and highlights the first; Enter picks it and closes", () => {
    const dropdown = new OVSearchDropdown();
    dropdown.setWordByWordSearch(true);
    dropdown.setOptions(battles);
    doc.body.append(dropdown.element);
    const seen = changes(dropdown);
    dropdown.element.click();
    const search = dropdown.element.querySelector(".bselect-search") as HTMLInputElement;
    assert.equal(doc.activeElement, search, "opening focuses the search field");
    type(search, "bat ham");
    assert.deepEqual(dropdown.visibleLabels(), ["12. Battle of Hampton", "3. Battle", "13. Hampton Court"]);
    assert.equal(dropdown.highlightedLabel(), "12. Battle of Hampton");
    key(search, "ArrowDown");
    key(search, "ArrowUp");
    key(search, "Enter");
    assert.deepEqual(seen, ["e12"]);
    assert.equal(dropdown.isOpen, false);
    assert.equal(search.value, "", "closing clears the search");
    assert.equal(doc.activeElement, dropdown.element, "the focus returns to the control");
    assert.equal(dropdown.element.querySelector(".bselect-label")!.textContent, "12. Battle of Hampton");
  });

  test("Enter with nothing matching only closes", () => {
    const dropdown = new OVSearchDropdown();
    dropdown.setOptions(battles);
    doc.body.append(dropdown.element);
    const seen = changes(dropdown);
    dropdown.open();
    const search = dropdown.element.querySelector(".bselect-search") as HTMLInputElement;
    type(search, "zzz");
    key(search, "Enter");
    assert.equal(dropdown.isOpen, false);
    assert.deepEqual(seen, []);
  });

  test("losing the focus closes the list 100 ms later unless it came back", () => {
    const dropdown = new OVSearchDropdown();
    dropdown.setOptions(battles);
    const other = doc.createElement("input");
    doc.body.append(dropdown.element, other);
    dropdown.open();
    const search = dropdown.element.querySelector(".bselect-search") as HTMLInputElement;
    other.focus();
    mock.timers.tick(50);
    search.focus();
    mock.timers.tick(100);
    assert.equal(dropdown.isOpen, true, "the focus came back");
    other.focus();
    mock.timers.tick(99);
    assert.equal(dropdown.isOpen, true);
    mock.timers.tick(1);
    assert.equal(dropdown.isOpen, false);
  });

  test("the empty id as value shows the placeholder", () => {
    const dropdown = new OVSearchDropdown();
    dropdown.setOptions([{ value: OVEmptyGuidString, label: "(No Parent)" }, ...battles]);
    dropdown.setPlaceholder("Choose...");
    dropdown.setValue(OVEmptyGuidString);
    assert.equal(dropdown.element.querySelector(".bselect-label")!.textContent, "Choose...");
    dropdown.setValue("e3");
    assert.equal(dropdown.element.querySelector(".bselect-label")!.textContent, "3. Battle");
  });
});

describe("searchable context menu", () => {
  function menuAt(allow: boolean, target: { left: number; top: number }, size = { width: 200, height: 300 }): { menu: OVSearchableContextMenu; search: HTMLInputElement } {
    const anchor = doc.createElement("div");
    doc.body.append(anchor);
    placeAt(anchor, { ...target, width: 50, height: 20 });
    const menu = new OVSearchableContextMenu();
    menu.setAllowNewItems(allow);
    menu.setOptions(battles);
    placeAt(menu.element, { left: 0, top: 0, ...size });
    menu.showAt(anchor);
    return { menu, search: menu.element.querySelector("input") as HTMLInputElement };
  }

  test("the placeholder tells whether new items are allowed", () => {
    assert.equal(menuAt(true, { left: 0, top: 0 }).search.placeholder, "Search or create new...");
    assert.equal(menuAt(false, { left: 0, top: 0 }).search.placeholder, "Search...");
  });

  test("typing filters by contained text and relabels the last entry", () => {
    const { menu, search } = menuAt(true, { left: 0, top: 0 });
    assert.equal(menu.visibleLabels().at(-1), "Create New");
    type(search, "HAMP");
    assert.deepEqual(menu.visibleLabels(), ["12. Battle of Hampton", "13. Hampton Court", "Create New: 'HAMP'"]);
    const seen = changes(menu);
    key(search, "ArrowUp");
    key(search, "ArrowUp");
    key(search, "ArrowDown");
    key(search, "ArrowDown");
    key(search, "Enter");
    assert.deepEqual(seen, [null]);
    assert.equal(menu.getValue(), null);
    assert.equal(menu.getNewItemText(), "HAMP");
    assert.equal(menu.isOpen, false);
  });

  test("picked without typing, Create New returns no value and an empty text; an option returns its value", () => {
    const { menu } = menuAt(true, { left: 0, top: 0 });
    const items = menu.element.querySelectorAll("li");
    (items[items.length - 1] as HTMLElement).click();
    assert.equal(menu.getValue(), null);
    assert.equal(menu.getNewItemText(), "");
    const second = menuAt(false, { left: 0, top: 0 });
    assert.deepEqual(second.menu.visibleLabels(), battles.map((b) => b.label));
    key(second.search, "Enter");
    assert.equal(second.menu.getValue(), "e3");
  });

  test("placement: 5 px inside the right edge, upwards within 10 px of the bottom", () => {
    const width = dom.window.innerWidth;
    const height = dom.window.innerHeight;
    const near = menuAt(true, { left: width - 100, top: 100 }).menu.element;
    assert.equal(near.style.left, width - 5 - 200 + "px");
    assert.equal(near.style.top, "120px");
    // Below the anchor the menu would end at height - 10: still fits.
    const fits = menuAt(true, { left: 0, top: height - 10 - 300 - 20 }).menu.element;
    assert.equal(fits.classList.contains("flipped"), false);
    const low = menuAt(true, { left: 0, top: height - 10 - 300 - 19 }).menu.element;
    assert.equal(low.classList.contains("flipped"), true);
    assert.equal(low.style.top, height - 10 - 300 - 19 - 300 + "px");
  });

  test("losing the focus hides it 200 ms later", () => {
    const { menu } = menuAt(true, { left: 0, top: 0 });
    const other = doc.createElement("input");
    doc.body.append(other);
    other.focus();
    mock.timers.tick(199);
    assert.equal(menu.isOpen, true);
    mock.timers.tick(1);
    assert.equal(menu.isOpen, false);
  });
});
