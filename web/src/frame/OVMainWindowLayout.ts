// The main window's layout, rendered into "bounds" when the main app is built. It holds no model
// text: views fill their elements themselves.

const kSvg = 'xmlns="http://www.w3.org/2000/svg"';

// One empty element per dialog; later ones lie above earlier ones, since the last ones open
// over other dialogs.
export const kDialogSlotIds = [
  "onboardingModal",
  "relationshipViewRoleContextMenu",
  "addEventModal",
  "addEntityModal",
  "embedInNewParentModal",
  "manageEntitiesModal",
  "editTemplateModal",
  "displaySettingsModal",
  "tagManagerModal",
  "syncSettingsModal",
  "syncManagerModal",
  "exportCsvModal",
  "importCsvModal",
  "exportImageModal",
  "findReplaceModal",
  "printModal",
  "newParentModal",
  "enterNameModal",
  "enterDateModal",
  "enterDurationModal",
  "editCalendarModal",
];

const timelineContent = `
<div id="mainTimelineContentDiv" class="contentDiv">
  <div class="backgroundImage"></div>
  <div class="backgroundOvercoat"></div>
  <div id="timelineContentUnderHeader">
    <svg ${kSvg} class="timelineContent svgViewport" viewBox="0 0 1 1" preserveAspectRatio="xMinYMin">
      <g id="lifetime_bg_layer"></g>
      <g id="lane_bg_layer"></g>
      <g id="bg_layer"></g>
      <g id="dependency_layer"></g>
    </svg>
    <div id="event_layer"></div>
    <div class="laneOverlay"></div>
    <svg ${kSvg} id="ui_drawing_svg" class="svgViewport"></svg>
    <svg ${kSvg} class="laneNavigation svgViewport" width="24" preserveAspectRatio="xMaxYMin"><g id="laneNavSvg"></g></svg>
  </div>
  <svg ${kSvg} class="header svgViewport"></svg>
  <svg ${kSvg} class="contextBarSurface svgViewport">
    <g id="contextBar"></g>
    <g id="contextLayer"></g>
    <g id="contextLens"></g>
  </svg>
</div>`;

const relationshipContent = `
<div id="relationshipContentDiv" class="contentDiv">
  <div class="backgroundImage"></div>
  <div class="backgroundOvercoat"></div>
  <div id="relationship_bg_layer"></div>
  <div id="relationship_intersection_layer"></div>
  <div id="relationship_offset_layer"></div>
  <div id="relationship_event_layer"></div>
  <div id="relationship_lane_layer"></div>
  <div id="relationship_entity_header"></div>
  <svg ${kSvg} id="relationship_ui_drawing_svg" class="svgViewport"></svg>
  <div id="relationship_settings_layer">
    <button class="relationshipSettingsCog" title="Settings"><svg ${kSvg}><use href="#cog"></use></svg></button>
    <button id="relationshipOffsetButton" title="Show/hide offsets"></button>
    <button id="relationshipTreeNestingButton" title="Nest parent/child events"></button>
    <button id="relationshipFlattenNestingButton" title="Flatten parent/child events"></button>
  </div>
  <svg ${kSvg} class="laneNavigation svgViewport" width="24"></svg>
  <svg ${kSvg} class="xScroll svgViewport" height="24"><g id="xScrollSvg"></g></svg>
</div>`;

const bookmarks = `
<div id="bookmarks">
  <div class="bookmarkItem bookmarkFirst">First</div>
  <div class="bookmarkItem bookmarkPrevious">Previous</div>
  <div class="bookmarkGroup"></div>
  <div class="bookmarkItem bookmarkLast">Last</div>
  <div class="bookmarkItem bookmarkNext">Next</div>
  <div class="bookmarkItem bookmarkAdd">Add</div>
</div>`;

export function mainWindowLayoutHtml(): string {
  return (
    '<div id="syncBinder" style="width: 0px"></div>' +
    '<div id="inspector" style="width: 0px"></div>' +
    '<div id="mainTimelineCanvas">' +
    '<div id="filterBarDiv" class="filterBar" style="height: 0px"></div>' +
    timelineContent +
    relationshipContent +
    bookmarks +
    "</div>" +
    kDialogSlotIds.map((id) => `<div id="${id}"></div>`).join("") +
    '<input type="text" id="modalInputCatcher">'
  );
}
