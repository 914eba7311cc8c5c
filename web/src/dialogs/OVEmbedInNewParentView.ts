// "Add New Parent Event": a new event that takes the selected events as its children, with a
// title, a colour and a parent of its own.
import { OVColorDropdown, OVColorRecord } from "../controls/OVColorDropdown";
import { OVSearchDropdown, OVSearchOption } from "../controls/OVSearchDropdown";
import type { OVEvent } from "../timeline/model/OVEvent";
import type { OVTimeline } from "../timeline/model/OVTimeline";
import { OVEmptyGuidString } from "../utilities/OVIds";
import { versionNumberCompare } from "../utilities/OVUtilities";
import { OVPromptView, sendToNative } from "./OVPromptView";

const kTitleFocusMilliseconds = 500;
const kTitleSelectMilliseconds = 501;
const kNoParent = "(No Parent)";

export interface OVEmbedSource {
  timeline: OVTimeline;
  colors: OVColorRecord[];
}

function predecessorIds(event: OVEvent): string[] {
  return Object.keys(event.get("dependencies") ?? {});
}

function parentIdOf(event: OVEvent): string {
  return String(event.get("parentId") ?? OVEmptyGuidString);
}

// The events that may become the new parent: none of the selected events, nothing below one
// (it would end up inside itself), nothing whose predecessors lead to a selected event or to an
// event below one, and no predecessor of a selected event. Links read from a file may form
// cycles, so every walk visits each event once.
export function parentCandidates(timeline: OVTimeline): OVEvent[] {
  const selected = new Set(timeline.selectedEvents.map(String));
  const inside = new Set<string>(selected);
  const pending = [...selected];
  while (pending.length > 0) {
    const event = timeline.findEvent(pending.pop()!);
    for (const child of event?.children.models ?? []) {
      const id = String(child.id);
      if (!inside.has(id)) {
        inside.add(id);
        pending.push(id);
      }
    }
  }
  const predecessorsOfSelected = new Set<string>();
  for (const id of selected) {
    const event = timeline.findEvent(id);
    if (event) for (const predecessor of predecessorIds(event)) predecessorsOfSelected.add(predecessor);
  }
  // Whether following predecessors from the event meets an event inside the selection.
  const leadsInside = new Map<string, boolean>();
  const reachesInside = (start: OVEvent): boolean => {
    const known = leadsInside.get(String(start.id));
    if (known !== undefined) return known;
    const seen = new Set<string>([String(start.id)]);
    const walk = [start];
    let found = false;
    while (walk.length > 0 && !found) {
      const event = walk.pop()!;
      for (const id of predecessorIds(event)) {
        if (inside.has(id)) {
          found = true;
          break;
        }
        if (seen.has(id)) continue;
        seen.add(id);
        const next = timeline.findEvent(id);
        if (next) walk.push(next);
      }
    }
    leadsInside.set(String(start.id), found);
    return found;
  };
  const passes = (event: OVEvent): boolean => {
    const id = String(event.id);
    return !inside.has(id) && !predecessorsOfSelected.has(id) && !reachesInside(event);
  };

  const offered: OVEvent[] = [];
  const below: OVEvent[] = [];
  for (const top of timeline.events().models) {
    if (!passes(top)) continue;
    offered.push(top);
    below.push(...top.children.models);
  }
  // Below the top level an event is offered when it passes; its children are looked at either way.
  const visited = new Set<string>();
  while (below.length > 0) {
    const event = below.pop()!;
    const id = String(event.id);
    if (visited.has(id)) continue;
    visited.add(id);
    if (passes(event)) offered.push(event);
    below.push(...event.children.models);
  }
  return offered.sort((a, b) => versionNumberCompare(String(a.get("displayId") ?? ""), String(b.get("displayId") ?? "")));
}

// The parent every selected event shares, or none.
export function commonParentId(timeline: OVTimeline): string {
  const parents = timeline.selectedEvents.map((id) => {
    const event = timeline.findEvent(id);
    return event ? parentIdOf(event) : OVEmptyGuidString;
  });
  if (parents.length === 0) return OVEmptyGuidString;
  return parents.every((p) => p === parents[0]) ? parents[0] : OVEmptyGuidString;
}

export class OVEmbedInNewParentView extends OVPromptView {
  private title: HTMLInputElement;
  colorDropdown: OVColorDropdown;
  parentDropdown: OVSearchDropdown;
  // Where the dialog reads the document; the main app's by default.
  source: () => OVEmbedSource | null = () => {
    const app = (window as any).mainApp;
    if (!app?.timeline) return null;
    return { timeline: app.timeline, colors: app.inspectorModel?.get?.("template")?.colors ?? [] };
  };

  constructor(element: HTMLElement) {
    super(
      element,
      '<div class="form-group"><label>Title</label><input type="text" class="form-control titleField" placeholder="Title" autocomplete="off"></div>' +
        '<div class="form-group"><label>Color</label><div class="colorHolder"></div></div>' +
        '<div class="form-group"><label>Parent</label><div class="parentHolder"></div></div>',
      '<button type="submit" class="btn btn-primary createButton">Create New Parent</button>',
    );
    this.find(".modal-dialog").classList.add("ovSmallPrompt");
    this.setWindowTitle("Add New Parent Event");
    this.title = this.find(".titleField");
    this.colorDropdown = new OVColorDropdown();
    this.find(".colorHolder").append(this.colorDropdown.element);
    this.parentDropdown = new OVSearchDropdown();
    this.parentDropdown.setWordByWordSearch(true);
    this.parentDropdown.setPlaceholder(kNoParent);
    this.find(".parentHolder").append(this.parentDropdown.element);
  }

  protected mainField(): HTMLInputElement {
    return this.title;
  }

  resetForm(_parentId?: string): void {
    this.submitted = false;
    this.title.value = "New Event";
    const source = this.source();
    const colors = [...(source?.colors ?? [])].sort((a: any, b: any) => (a.sortOrder ?? 0) - (b.sortOrder ?? 0));
    this.colorDropdown.setColors(colors);
    this.colorDropdown.selectFirst();
    const options: OVSearchOption[] = [{ value: OVEmptyGuidString, label: kNoParent }];
    if (source) {
      for (const event of parentCandidates(source.timeline)) options.push({ value: String(event.id), label: event.get("displayId") + ". " + event.get("title") });
      this.parentDropdown.setOptions(options);
      this.parentDropdown.setValue(commonParentId(source.timeline));
    } else {
      this.parentDropdown.setOptions(options);
      this.parentDropdown.setValue(OVEmptyGuidString);
    }
    setTimeout(() => this.title.focus(), kTitleFocusMilliseconds);
    setTimeout(() => this.title.select(), kTitleSelectMilliseconds);
  }

  parentLabels(): string[] {
    return this.parentDropdown.optionLabels();
  }

  protected submit(): void {
    if (this.submitted) return;
    this.submitted = true;
    this.close();
    sendToNative("embedSelectedEventsInNewParentEvent", this.title.value, this.colorDropdown.getValue() ?? "", this.parentDropdown.getValue() ?? OVEmptyGuidString);
  }
}
