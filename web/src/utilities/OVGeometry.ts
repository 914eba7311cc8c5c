// The page's small value types: every view measures with these. Their fields are declared, not
// class fields, so that making one is plain stores: the layout makes several a node.

export class OVBounds {
  declare min: number;
  declare max: number;

  constructor(min: number, max: number) {
    this.min = min;
    this.max = max;
  }

  span(): number {
    return this.max - this.min;
  }

  constrain(value: number): number {
    if (value >= this.max) return this.max;
    if (value <= this.min) return this.min;
    return value;
  }

  toString(): string {
    return "[OVBounds min: " + this.min + ", max: " + this.max + "]";
  }
}

export class OVRange {
  declare location: number;
  declare length: number;

  constructor(location: number, length: number) {
    this.location = location;
    this.length = length;
  }

  contains(value: number): boolean {
    return this.location <= value && value <= this.location + this.length;
  }

  toString(): string {
    return "[OVRange location: " + this.location + ", length: " + this.length + "]";
  }
}

export class OVPoint {
  declare x: number;
  declare y: number;

  constructor(x: number, y: number) {
    this.x = x;
    this.y = y;
  }

  copy(): OVPoint {
    return new OVPoint(this.x, this.y);
  }

  scale(factor: number): OVPoint {
    this.x *= factor;
    this.y *= factor;
    return this;
  }

  toString(): string {
    return "[OVPoint x: " + this.x + ", y: " + this.y + "]";
  }
}

export class OVSize {
  declare width: number;
  declare height: number;

  constructor(width: number, height: number) {
    this.width = width;
    this.height = height;
  }

  copy(): OVSize {
    return new OVSize(this.width, this.height);
  }

  scale(factor: number): OVSize {
    this.width *= factor;
    this.height *= factor;
    return this;
  }

  toString(): string {
    return "[OVSize w: " + this.width + ", h: " + this.height + "]";
  }
}

export class OVRect {
  declare origin: OVPoint;
  declare size: OVSize;

  constructor(x: number, y: number, width: number, height: number) {
    this.origin = new OVPoint(x, y);
    this.size = new OVSize(width, height);
  }

  left(): number {
    return this.origin.x;
  }
  right(): number {
    return this.origin.x + this.size.width;
  }
  top(): number {
    return this.origin.y;
  }
  bottom(): number {
    return this.origin.y + this.size.height;
  }
  centerX(): number {
    return this.origin.x + this.size.width / 2;
  }
  centerY(): number {
    return this.origin.y + this.size.height / 2;
  }

  // Rectangles whose edges touch count as overlapping.
  overlaps(other: OVRect): boolean {
    return (
      this.left() <= other.right() &&
      other.left() <= this.right() &&
      this.top() <= other.bottom() &&
      other.top() <= this.bottom()
    );
  }

  contains(point: OVPoint): boolean {
    return (
      point.x >= this.left() && point.x <= this.right() && point.y >= this.top() && point.y <= this.bottom()
    );
  }

  containsRect(other: OVRect): boolean {
    return (
      other.left() >= this.left() &&
      other.right() <= this.right() &&
      other.top() >= this.top() &&
      other.bottom() <= this.bottom()
    );
  }

  union(other: OVRect, margin = 0): OVRect {
    const left = Math.min(this.left(), other.left()) - margin;
    const top = Math.min(this.top(), other.top()) - margin;
    const right = Math.max(this.right(), other.right()) + margin;
    const bottom = Math.max(this.bottom(), other.bottom()) + margin;
    return new OVRect(left, top, right - left, bottom - top);
  }

  scale(factor: number): OVRect {
    this.origin.scale(factor);
    this.size.scale(factor);
    return this;
  }

  deepCopy(): OVRect {
    return new OVRect(this.origin.x, this.origin.y, this.size.width, this.size.height);
  }

  toString(): string {
    return (
      "[OVRect x: " + this.origin.x + ", y: " + this.origin.y + ", w: " + this.size.width + ", h: " + this.size.height + "]"
    );
  }
}

export class OVLine {
  declare origin: OVPoint;
  declare destination: OVPoint;

  constructor(x1: number, y1: number, x2: number, y2: number) {
    this.origin = new OVPoint(x1, y1);
    this.destination = new OVPoint(x2, y2);
  }

  deepCopy(): OVLine {
    return new OVLine(this.origin.x, this.origin.y, this.destination.x, this.destination.y);
  }

  toString(): string {
    return (
      "[OVLine x1: " + this.origin.x + ", y1: " + this.origin.y + ", x2: " + this.destination.x + ", y2: " + this.destination.y + "]"
    );
  }
}

export class OVStringSelection {
  declare text: string;
  declare selectionRange: OVRange;

  constructor(text: string, selectionRange: OVRange) {
    this.text = text;
    this.selectionRange = selectionRange;
  }

  toString(): string {
    return "[OVStringSelection text: " + this.text + ", selectionRange: " + this.selectionRange.toString() + "]";
  }
}

// The page's engine gives an object of fewer than six stores in its constructor room for as many
// more as its prototype holds properties other than methods (accessors and default values count),
// up to six: a small object whose class has getters takes a size class or two more than its own
// fields. Moved one prototype up, where the engine does not count them, they leave it the size
// of its stores; reads find them there as before.
export function liftAccessors(prototype: object): void {
  const up = Object.create(Object.getPrototypeOf(prototype)) as object;
  for (const key of Object.getOwnPropertyNames(prototype)) {
    const descriptor = Object.getOwnPropertyDescriptor(prototype, key) as PropertyDescriptor;
    if (key === "constructor" || typeof descriptor.value === "function") continue;
    Object.defineProperty(up, key, descriptor);
    delete (prototype as Record<string, unknown>)[key];
  }
  Object.setPrototypeOf(prototype, up);
}

// A node's box: a rectangle that holds its four numbers itself and is its own origin and size,
// one object of 48 bytes where a rectangle is three of 32 (a first layout makes a box for every
// node). It answers every rectangle method; its origin and size are read and written by their
// numbers only, and a copy of it (deepCopy) is a plain rectangle.
export class OVNodeBox {
  declare x: number;
  declare y: number;
  declare width: number;
  declare height: number;

  constructor(x: number, y: number, width: number, height: number) {
    this.x = x;
    this.y = y;
    this.width = width;
    this.height = height;
  }

  get origin(): OVPoint {
    return this as unknown as OVPoint;
  }

  get size(): OVSize {
    return this as unknown as OVSize;
  }

  // A rectangle scales its origin and its size, which here are both the box.
  scale(factor: number): this {
    this.x *= factor;
    this.y *= factor;
    this.width *= factor;
    this.height *= factor;
    return this;
  }
}
// Typed and inherited as a rectangle: its methods read origin and size.
export interface OVNodeBox extends OVRect {}
Object.setPrototypeOf(OVNodeBox.prototype, OVRect.prototype);
liftAccessors(OVNodeBox.prototype);
