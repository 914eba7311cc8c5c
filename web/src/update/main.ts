// The entry module of the Update page.
import { OVUpdateScreen } from "./OVUpdateScreen";
import { startSmallPage } from "../smallpages/OVSmallPageEntry";

startSmallPage((page) => {
  (page as typeof page & { updateScreen: OVUpdateScreen }).updateScreen = new OVUpdateScreen();
});
