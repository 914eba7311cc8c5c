// The Preferences page: every control stores its value through the bridge as soon as the user
// changes it; native code fills the controls with the stored values.
import { bridge } from "../smallpages/OVSmallPageEntry";

interface PreferenceValues {
  AutoUpdateCheck?: boolean;
  AutoUpdateDownload?: boolean;
  DefaultSkin?: string;
  DefaultFontSize?: number;
  isOpenLastUsedFile?: boolean;
  PreferredDateOrder?: number;
  pasteIncludesDependencies?: boolean;
  BackupLocation?: string;
}

function element<T extends HTMLElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

export class OVPreferenceScreen {
  constructor() {
    const autoUpdateCheck = element<HTMLInputElement>("autoUpdateCheck");
    const autoDownload = element<HTMLInputElement>("autoDownload");
    autoUpdateCheck?.addEventListener("click", () => {
      if (!autoUpdateCheck.checked && autoDownload) autoDownload.checked = false;
      bridge("setAutoUpdateCheck")?.(autoUpdateCheck.checked);
    });
    this.bindCheckBox("autoDownload", "setAutoUpdateDownload");
    this.bindCheckBox("isOpenLastUsedFile", "isOpenLastUsedFile");
    this.bindCheckBox("pasteIncludesDependencies", "pasteIncludesDependencies");
    const skin = element<HTMLSelectElement>("defaultSkin");
    skin?.addEventListener("change", () => {
      const option = skin.options[skin.selectedIndex];
      bridge("setDefaultSkin")?.(option ? option.text : "");
    });
    this.bindNumberSelection("defaultFontSize", "setDefaultFontSize");
    this.bindNumberSelection("preferredDateOrder", "setPreferredDateOrder");
    this.bindButton("changeBackupButton", "changeBackupFolder");
    this.bindButton("openBackupButton", "openBackupFolder");
    this.bindButton("checkUpdatesNow", "checkUpdatesNow");
  }

  // Shows the stored values; setting them raises no change events, so nothing is sent back.
  setPreferenceValues(jsonText: string): void {
    const values = JSON.parse(jsonText) as PreferenceValues;
    this.check("autoUpdateCheck", values.AutoUpdateCheck);
    this.check("autoDownload", values.AutoUpdateDownload);
    this.check("isOpenLastUsedFile", values.isOpenLastUsedFile);
    this.check("pasteIncludesDependencies", values.pasteIncludesDependencies);
    const backup = element<HTMLInputElement>("backupLocation");
    if (backup) backup.value = values.BackupLocation ?? "";
    this.select("defaultSkin", values.DefaultSkin);
    this.select("defaultFontSize", values.DefaultFontSize);
    this.select("preferredDateOrder", values.PreferredDateOrder);
  }

  private bindCheckBox(id: string, call: string): void {
    const box = element<HTMLInputElement>(id);
    box?.addEventListener("click", () => bridge(call)?.(box.checked));
  }

  private bindNumberSelection(id: string, call: string): void {
    const selection = element<HTMLSelectElement>(id);
    selection?.addEventListener("change", () => bridge(call)?.(parseInt(selection.value, 10)));
  }

  private bindButton(id: string, call: string): void {
    element<HTMLElement>(id)?.addEventListener("click", (event) => {
      event.preventDefault();
      bridge(call)?.();
    });
  }

  private check(id: string, value: boolean | undefined): void {
    const box = element<HTMLInputElement>(id);
    if (box) box.checked = value === true;
  }

  private select(id: string, value: string | number | undefined): void {
    const selection = element<HTMLSelectElement>(id);
    if (selection && value !== undefined) selection.value = String(value);
  }
}
