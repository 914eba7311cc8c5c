// The page-wide functions native code calls to build the main app or the welcome screen and to
// create the toolbar; installed by the entry module.
import { OVInspectorModel } from "../inspector/OVInspectorModel";
import { OVTimeline } from "../timeline/model/OVTimeline";
import { OVTimelineViewModel } from "../timeline/view/OVTimelineViewModel";
import { OVWelcomeScreen } from "../welcome/OVWelcomeScreen";
import { OVCanvasManager_Mac } from "./OVCanvasManager_Mac";
import { OVMainTimelineApp } from "./OVMainTimelineApp";

interface EntryGlobals {
  isOrvelWebExport: boolean;
  mainApp: OVMainTimelineApp | null;
  welcomeScreen: OVWelcomeScreen | null;
  OVWelcomeScreen: typeof OVWelcomeScreen;
  buildApp: (express?: unknown) => void;
  buildWelcome: () => void;
  createToolbar: () => void;
  configureWebExport: () => void;
}

export function buildMainApp(express = false): OVMainTimelineApp {
  const timeline = new OVTimeline();
  const inspectorModel = new OVInspectorModel(timeline);
  const timelineViewModel = new OVTimelineViewModel(timeline, inspectorModel);
  const canvasManager = new OVCanvasManager_Mac(timeline, inspectorModel, timelineViewModel, express);
  return new OVMainTimelineApp("mac", timeline, inspectorModel, timelineViewModel, canvasManager);
}

export function installMainAppEntryPoints(): void {
  const page = window as unknown as EntryGlobals;
  page.OVWelcomeScreen = OVWelcomeScreen;

  page.buildApp = (express?: unknown) => {
    page.welcomeScreen = null;
    page.mainApp = buildMainApp(express === true);
  };

  page.buildWelcome = () => {
    page.mainApp = null;
    page.welcomeScreen = new OVWelcomeScreen();
  };

  page.createToolbar = () => {
    if (page.welcomeScreen) page.welcomeScreen.createToolbar();
    else page.mainApp?.createToolbar();
  };

  page.configureWebExport = () => {
    page.isOrvelWebExport = true;
    const app = page.mainApp;
    if (!app) return;
    app.createWebToolbar();
    app.disableNonWebElements();
    app.timelineView.resizeWindow();
  };
}
