#pragma once

// What the browser application object needs of the application controller: the controller
// (app/) implements it. Listeners hear kind 0 when the set of documents changes and kind 1 when
// the update window was forgotten.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ChangeNotifier.h"

class OVUpdateWindow;

class ApplicationController : public ChangeNotifier {
public:
    static constexpr int32_t kDocumentsChanged = 0;
    static constexpr int32_t kUpdateWindowForgotten = 1;

    ~ApplicationController() override = default;

    virtual bool HasAutosavedDocuments() = 0;
    // How many autosaved documents were tried.
    virtual int32_t RecoverAutosavedDocuments() = 0;
    virtual void DeleteAutosavedDocuments() = 0;
    virtual void ProcessStartupCommandLine() = 0;
    // Opens the documents of the reopen list when the preference allows it; how many opened.
    virtual int32_t ReopenDocuments() = 0;
    virtual void NewDocument() = 0;
    virtual int32_t GetDocumentCount() const = 0;
    // Asks every document to close; false when one refused. `paths` may be null.
    virtual bool CloseAllDocuments(std::vector<std::string>* paths) = 0;
    // Null while there is no update window.
    virtual OVUpdateWindow* GetUpdateWindow() = 0;
};
