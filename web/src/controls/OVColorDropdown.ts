// The drop-down of the template's colours: a colour square before each name and before the
// label. Its value is the colour's name.
import { OVDropdown, OVDropdownOption } from "./OVDropdown";
import { swatchColor } from "../dialogs/OVTemplateEditorData";

export interface OVColorRecord {
  colorId: string;
  name: string;
  color: string;
}

// Templates store swatch words ("midBlue"), which are no CSS colours; a colour value stands as it is.
function swatch(color: string): HTMLElement {
  const square = document.createElement("span");
  square.className = "bselect-swatch";
  square.style.backgroundColor = swatchColor(color) ?? color;
  return square;
}

export class OVColorDropdown extends OVDropdown {
  private colors = new Map<string, string>();

  setColors(colors: OVColorRecord[]): void {
    this.colors = new Map(colors.map((c) => [c.name, c.color]));
    this.setOptions(colors.map((c) => ({ name: c.name, value: c.name })));
  }

  protected override renderItem(option: OVDropdownOption): HTMLElement {
    const item = super.renderItem(option);
    item.prepend(swatch(this.colors.get(option.name) ?? ""));
    return item;
  }

  protected override renderLabel(): void {
    super.renderLabel();
    const option = this.options[this.selectedIndex];
    if (option) this.label.prepend(swatch(this.colors.get(option.name) ?? ""));
  }
}
