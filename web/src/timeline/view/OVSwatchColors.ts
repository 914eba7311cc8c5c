// The colours events and entities are named by, as CSS colours: the application's palette and the
// Material shades, the same table native code chooses names from. A name the table lacks is used
// as it stands (a CSS colour name or value); an empty one draws in the skin's neutral colour.

import { swatchColor } from "../../dialogs/OVTemplateEditorData";

const kAppPalette: Record<string, string> = {
  red: "#d0011b",
  peach: "#ff9b7b",
  orange: "#e79102",
  yellow: "#f5e309",
  mint: "#a1eda3",
  apple: "#73c619",
  lightTeal: "#2fc286",
  darkTeal: "#0a7b75",
  lightBlue: "#89e4ff",
  denim: "#6592c7",
  midBlue: "#00a2ef",
  darkBlue: "#004fef",
  darkPurple: "#6434ff",
  lightPurple: "#b59dff",
  pastelPink: "#f89dff",
  fuschia: "#bc28c8",
  lightPink: "#ff629e",
  darkPink: "#fe3d5a",
  grey: "#8c8c8c",
  mono: "#ffffff",
};

const kShades = ["200", "300", "500", "700", "900", "200A", "400A", "700A"];
const kFamilies: Record<string, string[]> = {
  red: ["#EF9A9A", "#E57373", "#F44336", "#D32F2F", "#B71C1C", "#FF5252", "#FF1744", "#D50000"],
  pink: ["#F48FB1", "#F06292", "#E91E63", "#C2185B", "#880E4F", "#FF4081", "#F50057", "#C51162"],
  purple: ["#CE93D8", "#BA68C8", "#9C27B0", "#7B1FA2", "#4A148C", "#E040FB", "#D500F9", "#AA00FF"],
  indigo: ["#9FA8DA", "#7986CB", "#3F51B5", "#303F9F", "#1A237E", "#536DFE", "#3D5AFE", "#304FFE"],
  blue: ["#90CAF9", "#64B5F6", "#2196F3", "#1976D2", "#0D47A1", "#448AFF", "#2979FF", "#2962FF"],
  teal: ["#80CBC4", "#4DB6AC", "#009688", "#00796B", "#004D40", "#64FFDA", "#1DE9B6", "#00BFA5"],
  green: ["#A5D6A7", "#81C784", "#4CAF50", "#388E3C", "#1B5E20", "#69F0AE", "#00E676", "#00C853"],
  yellow: ["#FFF59D", "#FFF176", "#FFEB3B", "#FBC02D", "#F57F17", "#FFFF00", "#FFEA00", "#FFD600"],
  deepOrange: ["#FFAB91", "#FF8A65", "#FF5722", "#E64A19", "#BF360C", "#FF6E40", "#FF3D00", "#DD2C00"],
};
const kSingles: Record<string, string> = {
  deepPurple500: "#673AB7",
  lightGreen500: "#8BC34A",
  lime500: "#CDDC39",
  brown500: "#795548",
  grey300: "#E0E0E0",
  grey500: "#9E9E9E",
  grey700: "#616161",
  grey900: "#212121",
  blueGrey300: "#90A4AE",
  blueGrey500: "#607D8B",
  blueGrey700: "#455A64",
  blueGrey900: "#263238",
};

export const OVSwatchColors: ReadonlyMap<string, string> = (() => {
  const table = new Map<string, string>(Object.entries(kAppPalette));
  for (const [family, values] of Object.entries(kFamilies)) values.forEach((value, i) => table.set(family + kShades[i], value));
  for (const [name, value] of Object.entries(kSingles)) table.set(name, value);
  return table;
})();

// Model text never reaches a style as anything but a plain colour word or value.
const kPlainColour = /^(#[0-9a-fA-F]{3,8}|[a-zA-Z]+)$/;

export function cssColor(name: unknown): string | null {
  if (typeof name !== "string" || name === "") return null;
  // The template editors offer more swatches ("pureBlue" and others) than native code picks from.
  const known = OVSwatchColors.get(name) ?? swatchColor(name);
  if (known) return known;
  return kPlainColour.test(name) ? name : null;
}
