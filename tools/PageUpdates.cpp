#include "tools/PageUpdates.h"

#include <memory>
#include <string>
#include <vector>

#include "model/OVEvent.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "tools/TimelineGenerator.h"
#include "viewmodel/OVDocumentViewModel.h"

namespace {

// What the document's flush does after an edit: renumbering when asked for, the selection, then
// the update.
std::string Flush(OVDocumentViewModel& viewModel)
{
    if (viewModel.NeedsRenumber()) {
        viewModel.RenumberEvents();
    }
    viewModel.CommitSelection();
    return viewModel.HasPendingUpdates() ? viewModel.TakeUpdates() : std::string();
}

}  // namespace

bool PageUpdates::Write(OVTimeline& timeline, int deltas, const std::string& folder)
{
    // As after opening a file: the view model, the view the document opens at (which fills every
    // record) and the first update.
    auto viewModel = std::make_unique<OVDocumentViewModel>(&timeline);
    viewModel->ShowOpeningView();
    if (!TimelineGenerator::WriteFileText(folder + "/first.txt", viewModel->TakeUpdates())) {
        return false;
    }

    // Each edit retitles another event, spread evenly in start order, so no delta repeats one
    // before it.
    const std::vector<OVEvent*> events = timeline.GetEventsByStart();
    std::string lines;
    for (int k = 0; k < deltas && !events.empty(); ++k) {
        OVEvent* event = events[static_cast<size_t>(k) * events.size() / static_cast<size_t>(deltas)];
        timeline.SetEventTitle(event->GetId(), event->GetTitle() + " (edit " + std::to_string(k + 1) + ")");
        lines += Flush(*viewModel);
        lines += '\n';
    }
    return TimelineGenerator::WriteFileText(folder + "/deltas.txt", lines);
}
