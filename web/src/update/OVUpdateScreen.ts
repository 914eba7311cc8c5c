// The Update page: the offered and the current version, the release notes, the download's
// progress and the four buttons, switched between the prompt, downloading and ready
// presentations by native code.
import DOMPurify from "dompurify";
import { bridge } from "../smallpages/OVSmallPageEntry";

// The notes come from the network into a page that holds the bridge: nothing in them may run
// script, embed another document or send a form.
const kPurifyOptions = {
  FORBID_TAGS: ["script", "iframe", "object", "embed", "form", "frame", "frameset", "base", "meta", "link", "style"],
  FORBID_ATTR: ["style", "action", "formaction"],
  ALLOW_DATA_ATTR: false,
};

// The base64 text's bytes read as UTF-8; a byte sequence that is not UTF-8 shows U+FFFD.
export function decodeBase64Utf8(text: string): string {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return new TextDecoder("utf-8").decode(bytes);
}

export class OVUpdateScreen {
  private readonly element = (id: string): HTMLElement | null => document.getElementById(id);

  constructor() {
    this.bind("installNowBtn", "installNow");
    this.bind("installOnExitBtn", "installOnExit");
    this.bind("laterBtn", "remindLater");
    this.bind("cancelBtn", "cancelUpdate");
    // Links in the notes lead nowhere from here; the window's guard refuses them as well.
    this.element("releaseNotes")?.addEventListener("click", (event) => {
      if (event.target instanceof Element && event.target.closest("a")) event.preventDefault();
    });
  }

  setReleaseNotes(base64: string): void {
    const notes = this.element("releaseNotes");
    if (!notes) return;
    let html = "";
    try {
      html = decodeBase64Utf8(base64);
    } catch {
      html = "";
    }
    notes.innerHTML = DOMPurify(window).sanitize(html, kPurifyOptions) as unknown as string;
  }

  setUpgradeVersion(text: string): void {
    const element = this.element("updateVersion");
    if (element) element.textContent = text;
  }

  setCurrentVersion(text: string): void {
    const element = this.element("currentVersion");
    if (element) element.textContent = text;
  }

  setDownloadProgress(percent: number): void {
    const bar = this.element("progressBar");
    if (!bar) return;
    bar.style.width = `${percent}%`;
    bar.textContent = `Downloading: ${percent}%`;
  }

  setStatePrompt(): void {
    this.setHidden("cancelBtn", true);
    this.setHidden("laterBtn", false);
    this.setDownloadProgress(0);
  }

  setStateDownloading(): void {
    this.setLabel("installNowBtn", "Update and relaunch");
    this.setHidden("cancelBtn", false);
    this.setHidden("laterBtn", true);
    this.setDisabled("installNowBtn", true);
    this.setDisabled("installOnExitBtn", true);
  }

  setStateReady(): void {
    this.setDownloadProgress(100);
    this.setLabel("installNowBtn", "Update and relaunch");
    this.setHidden("cancelBtn", false);
    this.setHidden("laterBtn", true);
    this.setDisabled("installNowBtn", false);
    this.setDisabled("installOnExitBtn", false);
  }

  private bind(id: string, name: string): void {
    this.element(id)?.addEventListener("click", () => bridge(name)?.());
  }

  private setHidden(id: string, hidden: boolean): void {
    this.element(id)?.classList.toggle("hidden", hidden);
  }

  private setDisabled(id: string, disabled: boolean): void {
    const element = this.element(id);
    if (element instanceof HTMLButtonElement) element.disabled = disabled;
  }

  private setLabel(id: string, text: string): void {
    const element = this.element(id);
    if (element) element.textContent = text;
  }
}
