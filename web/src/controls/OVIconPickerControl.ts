// A row of icons to choose from: one symbol per option, drawn in its colour class.
import { OVBaseView } from "./OVBaseView";

export interface OVIconOption {
  id: string;
  src: string;
  color?: string;
  selected?: boolean;
}

const kSvg = "http://www.w3.org/2000/svg";

export class OVIconPickerControl extends OVBaseView {
  icons: OVIconOption[] = [];

  protected override defaults(): Record<string, any> {
    return { allowMultiple: false };
  }

  protected override className(): string {
    return "iosIconPicker";
  }

  setIconOptions(icons: OVIconOption[], copy = false): void {
    this.icons = copy ? icons.map((i) => ({ ...i })) : icons;
    this.render();
  }

  selectedIcons(): OVIconOption[] {
    return this.icons.filter((i) => i.selected);
  }

  protected override afterTemplate(): void {
    for (const icon of this.icons) {
      const button = document.createElement("div");
      button.className = ["iosIcon", icon.color ?? "", icon.selected ? "selected" : ""].filter(Boolean).join(" ");
      button.dataset.id = icon.id;
      const svg = document.createElementNS(kSvg, "svg");
      const use = document.createElementNS(kSvg, "use");
      use.setAttribute("href", icon.src);
      svg.append(use);
      button.append(svg);
      button.addEventListener("click", () => this.clicked(icon));
      this.el.append(button);
    }
  }

  private clicked(icon: OVIconOption): void {
    if (this.settings.allowMultiple) {
      icon.selected = !icon.selected;
      this.render();
      this.trigger(icon.selected ? "icon:select" : "icon:unselect", icon.id);
      return;
    }
    for (const other of this.icons) other.selected = other === icon;
    this.render();
    this.trigger("icon:select", icon.id);
  }
}
