#include "foundation/FLDocument.h"

#include <exception>
#include <iostream>

#include "foundation/Guid.h"
#include "foundation/TextUtils.h"

FLDocument::EventGroup::EventGroup(FLDocument& owner) : document(&owner)
{
    document->BeginEventGroup();
}

FLDocument::EventGroup::~EventGroup()
{
    // The end of the outermost group builds updates for the page; whatever fails there must not
    // escape a destructor that may itself run while an exception unwinds.
    try {
        document->EndEventGroup();
    } catch (const std::exception& e) {
        std::cout << "FLDocument::EventGroup End Error: " << e.what() << std::endl;
    } catch (...) {
        std::cout << "FLDocument::EventGroup End Error: unknown exception" << std::endl;
    }
}

FLDocument::FLDocument() : undoManager(std::make_unique<UndoManager>()), documentId(Guid::NewGuidString()) {}

FLDocument::~FLDocument() = default;

void FLDocument::EnableUndo()
{
    undoManager->EnableRecording();
}

bool FLDocument::RequestClose()
{
    return true;
}

void FLDocument::SetPath(const std::string& path)
{
    this->path = path;
}

void FLDocument::DidBecomeModified() {}

void FLDocument::DidBecomeUnmodified() {}

void FLDocument::EventGroupBegan() {}

void FLDocument::EventGroupEnded()
{
    undoGroupClosed = true;
    undoManager->EndGroup();
    const bool nowModified = IsModified();
    if (nowModified == modifiedAtGroupBegin)
        return;
    if (nowModified) {
        DidBecomeModified();
    } else {
        DidBecomeUnmodified();
    }
}

void FLDocument::BeginEventGroup()
{
    const bool outermost = eventGroupCount == 0;
    if (outermost) {
        modifiedAtGroupBegin = IsModified();
        undoManager->BeginGroup("Group");
    }
    ++eventGroupCount;
    if (eventGroupCount <= 0) {
        std::cout << "FLDocument::EventGroup Count Error. Value <= 0 after Begin" << std::endl;
    }
    if (outermost)
        EventGroupBegan();
}

void FLDocument::EndEventGroup()
{
    --eventGroupCount;
    if (eventGroupCount == 0) {
        undoGroupClosed = false;
        try {
            EventGroupEnded();
        } catch (...) {
            // An override that failed before reaching the base would leave the undo group open, and
            // every later command would pile into it.
            if (!undoGroupClosed)
                undoManager->EndGroup();
            throw;
        }
        if (!undoGroupClosed)
            undoManager->EndGroup();
    } else if (eventGroupCount < 0) {
        std::cout << "FLDocument::EventGroup Count Error. Value < 0 after End" << std::endl;
    }
}

bool FLDocument::IsModified() const
{
    return undoManager->GetChangesSinceSave() != 0 || undoManager->GetPrunedSinceSave() || modified;
}

bool FLDocument::NeedsAutosave() const
{
    return undoManager->GetChangesSinceAutosave() != 0 || undoManager->GetPrunedSinceAutosave() || needsAutosave;
}

// Callers test the record as well as the result (the save-as command does), so both say it.
int32_t FLDocument::NoPath(OVDocumentError& error)
{
    error.code = kNoPathCode;
    error.message = "Document has no path";
    return kNoPathCode;
}

void FLDocument::SetModified()
{
    modified = true;
    needsAutosave = true;
}

int32_t FLDocument::Save(OVDocumentError& error)
{
    if (path.empty())
        return NoPath(error);
    const int32_t code = SaveImpl(error);
    if (code == 0) {
        undoManager->ResetSaveCounter();
        modified = false;
    }
    return code;
}

int32_t FLDocument::SaveToPath(const std::string& path, OVDocumentError& error)
{
    // A document that was never saved goes through the save-as dialog, not here.
    if (this->path.empty())
        return NoPath(error);
    const int32_t code = SaveToPathImpl(path, error);
    if (code == 0) {
        undoManager->ResetSaveCounter();
        modified = false;
    }
    return code;
}

int32_t FLDocument::Autosave(OVDocumentError& error)
{
    const int32_t code = AutosaveImpl(error);
    if (code == 0) {
        undoManager->ResetAutosaveCounter();
        needsAutosave = false;
    }
    return code;
}

void FLDocument::Undo()
{
    if (!CanUndo())
        return;
    EventGroup group(*this);
    undoManager->Undo();
}

void FLDocument::Redo()
{
    if (!CanRedo())
        return;
    EventGroup group(*this);
    undoManager->Redo();
}

std::string FLDocument::GetDisplayName() const
{
    return GetFileStem(path);
}
