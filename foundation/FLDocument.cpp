#include "foundation/FLDocument.h"

#include <exception>
#include <iostream>

#include "foundation/Guid.h"
#include "foundation/TextUtils.h"

FLDocument::EventGroup::EventGroup(FLDocument& document) : document_(&document)
{
    document_->BeginEventGroup();
}

FLDocument::EventGroup::~EventGroup()
{
    // The end of the outermost group builds updates for the page; whatever fails there must not
    // escape a destructor that may itself run while an exception unwinds.
    try {
        document_->EndEventGroup();
    } catch (const std::exception& e) {
        std::cout << "FLDocument::EventGroup End Error: " << e.what() << std::endl;
    } catch (...) {
        std::cout << "FLDocument::EventGroup End Error: unknown exception" << std::endl;
    }
}

FLDocument::FLDocument() : undoManager_(std::make_unique<UndoManager>()), documentId_(Guid::NewGuidString()) {}

FLDocument::~FLDocument() = default;

void FLDocument::EnableUndo()
{
    undoManager_->EnableRecording();
}

bool FLDocument::RequestClose()
{
    return true;
}

void FLDocument::SetPath(const std::string& path)
{
    path_ = path;
}

void FLDocument::DidBecomeModified() {}

void FLDocument::DidBecomeUnmodified() {}

void FLDocument::EventGroupEnded()
{
    undoGroupClosed_ = true;
    undoManager_->EndGroup();
    const bool modified = IsModified();
    if (modified == modifiedAtGroupBegin_)
        return;
    if (modified) {
        DidBecomeModified();
    } else {
        DidBecomeUnmodified();
    }
}

void FLDocument::BeginEventGroup()
{
    if (eventGroupCount_ == 0) {
        modifiedAtGroupBegin_ = IsModified();
        undoManager_->BeginGroup("Group");
    }
    ++eventGroupCount_;
    if (eventGroupCount_ <= 0) {
        std::cout << "FLDocument::EventGroup Count Error. Value <= 0 after Begin" << std::endl;
    }
}

void FLDocument::EndEventGroup()
{
    --eventGroupCount_;
    if (eventGroupCount_ == 0) {
        undoGroupClosed_ = false;
        try {
            EventGroupEnded();
        } catch (...) {
            // An override that failed before reaching the base would leave the undo group open, and
            // every later command would pile into it.
            if (!undoGroupClosed_)
                undoManager_->EndGroup();
            throw;
        }
        if (!undoGroupClosed_)
            undoManager_->EndGroup();
    } else if (eventGroupCount_ < 0) {
        std::cout << "FLDocument::EventGroup Count Error. Value < 0 after End" << std::endl;
    }
}

bool FLDocument::IsModified() const
{
    return undoManager_->GetChangesSinceSave() != 0 || undoManager_->GetPrunedSinceSave() || modified_;
}

bool FLDocument::NeedsAutosave() const
{
    return undoManager_->GetChangesSinceAutosave() != 0 || undoManager_->GetPrunedSinceAutosave() || needsAutosave_;
}

void FLDocument::SetModified()
{
    modified_ = true;
    needsAutosave_ = true;
}

int32_t FLDocument::Save(OVDocumentError& error)
{
    if (path_.empty())
        return 2;
    const int32_t code = SaveImpl(error);
    if (code == 0) {
        undoManager_->ResetSaveCounter();
        modified_ = false;
    }
    return code;
}

int32_t FLDocument::SaveToPath(const std::string& path, OVDocumentError& error)
{
    // A document that was never saved goes through the save-as dialog, not here.
    if (path_.empty())
        return 2;
    const int32_t code = SaveToPathImpl(path, error);
    if (code == 0) {
        undoManager_->ResetSaveCounter();
        modified_ = false;
    }
    return code;
}

int32_t FLDocument::Autosave(OVDocumentError& error)
{
    const int32_t code = AutosaveImpl(error);
    if (code == 0) {
        undoManager_->ResetAutosaveCounter();
        needsAutosave_ = false;
    }
    return code;
}

void FLDocument::Undo()
{
    if (!CanUndo())
        return;
    EventGroup group(*this);
    undoManager_->Undo();
}

void FLDocument::Redo()
{
    if (!CanRedo())
        return;
    EventGroup group(*this);
    undoManager_->Redo();
}

std::string FLDocument::GetDisplayName() const
{
    return GetFileStem(path_);
}
