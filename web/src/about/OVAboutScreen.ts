// The About page: the version line that native code fills in.
export class OVAboutScreen {
  private readonly versionElement: HTMLElement | null;

  constructor() {
    this.versionElement = document.getElementById("currentVersion");
  }

  setCurrentVersion(text: string): void {
    if (this.versionElement) this.versionElement.textContent = text;
  }
}
