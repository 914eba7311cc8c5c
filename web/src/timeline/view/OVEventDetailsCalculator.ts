// Measures the blocks of events shown with their details: title, date and details laid out as the
// painter draws them, in a hidden block of their own, all of a pass at once so that the engine lays
// the block out once. A node is measured again only when what it shows or the display's scale
// changed; the size it gets is the one its box and the layout take.
import { OVSize } from "../../utilities/OVGeometry";
import { asText } from "../../utilities/OVUtilities";
import { OVDisplayConstants } from "./OVDisplayConstants";
import type { OVEventNode } from "./OVEventNode";
import { eventContent, type OVEventContent } from "./OVTimelineViewPainter";

export class OVEventDetailsCalculator {
  physicalScaleFactor = 1;
  private block: HTMLElement | null = null;
  // What each node was last measured showing, at which scale.
  private measured = new WeakMap<OVEventNode, string>();
  // Blocks laid out since the calculator was made.
  measureCount = 0;

  constructor(private readonly owner: Document | null = typeof document === "undefined" ? null : document) {}

  private measuringBlock(): HTMLElement | null {
    if (!this.owner) return null;
    if (this.block && this.block.isConnected) return this.block;
    const block = this.owner.createElement("div");
    block.className = "contentMeasurement";
    block.setAttribute("aria-hidden", "true");
    this.owner.body.appendChild(block);
    this.block = block;
    return block;
  }

  // Gives each node whose shown block changed since it was last measured its new details size.
  measure(nodes: OVEventNode[]): void {
    const factor = this.physicalScaleFactor;
    const waiting: { node: OVEventNode; content: OVEventContent; key: string }[] = [];
    for (const node of nodes) {
      const event = node.event;
      const content = { displayTitle: node.displayTitle, dateString: asText(event.get("dateString") ?? ""), showMore: true, contentHTML: asText(event.get("contentHTML") ?? "") };
      const key = factor + "\n" + content.displayTitle + "\n" + content.dateString + "\n" + content.contentHTML;
      if (this.measured.get(node) === key) continue;
      this.measured.set(node, key);
      waiting.push({ node, content, key });
    }
    if (waiting.length === 0) return;
    const buffer = OVDisplayConstants.eventTextWrapSafetyBuffer * factor;
    const block = this.measuringBlock();
    if (!block) {
      for (const { node } of waiting) node.setBigTextSize(new OVSize(buffer / factor, 0));
      return;
    }
    const doc = block.ownerDocument;
    // Each block as the painter draws an event showing its details, in a box of the same classes
    // (the style sheet sizes a shown block by them).
    const blocks = waiting.map(({ content }) => {
      const wrapper = doc.createElement("div");
      wrapper.className = "eventDivWrapper expanded";
      const shown = eventContent(doc, content, "", false);
      wrapper.appendChild(shown);
      block.appendChild(wrapper);
      return shown;
    });
    this.measureCount++;
    const style = doc.defaultView?.getComputedStyle(blocks[0]);
    // The block's own padding is in the spacing every text size carries.
    const padding = (parseFloat(style?.paddingLeft ?? "") || 0) + (parseFloat(style?.paddingRight ?? "") || 0);
    const rects = blocks.map((shown) => shown.getBoundingClientRect());
    waiting.forEach(({ node }, k) => {
      const rect = rects[k];
      node.setBigTextSize(new OVSize((Math.max(0, rect.width - padding) + buffer) / factor, rect.height / factor));
    });
    block.replaceChildren();
  }
}
