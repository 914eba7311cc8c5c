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

  test("the body carries exactly the current skin's class and keeps its others", () => {
    const body = new JSDOM("<body class='export dark'></body>").window.document.body;
    applySkinClass(body, "ocean");
    assert.deepEqual([...body.classList].sort(), ["export", "ocean"]);
    applySkinClass(body, "print");
    assert.deepEqual([...body.classList].sort(), ["export", "print"]);
  });

});
