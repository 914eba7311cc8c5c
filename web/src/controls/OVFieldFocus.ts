// Leaving the text field that has the keyboard focus, as a click elsewhere leaves it. The page's
// fields send what was typed into them when they are left (the inspector's title, values, tags
// and range fields, the dialogs' date fields), each from its own blur handler, so leaving one sends
// that text now, before whatever comes next. Boxes, lists and buttons send at once and keep the
// focus.
const kTextFields = "textarea, input:not([type=checkbox]):not([type=radio]):not([type=button]):not([type=submit]):not([type=range]), [contenteditable]:not([contenteditable=false])";

// The text field that has the keyboard focus, or null.
export function focusedTextField(): HTMLElement | null {
  const focused = document.activeElement as HTMLElement | null;
  return focused && typeof focused.matches === "function" && focused.matches(kTextFields) ? focused : null;
}

export function leaveFocusedField(): void {
  focusedTextField()?.blur();
}
