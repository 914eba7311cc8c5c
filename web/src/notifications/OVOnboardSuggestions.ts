// The onboarding suggestions and the tips pages: ids and titles are what documents store and
// native code marks done; descriptions, steps and tip bodies are the page's own help texts.
export interface OVSuggestion {
  id: string;
  title: string;
  description: string;
  iosSteps: string[];
  desktopSteps: string[];
}

type Row = [id: string, title: string, description: string, steps: string[]];

const kAddEventSteps = ["Click the + button on the toolbar, or press Ctrl+N.", 'Type a title, then set the start date and duration.', 'Click "Add Event".'];
const kCreateTimelineSteps = (template: string): string[] => ['Choose "New" from the File menu.', `Pick the "${template}" template.`, 'Click "Create" and save the new timeline.'];
const kAssignSteps = (role: string): string[] => ["Select an event on the timeline.", "Open the inspector and its Roles tab.", `Click + beside "${role}" and choose from the list.`];
const kGroupSteps = (type: string): string[] => ["Open the lane menu on the toolbar.", `Choose "Group by ${type}".`, "Each lane now holds the events assigned to one entity."];
const kAgeSteps = ['Click the entities button on the toolbar to open "Manage Entities".', "Select an entity in the list.", 'Under "Birth / Creation", enter a date or choose an event.', "Events now show the entity's age in the inspector."];

const kRows: Row[] = [
  ["drag_event", "Drag events to different dates on your timeline", "Events can be moved by dragging them along the timeline; their start and end move together.", ["Point at an event on the timeline.", "Hold the mouse button and drag it left or right.", "Release it at the new date."]],
  ["fiction_create_timeline", "Create a timeline with the Fiction template", "The Fiction template comes with characters, arcs and locations ready for planning a story.", kCreateTimelineSteps("Fiction")],
  ["fiction_add_character", "Create your characters", "Characters are entities you can link to the events they take part in.", ['Click the entities button on the toolbar and choose "Character".', "Type the character's name.", 'Click "OK".']],
  ["fiction_add_event", "Add your first events to your timeline", "Events are the scenes and moments of your story, placed at their dates.", kAddEventSteps],
  ["fiction_assign_character", "Associate characters with events", "Linking characters to events lets you follow each character through the story.", kAssignSteps("Participant")],
  ["fiction_character_age", "Give your characters a date of birth and start tracking their age", "With a birth date, every event shows how old each of its characters is.", kAgeSteps],
  ["fiction_group_by_character", "View group of events assigned to a character", "Grouping the timeline by character puts each character's events in a lane of its own.", kGroupSteps("Character")],
  ["fiction_divide_arcs", "Add structure by dividing events into arcs", "Arcs split your story into parts; each event can belong to one arc.", ['Create arcs with the entities button, choosing "Arc".', "Select an event and open the inspector's Roles tab.", "Choose the event's arc.", 'Group by "Arc" to see the structure.']],
  ["screenplay_create_timeline", "Create a timeline with the Screenplay template", "The Screenplay template is set up for scenes, characters and acts.", kCreateTimelineSteps("Screenplay")],
  ["screenplay_add_character", "Create your characters", "Characters are entities you can link to the scenes they appear in.", ['Click the entities button on the toolbar and choose "Character".', "Type the character's name.", 'Click "OK".']],
  ["screenplay_add_event", "Add your first events to your timeline", "Each scene of your screenplay becomes an event on the timeline.", kAddEventSteps],
  ["screenplay_assign_character", "Associate characters with events", "Linking characters to scenes shows who appears where.", kAssignSteps("Participant")],
  ["screenplay_group_by_character", "View group of events assigned to a character", "Grouping by character shows each character's scenes in a lane of its own.", kGroupSteps("Character")],
  ["screenplay_divide_arcs", "Add structure by dividing events into arcs", "Arcs divide the screenplay into acts or storylines.", ['Create arcs with the entities button, choosing "Arc".', "Select a scene and open the inspector's Roles tab.", "Choose the scene's arc."]],
  ["pm_create_timeline", "Create a timeline with the Project Management template", "The Project Management template tracks projects, employees and tasks.", kCreateTimelineSteps("Project Management")],
  ["pm_create_project", "Create one or more projects", "Projects group the tasks that belong together.", ['Click the entities button on the toolbar and choose "Project".', "Type the project's name.", 'Click "OK".']],
  ["pm_add_employee", "Add your employees", "Employees are the people tasks are assigned to.", ['Click the entities button on the toolbar and choose "Employee".', "Type the employee's name.", 'Click "OK".']],
  ["pm_add_event", "Add your tasks into the timeline", "Each task becomes an event with a start and a duration.", kAddEventSteps],
  ["pm_assign_task", "Assign tasks to employees", "Assigning tasks shows who works on what, and when.", kAssignSteps("Assigned To")],
  ["pm_view_employee_tasks", "View task list for employee", "Grouping by employee lists each person's tasks in a lane of their own.", kGroupSteps("Employee")],
  ["pm_consecutive_tasks", "Make tasks consecutive to avoid down time or overlaps", "A task can start when another ends, so moving one moves those that follow.", ["Select the later task.", "Open the inspector's Range tab.", "Add the earlier task as its predecessor, from its end.", "The later task now follows the earlier one."]],
  ["generic_create_timeline", "Create a new timeline", "Every timeline starts from a template that sets its entity types and fields.", kCreateTimelineSteps("Basic")],
  ["generic_add_person", "Add people to your timeline", "People are entities you can link to the events they take part in.", ['Click the entities button on the toolbar and choose "Person".', "Type the person's name.", 'Click "OK".']],
  ["generic_add_event", "Add your first events to your timeline", "Events are the things that happen, placed at their dates.", kAddEventSteps],
  ["generic_assign_person", "Associate people with events", "Linking people to events lets you follow each person through time.", kAssignSteps("Person")],
  ["generic_person_age", "Give your people a date of birth", "With a date of birth, every event shows each person's age at the time.", kAgeSteps],
  ["generic_group_by_person", "View group of events assigned to a person", "Grouping by person puts each person's events in a lane of their own.", kGroupSteps("Person")],
  ["generic_divide_category", "Add structure by dividing events into categories", "Categories sort events into kinds; each event can belong to one category.", ['Create categories with the entities button, choosing "Category".', "Select an event and open the inspector's Roles tab.", "Choose the event's category."]],
  ["ios_group_person", "View events assigned to a specific entity (e.g. person)", "Lanes gather the events of one entity, so you can follow a single person through the timeline.", ["Open the lane menu on the toolbar.", "Choose the entity type to group by.", "Find the entity's lane."]],
  ["ios_edit_entity", "Edit information about an entity (e.g. person)", "", ['Open "Manage Entities" from the toolbar.', "Select the entity.", "Change its name, colour, notes or dates."]],
  ["ios_drag_event", "Drag events around your timeline", "", ["Point at an event.", "Drag it to a new date.", "Release it."]],
  ["ios_bulk_edit", "Edit multiple events at once", "", ["Select several events with Ctrl+click.", "Change a field in the inspector.", "The change applies to every selected event."]],
  ["ios_relationship_columns", "Change visible columns in Relationship View", "", ["Switch to the Relationship View.", "Open the View menu.", "Tick the entities to show as columns."]],
];

export const OVOnboardSuggestions: ReadonlyMap<string, OVSuggestion> = new Map(kRows.map(([id, title, description, steps]) => [id, { id, title, description, iosSteps: steps, desktopSteps: steps }]));

export function suggestionIds(): string[] {
  return kRows.map((row) => row[0]);
}

export interface OVTipPage {
  title: string;
  // Fixed guidance markup of the program's own.
  body: string;
}

export interface OVTipCategory {
  title: string;
  helpPath: string;
  pages: OVTipPage[];
}

const p = (...paragraphs: string[]): string => paragraphs.map((text) => "<p>" + text + "</p>").join("");

export const kTipCategories: Record<string, OVTipCategory> = {
  "version1-upgrade": {
    title: "Upgrading Tip",
    helpPath: "/support/upgrading-from-version1/",
    pages: [
      { title: "Version 2: Some Important Changes", body: p("Version 2 opens your version 1 timelines and converts them.", "A few ideas have changed; the next pages explain them.") },
      { title: "Arcs are entities", body: p("Arcs are now an entity type like characters or places.", "Assign an event to an arc in the inspector's Roles tab.") },
      { title: "Group by any entity type", body: p("Lanes can now group events by any entity type, not only by arc.", "Choose the grouping from the lane menu on the toolbar.") },
      { title: "Setting relationships", body: p("Relationships between events and entities are set in the inspector's Roles tab.") },
      { title: "Settings", body: p("Timeline Settings holds entity types, roles, properties and colours.", "Display Settings chooses how the timeline is drawn.") },
      { title: "Dependencies and parents", body: p("An event can follow another as its successor, or contain others as their parent.") },
      { title: "Navigation", body: p("Scroll and zoom with the mouse wheel and the zoom slider.", "Type a date into the search field to jump to it.") },
    ],
  },
  "first-time-user": {
    title: "Getting Started Tip",
    helpPath: "/support/getting-started/",
    pages: [
      { title: "Welcome to Orvel Timeline 2", body: p("These tips show the first steps of building a timeline.") },
      { title: "Adding events", body: p("Click + on the toolbar to add an event.", "Start typing its title at once; the dialog catches every key.") },
      { title: "Adding entities", body: p("Entities are the people, places and things of your timeline.", "Add them with the entities button on the toolbar.") },
      { title: "Adding relationships", body: p("Link entities to events in the inspector's Roles tab.") },
      { title: "Group by any entity type", body: p("The lane menu on the toolbar groups events by any entity type.") },
      { title: "Navigation", body: p("Scroll and zoom with the mouse wheel and the zoom slider.", "Type a date into the search field to jump to it.") },
      { title: "Explore more", body: p("The Help menu leads to the online help and the examples.") },
    ],
  },
  filter: {
    title: "Filtering Tip",
    helpPath: "/support/filtering/",
    pages: [
      { title: "Available filters", body: p("The filter bar shows only the events that match its conditions.", "Filter by title, tags, colour, entities or any property.") },
      { title: "Available values", body: p("Each condition offers the values your timeline holds.") },
      { title: "Saving filters", body: p("Save a filter under a name to use it again later.") },
    ],
  },
  scrivener: {
    title: "Syncing Tip",
    helpPath: "/support/scrivener-syncing/",
    pages: [
      { title: "Introduction to Scrivener syncing", body: p("Syncing keeps the events of your timeline and the items of a writing project in step.") },
      { title: "Sync settings", body: p("The sync settings choose which fields travel each way.") },
      { title: "Creating new items", body: p("A new event can create a matching item in the project, and the other way round.") },
      { title: "Linking existing items", body: p("Link an event to an item that already exists in the sync binder.") },
      { title: "Syncing status", body: p("The sync binder shows which items are in step and which have changes.") },
    ],
  },
};
