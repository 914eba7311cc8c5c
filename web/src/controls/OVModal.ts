// A touch-style modal: a backdrop holding one main view, slid in by the style sheet while it
// carries "showing".
import { OVBaseView } from "./OVBaseView";
import { OVOpenPanels } from "./OVOpenPanels";
import { OVEscapeKey } from "./OVEscapeKey";

export const kModalShowDelay = 10;
export const kModalDetachDelay = 500;
export const kModalTransition = 350;

export class OVModal extends OVBaseView {
  mainView: OVBaseView | null = null;
  isShown = false;
  private panel: HTMLElement;
  private detachTimer: ReturnType<typeof setTimeout> | null = null;
  private showTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(settings: Record<string, any> = {}) {
    super(settings);
    this.el.className = "iosModalBackdrop";
    this.panel = document.createElement("div");
    this.el.append(this.panel);
    this.el.addEventListener("click", (event) => {
      if (event.target === this.el && this.settings.hideOnBackdropClick) this.hide();
    });
  }

  protected override defaults(): Record<string, any> {
    return { height: "64.5rem", width: "21.6rem", placement: "right", heading: null, extraClasses: "", hideOnBackdropClick: false, transition: kModalTransition };
  }

  setMainView(view: OVBaseView): void {
    this.mainView = view;
    view.parentView = this;
  }

  private renderPanel(): void {
    this.panel.className = ["iosModal", this.settings.placement, this.settings.extraClasses].filter(Boolean).join(" ");
    this.panel.style.height = this.settings.height;
    this.panel.style.width = this.settings.width;
    this.panel.replaceChildren();
    if (this.settings.heading) {
      const heading = document.createElement("div");
      heading.className = "iosModalHeading";
      heading.textContent = String(this.settings.heading);
      this.panel.append(heading);
    }
    if (this.mainView) this.panel.append(this.mainView.render().el);
  }

  show(): void {
    if (this.detachTimer) {
      clearTimeout(this.detachTimer);
      this.detachTimer = null;
    }
    if (this.isShown) return;
    this.isShown = true;
    this.renderPanel();
    if (!this.el.isConnected) document.body.append(this.el);
    OVOpenPanels.opened();
    OVEscapeKey.opened(this.el, () => this.hide());
    this.showTimer = setTimeout(() => {
      this.showTimer = null;
      this.el.classList.add("showing");
      this.trigger("modal:shown", this);
    }, kModalShowDelay);
  }

  hide(): void {
    if (!this.isShown) return;
    this.isShown = false;
    if (this.showTimer) clearTimeout(this.showTimer);
    this.showTimer = null;
    this.mainView?.commitChanges();
    this.el.classList.remove("showing");
    OVOpenPanels.closed();
    OVEscapeKey.closed(this.el);
    this.detachTimer = setTimeout(() => {
      this.detachTimer = null;
      this.el.remove();
      this.trigger("modal:hidden", this);
    }, kModalDetachDelay);
  }

  scrollToTop(): void {
    this.panel.scrollTop = 0;
  }
}
