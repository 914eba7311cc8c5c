// The base of the touch-style views: settings from the view's defaults, styles, classes and
// sub-views placed under selectors of the view's own markup.
import { OVEventSource } from "./OVEventSource";

export type OVSubview = OVBaseView | OVBaseView[];

export class OVBaseView extends OVEventSource {
  el: HTMLElement;
  settings: Record<string, any>;
  styles: Record<string, string> = {};
  classes: string[];
  subviews = new Map<string, OVSubview>();
  inserted: OVBaseView[] = [];
  parentView: OVBaseView | null = null;

  constructor(settings: Record<string, any> = {}, tagName = "div") {
    super();
    this.el = document.createElement(tagName);
    this.settings = { ...this.defaults(), ...settings };
    this.classes = this.className() ? [this.className()] : [];
  }

  protected defaults(): Record<string, any> {
    return {};
  }

  protected className(): string {
    return "";
  }

  // The view's own markup. Views that show model text put it in afterwards as text.
  protected template(): string {
    return "";
  }

  customize(settings: Record<string, any>): this {
    Object.assign(this.settings, settings);
    return this;
  }

  updateStyles(styles: Record<string, string>): void {
    Object.assign(this.styles, styles);
    this.applyStyles();
  }

  addClass(name: string): void {
    if (!this.classes.includes(name)) this.classes.push(name);
    this.el.classList.add(name);
  }

  removeClass(name: string): void {
    this.classes = this.classes.filter((c) => c !== name);
    this.el.classList.remove(name);
  }

  assignSubview(view: OVSubview, selector?: string): void {
    if (!selector) {
      console.log("ERROR: Cannot assignSubview without selector... if you want a child under the main el, call insertSubviews");
      return;
    }
    for (const v of Array.isArray(view) ? view : [view]) v.parentView = this;
    this.subviews.set(selector, view);
  }

  insertSubviews(views: OVBaseView | OVBaseView[]): void {
    for (const view of Array.isArray(views) ? views : [views]) {
      view.parentView = this;
      this.inserted.push(view);
    }
  }

  removeSubviews(selector: string): void {
    const views = this.subviews.get(selector);
    if (!views) return;
    for (const view of Array.isArray(views) ? views : [views]) view.el.remove();
    this.subviews.delete(selector);
  }

  clearSubviews(): void {
    for (const selector of [...this.subviews.keys()]) this.removeSubviews(selector);
    for (const view of this.inserted) view.el.remove();
    this.inserted = [];
  }

  private applyStyles(): void {
    for (const [name, value] of Object.entries(this.styles)) this.el.style.setProperty(name, value);
  }

  render(): this {
    this.el.innerHTML = this.template();
    this.el.className = this.classes.join(" ");
    this.applyStyles();
    this.afterTemplate();
    for (const [selector, views] of this.subviews) {
      const holder = this.el.querySelector(selector);
      if (!holder) continue;
      for (const view of Array.isArray(views) ? views : [views]) holder.append(view.render().el);
    }
    for (const view of this.inserted) this.el.append(view.render().el);
    this.trigger("view:resize", this);
    return this;
  }

  // Fills the fresh markup (texts, rows) before sub-views go in.
  protected afterTemplate(): void {}

  preferredHeight(): number {
    return this.el.scrollHeight;
  }

  commitChanges(): void {
    for (const views of this.subviews.values()) for (const view of Array.isArray(views) ? views : [views]) view.commitChanges();
    for (const view of this.inserted) view.commitChanges();
  }
}
