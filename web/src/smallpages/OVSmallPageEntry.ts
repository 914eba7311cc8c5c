// The start of the small windows' pages (About, Preferences): install the page's own screen,
// then announce the page to native code, which runs its queued scripts once the page has also
// announced its script context.

interface ApplicationInterface {
  [name: string]: ((...args: unknown[]) => void) | undefined;
}

export type SmallPageWindow = Window &
  typeof globalThis & {
    ApplicationInterface?: ApplicationInterface;
    timelineDocumentId: number;
    checkApplicationReady: () => void;
  };

// The bound bridge function, or null when the page runs outside the program.
export function bridge(name: string): ((...args: unknown[]) => void) | null {
  const bound = (window as SmallPageWindow).ApplicationInterface;
  const call = bound ? bound[name] : undefined;
  return typeof call === "function" ? call.bind(bound) : null;
}

export function startSmallPage(installScreen: (page: SmallPageWindow) => void): void {
  const page = window as SmallPageWindow;
  page.checkApplicationReady = () => {
    bridge("readyForData")?.(page.timelineDocumentId);
  };
  page.addEventListener("error", (event) => {
    bridge("javascriptErrorOccurred")?.(event);
  });
  page.timelineDocumentId = 0;
  installScreen(page);
  page.checkApplicationReady();
}
