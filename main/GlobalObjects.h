#pragma once

// The program's process-wide service objects, each reached through its own global pointer.
// main() builds them before anything else, in an order that lets later objects use earlier
// ones while they are constructed, and deletes them after the main loop has ended.

#include <string>

class Prompts;

// Creates, in this order: the platform services, the date-format service, the application
// controller and the recent-files list, the HTTP request manager, the system information and
// log, the clipboard, the Scrivener and Ulysses connectors' factories for the sync engine, the
// preferences store (which writes "preferences.xml") and the x-callback-url manager. Objects and a
// factory that already exist are kept.
void CreateGlobalObjects();

// Deletes, in this order, the application controller, the HTTP request manager, the
// recent-files list, the clipboard, the date-format service, the preferences store and the
// platform services, nulling each pointer once its object is gone. The system information and
// log stays: shutdown still writes log lines after this. So does the x-callback-url manager.
void DestroyGlobalObjects();

// When the application-data folder does not exist (it could not be created: a file in its place,
// no permission), tells the user in a message box naming the folder and writes the same to the
// log; settings, recent files and backups cannot be kept then. True when it told.
bool ReportMissingDataFolder(Prompts& prompts);
inline constexpr const char* kDataFolderCaption = "Data Folder Unavailable";
