// Text and number helpers shared by the page modules.

const kRegexSpecials = /[-[\]{}()*+?.,\\^$|#]/g;
const kNonAscii = /[^\x00-\x7f]/;

// A value as text: ids, titles and dates are mostly text already, which then needs no call (a
// large update reads them by the hundred thousand, much of it before the engine compiles the loop).
export function asText(value: unknown): string {
  return typeof value === "string" ? value : String(value);
}

// Whether a name from a document stays one step of a path wherever it is joined to a folder: not
// empty, not beginning with "." (no "." or ".." step, no hidden file), and without "/", "\", ":"
// or control characters. The native side's IsPlainName keeps the same rule (one table tests both).
export function isPlainName(name: string): boolean {
  return name !== "" && name[0] !== "." && !/[/\\:\x00-\x1f\x7f]/.test(name);
}

export function floatToInt(x: number): number {
  return Math.trunc(x);
}

export function numberToTwoDigitString(n: number): string {
  if (n >= -9 && n <= -1) return "-0" + Math.abs(n);
  if (n >= 0 && n <= 9) return "0" + n;
  return String(n);
}

// Negative numbers keep their sign in front of the padded digits ("-0005"), so a year before
// the zero reads as four digits like any other.
export function numberToFourDigitString(n: number): string {
  if (n < 0) return "-" + numberToFourDigitString(-n);
  if (n <= 9) return "000" + n;
  if (n <= 99) return "00" + n;
  if (n <= 999) return "0" + n;
  return String(n);
}

export function replaceStringBetween(text: string, start: number, end: number, replacement: string): string {
  if (start === -1 || end === -1) return text;
  return text.substring(0, start) + replacement + text.substring(end);
}

export function replaceCharactersWithWhitespace(pattern: RegExp | string, count: number, text: string): string {
  return text.replace(pattern, " ".repeat(count));
}

export function replaceLocationWithWhitespace(start: number, count: number, text: string): string {
  const part = text.substr(start, count);
  if (part.length === 0) return text;
  return text.replace(part, " ".repeat(count));
}

export function caseInsensitiveCompare(a: string | null | undefined, b: string | null | undefined): boolean {
  if (a == null || b == null) return false;
  return a.toLocaleLowerCase() === b.toLocaleLowerCase();
}

export function caseInsensitiveStartsWith(text: string, prefix: string): boolean {
  return text.toLocaleLowerCase().startsWith(prefix.toLocaleLowerCase());
}

export function versionNumberCompare(a: string, b: string): number {
  return versionPartsCompare(versionNumberParts(a), versionNumberParts(b));
}

// The numbers versionNumberCompare reads from a dotted text (NaN for a part without one), so a
// long list is sorted on parts read once per item rather than once per comparison.
export function versionNumberParts(text: string): number[] {
  return String(text)
    .split(".")
    .map((part) => parseInt(part, 10));
}

export function versionPartsCompare(partsA: number[], partsB: number[]): number {
  const shorter = Math.min(partsA.length, partsB.length);
  for (let i = 0; i < shorter; i++) {
    const difference = partsA[i] - partsB[i];
    if (difference !== 0 && !Number.isNaN(difference)) return difference;
  }
  return partsA.length - partsB.length;
}

export function regexStrippedString(text: string): string {
  return text.replace(kRegexSpecials, "");
}

export function regexEscapedString(text: string): string {
  return text.replace(kRegexSpecials, "\\$&");
}

// Updates carry empty lists of deletes: removing nothing is skipped, and changes nothing.
export function isEmptyList(value: unknown): boolean {
  return Array.isArray(value) && value.length === 0;
}

export function countOccurrencesOfSubstring(text: string, part: string): number {
  if (part.length === 0) return text.length + 1;
  let count = 0;
  for (let at = text.indexOf(part); at !== -1; at = text.indexOf(part, at + part.length)) count++;
  return count;
}

// Model texts (titles, tags, values, names, file and template names) enter the DOM only as
// text: through text nodes, or through this for the few places that assemble markup.
export function escapeHtml(text: unknown): string {
  return String(text ?? "")
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/'/g, "&#39;");
}

// Every entry point receives its data the same way: base64 of the UTF-8 bytes of a JSON text.
// "?" and every other character arrive unchanged.
export function decodeBase64Json(data: string): unknown {
  const binary = atob(data);
  // ASCII bytes are their own UTF-8 text: most updates take this path and skip the byte copy and
  // the decoder, which double the time and memory of large first updates.
  if (!kNonAscii.test(binary)) return JSON.parse(binary);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes));
}
