// The entry module of the Preferences page.
import { OVPreferenceScreen } from "./OVPreferenceScreen";
import { startSmallPage } from "../smallpages/OVSmallPageEntry";

console.log("preferences_node.js running");
startSmallPage((page) => {
  (page as typeof page & { preferenceScreen: OVPreferenceScreen }).preferenceScreen = new OVPreferenceScreen();
});
