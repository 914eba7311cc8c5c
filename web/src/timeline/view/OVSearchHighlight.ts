// Where a search text occurs in a title, and the title written out with those places marked. Both
// views mark through it and the page's own search finds through it, so what is marked is what is
// found. Case is ignored character by character; a character's caseless form may be longer than
// the character ("İ" is "i" and a combining dot, "ß" is "ss"), so places are found in the caseless
// copy and given back in the title as written, and a mark never begins or ends inside one
// character.

export interface OVTextRange {
  start: number;
  end: number;
}

// The caseless form of one character: the lower case of the upper case of its lower case, which
// also joins "ς" with "σ", "ß" and "ẞ" with "ss", "ﬁ" with "fi", and the dotless "ı" with "i" (so
// "KIZ" finds "kız").
function foldCharacter(character: string): string {
  const code = character.charCodeAt(0);
  if (code < 0x80) return code >= 0x41 && code <= 0x5a ? String.fromCharCode(code + 0x20) : character;
  return character.toLowerCase().toUpperCase().toLowerCase();
}

// Text in ASCII alone: its caseless form is its lower case, letter for letter.
const kAscii = /^[\x00-\x7f]*$/;
// The characters whose caseless form is not themselves: capitals and anything past ASCII.
const kFoldable = /[A-Z]|[^\x00-\x7f]/gu;

function fold(text: string): string {
  return kAscii.test(text) ? text.toLowerCase() : text.replace(kFoldable, foldCharacter);
}

// The caseless copy of a text, and for each of its positions that begins a character's caseless
// form (and its end) where that character begins in the text (and the text's end); -1 elsewhere.
function foldWithPositions(text: string): { folded: string; origin: Int32Array } {
  const parts: string[] = [];
  const starts: number[] = [];
  let length = 0;
  let offset = 0;
  for (const character of text) {
    const part = foldCharacter(character);
    parts.push(part);
    starts.push(length, offset);
    length += part.length;
    offset += character.length;
  }
  const origin = new Int32Array(length + 1).fill(-1);
  for (let i = 0; i < starts.length; i += 2) origin[starts[i]] = starts[i + 1];
  origin[length] = text.length;
  return { folded: parts.join(""), origin };
}

// The places of the search text in the text, left to right and never overlapping, as offsets into
// the text. An empty search finds nothing. The search runs over every title as the user types
// (thousands of them), so a text in ASCII, whose caseless copy has its own offsets, is searched
// without a table of them, and any other text gets its table only once it is known to hold it.
export function searchMatches(text: string, search: string): OVTextRange[] {
  const needle = fold(search);
  if (needle === "" || text === "") return [];
  if (kAscii.test(text)) return places(text.toLowerCase(), needle, null);
  if (!fold(text).includes(needle)) return [];
  const { folded, origin } = foldWithPositions(text);
  return places(folded, needle, origin);
}

// The places of `needle` in `folded` that begin and end on a character of the text, as offsets
// into the text (`origin` maps them; null when they are the same).
function places(folded: string, needle: string, origin: Int32Array | null): OVTextRange[] {
  const found: OVTextRange[] = [];
  let from = 0;
  for (;;) {
    const at = folded.indexOf(needle, from);
    if (at < 0) break;
    const end = at + needle.length;
    if (!origin) {
      found.push({ start: at, end });
      from = end;
    } else if (origin[at] >= 0 && origin[end] >= 0) {
      found.push({ start: origin[at], end: origin[end] });
      from = end;
    } else from = at + 1;
  }
  return found;
}

// Whether the text holds the search text; every text holds the empty one.
export function containsSearch(text: string, search: string): boolean {
  return search === "" || searchMatches(text, search).length > 0;
}

// Appends the text to the element, each place of the search text as a "searchHighlight" span in
// the line of the text, the rest as text.
export function appendSearchMarked(target: HTMLElement, text: string, search: string): void {
  const doc = target.ownerDocument;
  let at = 0;
  for (const range of searchMatches(text, search)) {
    if (range.start > at) target.appendChild(doc.createTextNode(text.slice(at, range.start)));
    const mark = doc.createElement("span");
    mark.className = "searchHighlight";
    mark.textContent = text.slice(range.start, range.end);
    target.appendChild(mark);
    at = range.end;
  }
  if (at < text.length) target.appendChild(doc.createTextNode(text.slice(at)));
}
