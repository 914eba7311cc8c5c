// The "Notifications" panel: the document's onboarding suggestions and its reminders (to-dos),
// with a second page that explains one suggestion. Every change goes to native code; the lists
// are drawn again from the timeline's "todos" and "suggestions" when an update changes them.
import { OVOpenPanels } from "../controls/OVOpenPanels";
import { sendToNative } from "../dialogs/OVPromptView";
import { OVOnboardSuggestions, OVSuggestion } from "./OVOnboardSuggestions";
import { OVEscapeKey } from "../controls/OVEscapeKey";

export const kPageReturnMilliseconds = 250;

interface Todo {
  id: string;
  text: string;
  complete: boolean;
}

interface ListedSuggestion {
  id: string;
  complete: boolean;
}

interface TimelineLike {
  get(key: string): unknown;
  on?(events: string, handler: () => void): unknown;
}

function make<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, text?: string): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
}

export class OVNotificationManager {
  timeline: TimelineLike;
  element: HTMLElement;
  isShown = false;
  editMode = false;
  page: "notifications" | "info" = "notifications";
  private selectedTodos = new Set<string>();
  private selectedSuggestions = new Set<string>();
  private leftButton: HTMLButtonElement;
  private rightButton: HTMLButtonElement;
  private title: HTMLElement;
  private mainPage: HTMLElement;
  private infoPage: HTMLElement;
  private refreshTimer: ReturnType<typeof setTimeout> | null = null;
  private returnTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(timeline: unknown) {
    this.timeline = timeline as TimelineLike;
    this.element = make("div", "ovNotifications");
    this.element.style.display = "none";
    const header = make("div", "ovNotificationsHeader");
    this.leftButton = make("button", "btn-link leftButton");
    this.leftButton.type = "button";
    this.title = make("span", "ovNotificationsTitle", "Notifications");
    this.rightButton = make("button", "btn-link rightButton");
    this.rightButton.type = "button";
    header.append(this.leftButton, this.title, this.rightButton);
    this.mainPage = make("div", "ovNotificationsPage mainPage");
    this.infoPage = make("div", "ovNotificationsPage infoPage");
    this.element.append(header, this.mainPage, this.infoPage);
    this.leftButton.addEventListener("click", () => this.leftClicked());
    this.rightButton.addEventListener("click", () => this.rightClicked());
    document.body.append(this.element);
    this.timeline.on?.("change:todos change:suggestions", () => this.refreshSoon());
    this.render();
  }

  private todos(): Todo[] {
    const list = this.timeline.get("todos");
    return Array.isArray(list) ? (list as Todo[]) : [];
  }

  private listedSuggestions(): ListedSuggestion[] {
    const list = this.timeline.get("suggestions");
    return Array.isArray(list) ? (list as ListedSuggestion[]) : [];
  }

  // The suggestions the table knows; an id it does not know is not listed.
  shownSuggestions(): { listed: ListedSuggestion; suggestion: OVSuggestion }[] {
    const shown: { listed: ListedSuggestion; suggestion: OVSuggestion }[] = [];
    for (const listed of this.listedSuggestions()) {
      const suggestion = OVOnboardSuggestions.get(String(listed.id));
      if (suggestion) shown.push({ listed, suggestion });
    }
    return shown;
  }

  show(): void {
    if (this.returnTimer) {
      clearTimeout(this.returnTimer);
      this.returnTimer = null;
    }
    if (!this.isShown) {
      this.isShown = true;
      this.element.style.display = "";
      OVOpenPanels.opened();
      OVEscapeKey.opened(this.element, () => this.hide());
    }
    this.render();
  }

  hide(): void {
    if (!this.isShown) return;
    this.isShown = false;
    this.element.style.display = "none";
    this.editMode = false;
    this.selectedTodos.clear();
    this.selectedSuggestions.clear();
    OVOpenPanels.closed();
    OVEscapeKey.closed(this.element);
    this.returnTimer = setTimeout(() => {
      this.returnTimer = null;
      this.page = "notifications";
      this.render();
    }, kPageReturnMilliseconds);
  }

  private refreshSoon(): void {
    if (this.refreshTimer) clearTimeout(this.refreshTimer);
    this.refreshTimer = setTimeout(() => {
      this.refreshTimer = null;
      this.render();
    }, 0);
  }

  private leftClicked(): void {
    if (this.page === "info") {
      this.page = "notifications";
      this.render();
      return;
    }
    if (!this.editMode) {
      this.editMode = true;
      this.render();
      return;
    }
    const todos = [...this.selectedTodos];
    const suggestions = [...this.selectedSuggestions];
    if (todos.length > 0) sendToNative("deleteTodos", todos.join(","));
    if (suggestions.length > 0) sendToNative("deleteSuggestions", suggestions.join(","));
    this.selectedTodos.clear();
    this.selectedSuggestions.clear();
    this.render();
  }

  private rightClicked(): void {
    if (this.editMode) {
      this.editMode = false;
      this.selectedTodos.clear();
      this.selectedSuggestions.clear();
      this.render();
      return;
    }
    this.hide();
  }

  openSuggestion(id: string): void {
    const suggestion = OVOnboardSuggestions.get(id);
    if (!suggestion) return;
    this.page = "info";
    this.infoPage.replaceChildren();
    if (suggestion.description) this.infoPage.append(make("p", "suggestionDescription", suggestion.description));
    this.infoPage.append(make("h5", "stepsHeading", "Steps to complete"));
    const steps = make("ol", "suggestionSteps");
    for (const step of suggestion.desktopSteps) steps.append(make("li", "", step));
    this.infoPage.append(steps);
    this.render();
  }

  render(): void {
    const info = this.page === "info";
    this.mainPage.style.display = info ? "none" : "";
    this.infoPage.style.display = info ? "" : "none";
    this.title.textContent = info ? "Suggestion Info" : "Notifications";
    this.leftButton.textContent = info ? "Back" : this.editMode ? "Delete" : "Edit";
    this.leftButton.classList.toggle("destructive", !info && this.editMode);
    this.rightButton.textContent = this.editMode && !info ? "Done" : "Close";
    if (!info) this.renderMain();
  }

  private renderMain(): void {
    this.mainPage.replaceChildren();
    const shown = this.shownSuggestions();
    if (shown.length > 0) {
      const section = make("div", "suggestionsSection");
      section.append(make("h5", "sectionHeading", "Suggestions"));
      const list = make("ul", "suggestionList");
      for (const { listed, suggestion } of shown) {
        const row = make("li", "suggestionRow");
        row.dataset.id = suggestion.id;
        row.classList.toggle("complete", !!listed.complete);
        row.classList.toggle("selected", this.selectedSuggestions.has(suggestion.id));
        if (listed.complete) row.append(make("span", "tick", "\u2713"));
        row.append(make("span", "suggestionTitle", suggestion.title));
        const chevron = make("button", "chevron", "\u203a");
        chevron.type = "button";
        chevron.addEventListener("click", (event) => {
          event.stopPropagation();
          this.openSuggestion(suggestion.id);
        });
        row.append(chevron);
        row.addEventListener("click", () => {
          if (this.editMode) this.toggle(this.selectedSuggestions, suggestion.id);
          else this.openSuggestion(suggestion.id);
        });
        list.append(row);
      }
      section.append(list);
      if (!this.editMode && shown.every(({ listed }) => listed.complete)) {
        const clear = make("button", "btn-link clearListButton", "Clear list");
        clear.type = "button";
        clear.addEventListener("click", () => sendToNative("deleteSuggestions", this.listedSuggestions().map((s) => s.id).join(",")));
        section.append(clear);
      }
      this.mainPage.append(section);
    }

    const section = make("div", "remindersSection");
    section.append(make("h5", "sectionHeading", "Reminders"));
    const list = make("ul", "todoList");
    const todos = this.todos();
    todos.forEach((todo, index) => list.append(this.todoRow(todo, index, todos.length)));
    const entry = make("li", "todoEntryRow");
    const input = make("input", "todoEntry");
    input.type = "text";
    input.placeholder = "Tap to add item";
    input.addEventListener("keydown", (event) => {
      if (event.key !== "Enter") return;
      event.preventDefault();
      const text = input.value.trim();
      if (text === "") return;
      input.value = "";
      sendToNative("addTodo", text);
    });
    entry.append(input, make("span", "todoHint", "Type text and hit enter"));
    list.append(entry);
    section.append(list);
    if (!this.editMode && todos.some((todo) => todo.complete)) {
      const clear = make("button", "btn-link clearCompletedButton", "Clear completed");
      clear.type = "button";
      clear.addEventListener("click", () => sendToNative("deleteTodos", todos.filter((t) => t.complete).map((t) => t.id).join(",")));
      section.append(clear);
    }
    this.mainPage.append(section);
  }

  private todoRow(todo: Todo, index: number, count: number): HTMLElement {
    const row = make("li", "todoRow");
    row.dataset.id = todo.id;
    row.classList.toggle("complete", !!todo.complete);
    row.classList.toggle("selected", this.selectedTodos.has(todo.id));
    const box = make("input", "todoComplete");
    box.type = "checkbox";
    box.checked = !!todo.complete;
    box.disabled = this.editMode;
    box.addEventListener("change", () => sendToNative("markTodo", todo.id, box.checked));
    const text = make("input", "todoText");
    text.type = "text";
    text.value = todo.text;
    text.disabled = !!todo.complete || this.editMode;
    text.addEventListener("change", () => {
      if (text.value === "") sendToNative("deleteTodo", todo.id);
      else sendToNative("editTodo", todo.id, text.value);
    });
    row.append(box, text);
    const up = make("button", "moveTodoUp", "\u25b4");
    up.type = "button";
    up.disabled = index === 0 || this.editMode;
    up.addEventListener("click", () => sendToNative("moveTodo", todo.id, index - 1));
    const down = make("button", "moveTodoDown", "\u25be");
    down.type = "button";
    down.disabled = index === count - 1 || this.editMode;
    down.addEventListener("click", () => sendToNative("moveTodo", todo.id, index + 1));
    row.append(up, down);
    row.addEventListener("click", () => {
      if (this.editMode) this.toggle(this.selectedTodos, todo.id);
    });
    return row;
  }

  private toggle(set: Set<string>, id: string): void {
    if (set.has(id)) set.delete(id);
    else set.add(id);
    this.render();
  }
}
