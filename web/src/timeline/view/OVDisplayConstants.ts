// STAND-IN: the views' display constants, as far as the frame reads them; the views' own module
// replaces this one with the rest of their constants.
export const OVDisplayConstants = {
  laneMarginWidth: 20,
  timeHeaderHeight: 53,
  contextHeight: 33,
  bookmarksBarHeight: 22,
  relationshipViewEntityHeaderHeight: 120,
  lifetimeLabelMinGap: 42,
};
