import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { builtFile, click, loadSmallPage, sourceFile, type SmallPage } from "./smallPages";

const preferencesPage = (withBridge = true) =>
  loadSmallPage(sourceFile("preferences.html"), [builtFile("js/orvelpreferences_bundle.js")], undefined, withBridge);

const byId = (page: SmallPage, id: string) => page.document.getElementById(id) as HTMLInputElement & HTMLSelectElement;

function choose(page: SmallPage, id: string, value: string): void {
  byId(page, id).value = value;
  byId(page, id).dispatchEvent(new page.window.Event("change", { bubbles: true }));
}

const stored = {
  AutoUpdateCheck: true,
  AutoUpdateDownload: true,
  BackupLocation: "/home/u/it's \\ here",
  DefaultFontSize: 130,
  DefaultSkin: "Ocean",
  PreferredDateOrder: 2,
  isOpenLastUsedFile: true,
  pasteIncludesDependencies: true,
};

describe("the Preferences page", () => {
  test("shows the stored values without sending anything back", () => {
    const page = preferencesPage();
    page.calls.length = 0;
    let changes = 0;
    page.document.addEventListener("change", () => changes++, true);
    page.window.preferenceScreen.setPreferenceValues(JSON.stringify(stored));
    assert.equal(byId(page, "autoUpdateCheck").checked, true);
    assert.equal(byId(page, "autoDownload").checked, true);
    assert.equal(byId(page, "isOpenLastUsedFile").checked, true);
    assert.equal(byId(page, "pasteIncludesDependencies").checked, true);
    assert.equal(byId(page, "backupLocation").value, stored.BackupLocation);
    assert.equal(byId(page, "defaultSkin").value, "Ocean");
    assert.equal(byId(page, "defaultFontSize").value, "130");
    assert.equal(byId(page, "preferredDateOrder").value, "2");
    assert.equal(changes, 0);
    assert.deepEqual(page.calls, []);
  });

  test("sends each change the user makes", () => {
    const page = preferencesPage();
    page.window.preferenceScreen.setPreferenceValues(JSON.stringify(stored));
    page.calls.length = 0;
    choose(page, "defaultFontSize", "150");
    choose(page, "defaultSkin", "Borealis");
    choose(page, "preferredDateOrder", "3");
    click(page, "isOpenLastUsedFile");
    click(page, "pasteIncludesDependencies");
    click(page, "autoDownload");
    click(page, "autoDownload");
    click(page, "autoUpdateCheck");
    assert.equal(byId(page, "autoDownload").checked, false, "unchecking auto-check unchecks auto-download");
    click(page, "changeBackupButton");
    click(page, "openBackupButton");
    click(page, "checkUpdatesNow");
    assert.deepEqual(page.calls, [
      ["setDefaultFontSize", 150],
      ["setDefaultSkin", "Borealis"],
      ["setPreferredDateOrder", 3],
      ["isOpenLastUsedFile", false],
      ["pasteIncludesDependencies", false],
      ["setAutoUpdateDownload", false],
      ["setAutoUpdateDownload", true],
      ["setAutoUpdateCheck", false],
      ["changeBackupFolder"],
      ["openBackupFolder"],
      ["checkUpdatesNow"],
    ]);
  });

  test("buttons do not submit the form", () => {
    const page = preferencesPage();
    let submitted = 0;
    byId(page, "preferenceForm").addEventListener("submit", () => submitted++);
    const event = new page.window.MouseEvent("click", { bubbles: true, cancelable: true });
    byId(page, "changeBackupButton").dispatchEvent(event);
    assert.equal(event.defaultPrevented, true);
    assert.equal(submitted, 0);
  });

  test("works without the bridge", () => {
    const page = preferencesPage(false);
    assert.doesNotThrow(() => click(page, "autoUpdateCheck"));
  });
});
