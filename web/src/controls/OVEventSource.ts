// Named events of the page's controls: callers listen with on(), the control raises with
// trigger(). Handlers run in the order they were added; a handler added while an event is being
// raised hears only later ones.
export type OVHandler = (...args: any[]) => void;

export class OVEventSource {
  private handlers = new Map<string, OVHandler[]>();

  on(name: string, handler: OVHandler): this {
    const list = this.handlers.get(name) ?? [];
    list.push(handler);
    this.handlers.set(name, list);
    return this;
  }

  off(name: string, handler?: OVHandler): this {
    if (!handler) this.handlers.delete(name);
    else this.handlers.set(name, (this.handlers.get(name) ?? []).filter((h) => h !== handler));
    return this;
  }

  trigger(name: string, ...args: unknown[]): void {
    for (const handler of [...(this.handlers.get(name) ?? [])]) handler(...args);
  }
}
