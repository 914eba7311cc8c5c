// Fingers on the timeline canvas: one finger pans the view and may fling it on release, two
// fingers pinch to zoom about their midpoint. A finger on an event drags it as the mouse does: at
// once when the event is selected, after a still hold when it is not (moving first pans, a second
// finger first pinches). Touch input arrives as touch events or as pointer events of the "touch"
// type, depending on the engine and its settings; whichever source starts a gesture owns it until
// the last finger lifts, so a finger reported both ways counts once.

export interface OVTouchTarget {
  // The finger moved by (dx, dy) client pixels.
  touchPan(dx: number, dy: number): void;
  // The fingers' distance changed by this factor about this client point.
  pinch(factor: number, clientX: number, clientY: number): void;
  // The finger left at a speed worth a fling of (dx, dy) client pixels.
  fling(dx: number, dy: number): void;
  // A finger touched down: anything still moving the view stops.
  touchStarted(): void;
  // What a lone finger that went down on this element does: drag an event at once, drag one
  // after the hold, or pan.
  touchDragKind(target: EventTarget | null): "drag" | "hold" | "pan";
  // The drag of the event the finger went down on starts at this client point, goes on and ends;
  // false when there is no event to drag after all.
  touchDragStart(target: EventTarget | null, clientX: number, clientY: number): boolean;
  touchDragMove(clientX: number, clientY: number): void;
  touchDragEnd(clientX: number, clientY: number): void;
  // The engine cancelled the dragging finger: the drag ends without an edit.
  touchDragCancel(): void;
}

// A finger that stays within this distance (|dx| + |dy|, client pixels) is still holding.
export const kHoldSlop = 5;

// Speeds are sampled at least this far apart, and only the last few samples count.
export const kFlingSampleMilliseconds = 15;
export const kFlingSamplesKept = 5;
// A fling covers this many times the finger's speed in pixels per millisecond...
export const kFlingAmplitudeFactor = 800;
// ...and happens only when that is more than this many pixels along one axis.
export const kFlingMinimumAmplitude = 60;

type Source = "touch" | "pointer";

interface Point {
  id: number;
  x: number;
  y: number;
  target: EventTarget | null;
}

interface Hold {
  timer: ReturnType<typeof setTimeout>;
  id: number;
  x: number;
  y: number;
}

interface Sample {
  time: number;
  x: number;
  y: number;
}

export class OVTouchGestures {
  private target: OVTouchTarget;
  private source: Source | null = null;
  private fingers = new Map<number, { x: number; y: number }>();
  private samples: Sample[] = [];
  private pinched = false;
  private hold: Hold | null = null;
  // The finger dragging an event; while it drags, other fingers are ignored.
  private dragging: number | null = null;
  private holdMilliseconds: number;

  constructor(element: HTMLElement, target: OVTouchTarget, holdMilliseconds: number) {
    this.target = target;
    this.holdMilliseconds = holdMilliseconds;
    // The view pans and zooms itself; the engine must not scroll or zoom the page under it.
    element.style.touchAction = "none";
    element.addEventListener("touchstart", (event) => this.touches(event as TouchEvent, "start"), { passive: false });
    element.addEventListener("touchmove", (event) => this.touches(event as TouchEvent, "move"), { passive: false });
    element.addEventListener("touchend", (event) => this.touches(event as TouchEvent, "end"));
    element.addEventListener("touchcancel", (event) => this.touches(event as TouchEvent, "end", true));
    element.addEventListener("pointerdown", (event) => this.pointer(event as PointerEvent, "start"));
    // A touch pointer stays with the element it went down on, but a page may release that
    // capture; its moves are followed wherever they land.
    const doc = element.ownerDocument;
    doc.addEventListener("pointermove", (event) => this.pointer(event as PointerEvent, "move"));
    doc.addEventListener("pointerup", (event) => this.pointer(event as PointerEvent, "end"));
    doc.addEventListener("pointercancel", (event) => this.pointer(event as PointerEvent, "end", true));
  }

  private touches(event: TouchEvent, phase: "start" | "move" | "end", cancelled = false): void {
    if (!this.owns("touch", phase)) return;
    if (phase === "move") event.preventDefault();
    const changed = event.changedTouches;
    const points: Point[] = [];
    for (let i = 0; i < changed.length; i++) {
      const touch = changed[i];
      points.push({ id: touch.identifier, x: touch.clientX, y: touch.clientY, target: touch.target });
    }
    this.apply(points, phase, "touch", cancelled);
  }

  private pointer(event: PointerEvent, phase: "start" | "move" | "end", cancelled = false): void {
    if (event.pointerType !== "touch") return;
    if (phase !== "start" && !this.fingers.has(event.pointerId)) return;
    if (!this.owns("pointer", phase)) return;
    this.apply([{ id: event.pointerId, x: event.clientX, y: event.clientY, target: event.target }], phase, "pointer", cancelled);
  }

  private owns(source: Source, phase: "start" | "move" | "end"): boolean {
    if (this.source === null) return phase === "start";
    return this.source === source;
  }

  private apply(points: Point[], phase: "start" | "move" | "end", source: Source, cancelled = false): void {
    if (this.dragging !== null) {
      this.dragMove(points, phase, cancelled);
      return;
    }
    if (phase === "start") {
      const first = this.fingers.size === 0;
      if (first) {
        this.source = source;
        this.pinched = false;
        this.target.touchStarted();
      }
      this.cancelHold();
      for (const point of points) this.fingers.set(point.id, { x: point.x, y: point.y });
      this.resetSamples();
      if (first && points.length === 1) this.startOnEvent(points[0]);
      return;
    }
    if (phase === "move") {
      const hold = this.hold;
      const moved = hold && points.find((point) => point.id === hold.id);
      if (hold && moved && Math.abs(moved.x - hold.x) + Math.abs(moved.y - hold.y) > kHoldSlop) this.cancelHold();
      const before = this.midpointAndSpread();
      for (const point of points) {
        const finger = this.fingers.get(point.id);
        if (finger) Object.assign(finger, { x: point.x, y: point.y });
      }
      const after = this.midpointAndSpread();
      if (!before || !after) return;
      if (this.fingers.size >= 2) {
        this.pinched = true;
        if (before.spread > 0 && after.spread > 0 && after.spread !== before.spread) this.target.pinch(after.spread / before.spread, after.x, after.y);
        return;
      }
      this.target.touchPan(after.x - before.x, after.y - before.y);
      this.addSample(after.x, after.y);
      return;
    }
    this.cancelHold();
    const last = this.midpointAndSpread();
    for (const point of points) this.fingers.delete(point.id);
    if (this.fingers.size > 0) {
      // The finger left behind pans on from where it is, without a jump.
      this.resetSamples();
      return;
    }
    this.source = null;
    if (!this.pinched && last) {
      this.addSample(last.x, last.y);
      const amplitude = this.flingAmplitude();
      if (Math.abs(amplitude.x) > kFlingMinimumAmplitude || Math.abs(amplitude.y) > kFlingMinimumAmplitude) this.target.fling(amplitude.x, amplitude.y);
    }
    this.samples = [];
  }

  // A lone finger on an event drags it now or after the hold.
  private startOnEvent(point: Point): void {
    const kind = this.target.touchDragKind(point.target);
    if (kind === "drag") {
      this.beginDrag(point, point.x, point.y);
      return;
    }
    if (kind !== "hold") return;
    const timer = setTimeout(() => {
      this.hold = null;
      const finger = this.fingers.get(point.id);
      if (finger && this.fingers.size === 1) this.beginDrag(point, finger.x, finger.y);
    }, this.holdMilliseconds);
    this.hold = { timer, id: point.id, x: point.x, y: point.y };
  }

  private cancelHold(): void {
    if (this.hold) clearTimeout(this.hold.timer);
    this.hold = null;
  }

  // The finger stays over the element it went down on: panning moves the element with it.
  private beginDrag(point: Point, x: number, y: number): void {
    if (!this.target.touchDragStart(point.target, x, y)) return;
    this.dragging = point.id;
    this.samples = [];
  }

  // While a finger drags an event only that finger counts; when it lifts the gesture is over.
  private dragMove(points: Point[], phase: "start" | "move" | "end", cancelled: boolean): void {
    const point = points.find((one) => one.id === this.dragging);
    if (phase === "start" || !point) return;
    if (phase === "move") {
      this.target.touchDragMove(point.x, point.y);
      return;
    }
    this.dragging = null;
    this.fingers.clear();
    this.source = null;
    this.samples = [];
    if (cancelled) this.target.touchDragCancel();
    else this.target.touchDragEnd(point.x, point.y);
  }

  // The first two fingers' midpoint and distance (one finger: its place, no distance).
  private midpointAndSpread(): { x: number; y: number; spread: number } | null {
    const fingers = [...this.fingers.values()];
    if (fingers.length === 0) return null;
    if (fingers.length === 1) return { x: fingers[0].x, y: fingers[0].y, spread: 0 };
    const [a, b] = fingers;
    return { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2, spread: Math.hypot(b.x - a.x, b.y - a.y) };
  }

  private resetSamples(): void {
    const at = this.midpointAndSpread();
    this.samples = at && this.fingers.size === 1 ? [{ time: Date.now(), x: at.x, y: at.y }] : [];
  }

  private addSample(x: number, y: number): void {
    const now = Date.now();
    const last = this.samples[this.samples.length - 1];
    if (last && now - last.time < kFlingSampleMilliseconds) return;
    this.samples.push({ time: now, x, y });
    if (this.samples.length > kFlingSamplesKept) this.samples.shift();
  }

  // Per axis, the slower of the last interval's speed and the speed over the kept samples, so a
  // finger that slowed down or stopped before lifting does not fling; opposite directions give none.
  private flingAmplitude(): { x: number; y: number } {
    const samples = this.samples;
    if (samples.length < 2) return { x: 0, y: 0 };
    const first = samples[0];
    const previous = samples[samples.length - 2];
    const last = samples[samples.length - 1];
    const slower = (recent: number, overall: number) => (Math.sign(recent) !== Math.sign(overall) ? 0 : Math.abs(recent) < Math.abs(overall) ? recent : overall);
    const recentTime = last.time - previous.time;
    const overallTime = last.time - first.time;
    const speed = (axis: "x" | "y") => slower((last[axis] - previous[axis]) / recentTime, (last[axis] - first[axis]) / overallTime);
    return { x: kFlingAmplitudeFactor * speed("x"), y: kFlingAmplitudeFactor * speed("y") };
  }
}
