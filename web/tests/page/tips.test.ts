import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { click, folder, loadSmallPage, sourceFile, type SmallPage } from "./smallPages";

const jquery = () => readFileSync(join(folder("ORVEL_SOURCE_DIR"), "web", "node_modules", "jquery", "dist", "jquery.min.js"), "utf8");

function viewer(pages: number): SmallPage {
  return loadSmallPage(
    sourceFile("Teardown.html"),
    [jquery(), sourceFile("Teardown.js"), 'LaunchTeardown(GetUrlParam("folder"), GetUrlParam("pages"));'],
    `orvel-app://app/Teardown.html?folder=RelationshipView&pages=${pages}`,
    false,
  );
}

const pageNum = (page: SmallPage) => page.document.getElementById("pageNum") as HTMLInputElement;
const image = (page: SmallPage) => (page.document.getElementById("teardownImage") as HTMLElement).style.backgroundImage;
const disabled = (page: SmallPage, id: string) => page.document.getElementById(id)!.classList.contains("disabled");

function typeNumber(page: SmallPage, text: string): void {
  pageNum(page).value = text;
  pageNum(page).dispatchEvent(new page.window.Event("change", { bubbles: true }));
}

describe("the tips viewer", () => {
  test("starts on slide 1 of the folder, the left arrows light", () => {
    const page = viewer(25);
    assert.equal(pageNum(page).value, "1");
    assert.equal(page.document.getElementById("pageCount")!.textContent, "25");
    assert.match(image(page), /RelationshipView\/Teardown\.001\.png/);
    assert.equal(disabled(page, "leftArrows"), true);
    assert.equal(disabled(page, "rightArrows"), false);
  });

  test("typed page numbers are clamped; letters show slide 1", () => {
    const cases: [string, string][] = [
      ["99", "25"],
      ["abc", "1"],
      ["0", "1"],
      ["7", "7"],
    ];
    const page = viewer(25);
    for (const [typed, shown] of cases) {
      typeNumber(page, typed);
      assert.equal(pageNum(page).value, shown, typed);
      assert.match(image(page), new RegExp(`Teardown\\.${shown.padStart(3, "0")}\\.png`));
    }
  });

  test("next on the last slide stays; previous with an empty number shows slide 1", () => {
    const page = viewer(25);
    click(page, "lastPage");
    assert.equal(pageNum(page).value, "25");
    assert.equal(disabled(page, "rightArrows"), true);
    assert.equal(disabled(page, "leftArrows"), false);
    click(page, "nextPage");
    assert.equal(pageNum(page).value, "25");
    click(page, "prevPage");
    assert.equal(pageNum(page).value, "24");
    pageNum(page).value = "";
    click(page, "prevPage");
    assert.equal(pageNum(page).value, "1");
    click(page, "nextPage");
    click(page, "firstPage");
    assert.equal(pageNum(page).value, "1");
  });
});
