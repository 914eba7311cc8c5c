// The notifications panel's to-dos and onboarding suggestions, and the filter bar's conditions
// and saved filters. To-dos and suggestions record no undo actions, so their commands mark the
// document modified and the update pending themselves; filter edits set a new current filter
// undoably, which the view model hears.

#include <string>

#include "document/OVDocument.h"
#include "foundation/Guid.h"
#include "foundation/TextUtils.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// The page lists the to-dos from the next update; the document has unsaved changes.
void TodosChanged(OVDocument& document)
{
    if (document.GetViewModel())
        document.GetViewModel()->SetNeedsUpdate();
    document.SetModified();
}

}  // namespace

void OVDocument::AddTodo(const std::string& text)
{
    auto group = MakeEventGroup();
    if (!timeline)
        return;
    timeline->AddTodo(text);
    TodosChanged(*this);
}

void OVDocument::EditTodo(const std::string& todoId, const std::string& text)
{
    auto group = MakeEventGroup();
    if (!timeline)
        return;
    timeline->EditTodo(todoId, text);
    TodosChanged(*this);
}

void OVDocument::MarkTodo(const std::string& todoId, bool complete)
{
    auto group = MakeEventGroup();
    if (!timeline)
        return;
    timeline->MarkTodo(todoId, complete);
    TodosChanged(*this);
}

void OVDocument::MoveTodo(const std::string& todoId, int32_t index)
{
    auto group = MakeEventGroup();
    if (!timeline)
        return;
    timeline->MoveTodo(todoId, index);
    TodosChanged(*this);
}

void OVDocument::DeleteTodo(const std::string& todoIds)
{
    auto group = MakeEventGroup();
    if (!timeline)
        return;
    for (const std::string& id : SplitString(todoIds, ",", false))
        timeline->DeleteTodo(id);
    TodosChanged(*this);
}

void OVDocument::DeleteSuggestions(const std::string& ids)
{
    auto group = MakeEventGroup();
    if (!timeline)
        return;
    bool removed = false;
    for (const std::string& piece : SplitString(ids, ",", false)) {
        const std::string id = TrimCopy(piece, " ");
        if (timeline->HasSuggestion(id)) {
            timeline->RemoveSuggestion(id);
            removed = true;
        }
    }
    if (removed && viewModel) {
        viewModel->SetNeedsUpdate();
        SetModified();
    }
}

void OVDocument::AddFilterItem(const std::string& logic, const std::string& scope, const std::string& value)
{
    auto group = MakeEventGroup();
    if (timeline)
        timeline->AddFilterItem(logic, scope, value);
}

void OVDocument::RemoveFilterItemWithId(const std::string& itemId)
{
    auto group = MakeEventGroup();
    if (timeline)
        timeline->RemoveFilterItem(Guid(itemId));
}

void OVDocument::SaveFilterWithName(const std::string& name)
{
    auto group = MakeEventGroup();
    if (timeline)
        timeline->SaveFilterWithName(name);
}

void OVDocument::DeleteSavedFilter(const std::string& name)
{
    auto group = MakeEventGroup();
    if (timeline)
        timeline->DeleteSavedFilter(name);
}
