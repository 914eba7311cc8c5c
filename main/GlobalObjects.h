#pragma once

// The program's process-wide service objects, each reached through its own global pointer.
// main() builds them before anything else, in an order that lets later objects use earlier
// ones while they are constructed, and deletes them after the main loop has ended.

// Creates, in this order: the platform services, the date-format service, the application
// controller and the recent-files list, the HTTP request manager, the system information and
// log, the clipboard and the preferences store (which writes "preferences.xml"). Objects that
// already exist are kept.
void CreateGlobalObjects();

// Deletes, in this order, the application controller, the HTTP request manager, the
// recent-files list, the clipboard, the date-format service, the preferences store and the
// platform services, nulling each pointer once its object is gone. The system information and
// log stays: shutdown still writes log lines after this.
void DestroyGlobalObjects();
