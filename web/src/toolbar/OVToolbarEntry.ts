// The one toolbar of the page, made on first demand by the main app or the welcome screen from
// the command tables the entry module put on the page.
import { OVToolbar } from "./OVToolbar";
import type { OVCommand } from "./OVToolbarCommands";

interface ToolbarGlobals {
  appToolbar?: OVToolbar;
  toolbarCommands: OVCommand[];
  menuCommands: OVCommand[];
  webToolbarCommands: OVCommand[];
}

export function ensureToolbar(web: boolean): OVToolbar {
  const page = window as unknown as ToolbarGlobals;
  if (page.appToolbar) return page.appToolbar;
  const toolbarElement = document.getElementById("toolbarDiv") ?? document.body.appendChild(document.createElement("div"));
  const toolbar = new OVToolbar(toolbarElement, web ? null : document.getElementById("menuDiv"), web);
  page.appToolbar = toolbar;
  if (web) {
    toolbar.setToolbarCommands(page.webToolbarCommands);
  } else {
    toolbar.setToolbarCommands(page.toolbarCommands);
    toolbar.setMenuCommands(page.menuCommands);
  }
  return toolbar;
}

// The identifiers of a list of commands, separators and gaps left out.
export function toolbarCommandIdentifiers(commands: OVCommand[]): string[] {
  return commands.filter((command) => command.identifier !== "-").map((command) => command.identifier);
}
