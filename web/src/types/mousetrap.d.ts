// The keyboard shortcut library, as far as the page calls it; bindGlobal and unbindGlobal come
// with its global-binding extension (src/toolbar/OVKeys.ts loads it).
declare module "mousetrap" {
  type Handler = (event: KeyboardEvent, combo: string) => boolean | void;
  const Mousetrap: {
    bind(keys: string | string[], handler: Handler, action?: string): void;
    unbind(keys: string | string[], action?: string): void;
    bindGlobal(keys: string | string[], handler: Handler, action?: string): void;
    unbindGlobal(keys: string | string[], action?: string): void;
    trigger(keys: string, action?: string): void;
    reset(): void;
  };
  export default Mousetrap;
}

declare module "mousetrap-global-bind";
