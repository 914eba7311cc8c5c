// The count of open touch-style panels (modals and popovers). Native code hears when the first
// opens and when the last closes, so it can hold its own keys while one is open.
interface PageGlobals {
  ApplicationInterface?: Record<string, ((...args: unknown[]) => void) | undefined>;
  timelineDocumentId?: number;
  mainApp?: { modalStack?: unknown[] } | null;
}

function send(name: string): void {
  const page = window as unknown as PageGlobals;
  const call = page.ApplicationInterface?.[name];
  if (typeof call === "function") call.call(page.ApplicationInterface, page.timelineDocumentId ?? 0);
}

export class OVOpenPanels {
  static count = 0;

  static opened(): void {
    OVOpenPanels.count++;
    send("modalOpened");
  }

  // A close without a matching open never drives the count below 0. A panel over one of the
  // main app's dialogs (a calendar in a dialog) leaves the announcement to that dialog.
  static closed(): void {
    OVOpenPanels.count--;
    if (OVOpenPanels.count <= 0) {
      OVOpenPanels.count = 0;
      if (!OVOpenPanels.dialogOpen()) send("lastModalClosed");
    }
  }

  static dialogOpen(): boolean {
    const stack = (window as unknown as PageGlobals).mainApp?.modalStack;
    return Array.isArray(stack) && stack.length > 0;
  }
}
