// The hidden field that keeps what the user types while a dialog opens. A command that native
// code answers by opening such a dialog arms it at once: the keys typed during the round trip to
// native code, before the dialog is there, are kept as well as those typed while it opens.

// Keys typed this soon after a dialog opens go into the catcher first.
export const kTypeAheadMilliseconds = 500;
// How long an armed catcher waits for its dialog before it lets the keys go again.
const kArmedMilliseconds = 2000;

// The commands whose answer is a dialog that takes typed-ahead text.
export function commandOpensTypingDialog(identifier: string): boolean {
  return ["addevent", "addbookmark", "moveeventsbyduration", "findreplace"].includes(identifier.toLowerCase()) || /^addentity/i.test(identifier);
}

let armed = false;
let armTimer: ReturnType<typeof setTimeout> | null = null;

export function typeAheadCatcher(): HTMLInputElement {
  let catcher = document.getElementById("modalInputCatcher") as HTMLInputElement | null;
  if (!catcher) {
    catcher = document.createElement("input");
    catcher.type = "text";
    catcher.id = "modalInputCatcher";
    document.body.append(catcher);
  }
  return catcher;
}

function disarm(): void {
  armed = false;
  if (armTimer) clearTimeout(armTimer);
  armTimer = null;
}

// The keys typed from now on wait in the catcher for the dialog the command opens.
export function armTypeAheadCatcher(): void {
  const catcher = typeAheadCatcher();
  if (!armed) catcher.value = "";
  disarm();
  armed = true;
  catcher.focus();
  armTimer = setTimeout(() => {
    // No dialog came: what was typed meant nothing, and the page's keys work again.
    disarm();
    catcher.value = "";
    if (document.activeElement === catcher) catcher.blur();
  }, kArmedMilliseconds);
}

// A dialog opens and catches keys; what the catcher took while armed stays.
export function startCatching(): HTMLInputElement {
  const catcher = typeAheadCatcher();
  if (!armed) catcher.value = "";
  disarm();
  catcher.focus();
  return catcher;
}

// Hands what the catcher took to the dialog in `frame`: after the typing-ahead time, with the
// focus moved to the dialog's main field; or as soon as the user puts the focus into a field of
// their own choosing, and then the focus stays there, since moving it would send the rest of
// what they type into the wrong field. A field of the dialog counts, and anything a click focuses
// (a list or calendar the dialog opened over the page); a Tab typed ahead, which leaves the
// catcher for the page around the dialog, does not. Returns what stops it unheard.
export function handOverCaught(frame: HTMLElement, handOver: (caught: string, moveFocus: boolean) => void): () => void {
  const catcher = typeAheadCatcher();
  const page = catcher.ownerDocument;
  let clicked = false;
  const pressed = () => (clicked = true);
  const chosen = (event: Event) => {
    const target = event.target as Node;
    if (target === catcher || target === frame) return;
    if (clicked || frame.contains(target)) give(false);
  };
  const stop = () => {
    clearTimeout(timer);
    page.removeEventListener("mousedown", pressed, true);
    page.removeEventListener("focusin", chosen, true);
  };
  const give = (moveFocus: boolean) => {
    stop();
    // A dialog closed meanwhile leaves the keys to the one that may have opened since.
    if (!frame.isConnected || frame.style.display === "none") return;
    const caught = catcher.value;
    catcher.value = "";
    handOver(caught, moveFocus);
  };
  page.addEventListener("mousedown", pressed, true);
  page.addEventListener("focusin", chosen, true);
  const timer = setTimeout(() => {
    const focused = page.activeElement;
    give(!focused || focused === frame || !frame.contains(focused));
  }, kTypeAheadMilliseconds);
  return stop;
}
