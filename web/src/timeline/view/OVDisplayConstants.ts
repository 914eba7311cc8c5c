// The one table of pixel sizes, offsets and timings that the views, the layout and the dialogs
// share. Derived values are computed once here, so a change to a base figure reaches every
// user of the derived one. Three values are changed at run time by the views, always in this
// shared object: scrollTrackThickness, scrollKnobXPosition and relationshipViewDateOffsetWidth.

import { isPlainName } from "../../utilities/OVUtilities";

export function makeDisplayConstants() {
  const pixelsToRemScale = 0.1;
  const lifetimeHeight = 24;
  const collapsedLaneHeight = lifetimeHeight;
  const timeHeaderHeight = 53;
  const contextHeight = 33;
  const bookmarksHeight = 22;

  const eventBoxBorder = 0;
  const eventBoxPaddingLeft = 7;
  const eventBoxPaddingRight = 0;
  const eventBoxPaddingTop = 4;
  const eventBoxPaddingBottom = 4;
  const eventMarkerCornerRadius = 5;
  const eventMarkerMarginRight = 4;
  const eventMarkerMarginTop = 3;
  const eventMarkerMarginBottom = 2;
  const eventMarkerShowMoreMarginLeft = 10;
  const eventMarkerShowMoreWidth = 15;
  const eventMarkerOffsetFromBoundsTop = eventBoxBorder + eventBoxPaddingTop + eventMarkerMarginTop;
  const eventMarkerOffsetFromBoundsLeft = eventBoxBorder + eventBoxPaddingLeft;

  const contextLensImageArrowWidth = Math.round((30 * contextHeight) / 79);
  const relationshipViewParentIndent = 15;
  const relationshipViewEventAreaWidth = 520 + 3 * relationshipViewParentIndent;
  const relationshipViewDateOffsetDefaultWidth = 80;
  const relationshipViewEventVerticalPadding = 10;
  const relationshipViewEventDotWidth = 16;

  return {
    // page frame
    pixelsToRemScale,
    toolbarHeight: 62,
    filterBarHeight: 46,
    laneMarginWidth: 20,

    // lanes
    normalLifetimeHeight: 24,
    lifetimeHeight,
    collapsedLaneHeight,
    minimumExpandedLaneHeight: 3 * collapsedLaneHeight,
    laneLabelOffsetX: 25,
    lifetimeLabelOffsetX: 5,
    lifetimeLeftMargin: 120,
    lifetimeLeftMarginToText: 10,
    lifetimeLabelMinGap: 42,

    // header and footer
    timeHeaderHeight,
    normalTimeHeaderHeight: 53,
    contextHeight,
    bookmarksHeight,
    bookmarksBarHeight: 22,
    navFooterHeight: contextHeight + bookmarksHeight,
    mainTickLineHeight: 25,
    mainTickTextOffsetY: 20,
    subTickCircleOffsetY: timeHeaderHeight - 7,
    subTickCircleRadius: 1.5,
    subTickTextOffsetY: timeHeaderHeight - 14,
    bookmarksRectHeight: 18,
    bookmarksRectOffsetY: 2,

    // event box
    eventBoxBorder,
    eventBoxPaddingLeft,
    eventBoxPaddingRight,
    eventBoxPaddingTop,
    eventBoxPaddingBottom,
    eventDateTextHeight: 19,
    // Multiplied by the physical scale factor where text is measured.
    eventTextWrapSafetyBuffer: 8,
    minEventWidthToDropText: 100,

    // event marker
    eventMarkerCornerRadius,
    eventMarkerSvgNormalExtraWidth: 3,
    eventMarkerSvgNormalExtraHeight: 3,
    eventMarkerSvgParentExtraWidth: 13,
    eventMarkerSvgParentExtraHeight: 13,
    eventMarkerMarginRight,
    eventMarkerMarginTop,
    eventMarkerMarginBottom,
    eventMarkerShowMoreMarginLeft,
    eventMarkerShowMoreWidth,
    eventMarkerShowMoreHeight: 18,
    eventParentExpandWidth: 9,
    eventParentExpandHeight: 10,
    eventParentExpandSpanOffsetFromRight: 15,

    // derived event sizes
    eventMarkerOffsetFromBoundsTop,
    eventMarkerOffsetFromBoundsLeft,
    eventBoxUnderneathWidthAdjust: 2 * eventBoxBorder + eventBoxPaddingRight,
    eventBoxUnderneathHeightAdjust: 2 * eventBoxBorder + eventMarkerMarginTop + eventMarkerMarginBottom,
    eventBoxSideBySideWidthAdjust:
      2 * eventBoxBorder + eventMarkerMarginRight + eventMarkerShowMoreMarginLeft + eventMarkerShowMoreWidth + eventBoxPaddingRight,
    eventBoxSideBySideHeightAdjust: 2 * eventBoxBorder,

    // layout spacing
    eventOffsetFromTopOfLane: lifetimeHeight + 4,
    eventOffsetFromTopOfCollapsedLane: collapsedLaneHeight / 2 - eventMarkerCornerRadius - eventMarkerOffsetFromBoundsTop,
    // 35 is the width of the check box that touch selection shows beside an event.
    eventXOffsetFromPreviousEvent: 2 * eventBoxPaddingLeft + 35,
    eventYOffsetFromPreviousEvent: 12,
    eventYOffsetFromPreviousParentEvent: 12,
    eventYOffsetFromOwnParentEvent: 12,
    eventChildRectPaddingLeft: 10,
    eventChildRectPaddingRight: 5,
    eventChildRectPaddingBottom: 10,
    longEventMinWidth: 750,
    animatedExpansionParentWidth: 250,
    maxParentWidthBeforeAutoCollapse: 50,
    minimumParentWidthToShow: 400,
    alwaysExpandDurationTS: 10,

    // long markers
    eventOptimiseFurthestOffscreen: -1000,
    eventOptimiseMaxPolygonWidth: 10000,

    // dependencies and dragging
    dependencyHookRadius: 10,
    snapDragMinDist: 5,
    snapDragLineLength: 100,
    touchEventMinimumHoldTimeBeforeMove: 300,

    // context bar
    contextBarEventRectHeight: 18,
    contextBarLabelRectHeight: contextHeight - 18,
    contextLensImageHeight: contextHeight,
    contextLensImageArrowWidth,
    contextLensImageMiddleWidth: Math.round((234 * contextHeight) / 79),
    contextDotRadius: 5,
    contextDotOffsetY: 5,
    contextBarLabelOffsetX: 4,
    contextBarLabelOffsetY: 28,
    contextLensResizeGrabWidth: 10,
    contextLensDragMinGap: 2 * contextLensImageArrowWidth,
    contextLensWidth: 120,
    contextLensMinMargin: 20,
    contextLensRootFolder: "skins/",
    contextLensImageLeftArrowHref: "lens-left-arrow.png",
    contextLensImageRightArrowHref: "lens-right-arrow.png",
    contextLensImageMiddleHref: "lens-middle.png",

    // scroll bars
    laneNavNodeWidth: 10,
    scrollTrackThickness: 16,
    scrollTrackTopMargin: 1,
    scrollTrackNoLaneNavThickness: 16,
    scrollTrackDefaultThickness: 28,
    scrollKnobThickness: 10,
    scrollKnobXPosition: 0,
    scrollKnobDefaultXPosition: 3,
    scrollKnobNoLaneNavXPosition: 14,
    scrollKnobOpacity: 0.6,
    scrollKnobFadeOpacity: 0.6,
    scrollTrackOpacity: 1,

    // relationship view
    relationshipViewEventVerticalPadding,
    relationshipViewParentIndent,
    relationshipViewEventAreaWidth,
    relationshipViewGroupHeaderHeight: 23,
    relationshipViewEntityHeaderHeight: 120,
    relationshipViewEntityColumnSpacing: 40,
    relationshipViewEntityGroupSpacing: 160,
    relationshipViewDateOffsetLeft: 5,
    relationshipViewDateOffsetDefaultWidth,
    relationshipViewDateOffsetHideWidth: 10,
    relationshipViewDateOffsetWidth: relationshipViewDateOffsetDefaultWidth,
    relationshipViewEventDotWidth,
    relationshipViewEventTextXOffset: relationshipViewEventDotWidth + 10,
    relationshipViewVerticalSpacing: 10,
    relationshipViewDateOffsetLineX: relationshipViewDateOffsetDefaultWidth - 5,
    relationshipViewDateEventLeftLineXOffset: 8,
    relationshipViewDateEventLeftLineWidth: eventBoxPaddingLeft + 5,
    relationshipViewDateEventLeftLineWidthFlattenedTree: 12,
    relationshipViewDateEventLeftLineWidthNoChildren: 30,
    relationshipViewDateEventLeftLineWidthParent: 16,
    relationshipViewDateEventLeftLineWidthLastChildAddition: 15,
    relationshipViewDateOffsetLineOffsetFromNodeTop: relationshipViewEventVerticalPadding + relationshipViewEventDotWidth / 2 + 1,
    relationshipViewEntityOffsetFromLeft: relationshipViewEventAreaWidth + relationshipViewDateOffsetDefaultWidth,
    relationshipNavFooterHeight: contextHeight + 16,
  };
}

export type OVDisplayConstantsTable = ReturnType<typeof makeDisplayConstants>;

export const OVDisplayConstants: OVDisplayConstantsTable = makeDisplayConstants();

// The relationship view's offset column: wide while the time offsets between rows show, a
// narrow gutter while they are hidden. Everyone reads the width from the shared table.
export function setRelationshipViewDateOffsetsShown(shown: boolean, table: OVDisplayConstantsTable = OVDisplayConstants): void {
  table.relationshipViewDateOffsetWidth = shown ? table.relationshipViewDateOffsetDefaultWidth : table.relationshipViewDateOffsetHideWidth;
}

// The six colour themes of the views, in the order the display settings list them. The page body
// carries exactly the current one's value as its class.
export const OVSkins: ReadonlyArray<{ value: string; label: string }> = [
  { value: "dark", label: "Dark" },
  { value: "light", label: "Light" },
  { value: "writer", label: "Writer" },
  { value: "ocean", label: "Ocean" },
  { value: "borealis", label: "Borealis" },
  { value: "print", label: "Print" },
];

// Skins drawn over a picture rather than a flat colour.
const kSkinsWithBackground = new Set(["writer", "ocean", "borealis"]);

// The skin a document names comes from its file: a name that is not one plain step ("../x")
// would reach files outside the skins' folder (in a web copy, outside the copy), and no skin has
// such a name, so its images are the default skin's, as the web export copies them.
export const kDefaultSkin = "dark";

export function skinImagePaths(skin: string): { leftArrow: string; middle: string; rightArrow: string; background: string | null } {
  const folder = OVDisplayConstants.contextLensRootFolder + (isPlainName(skin) ? skin : kDefaultSkin) + "/";
  return {
    leftArrow: folder + OVDisplayConstants.contextLensImageLeftArrowHref,
    middle: folder + OVDisplayConstants.contextLensImageMiddleHref,
    rightArrow: folder + OVDisplayConstants.contextLensImageRightArrowHref,
    background: kSkinsWithBackground.has(skin) ? folder + "background.jpg" : null,
  };
}

// Gives the body exactly one skin class, keeping its other classes (such as "export").
export function applySkinClass(body: HTMLElement, skin: string): void {
  for (const s of OVSkins) if (s.value !== skin) body.classList.remove(s.value);
  if (OVSkins.some((s) => s.value === skin)) body.classList.add(skin);
}
