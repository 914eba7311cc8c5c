import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { JSDOM } from "jsdom";
import {
  OVDisplayConstants,
  OVSkins,
  applySkinClass,
  makeDisplayConstants,
  setRelationshipViewDateOffsetsShown,
  skinImagePaths,
} from "../../src/timeline/view/OVDisplayConstants";
import { sourceFile } from "./smallPages";
import { readJson } from "./calendarSupport";
import { isPlainName } from "../../src/utilities/OVUtilities";

describe("display constants", () => {
  test("derived values come out at the figures the views are drawn to", () => {
    const c = makeDisplayConstants();
    const figures: [keyof typeof c, number][] = [
      ["collapsedLaneHeight", 24],
      ["minimumExpandedLaneHeight", 72],
      ["navFooterHeight", 55],
      ["subTickCircleOffsetY", 46],
      ["subTickTextOffsetY", 39],
      ["eventMarkerOffsetFromBoundsTop", 7],
      ["eventMarkerOffsetFromBoundsLeft", 7],
      ["eventBoxUnderneathWidthAdjust", 0],
      ["eventBoxUnderneathHeightAdjust", 5],
      ["eventBoxSideBySideWidthAdjust", 29],
      ["eventBoxSideBySideHeightAdjust", 0],
      ["eventOffsetFromTopOfLane", 28],
      ["eventOffsetFromTopOfCollapsedLane", 0],
      ["eventXOffsetFromPreviousEvent", 49],
      ["contextBarLabelRectHeight", 15],
      ["contextLensImageHeight", 33],
      ["contextLensImageArrowWidth", 13],
      ["contextLensImageMiddleWidth", 98],
      ["contextLensDragMinGap", 26],
      ["relationshipViewEventAreaWidth", 565],
      ["relationshipViewEventTextXOffset", 26],
      ["relationshipViewDateOffsetLineX", 75],
      ["relationshipViewDateEventLeftLineWidth", 12],
      ["relationshipViewDateOffsetLineOffsetFromNodeTop", 19],
      ["relationshipViewEntityOffsetFromLeft", 645],
      ["relationshipNavFooterHeight", 49],
      ["relationshipViewDateOffsetWidth", 80],
    ];
    for (const [key, figure] of figures) assert.equal(c[key], figure, key);
  });

  test("hiding and showing the relationship offsets changes the one shared width", () => {
    const reader = OVDisplayConstants;
    try {
      setRelationshipViewDateOffsetsShown(false);
      assert.equal(reader.relationshipViewDateOffsetWidth, 10);
      setRelationshipViewDateOffsetsShown(true);
      assert.equal(reader.relationshipViewDateOffsetWidth, 80);
    } finally {
      setRelationshipViewDateOffsetsShown(true);
    }
  });
});

describe("skins", () => {
  test("every skin's lens images and backgrounds are in the resource table", () => {
    const table = new Set(
      sourceFile("resources.list")
        .split("\n")
        .map((line) => line.trim().split(/\s+/)[1])
        .filter(Boolean),
    );
    const backgrounds: string[] = [];
    for (const { value } of OVSkins) {
      const paths = skinImagePaths(value);
      for (const p of [paths.leftArrow, paths.middle, paths.rightArrow]) assert.ok(table.has(p), p);
      if (paths.background) {
        assert.ok(table.has(paths.background), paths.background);
        backgrounds.push(value);
      }
    }
    assert.deepEqual(backgrounds, ["writer", "ocean", "borealis"]);
  });

  test("a skin's name is taken as a folder only where it is one plain step, as the native side decides", () => {
    const rows: { name: string; plain: boolean }[] = readJson("foundation", "tests", "fixtures", "plain_names.json").names;
    assert.ok(rows.length > 10);
    for (const row of rows) assert.equal(isPlainName(row.name), row.plain, JSON.stringify(row.name));
    // Every image path stays in the skins' folder of the page (or of a web copy): a name that
    // climbs out, or names another place, gets the default skin's images.
    const base = "file:///home/writer/copy/";
    for (const row of rows) {
      const paths = skinImagePaths(row.name);
      for (const p of [paths.leftArrow, paths.middle, paths.rightArrow]) {
        const resolved = new URL(p, base).href;
        const folder = row.plain ? row.name : "dark";
        assert.equal(resolved, new URL("skins/" + encodeURIComponent(folder) + "/" + p.split("/").pop(), base).href, JSON.stringify(row.name));
        assert.ok(resolved.startsWith(base + "skins/"), resolved);
      }
    }
  });

  test("the style sheet gives every skin the same colours, and each colour it uses is one of them", () => {
    const css = sourceFile("css/orveltimeline.css");
    const variablesOf = (skin: string): string[] => {
      const block = new RegExp(`body\\.${skin}\\s*\\{([^}]*)\\}`).exec(css);
      assert.ok(block, `no rule for body.${skin}`);
      return [...block[1].matchAll(/(--skin-[a-z-]+)\s*:/g)].map((m) => m[1]).sort();
    };
    const first = variablesOf(OVSkins[0].value);
    assert.ok(first.length > 10);
    for (const { value } of OVSkins) assert.deepEqual(variablesOf(value), first, value);
    const used = new Set([...css.matchAll(/var\((--skin-[a-z-]+)\)/g)].map((m) => m[1]));
    for (const name of used) assert.ok(first.includes(name), `${name} is used but no skin sets it`);
  });

  test("the skins' background pictures are the resource table's", () => {
    const css = sourceFile("css/orveltimeline.css");
    const table = new Set(sourceFile("resources.list").split("\n").map((line) => line.trim().split(/\s+/)[1]));
    const urls = [...css.matchAll(/url\("\.\.\/(skins\/[^"]+)"\)/g)].map((m) => m[1]);
    assert.deepEqual(urls, ["skins/writer/background.jpg", "skins/ocean/background.jpg", "skins/borealis/background.jpg"]);
    for (const url of urls) assert.ok(table.has(url), url);
  });

  test("the body carries exactly the current skin's class and keeps its others", () => {
    const body = new JSDOM("<body class='export dark'></body>").window.document.body;
    applySkinClass(body, "ocean");
    assert.deepEqual([...body.classList].sort(), ["export", "ocean"]);
    applySkinClass(body, "print");
    assert.deepEqual([...body.classList].sort(), ["export", "print"]);
  });

});
