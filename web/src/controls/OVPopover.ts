// A touch-style popover: a Bootstrap popover on the target element hosting one view, over a
// transparent backdrop that closes it.
import $ from "jquery";
import "./OVBootstrap";
import { OVBaseView } from "./OVBaseView";
import { OVOpenPanels } from "./OVOpenPanels";
import { v1 as timeUuid } from "uuid";
import { OVEscapeKey } from "./OVEscapeKey";

// The click that opened a popover can reach its backdrop as well; clicks this soon are ignored.
export const kBackdropGraceMilliseconds = 200;

type Side = "left" | "right" | "top" | "bottom";

// The requested side (after any prefix such as "in"), refined by the third of the window the
// target's centre lies in: rows for left and right, columns for top and bottom.
export function popoverPlacement(requested: string, target: { left: number; top: number; width: number; height: number }, viewport: { width: number; height: number }): string {
  const side = ((/(left|right|top|bottom)\s*$/i.exec(requested)?.[1] ?? "right").toLowerCase()) as Side;
  const x = target.left + target.width / 2;
  const y = target.top + target.height / 2;
  if (side === "left" || side === "right") {
    if (y < viewport.height / 3) return side + "Top";
    if (y > (viewport.height * 2) / 3) return side + "Bottom";
    return side;
  }
  if (x < viewport.width / 3) return side + "Left";
  if (x > (viewport.width * 2) / 3) return side + "Right";
  return side;
}

export class OVPopover extends OVBaseView {
  view: OVBaseView | null = null;
  isShown = false;
  placement = "right";
  private target: HTMLElement | null = null;
  private backdrop: HTMLElement | null = null;
  private shownAt = 0;
  private onResize = () => this.reposition();

  constructor(settings: Record<string, any> = {}) {
    super(settings);
    this.el.id = timeUuid();
    this.el.className = "iosPopoverContent";
  }

  protected override defaults(): Record<string, any> {
    return { container: "body", maxHeight: "35.0rem", width: "21.6rem", placement: "right" };
  }

  setView(view: OVBaseView): void {
    this.view?.off("view:resize", this.onResize);
    this.view = view;
    view.parentView = this;
    view.on("view:resize", this.onResize);
  }

  showAtElement(target: HTMLElement): void {
    if (this.isShown) this.hide();
    this.isShown = true;
    this.target = target;
    this.shownAt = Date.now();
    this.el.style.maxHeight = this.settings.maxHeight;
    this.el.style.width = this.settings.width;
    this.el.replaceChildren();
    if (this.view) this.el.append(this.view.render().el);

    this.backdrop = document.createElement("div");
    this.backdrop.className = "iosPopoverBackdrop";
    this.backdrop.addEventListener("click", () => {
      if (Date.now() - this.shownAt < kBackdropGraceMilliseconds) return;
      this.hide();
    });
    document.body.append(this.backdrop);

    const rect = target.getBoundingClientRect();
    this.placement = popoverPlacement(this.settings.placement, rect, { width: window.innerWidth, height: window.innerHeight });
    const side = /^(left|right|top|bottom)/.exec(this.placement)![1];
    const $target = $(target) as any;
    $target.popover({
      container: this.settings.container,
      placement: side,
      html: true,
      trigger: "manual",
      content: this.el,
      template: '<div class="popover iosPopover" role="tooltip"><div class="arrow"></div><div class="popover-content"></div></div>',
    });
    $target.popover("show");
    this.tip()?.classList.add(this.placement);
    this.alignToThird(rect);
    OVOpenPanels.opened();
    OVEscapeKey.opened(this.el, () => this.hide());
    this.trigger("popover:shown", this);
  }

  private tip(): HTMLElement | null {
    return this.target ? ((($(this.target) as any).data("bs.popover")?.$tip?.[0] as HTMLElement | undefined) ?? null) : null;
  }

  // Bootstrap centres the popover on the target's side; a refined placement lines it up with
  // the target's top, bottom, left or right edge instead, so it stays on screen.
  private alignToThird(rect: DOMRect): void {
    const tip = this.tip();
    if (!tip) return;
    const size = tip.getBoundingClientRect();
    if (this.placement.endsWith("Top")) tip.style.top = rect.top + window.scrollY - 10 + "px";
    else if (this.placement.endsWith("Bottom")) tip.style.top = rect.bottom + window.scrollY + 10 - size.height + "px";
    else if (this.placement.endsWith("Left")) tip.style.left = rect.left + window.scrollX - 10 + "px";
    else if (this.placement.endsWith("Right")) tip.style.left = rect.right + window.scrollX + 10 - size.width + "px";
  }

  reposition(): void {
    if (!this.isShown || !this.target) return;
    const popover = ($(this.target) as any).data("bs.popover");
    if (!popover) return;
    popover.applyPlacement(popover.getCalculatedOffset(/^(left|right|top|bottom)/.exec(this.placement)![1], popover.getPosition(), popover.$tip[0].offsetWidth, popover.$tip[0].offsetHeight), this.placement.replace(/(Top|Bottom|Left|Right)$/, ""));
    this.tip()?.classList.add(this.placement);
    this.alignToThird(this.target.getBoundingClientRect());
  }

  hide(): void {
    if (!this.isShown) return;
    this.isShown = false;
    OVEscapeKey.closed(this.el);
    this.view?.commitChanges();
    this.backdrop?.remove();
    this.backdrop = null;
    if (this.target) {
      const $target = $(this.target) as any;
      $target.popover("destroy");
      this.tip()?.remove();
    }
    this.el.remove();
    this.target = null;
    OVOpenPanels.closed();
    this.trigger("popover:hidden", this);
  }
}
