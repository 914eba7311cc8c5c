// "Manage Sync Projects": the outside projects this timeline was kept in step with, in the
// inspector's list of sync links. A row can be forgotten, previewed, revealed in its folder or
// opened.
import { OVInspectorListView, type OVInspectorListButton, type OVInspectorListItem } from "../inspector/OVInspectorListView";
import { OVPromptView, sendToNative } from "./OVPromptView";

export interface OVSyncProjectEntry {
  id: unknown;
  name: string;
  fullPath: string;
  openDisabled?: boolean;
}

const kPathButtons: OVInspectorListButton[] = ["quicklook", "reveal", "open"];

export class OVProjectManagerView extends OVPromptView {
  projects: OVSyncProjectEntry[] = [];
  list: OVInspectorListView;

  constructor(element: HTMLElement) {
    super(element, '<div class="syncProjectList"></div>', '<button type="button" class="btn btn-primary" data-dismiss="modal">Done</button>');
    this.setWindowTitle("Manage Sync Projects");
    this.find(".modal-dialog").classList.add("ovEditorDialog", "ovFormDialog");
    this.list = new OVInspectorListView(
      "syncProjects",
      "syncLink",
      {
        remove: (_list, id) => this.act(id, (project) => sendToNative("forgetSyncProject", project.id)),
        quicklook: (_list, id) => this.act(id, (project) => sendToNative("quicklookSingleFile", project.fullPath, "")),
        reveal: (_list, id) => this.act(id, (project) => sendToNative("revealExternalLink", project.fullPath)),
        open: (_list, id) => this.act(id, (project) => sendToNative("openExternalLink", project.fullPath, false)),
      },
      { emptyText: "Not linked to any items" },
    );
    this.find(".syncProjectList").append(this.list.element);
  }

  protected mainField(): null {
    return null;
  }

  protected submit(): void {}

  setProjects(projects: unknown): void {
    this.projects = Array.isArray(projects) ? (projects as OVSyncProjectEntry[]) : [];
    this.list.setItems(this.projects.map((project, position) => projectRow(project, position)));
  }

  // Row ids are positions; the calls send the project's own id, and only for a row in the list.
  private act(rowId: string, call: (project: OVSyncProjectEntry & { fullPath: string }) => void): void {
    const position = Number(rowId);
    if (rowId === "" || !Number.isInteger(position) || position < 0 || position >= this.projects.length) return;
    const project = this.projects[position];
    call({ ...project, fullPath: String(project.fullPath ?? "") });
  }
}

function projectRow(project: OVSyncProjectEntry, position: number): OVInspectorListItem {
  const path = String(project.fullPath ?? "");
  return {
    id: String(position),
    title: String(project.name ?? ""),
    extra: path,
    leadingButton: "remove",
    buttons: path ? kPathButtons : [],
    disabledButtons: project.openDisabled === true ? ["open"] : [],
  };
}
