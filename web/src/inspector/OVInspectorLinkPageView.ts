// The "Links" tab: the image, attachments, external links and sync links of the selection, with
// the popover form that adds and edits links.
import { el, sendToNative, mainApp } from "./OVInspectorBridge";
import { inspectorIcon } from "./OVInspectorIcons";
import { OVInspectorListView } from "./OVInspectorListView";
import type { OVInspectorModel, OVRecord } from "./OVInspectorModel";
import { OVInspectorPopoverForm } from "./OVInspectorPopoverForm";

export class OVInspectorLinkPageView {
  element: HTMLElement;
  imageWell: HTMLElement;
  imageRemove: HTMLButtonElement;
  imageAdd: HTMLButtonElement;
  attachmentList: OVInspectorListView;
  linkList: OVInspectorListView;
  syncList: OVInspectorListView;

  form: OVInspectorPopoverForm;
  titleInput: HTMLInputElement;
  linkInput: HTMLInputElement;
  browseButton: HTMLButtonElement;
  deleteButton: HTMLButtonElement;
  okButton: HTMLButtonElement;
  editingLinkId: string | null = null;
  private formIds = "";

  constructor(private model: OVInspectorModel) {
    this.element = el("div", "ovInspectorPage ovInspectorLinkPage");
    const section = (label: string, control: HTMLElement, className: string) => {
      const row = el("div", "ovInspectorField " + className);
      row.append(el("label", "ovInspectorLabel", label), control);
      return row;
    };

    this.imageWell = el("div", "ovInspectorImageWell");
    this.imageRemove = el("button", "ovInspectorListButton ovInspectorImageRemove");
    this.imageRemove.setAttribute("type", "button");
    this.imageRemove.title = "Delete";
    this.imageRemove.append(inspectorIcon("delete"));
    this.imageAdd = el("button", "ovInspectorListButton ovInspectorImageAdd");
    this.imageAdd.setAttribute("type", "button");
    this.imageAdd.title = "Add";
    this.imageAdd.append(inspectorIcon("add"));
    this.imageRemove.addEventListener("click", () => {
      if (this.enabled() && this.image()) sendToNative("selectedEventsRemoveImage", this.ids());
    });
    this.imageAdd.addEventListener("click", () => {
      if (this.enabled() && !this.image()) sendToNative("selectedEventsBrowseForImage", this.ids());
    });

    this.attachmentList = new OVInspectorListView(
      "attachments",
      "attachment",
      {
        quicklook: (_l, id) => this.quicklook(this.attachments(), id),
        open: (_l, id) => sendToNative("openExternalLink", this.find(this.attachments(), id)?.filepath ?? "", false),
        remove: (_l, id) => sendToNative("selectedEventsRemoveAttachment", this.ids(), id),
        add: () => sendToNative("selectedEventsBrowseForAttachment", this.ids()),
      },
      { addButton: true },
    );
    this.linkList = new OVInspectorListView(
      "externalLinks",
      "externalLink",
      {
        edit: (_l, id, button) => this.openForm(id, button),
        quicklook: (_l, id) => this.quicklook(this.links(), id),
        reveal: (_l, id) => sendToNative("revealExternalLink", this.find(this.links(), id)?.filepath ?? ""),
        open: (_l, id) => {
          const link = this.find(this.links(), id);
          if (link) sendToNative("openExternalLink", String(link.filepath ?? ""), link.isWebLink === true);
        },
        add: (_l, _id, button) => this.openForm(null, button),
      },
      { addButton: true },
    );
    this.syncList = new OVInspectorListView(
      "syncItems",
      "syncLink",
      {
        remove: (_l, id) => sendToNative("selectedEventsRemoveSyncLinkForProject", this.ids(), this.syncItems()[Number(id)]?.projectSyncId ?? ""),
        quicklook: (_l, id) => sendToNative("quicklookSingleFile", String(this.syncItems()[Number(id)]?.quicklookPath ?? ""), ""),
        open: (_l, id) => sendToNative("openExternalLink", String(this.syncItems()[Number(id)]?.openPath ?? ""), true),
      },
      { emptyText: "Not linked to any items" },
    );

    this.element.append(
      section("Image", this.imageWell, "ovInspectorImage"),
      section("Attachments", this.attachmentList.element, "ovInspectorAttachments"),
      section("Links", this.linkList.element, "ovInspectorLinks"),
      section("Sync", this.syncList.element, "ovInspectorSync"),
    );

    this.form = new OVInspectorPopoverForm("ovLinkForm");
    this.form.setTitle("Add External Link");
    this.titleInput = el("input", "ovInspectorInput ovLinkTitle");
    this.titleInput.type = "text";
    this.linkInput = el("input", "ovInspectorInput ovLinkPath");
    this.linkInput.type = "text";
    this.linkInput.placeholder = "Type URL or file path";
    this.browseButton = el("button", "ovInspectorButton ovLinkBrowse", "Browse for file");
    this.browseButton.setAttribute("type", "button");
    this.deleteButton = el("button", "ovInspectorButton ovLinkDelete", "Delete Link");
    this.deleteButton.setAttribute("type", "button");
    this.okButton = el("button", "ovInspectorButton ovInspectorOk", "OK");
    this.okButton.setAttribute("type", "button");
    const buttons = el("div", "ovInspectorPopoverButtons");
    buttons.append(this.deleteButton, this.okButton);
    this.form.body.append(section("Title", this.titleInput, "ovLinkTitleRow"), section("Link", this.linkInput, "ovLinkPathRow"), this.browseButton, buttons);
    this.browseButton.addEventListener("click", () => sendToNative("selectedEventsBrowseExternalLink", this.formIds || this.ids()));
    this.deleteButton.addEventListener("click", () => {
      const id = this.editingLinkId;
      this.form.hide();
      if (id) sendToNative("selectedEventsRemoveExternalLink", this.formIds, id);
    });
    this.okButton.addEventListener("click", () => this.submitForm());
    this.form.body.addEventListener("submit", () => this.submitForm());
    for (const input of [this.titleInput, this.linkInput])
      input.addEventListener("keydown", (event) => {
        if (event.key === "Enter") {
          event.preventDefault();
          this.submitForm();
        }
      });
  }

  private ids(): string {
    return this.model.eventIds().join(",");
  }

  private enabled(): boolean {
    return this.model.isEnabled();
  }

  private image(): OVRecord | null {
    const image = this.model.eventData().image;
    return image && typeof image === "object" ? image : null;
  }

  private attachments(): OVRecord[] {
    const list = this.model.eventData().attachments;
    return Array.isArray(list) ? list : [];
  }

  private links(): OVRecord[] {
    const list = this.model.eventData().externalLinks;
    return Array.isArray(list) ? list : [];
  }

  private syncItems(): OVRecord[] {
    const list = this.model.eventData().syncItems;
    return Array.isArray(list) ? list : [];
  }

  private find(list: OVRecord[], id: string): OVRecord | undefined {
    return list.find((item) => String(item.linkId) === id);
  }

  private quicklook(list: OVRecord[], id: string): void {
    const index = list.findIndex((item) => String(item.linkId) === id);
    if (index >= 0) sendToNative("quicklookExternalLinkGroup", JSON.stringify(list), index);
  }

  refresh(): void {
    const enabled = this.enabled();
    const image = this.image();
    if (image) {
      const img = el("img", "ovInspectorThumbnail");
      img.src = String(image.thumbnailPath ?? "");
      img.alt = "";
      this.imageWell.replaceChildren(img, this.imageRemove);
    } else {
      this.imageWell.replaceChildren(this.imageAdd);
    }
    this.imageRemove.disabled = !enabled;
    this.imageAdd.disabled = !enabled;

    this.attachmentList.setItems(this.attachments().map((a) => ({ id: String(a.linkId), title: String(a.description ?? "") })));
    this.linkList.setItems(
      this.links().map((l) => ({ id: String(l.linkId), title: String(l.description ?? ""), extra: String(l.filepath ?? ""), disabledButtons: l.isWebLink === true ? ["reveal" as const] : [] })),
    );
    this.syncList.setItems(
      this.syncItems().map((s, index) => ({
        id: String(index),
        title: String(s.itemName ?? ""),
        extra: String(s.projectName ?? ""),
        buttons: [...(s.quicklookPath ? ["quicklook" as const] : []), ...(s.openPath ? ["open" as const] : []), "remove" as const],
        disabledButtons: s.removeDisabled === true ? ["remove" as const] : [],
      })),
    );
    for (const list of [this.attachmentList, this.linkList, this.syncList]) list.setDisabled(!enabled);
  }

  physicalScaleFactor(): number {
    return Number(mainApp()?.timelineView?.physicalScaleFactor) || 1;
  }

  openForm(linkId: string | null, anchor: HTMLElement): void {
    this.editingLinkId = linkId;
    this.formIds = this.ids();
    const link = linkId ? this.find(this.links(), linkId) : undefined;
    this.titleInput.value = link ? String(link.description ?? "") : "";
    this.linkInput.value = link ? String(link.filepath ?? "") : "";
    this.deleteButton.style.display = linkId ? "" : "none";
    this.form.showAt(anchor, this.physicalScaleFactor());
  }

  // Native code fills the path after "Browse for file".
  setLinkPath(path: string): void {
    this.linkInput.value = path;
  }

  private submitForm(): void {
    if (!this.form.isShown) return;
    const path = this.linkInput.value.trim();
    const title = this.titleInput.value.trim() || path;
    const editing = this.editingLinkId;
    this.form.hide();
    if (path === "") return;
    if (editing) sendToNative("selectedEventsEditExternalLink", this.formIds, editing, path, title);
    else sendToNative("selectedEventsAddExternalLink", this.formIds, path, title);
  }
}
