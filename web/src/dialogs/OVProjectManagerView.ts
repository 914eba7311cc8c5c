// "Manage Sync Projects": the outside projects this timeline was kept in step with. A row can be
// forgotten, previewed, revealed in its folder or opened.
import { escapeHtml } from "../utilities/OVUtilities";
import { OVPromptView, sendToNative } from "./OVPromptView";

export interface OVSyncProjectEntry {
  id: unknown;
  name: string;
  fullPath: string;
  openDisabled?: boolean;
}

const kButtons: { kind: string; title: string; icon: string }[] = [
  { kind: "quicklook", title: "Quicklook Document", icon: "fa fa-eye" },
  { kind: "reveal", title: "Open Folder Location", icon: "fa fa-folder-open-o" },
  { kind: "open", title: "Open Document", icon: "fa fa-external-link" },
];

export class OVProjectManagerView extends OVPromptView {
  projects: OVSyncProjectEntry[] = [];
  private list: HTMLElement;

  constructor(element: HTMLElement) {
    super(element, '<ul class="syncLinkList"></ul>', '<button type="button" class="btn btn-primary" data-dismiss="modal">Done</button>');
    this.find(".modal-dialog").classList.add("ovSmallPrompt");
    this.setWindowTitle("Manage Sync Projects");
    this.list = this.find(".syncLinkList");
    this.list.addEventListener("click", (event) => this.clicked(event));
  }

  protected mainField(): null {
    return null;
  }

  protected submit(): void {}

  setProjects(projects: unknown): void {
    this.projects = Array.isArray(projects) ? (projects as OVSyncProjectEntry[]) : [];
    this.render();
  }

  // Row ids are positions; the calls send the project's own id.
  private render(): void {
    this.list.replaceChildren();
    if (this.projects.length === 0) {
      const empty = document.createElement("li");
      empty.className = "syncLinkEmpty";
      empty.textContent = "Not linked to any items";
      this.list.append(empty);
      return;
    }
    this.projects.forEach((project, position) => {
      const row = document.createElement("li");
      row.className = "syncLinkRow";
      row.dataset.itemId = String(position);
      const path = String(project.fullPath ?? "");
      let html = '<button type="button" class="btn btn-link syncLinkButton" data-button="remove" title="Remove Link"><i class="fa fa-minus-circle"></i></button>';
      html += '<span class="syncLinkTitle">' + escapeHtml(project.name ?? "") + "</span>";
      html += '<span class="syncLinkExtra">' + escapeHtml(path) + "</span>";
      if (path) {
        for (const button of kButtons) {
          const disabled = button.kind === "open" && project.openDisabled === true;
          html += '<button type="button" class="btn btn-link syncLinkButton" data-button="' + button.kind + '" title="' + button.title + '"' + (disabled ? " disabled" : "") + '><i class="' + button.icon + '"></i></button>';
        }
      }
      row.innerHTML = html;
      this.list.append(row);
    });
  }

  private clicked(event: Event): void {
    const button = (event.target as HTMLElement).closest<HTMLButtonElement>(".syncLinkButton");
    const row = button?.closest<HTMLElement>(".syncLinkRow");
    if (!button || !row || button.disabled) return;
    const position = Number(row.dataset.itemId);
    if (!Number.isInteger(position) || position < 0 || position >= this.projects.length) return;
    const project = this.projects[position];
    const path = String(project.fullPath ?? "");
    switch (button.dataset.button) {
      case "remove":
        sendToNative("forgetSyncProject", project.id);
        break;
      case "quicklook":
        sendToNative("quicklookSingleFile", path, "");
        break;
      case "reveal":
        sendToNative("revealExternalLink", path);
        break;
      case "open":
        sendToNative("openExternalLink", path, false);
        break;
    }
  }
}
