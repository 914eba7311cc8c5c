// The engine draws the caret where a field was before a slide animation moved it; re-applying
// the selection makes it draw the caret at its true place.
export class OVCursorBugFix {
  static apply(): void {
    const active = document.activeElement as HTMLElement | null;
    if (!active) return;
    if (active.tagName === "INPUT" || active.tagName === "TEXTAREA") {
      const field = active as HTMLInputElement;
      const { selectionStart, selectionEnd, selectionDirection } = field;
      const value = field.value;
      field.value = value;
      if (selectionStart !== null && selectionEnd !== null) field.setSelectionRange(selectionStart, selectionEnd, selectionDirection ?? undefined);
      return;
    }
    if (active.isContentEditable) {
      const selection = window.getSelection();
      if (!selection || selection.rangeCount === 0) return;
      const ranges = Array.from({ length: selection.rangeCount }, (_, i) => selection.getRangeAt(i).cloneRange());
      selection.removeAllRanges();
      for (const range of ranges) selection.addRange(range);
    }
  }

  // Every 25 ms for 600 ms, while a page slides into place.
  static runDuringAnimation(milliseconds = 600, every = 25): void {
    for (let at = every; at <= milliseconds; at += every) setTimeout(() => OVCursorBugFix.apply(), at);
  }
}
