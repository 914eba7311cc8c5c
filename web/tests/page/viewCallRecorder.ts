// Records what the frame asks of the two views, for the frame's tests: every method call on a
// view is kept in order beside doing what the view does. Import after pageDom.
import { OVRelationshipView } from "../../src/timeline/view/OVRelationshipView";
import { OVTimelineView } from "../../src/timeline/view/OVTimelineView";

type Recorded = [string, ...unknown[]];

declare module "../../src/timeline/view/OVTimelineView" {
  interface OVTimelineView {
    calls: Recorded[];
    callsTo(name: string): unknown[][];
  }
}

declare module "../../src/timeline/view/OVRelationshipView" {
  interface OVRelationshipView {
    calls: Recorded[];
    callsTo(name: string): unknown[][];
  }
}

function record(prototype: any): void {
  if (prototype.__recording) return;
  prototype.__recording = true;
  for (const name of Object.getOwnPropertyNames(prototype)) {
    if (name === "constructor") continue;
    const descriptor = Object.getOwnPropertyDescriptor(prototype, name);
    if (!descriptor || typeof descriptor.value !== "function") continue;
    const original = descriptor.value;
    prototype[name] = function (this: any, ...args: unknown[]) {
      (this.calls ??= []).push([name, ...args]);
      return original.apply(this, args);
    };
  }
  prototype.callsTo = function (this: any, name: string): unknown[][] {
    return ((this.calls ?? []) as Recorded[]).filter((call) => call[0] === name).map((call) => call.slice(1));
  };
}

record(OVTimelineView.prototype);
record(OVRelationshipView.prototype);
