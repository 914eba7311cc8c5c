#pragma once

// A document for the controller's and the windows' tests: it saves to its path as a plain file
// (or fails on request), may refuse to close, and records its saves, autosaves, backups and close
// requests, so closing and upgrading can be watched.

#include <cstdint>
#include <string>
#include <vector>

#include "app/OVGTKDocument.h"

class TestDocument : public OVGTKDocument {
public:
    using OVGTKDocument::OVGTKDocument;

    int32_t SaveToPathImpl(const std::string& path, OVDocumentError& error) override;
    int32_t AutosaveImpl(OVDocumentError& error) override;
    int32_t AutomaticBackup(OVDocumentError& error) override;
    bool RequestClose() override;
    void RemoveAutosaveFiles() override;

    bool failSave = false;
    // What a failing save puts in the record's details.
    std::vector<std::string> saveFailureDetails;
    bool refuseClose = false;
    int saveCount = 0;
    int autosaveCount = 0;
    // Filled with the controller's id by RequestClose, in the order the documents were asked,
    // and by each backup (the document is gone once its window has closed).
    std::vector<int32_t>* closeRequests = nullptr;
    std::vector<int32_t>* backups = nullptr;
    // Counts the removals of the autosave pair asked of a living document; outlives it.
    int* autosaveRemovals = nullptr;
};
