// "Tag Manager": the document's tags as tokens. Removing a token removes the tag from every
// event; editing one renames it everywhere. New tags are made in the inspector, not here.
import $ from "jquery";
import { loadTokenfield } from "../controls/OVTokenfield";
import { OVPromptView, sendToNative } from "./OVPromptView";

export class OVTagManagerView extends OVPromptView {
  tags: string[] = [];
  private field: HTMLInputElement;
  private loading = false;
  private editing: string | null = null;

  constructor(element: HTMLElement) {
    super(
      element,
      "<p>Delete or rename existing tags to apply those changes to all associated events.</p>" +
        '<div class="form-group tagHolder"><input type="text" class="form-control tagField"></div>' +
        "<p>Note: new tags can only be created in the Inspector.</p>",
      '<button type="button" class="btn btn-primary" data-dismiss="modal">Done</button>',
    );
    this.find(".modal-dialog").classList.add("ovSmallPrompt");
    this.setWindowTitle("Tag Manager");
    this.field = this.find(".tagField");
  }

  protected mainField(): null {
    return null;
  }

  protected submit(): void {}

  setTags(tags: unknown): void {
    loadTokenfield();
    this.tags = Array.isArray(tags) ? tags.map(String) : [];
    const $field = $(this.field) as any;
    if ($field.data("bs.tokenfield")) {
      $field.tokenfield("destroy");
      this.field = this.find(".tagField");
    }
    const $fresh = $(this.field) as any;
    this.loading = true;
    $fresh.off(".ovTags");
    $fresh.on("tokenfield:createtoken.ovTags", (event: any) => this.creating(event));
    $fresh.on("tokenfield:createdtoken.ovTags", (event: any) => this.created(event));
    $fresh.on("tokenfield:edittoken.ovTags", (event: any) => {
      this.editing = String(event.attrs.value);
    });
    $fresh.on("tokenfield:removedtoken.ovTags", (event: any) => this.removed(event));
    $fresh.tokenfield({ tokens: this.tags, createTokensOnBlur: true });
    this.loading = false;
  }

  // A token is accepted only while a tag is edited, and only as its old text or as a text that
  // is no other tag.
  private creating(event: any): void {
    if (this.loading) return;
    const text = String(event.attrs.value);
    if (this.editing === null || (text !== this.editing && this.tags.includes(text))) event.preventDefault();
  }

  private created(event: any): void {
    if (this.loading || this.editing === null) return;
    const old = this.editing;
    const text = String(event.attrs.value);
    this.editing = null;
    if (text === old) return;
    this.tags = this.tags.map((tag) => (tag === old ? text : tag));
    sendToNative("editTagInAllEvents", text, old);
  }

  private removed(event: any): void {
    const removed = Array.isArray(event.attrs) ? event.attrs : [event.attrs];
    for (const attrs of removed) {
      const tag = String(attrs.value);
      this.tags = this.tags.filter((t) => t !== tag);
      sendToNative("removeTagFromAllEvents", tag);
    }
  }

  tokenTexts(): string[] {
    return Array.from(this.element.querySelectorAll(".token .token-label")).map((label) => label.textContent ?? "");
  }
}
