/*
 * Records what is asked of a document in counters and in lists the test owns, then answers by
 * itself or hands the call on to OVGTKDocument.
 */
#include "app/tests/TestDocument.h"

#include "foundation/PlatformServices.h"

int32_t TestDocument::SaveToPathImpl(const std::string& path, OVDocumentError& error)
{
    ++saveCount;
    // failSave is checked first, so a requested failure doesn't touch the disk, though it still
    // counts in saveCount.
    if (failSave || !gPlatformServices->WriteFile(path, "saved")) {
        error.code = 5;
        error.message = "Could not write " + path;
        error.details = saveFailureDetails;
        return error.code;
    }
    return 0;
}

int32_t TestDocument::AutosaveImpl(OVDocumentError&)
{
    ++autosaveCount;
    return 0;
}

int32_t TestDocument::AutomaticBackup(OVDocumentError&)
{
    if (backups)
        backups->push_back(GetDocumentId());
    return 0;
}

bool TestDocument::RequestClose()
{
    if (closeRequests)
        closeRequests->push_back(GetDocumentId());
    // The request is already recorded here, so a refused close shows up in closeRequests too.
    if (refuseClose)
        return false;
    return OVGTKDocument::RequestClose();
}

void TestDocument::RemoveAutosaveFiles()
{
    if (autosaveRemovals)
        ++*autosaveRemovals;
    OVGTKDocument::RemoveAutosaveFiles();
}
