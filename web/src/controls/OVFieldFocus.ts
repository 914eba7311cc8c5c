// The control that has the keyboard focus: whether it edits text of its own, and leaving it as a
// click elsewhere leaves it. The page's fields send what was typed into them when they are left
// (the inspector's title, values, tags and range fields, the dialogs' date fields), each from its
// own blur handler, so leaving one sends that text now, before whatever comes next. Boxes, lists
// and buttons send at once.

// Inputs whose text the user types and edits: each has its own undo, selection and clipboard.
// Any other input (a box, a radio, a slider, a button) has none.
const kTextInputTypes = new Set(["text", "search", "email", "url", "tel", "password", "number", "date", "time", "datetime-local", "month", "week"]);
// The page's dialogs: the main app's and the touch-style ones.
const kDialogs = ".modal, .iosModalBackdrop";
// Marks a text input the user never types into: the tag field's stand-in for its selected tokens,
// which holds their text for the browser's copy and takes Delete and Ctrl+A for them. It keeps
// those keys, but has no typing of its own to undo.
export const kNoTypingClass = "ovNoTyping";

function isElement(target: EventTarget | null): target is HTMLElement {
  return target !== null && typeof (target as Element).matches === "function";
}

// Whether the element edits text of its own.
export function editsText(target: EventTarget | null): boolean {
  if (!isElement(target)) return false;
  if (target.tagName === "TEXTAREA") return true;
  if (target.tagName === "INPUT") return kTextInputTypes.has((target as HTMLInputElement).type);
  return target.isContentEditable === true || target.matches('[contenteditable]:not([contenteditable="false"])');
}

function inDialog(element: HTMLElement): boolean {
  return element.closest(kDialogs) !== null;
}

// Whether the key of one of the document's commands that are not global (undo and redo, the
// history commands; cut, copy, paste, delete, select all, print) stays with the element rather
// than reach the document: a text field keeps them for its own text. A box, a slider, a closed
// list or a button has no text to undo, copy or select, so the keys act on the document there, as
// they do once the control is left. Inside an open dialog the inputs keep them as before: the
// document under a dialog waits for it.
export function keepsDocumentKeys(target: EventTarget | null, history: boolean): boolean {
  if (!isElement(target)) return false;
  if (inDialog(target) && target.matches("input, select, textarea")) return true;
  return editsText(target) && !(history && target.classList.contains(kNoTypingClass));
}

// The element that has the keyboard focus, or null while the page itself has it.
export function focusedControl(): HTMLElement | null {
  const focused = document.activeElement;
  if (!isElement(focused) || focused === document.documentElement || focused === document.body) return null;
  return focused;
}

// Whether cut, copy, paste and select all act on the control that has the focus rather than on
// the timeline's events: on a text field, or on anything in an open dialog. A box, a slider, a
// closed list or a button has no text of its own for them.
export function editingActsOnFocus(): boolean {
  const focused = focusedControl();
  return focused !== null && (editsText(focused) || inDialog(focused));
}

// The text field that has the keyboard focus, or null.
export function focusedTextField(): HTMLElement | null {
  const focused = focusedControl();
  return editsText(focused) ? focused : null;
}

export function leaveFocusedField(): void {
  focusedTextField()?.blur();
}
