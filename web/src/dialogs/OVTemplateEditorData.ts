// What the "Timeline Settings" and "Edit Calendar" editors offer: the colour swatches, the entity
// type and role icons, the choices of the drop-downs and the names no template object may take.
// The swatch names are what templates store; the page draws them with these colours.

// [swatch name, colour shown], in palette order, eight to a row.
export const kSwatches: ReadonlyArray<readonly [string, string]> = [
  ["red", "#d0011b"], ["peach", "#ff9b7b"], ["orange", "#e79102"], ["yellow", "#f5e309"], ["mint", "#a1eda3"], ["apple", "#73c619"], ["lightTeal", "#2fc286"], ["darkTeal", "#0a7b75"],
  ["lightBlue", "#89e4ff"], ["denim", "#6592c7"], ["midBlue", "#00a2ef"], ["darkBlue", "#004fef"], ["darkPurple", "#6434ff"], ["lightPurple", "#b59dff"], ["pastelPink", "#f89dff"], ["fuschia", "#bc28c8"],
  ["lightPink", "#ff629e"], ["darkPink", "#fe3d5a"], ["deepPurple500", "#673ab7"], ["lightGreen500", "#8bc34a"], ["lime500", "#cddc39"], ["brown500", "#795548"], ["grey", "#8c8c8c"], ["mono", "white"],
  ["red200", "#ef9a9a"], ["red300", "#e57373"], ["red500", "#f44336"], ["red700", "#d32f2f"], ["red900", "#b71c1c"], ["red200A", "#ff5252"], ["red400A", "#ff1744"], ["red700A", "#d50000"],
  ["pink200", "#f48fb1"], ["pink300", "#f06292"], ["pink500", "#e91e63"], ["pink700", "#c2185b"], ["pink900", "#880e4f"], ["pink200A", "#ff4081"], ["pink400A", "#f50057"], ["pink700A", "#c51162"],
  ["purple200", "#ce93d8"], ["purple300", "#ba68c8"], ["purple500", "#9c27b0"], ["purple700", "#7b1fa2"], ["purple900", "#4a148c"], ["purple200A", "#e040fb"], ["purple400A", "#d500f9"], ["purple700A", "#aa00ff"],
  ["indigo200", "#9fa8da"], ["indigo300", "#7986cb"], ["indigo500", "#3f51b5"], ["indigo700", "#303f9f"], ["indigo900", "#1a237e"], ["indigo200A", "#536dfe"], ["indigo400A", "#3d5afe"], ["indigo700A", "#304ffe"],
  ["blue200", "#90caf9"], ["blue300", "#64b5f6"], ["blue500", "#2196f3"], ["blue700", "#1976d2"], ["blue900", "#0d47a1"], ["blue200A", "#448aff"], ["blue400A", "#2979ff"], ["blue700A", "#2962ff"],
  ["teal200", "#80cbc4"], ["teal300", "#4db6ac"], ["teal500", "#009688"], ["teal700", "#00796b"], ["teal900", "#004d40"], ["teal200A", "#64ffda"], ["teal400A", "#1de9b6"], ["teal700A", "#00bfa5"],
  ["green200", "#a5d6a7"], ["green300", "#81c784"], ["green500", "#4caf50"], ["green700", "#388e3c"], ["green900", "#1b5e20"], ["green200A", "#69f0ae"], ["green400A", "#00e676"], ["green700A", "#00c853"],
  ["yellow200", "#fff59d"], ["yellow300", "#fff176"], ["yellow500", "#ffeb3b"], ["yellow700", "#fbc02d"], ["yellow900", "#f57f17"], ["yellow200A", "#ffff01"], ["yellow400A", "#ffea00"], ["yellow700A", "#ffd601"],
  ["deepOrange200", "#ffab91"], ["deepOrange300", "#ff8a65"], ["deepOrange500", "#ff5722"], ["deepOrange700", "#e64a19"], ["deepOrange900", "#bf360c"], ["deepOrange200A", "#ff6e40"], ["deepOrange400A", "#ff3d00"], ["deepOrange700A", "#dd2c00"],
  ["grey300", "#e0e0e0"], ["grey500", "#9e9e9e"], ["grey700", "#616161"], ["grey900", "#212121"], ["blueGrey300", "#90a4ae"], ["blueGrey500", "#607d8b"], ["blueGrey700", "#455a64"], ["blueGrey900", "#263238"],
  ["pureMaroon", "#800000"], ["pureCrimson", "#db133b"], ["pureRed", "#ff0000"], ["pureOrange", "#e16e31"], ["pureOlive", "#808000"], ["pureGreen", "#008000"], ["pureTeal", "#008080"], ["pureLightGreen", "#2ec994"],
  ["pureLime", "#00ff00"], ["pureNavy", "#000080"], ["pureBlue", "#0000ff"], ["pureCyan", "#00ffff"], ["pureGold", "#ffd600"], ["pureYellow", "#ffff00"], ["pureLightYellow", "#fffacd"], ["purePurple", "#800080"],
  ["pureLilac", "#8373c0"], ["pureMagenta", "#ff00ff"], ["pureLavendar", "#e6e6f9"], ["purePink", "#ffbfca"], ["pureBlack", "#000000"], ["pureGray", "#808080"], ["pureSilver", "#bfbfbf"], ["pureWhite", "#ffffff"],
];

export const kSwatchesPerRow = 8;

export function swatchColor(name: string): string | null {
  return kSwatches.find(([swatch]) => swatch === name)?.[1] ?? null;
}

// Names a filter or the inspector uses as words of their own.
export const kReservedNames = ["Event", "Entity", "Tag", "Color", "Parent", "Link", "Any", "None", "All", "Timeline"];

export const kEntityIcons = ["star", "person", "map", "house", "bulb", "book", "folder", "gavel", "scales", "case", "organisation", "mortar", "cube", "puzzle", "flag", "mail", "pin", "cursor"];
export const kEntityIconColors = ["iconRed", "iconOrange", "iconPurple", "iconYellow", "iconGreen"];

export interface OVEntityIconChoice {
  id: string;
  icon: string;
  color: string;
}

// Icon by icon, each in the five colours; the choice's id joins the two with "_".
export function entityIconChoices(): OVEntityIconChoice[] {
  return kEntityIcons.flatMap((icon) => kEntityIconColors.map((color) => ({ id: icon + "_" + color, icon, color })));
}

// [role icon word, symbol drawn].
export const kRoleIcons: ReadonlyArray<readonly [string, string]> = [
  ["circle", "circle"],
  ["square", "square"],
  ["circle filled", "circle-f"],
  ["square filled", "square-f"],
  ["circle text", "circle-text"],
  ["square text", "square-text"],
  ["circle filled text", "circle-text-f"],
  ["square filled text", "square-text-f"],
];

export function roleIconSymbol(icon: string): string {
  return kRoleIcons.find(([word]) => word === icon)?.[1] ?? "circle";
}

export interface OVChoice {
  name: string;
  value: string;
}

export const kPropertyTypeChoices: OVChoice[] = [
  { value: "text", name: "Single-line Text" },
  { value: "multitext", name: "Multi-line Text" },
  { value: "list", name: "List of options" },
  { value: "number", name: "Integer Number" },
  { value: "decimal", name: "Decimal Number" },
  { value: "percentage", name: "Percentage" },
  { value: "currency", name: "Currency" },
  { value: "boolean", name: "Yes / No" },
];

const kSumModes: OVChoice[] = [
  { name: "Sum", value: "sum" },
  { name: "Average", value: "avg" },
  { name: "Maximum", value: "max" },
  { name: "Minimum", value: "min" },
];

export function calculationModes(type: string): OVChoice[] {
  switch (type) {
    case "number":
    case "decimal":
    case "currency":
      return kSumModes;
    case "boolean":
      return [
        { name: "All", value: "all" },
        { name: "Any", value: "any" },
      ];
    case "percentage":
      return [{ name: "Weighted Percentage", value: "weightedPercentage" }];
    default:
      return [];
  }
}

// Types whose values are text: no value is calculated from children.
export const kTextPropertyTypes = ["text", "multitext", "list"];
// Types whose value can fade an event.
export const kFadingPropertyTypes = ["boolean", "percentage"];

export const kCalendarStyleChoices: OVChoice[] = [
  { name: "Regular Dates", value: "0" },
  { name: "Weekly (Week 1, Week 2)", value: "1" },
  { name: "Daily (Day 1, Day 2)", value: "2" },
  { name: "Time (2:25:30)", value: "3" },
];

export const kUnitScaleChoices: OVChoice[] = [
  { name: "Seconds", value: "second" },
  { name: "Minutes", value: "minute" },
  { name: "Hours", value: "hour" },
  { name: "Days", value: "day" },
  { name: "Weeks", value: "week" },
  { name: "Months", value: "month" },
  { name: "Years", value: "year" },
  { name: "Ten Years", value: "decade" },
  { name: "Hundred Years", value: "century" },
  { name: "Thousand Years", value: "thousand" },
  { name: "Million Years", value: "million" },
  { name: "Billion Years", value: "billion" },
];

export const kDateFormatChoices: OVChoice[] = [
  { name: "Short (5/7/1993)", value: "0" },
  { name: "Medium (12 Apr 1991)", value: "1" },
  { name: "Long (23 September 1994)", value: "2" },
];

export const kTimeFormatChoices: OVChoice[] = [
  { name: "24 hour", value: "0" },
  { name: "12 hour", value: "1" },
];
