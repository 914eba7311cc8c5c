// One pass over the page's copy of the timeline, made once per change of the inspector data:
// every event by id with its parent, children, predecessors and successors, and the labelled
// list in display-id order. The candidate sets of the parent list and the predecessor form are
// answered from it. Hierarchies and dependency chains come from files, so every walk uses an
// explicit stack and a visited set: a chain ten thousand deep or a cycle ends.
import type { OVTimeline } from "../timeline/model/OVTimeline";
import { compareDisplayIdKeys, displayIdKey, isEmptyGuid } from "./OVInspectorBridge";

export interface OVIndexedEvent {
  id: string;
  parentId: string;
  label: string;
  key: number[];
  childIds: string[];
  predecessorIds: string[];
  successorIds: string[];
}

export interface OVLabelledEvent {
  value: string;
  label: string;
}

export class OVInspectorEventIndex {
  events = new Map<string, OVIndexedEvent>();
  // Every event, children included, in display-id order.
  ordered: OVIndexedEvent[] = [];

  constructor(timeline: OVTimeline | null | undefined) {
    if (!timeline) return;
    const pending = [...timeline.events().models].reverse();
    const parents = new Map<unknown, string>();
    while (pending.length) {
      const event = pending.pop()!;
      const id = String(event.id);
      if (this.events.has(id)) continue;
      const children = event.children?.models ?? [];
      const parentId = parents.get(event) ?? String(event.get("parentId") ?? "");
      const displayId = event.get("displayId");
      const title = event.get("title") ?? "";
      this.events.set(id, {
        id,
        parentId,
        label: (displayId ?? "") + ". " + title,
        key: displayIdKey(displayId),
        childIds: children.map((child) => String(child.id)),
        predecessorIds: Object.keys(event.get("dependencies") ?? {}),
        successorIds: (event.get("successors") ?? []).map(String),
      });
      for (let i = children.length - 1; i >= 0; i--) {
        parents.set(children[i], id);
        pending.push(children[i]);
      }
    }
    this.ordered = [...this.events.values()].sort((a, b) => compareDisplayIdKeys(a.key, b.key));
  }

  has(id: string): boolean {
    return this.events.has(id);
  }

  ancestorsOf(id: string): string[] {
    const result: string[] = [];
    const seen = new Set<string>([id]);
    let current = this.events.get(id)?.parentId;
    while (current && !isEmptyGuid(current) && !seen.has(current)) {
      seen.add(current);
      result.push(current);
      current = this.events.get(current)?.parentId;
    }
    return result;
  }

  // The selected events and everything below them.
  selectedWithDescendants(selected: string[]): Set<string> {
    const result = new Set<string>();
    const pending = selected.filter((id) => this.events.has(id));
    while (pending.length) {
      const id = pending.pop()!;
      if (result.has(id)) continue;
      result.add(id);
      for (const child of this.events.get(id)?.childIds ?? []) pending.push(child);
    }
    return result;
  }

  // Parent candidates: every event neither selected nor inside a selected event.
  parentCandidates(selected: string[]): OVLabelledEvent[] {
    const excluded = this.selectedWithDescendants(selected);
    return this.ordered.filter((event) => !excluded.has(event.id)).map((event) => ({ value: event.id, label: event.label }));
  }

  // Events that may not become a predecessor of the selection: the selected events and their
  // ancestors; then, repeatedly, the successors of whatever is blocked and their ancestors; and
  // what a selected event already depends on.
  blockedPredecessors(selected: string[]): Set<string> {
    const blocked = new Set<string>();
    const pending: string[] = [];
    // An event is blocked together with all its ancestors, so the walk up stops at the first
    // one already blocked.
    const block = (id: string) => {
      let current: string | undefined = id;
      while (current && !isEmptyGuid(current) && !blocked.has(current)) {
        blocked.add(current);
        pending.push(current);
        current = this.events.get(current)?.parentId;
      }
    };
    selected.forEach(block);
    while (pending.length) {
      const event = this.events.get(pending.pop()!);
      for (const successor of event?.successorIds ?? []) block(successor);
    }
    for (const id of selected) for (const predecessor of this.events.get(id)?.predecessorIds ?? []) blocked.add(predecessor);
    return blocked;
  }
}
