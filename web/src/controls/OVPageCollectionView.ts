// Pages that slide in from the right and back, with a back button and an optional Done button.
import { OVBaseView } from "./OVBaseView";
import { OVCursorBugFix } from "./OVCursorBugFix";

export interface OVPage {
  id: string;
  title?: string;
  control?: OVBaseView;
  enableDone?: boolean;
  enableBack?: boolean;
  enableNavigation?: boolean;
  [setting: string]: unknown;
}

export class OVPageCollectionView extends OVBaseView {
  pages: OVPage[] = [];
  private history: string[] = [];
  private current: string | null = null;
  private holders = new Map<string, HTMLElement>();
  private header: HTMLElement | null = null;

  protected override defaults(): Record<string, any> {
    return {
      height: "35.0rem",
      width: "34.5rem",
      showDone: false,
      doneText: "Done",
      showBack: true,
      backText: null,
      showBackAsCancel: false,
      cancelHasArrow: false,
      backColorDestructive: false,
      enableNavigation: true,
    };
  }

  protected override className(): string {
    return "iosPageCollection";
  }

  setPages(pages: OVPage[]): void {
    this.pages = pages.slice();
    this.history = [];
    this.current = pages[0]?.id ?? null;
    this.render();
  }

  addPage(page: OVPage): void {
    this.pages.push(page);
    if (this.current === null) this.current = page.id;
    this.render();
  }

  updatePage(page: OVPage): void {
    const at = this.pages.findIndex((p) => p.id === page.id);
    if (at < 0) return;
    this.pages[at] = { ...this.pages[at], ...page };
    this.render();
  }

  setFirstPage(id: string): void {
    this.history = [];
    this.current = id;
    this.render();
  }

  currentPageId(): string | null {
    return this.current;
  }

  private page(id: string | null): OVPage | undefined {
    return this.pages.find((p) => p.id === id);
  }

  // A page's own setting, else the collection's.
  settingOfPage(id: string | null, name: string): unknown {
    const own = this.page(id)?.[name];
    return own !== undefined ? own : this.settings[name];
  }

  private navigationEnabled(): boolean {
    const own = this.page(this.current)?.enableNavigation;
    if (own !== undefined) return own;
    return this.settings.enableNavigation !== false;
  }

  private buttonEnabled(name: "enableDone" | "enableBack"): boolean {
    const own = this.page(this.current)?.[name];
    if (own !== undefined) return own;
    if (this.settings[name] !== undefined) return !!this.settings[name];
    return this.navigationEnabled();
  }

  backText(): string {
    const page = this.page(this.current);
    if (typeof page?.backText === "string") return page.backText;
    if (typeof this.settings.backText === "string") return this.settings.backText;
    const previous = this.page(this.history[this.history.length - 1] ?? null);
    return previous?.title ?? "Back";
  }

  moveToFirst(): void {
    if (!this.navigationEnabled() || this.pages.length === 0) return;
    this.history = [];
    this.becomeCurrent(this.pages[0].id, "page:back");
  }

  moveForward(id: string): void {
    if (!this.navigationEnabled() || !this.page(id) || this.current === null) return;
    this.history.push(this.current);
    this.becomeCurrent(id, "page:forward");
  }

  moveBack(): void {
    if (!this.navigationEnabled()) return;
    if (this.history.length === 0) {
      if (this.settingOfPage(this.current, "showBackAsCancel")) this.trigger("page:cancel", this.current);
      else console.log("Error: moveBack called on first page without cancel enabled");
      return;
    }
    this.becomeCurrent(this.history.pop()!, "page:back");
  }

  done(): void {
    if (!this.buttonEnabled("enableDone")) return;
    this.commitChanges();
    this.trigger("page:commit", this.current);
    this.trigger("page:done", this.current);
  }

  private becomeCurrent(id: string, event: string): void {
    const from = this.current;
    this.page(from)?.control?.commitChanges();
    this.current = id;
    this.placePages();
    this.renderHeader();
    this.trigger(event, id, from);
    OVCursorBugFix.runDuringAnimation();
  }

  protected override afterTemplate(): void {
    this.el.style.height = this.settings.height;
    this.el.style.width = this.settings.width;
    this.header = document.createElement("div");
    this.header.className = "iosPageHeader";
    this.el.append(this.header);
    const holder = document.createElement("div");
    holder.className = "iosPageHolder";
    this.holders.clear();
    for (const page of this.pages) {
      const element = document.createElement("div");
      element.className = "iosPage";
      element.dataset.page = page.id;
      if (page.control) element.append(page.control.render().el);
      this.holders.set(page.id, element);
      holder.append(element);
    }
    this.el.append(holder);
    this.placePages();
    this.renderHeader();
  }

  private placePages(): void {
    for (const [id, element] of this.holders) {
      element.classList.remove("history", "current", "future");
      element.classList.add(id === this.current ? "current" : this.history.includes(id) ? "history" : "future");
    }
  }

  private renderHeader(): void {
    if (!this.header) return;
    this.header.replaceChildren();
    const page = this.page(this.current);
    const showBack = this.history.length > 0 ? this.settingOfPage(this.current, "showBack") !== false : !!this.settingOfPage(this.current, "showBackAsCancel");
    if (showBack) {
      const back = document.createElement("button");
      back.type = "button";
      back.className = "iosPageBack" + (this.settingOfPage(this.current, "backColorDestructive") ? " destructive" : "");
      back.textContent = this.backText();
      back.disabled = !this.buttonEnabled("enableBack");
      back.addEventListener("click", () => this.moveBack());
      this.header.append(back);
    }
    const title = document.createElement("div");
    title.className = "iosPageTitle";
    title.textContent = page?.title ?? "";
    this.header.append(title);
    if (this.settingOfPage(this.current, "showDone")) {
      const done = document.createElement("button");
      done.type = "button";
      done.className = "iosPageDone";
      done.textContent = String(this.settingOfPage(this.current, "doneText"));
      done.disabled = !this.buttonEnabled("enableDone");
      done.addEventListener("click", () => this.done());
      this.header.append(done);
    }
  }
}
