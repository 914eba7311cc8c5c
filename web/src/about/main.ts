// The entry module of the About page.
import { OVAboutScreen } from "./OVAboutScreen";
import { startSmallPage } from "../smallpages/OVSmallPageEntry";

startSmallPage((page) => {
  (page as typeof page & { aboutScreen: OVAboutScreen }).aboutScreen = new OVAboutScreen();
});
