// What native code receives of a bridge call's arguments, written apart from the bridge script
// the host injects (host/OVWKApplication.cpp): arrays are kept (each element converted), text,
// booleans and finite numbers pass, NaN and the infinities are tagged, anything else (an object,
// a function, undefined) is null, and nulls at the end are dropped. Recorders of the page's calls
// keep this, so a test sees an argument of the wrong type as native code would.
export function bridgeArguments(args: unknown[]): unknown[] {
  const convert = (value: unknown, depth: number): unknown => {
    if (Array.isArray(value)) return depth >= 200 ? null : Array.from(value, (item) => convert(item, depth + 1));
    if (typeof value === "string") return (value as string & { toWellFormed(): string }).toWellFormed();
    if (typeof value === "boolean") return value;
    if (typeof value === "number") return Number.isFinite(value) ? value : { number: String(value) };
    return null;
  };
  const list = args.map((value) => convert(value, 0));
  while (list.length > 0 && list[list.length - 1] === null) list.pop();
  return list;
}

// A bridge whose functions, however a test sets them, get the arguments as native code would.
export function convertingBridge(): Record<string, any> {
  return new Proxy({} as Record<string | symbol, unknown>, {
    set(object, name, value) {
      object[name] = typeof value === "function" ? (...args: unknown[]) => value(...bridgeArguments(args)) : value;
      return true;
    },
  });
}
