// The command tables the page's menu bar and toolbar are built from: the main window's toolbar,
// its six menus, and the smaller toolbar of the web copy. An identifier "-" is a separator in a
// menu and a 25-pixel gap in the toolbar.

export type OVToolbarItemType = "button" | "buttonSelect" | "buttonTwoState" | "input" | "slider";

export interface OVCommand {
  identifier: string;
  type?: OVToolbarItemType;
  text?: string;
  image?: string;
  disabledImage?: string;
  shortcut?: string | string[];
  global?: boolean;
  minSelectionCount?: number;
  options?: OVCommand[];
  selectable?: boolean;
  noSep?: boolean;
  center?: boolean;
  minWidth?: number;
  maxWidth?: number;
  minValue?: number;
  maxValue?: number;
  placeholder?: string;
}

const gap: OVCommand = { identifier: "-" };
const separator: OVCommand = { identifier: "-" };

function button(identifier: string, text: string, image: string, extra: Partial<OVCommand> = {}): OVCommand {
  return { identifier, type: "button", text, image: image + ".png", disabledImage: image + "_disabled.png", ...extra };
}

function entry(identifier: string, text: string, shortcut?: string | string[], global = false, minSelectionCount?: number): OVCommand {
  const command: OVCommand = { identifier, text };
  if (shortcut !== undefined) command.shortcut = shortcut;
  if (global) command.global = true;
  if (minSelectionCount !== undefined) command.minSelectionCount = minSelectionCount;
  return command;
}

function submenu(identifier: string, text: string, options: OVCommand[], global = false, shortcut?: string): OVCommand {
  return { ...entry(identifier, text, shortcut, global), options };
}

export function mainToolbarCommands(): OVCommand[] {
  return [
    button("addEvent", "Add Event", "AddEvent", { shortcut: "Ctrl+N" }),
    { ...button("addEntity", "Add Entity", "AddEntity"), type: "buttonSelect", selectable: false, options: [] },
    button("delete", "Delete", "Delete", { minSelectionCount: 1 }),
    gap,
    button("editTemplate", "Timeline Settings", "Cog"),
    button("manageEntities", "Manage Entities", "Entities"),
    button("displaySettings", "Display Settings", "Paintbrush"),
    gap,
    { identifier: "search", type: "input", text: "Search", minWidth: 150, maxWidth: 300, placeholder: "Enter date or search term..." },
    button("findPrevious", "Find Previous", "FindPrevious", { noSep: true }),
    button("findNext", "Find Next", "FindNext", { noSep: true, center: true }),
    button("zoomOut", "Zoom Out", "ZoomOut", { noSep: true }),
    { identifier: "zoom", type: "slider", text: "Zoom", minWidth: 50, maxWidth: 150, minValue: 1, maxValue: 100, noSep: true },
    button("zoomIn", "Zoom In", "ZoomIn", { noSep: true }),
    gap,
    { ...button("timelineView", "Timeline View", "TimelineView", { noSep: true }), type: "buttonTwoState" },
    { ...button("relationshipView", "Relationship View", "RelationshipView"), type: "buttonTwoState" },
    {
      ...button("lane", "Group by", "Lane"),
      type: "buttonSelect",
      selectable: true,
      options: [{ identifier: "laneNone", text: "None", shortcut: "Ctrl+0" }, separator],
    },
    { ...button("filter", "Filter", "Filter", { shortcut: "Ctrl+Shift+F" }), type: "buttonTwoState" },
    button("notifications", "Notifications", "Bell"),
    { ...button("inspector", "Inspector", "Inspector", { shortcut: "Ctrl+Shift+I" }), type: "buttonTwoState" },
  ];
}

export function mainMenuCommands(): OVCommand[] {
  return [
    submenu("file", "File", [
      entry("newDoc", "New", "Ctrl+Shift+N", true),
      entry("openDoc", "Open...", "Ctrl+O", true),
      submenu("openRecent", "Open Recent", []),
      separator,
      entry("closeDoc", "Close", "Ctrl+F4", true),
      entry("saveDoc", "Save", "Ctrl+S", true),
      entry("saveAsDoc", "Save As...", "Ctrl+Shift+S", true),
      separator,
      entry("preferences", "Options..."),
      separator,
      submenu("attachments", "Attachments", [
        entry("attachLocalImages", "Convert Local Image Links to Inline Images"),
        entry("attachLocalLinks", "Convert Local Links to Attachments"),
        entry("attachRemoteImages", "Download and Attach Remote Image Links"),
      ]),
      separator,
      submenu("import", "Import", [entry("importCsv", "CSV/Text...", "Ctrl+Shift+I", true)]),
      submenu("export", "Export", [entry("exportImage", "Image/PDF"), entry("exportWeb", "Web"), entry("exportCsv", "CSV/Text")]),
      separator,
      entry("print", "Print...", "Ctrl+P"),
      separator,
      // The window manager takes Alt+F4 first and closes the window, which runs its close.
      entry("exit", "Exit", "Alt+F4", true),
    ]),
    submenu("edit", "Edit", [
      entry("undo", "Undo", "Ctrl+Z"),
      entry("redo", "Redo", "Ctrl+Y"),
      separator,
      entry("cut", "Cut", "Ctrl+X"),
      entry("copy", "Copy", "Ctrl+C"),
      entry("paste", "Paste", "Ctrl+V"),
      entry("delete", "Delete", ["Del", "Ctrl-Backspace"], false, 1),
      separator,
      entry("selectAll", "Select All", "Ctrl+A"),
      entry("selectPreviousEvent", "Select Previous Event", "Ctrl+[", true, 1),
      entry("selectNextEvent", "Select Next Event", "Ctrl+]", true, 1),
      entry("selectAllBefore", "Select All Before Current Selection", "Shift+Ctrl+[", true, 1),
      entry("selectAllAfter", "Select All After Current Selection", "Shift+Ctrl+]", true, 1),
      separator,
      submenu("findParent", "Find", [
        entry("find", "Find...", "Ctrl+F", true),
        entry("findNext", "Find Next", "F3", true),
        entry("findPrevious", "Find Previous", "Shift+F3", true),
        separator,
        entry("findReplace", "Find and Replace...", "Ctrl+H", true),
      ]),
    ]),
    submenu("view", "View", [
      entry("displaySettings", "Display Settings"),
      separator,
      entry("timelineView", "Timeline View", "Ctrl+Shift+1", true),
      entry("relationshipView", "Relationship View", "Ctrl+Shift+2", true),
      separator,
      entry("expandAllLanes", "Expand All Groups", "Ctrl+Shift+Down", true),
      entry("collapseAllLanes", "Collapse All Groups", "Ctrl+Shift+Up", true),
      separator,
      entry("showDetails", "Show Event Details", "Ctrl+Right", true, 1),
      entry("hideDetails", "Hide Event Details", "Ctrl+Left", true, 1),
      entry("hideAllDetails", "Hide All Event Details", "Shift+Ctrl+Left", true),
      separator,
      entry("expandParents", "Expand Parent Events", "Ctrl+Down", true, 1),
      entry("collapseParents", "Collapse Parent Events", "Ctrl+Up", true, 1),
      separator,
      entry("revealInTimeline", "Scroll to Selected Event", undefined, false, 1),
      separator,
      entry("toggleInspector", "Toggle Inspector", "Ctrl+I", true),
      entry("toggleFilter", "Toggle Filter", "Ctrl+R", true),
      separator,
      submenu("zoom", "Zoom", [
        entry("zoomIn", "Zoom In", "Ctrl+=", true),
        entry("zoomOut", "Zoom Out", "Ctrl+-", true),
        entry("zoomToFit", "Zoom To Fit", "Alt+Ctrl+=", true),
      ]),
    ]),
    submenu("timeline", "Timeline", [
      entry("addEvent", "Add Event", "Ctrl+N", true),
      submenu("addEntityMenu", "Add Entity", []),
      separator,
      entry("makeConsecutive", "Make Events Consecutive", "Ctrl+\\", true, 2),
      entry("makeDependent", "Make Events Dependent", "Shift+Ctrl+D", true, 2),
      entry("removeAllDependencies", "Remove Event Dependencies", "Alt+Shift+Ctrl+D", true, 1),
      entry("moveEventsByDuration", "Shift Events By...", "Ctrl+>", true, 1),
      entry("embedInNewParent", "Embed in New Parent Event...", undefined, false, 1),
      separator,
      submenu("bookmarks", "Bookmarks", [entry("addBookmark", "Add Bookmark"), entry("sortBookmarksByName", "Sort by Name"), entry("sortBookmarksByDate", "Sort by Date")], true, "Shift+Ctrl+B"),
      separator,
      entry("manageEntities", "Manage Entities...", "Ctrl+E", true),
      submenu(
        "entities",
        "Sort Entities",
        [entry("sortEntitiesByName", "By Name"), entry("sortEntitiesByAge", "By Age"), entry("sortEntitiesByFirstAppearance", "By First Appearance"), entry("sortEntitiesByFrequency", "By Frequency")],
        true,
      ),
      separator,
      entry("tagManager", "Tag Manager...", "Shift+Ctrl+T", true),
      entry("editTemplate", "Timeline Settings...", "Ctrl+T", true),
      entry("notifications", "Notifications...", "Alt+Ctrl+T", true),
    ]),
    submenu("sync", "Sync", [
      entry("syncLatest", "Last Selected Project", "Ctrl+Shift+Y", true),
      submenu("syncChooseProject", "Choose Project", [entry("syncChoose", "Scrivener...", "Ctrl+Alt+Shift+Y", true)], true),
      separator,
      entry("syncAll", "Sync Entire Project"),
      submenu(
        "syncBinderSelection",
        "Binder Selection",
        [
          entry("syncShowStatus", "Show Sync Status...", undefined, true),
          entry("syncSelection", "Sync Selection", undefined, true),
          separator,
          entry("syncLinkEvent", "Link to Event...", undefined, true),
          entry("syncCreateEvent", "Create Events from Selection", undefined, true),
          entry("syncCreateItemInInbox", "Create Documents in Inbox from Selection", undefined, true),
          entry("syncRemoveLink", "Remove Links", undefined, true),
          separator,
          entry("syncIgnoreItem", "Ignore Item", undefined, true),
          entry("syncIgnoreSubtree", "Ignore Entire Subtree", undefined, true),
          entry("syncUnignoreSubtree", "Unignore Subtree", undefined, true),
          separator,
          entry("syncMoveToTrash", "Move to Trash", undefined, true),
          separator,
          entry("syncRevealEvents", "Reveal Event(s) in Timeline", undefined, true),
        ],
        true,
      ),
      separator,
      entry("syncSettings", "Settings..."),
      entry("syncClose", "Close Project"),
      separator,
      entry("syncManager", "Manage Projects..."),
    ]),
    submenu("help", "Help", [
      entry("userManual", "User Manual"),
      entry("support", "Online Support"),
      separator,
      entry("showGettingStartedTips", "Getting Started Tutorial"),
      entry("showRelationshipViewTips", "Relationship View Tutorial"),
      entry("showNavigatingTips", "Navigating Tips"),
      entry("showTimelineSettingsTips", "Timeline Settings Tutorial"),
      entry("showSyncingTips", "Scrivener Syncing Tips"),
      separator,
      entry("checkUpdates", "Check for updates..."),
      separator,
      entry("about", "About Orvel Timeline"),
    ]),
  ];
}

export function webToolbarCommands(): OVCommand[] {
  return [
    {
      identifier: "tools",
      type: "buttonSelect",
      image: "Cog.png",
      selectable: true,
      options: [
        entry("expandAllLanes", "Expand All Groups", "Ctrl+Shift+Down", true),
        entry("collapseAllLanes", "Collapse All Groups", "Ctrl+Shift+Up", true),
        entry("hideAllDetails", "Hide All Event Details", "Shift+Ctrl+Left", true),
      ],
    },
    { identifier: "search", type: "input", text: "Search", minWidth: 150, maxWidth: 300, placeholder: "Enter search term...", noSep: true },
    { identifier: "findPrevious", type: "button", image: "FindPrevious.png", noSep: true },
    { identifier: "findNext", type: "button", image: "FindNext.png", noSep: true },
    { identifier: "zoomOut", type: "button", text: "Zoom", image: "ZoomOut.png", shortcut: "Ctrl+-", global: true },
    { identifier: "zoom", type: "slider", minWidth: 50, maxWidth: 150, minValue: 1, maxValue: 100, noSep: true },
    { identifier: "zoomIn", type: "button", image: "ZoomIn.png", shortcut: "Ctrl+=", noSep: true, center: true, global: true },
    { identifier: "orvelLink", type: "button", text: "Powered by Orvel Timeline", image: "orvelIcon.png" },
  ];
}
