// The few parts of the model library the page calls, typed loosely: records with attributes and
// change events, keyed collections of them.
declare module "backbone" {
  type Attributes = Record<string, any>;
  type Callback = (...args: any[]) => void;

  class Events {
    on(name: string, callback: Callback, context?: unknown): this;
    off(name?: string | null, callback?: Callback | null, context?: unknown): this;
    once(name: string, callback: Callback, context?: unknown): this;
    trigger(name: string, ...args: unknown[]): this;
    listenTo(other: Events, name: string, callback: Callback): this;
    stopListening(other?: Events, name?: string, callback?: Callback): this;
  }

  class Model extends Events {
    constructor(attributes?: Attributes, options?: Attributes);
    id: any;
    cid: string;
    attributes: Attributes;
    collection: Collection<any> | undefined;
    initialize(attributes?: Attributes, options?: Attributes): void;
    defaults(): Attributes;
    get(name: string): any;
    set(name: string, value: unknown, options?: Attributes): this;
    set(attributes: Attributes, options?: Attributes): this;
    has(name: string): boolean;
    unset(name: string, options?: Attributes): this;
    hasChanged(name?: string): boolean;
    changedAttributes(): Attributes | false;
    previous(name: string): any;
    toJSON(): Attributes;
  }

  class Collection<M extends Model = Model> extends Events {
    constructor(models?: Array<M | Attributes>, options?: Attributes);
    model: new (attributes?: Attributes, options?: Attributes) => M;
    models: M[];
    length: number;
    comparator: string | ((a: M, b: M) => number) | ((m: M) => unknown) | undefined;
    initialize(models?: Array<M | Attributes>, options?: Attributes): void;
    add(model: M | Attributes, options?: Attributes): M;
    add(models: Array<M | Attributes>, options?: Attributes): M[];
    remove(ids: unknown, options?: Attributes): unknown;
    reset(models?: Array<M | Attributes>, options?: Attributes): M[];
    set(models: Array<M | Attributes>, options?: Attributes): M[];
    get(id: unknown): M | undefined;
    at(index: number): M | undefined;
    sort(options?: Attributes): this;
    each(callback: (model: M, index: number) => void): void;
    map<T>(callback: (model: M, index: number) => T): T[];
    pluck(name: string): any[];
    toJSON(): Attributes[];
  }

  const Backbone: {
    Events: Events;
    Model: typeof Model;
    Collection: typeof Collection;
  };
  export { Events, Model, Collection };
  export default Backbone;
}
