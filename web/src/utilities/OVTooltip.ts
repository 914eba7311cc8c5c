// The page's tooltips: a small layer of its own with named styles. Content is text unless the
// caller marks it as markup, which then goes through DOMPurify first.
import DOMPurify from "dompurify";

export interface OVTooltipStyle {
  className: string;
  delay?: number;
  stem?: boolean;
  offset?: [number, number];
  tipJoint?: string;
  targetJoint?: string;
  target?: boolean;
  background?: string;
  borderColor?: string;
  removeElementsOnHide?: boolean;
}

export interface OVTooltipOptions {
  style?: string;
  html?: boolean;
}

export class OVTooltip {
  static styles: Record<string, OVTooltipStyle> = {};

  element: HTMLElement | null = null;
  private readonly style: OVTooltipStyle;

  constructor(
    private readonly target: HTMLElement,
    private content: string,
    private readonly options: OVTooltipOptions = {},
  ) {
    this.style = OVTooltip.styles[options.style ?? ""] ?? { className: "standard" };
  }

  setContent(content: string): void {
    this.content = content;
    if (this.element) this.fill(this.element);
  }

  private fill(element: HTMLElement): void {
    const body = element.ownerDocument.defaultView;
    if (this.options.html && body) element.innerHTML = DOMPurify(body).sanitize(this.content);
    else element.textContent = this.content;
  }

  show(): HTMLElement {
    const document = this.target.ownerDocument;
    if (!this.element) {
      const element = document.createElement("div");
      element.className = "ovtooltip ovtooltip-" + this.style.className;
      if (this.style.background) element.style.background = this.style.background;
      if (this.style.borderColor) element.style.borderColor = this.style.borderColor;
      if (this.style.tipJoint) element.dataset.tipJoint = this.style.tipJoint;
      if (this.style.targetJoint) element.dataset.targetJoint = this.style.targetJoint;
      this.fill(element);
      this.element = element;
    }
    const rect = this.target.getBoundingClientRect();
    const [dx, dy] = this.style.offset ?? [0, 0];
    this.element.style.position = "absolute";
    this.element.style.left = rect.left + (this.style.tipJoint === "right" ? -this.element.offsetWidth : rect.width) + dx + "px";
    this.element.style.top = rect.top + dy + "px";
    document.body.appendChild(this.element);
    return this.element;
  }

  hide(): void {
    if (!this.element) return;
    this.element.remove();
    if (this.style.removeElementsOnHide) this.element = null;
  }
}
