// What printing and the exports need of a document at once: the full update for a hidden page
// and the web export's data script.

#include <string>

#include "document/OVDocument.h"
#include "viewmodel/OVDocumentViewModel.h"

std::string OVDocument::GetExportUpdateData(const std::string& skinOverride, double sizeOverride,
                                            bool omitCollapsedLanes)
{
    if (!viewModel) {
        return {};
    }
    return viewModel->BuildFullUpdate(skinOverride, sizeOverride, omitCollapsedLanes, false, std::string(),
                                      std::string());
}

std::string OVDocument::GetExportDataScript()
{
    if (!viewModel) {
        return {};
    }
    const std::string workingFolder = GetWorkingDirectory();
    const std::string templateBase64 = GetTemplateViewModelJson();
    // Read in this order; each getter stores its default the first time.
    const bool showOffsets = GetRelationshipViewShowOffsets();
    const bool flattenTree = GetRelationshipViewFlattenTree();
    const bool relationshipView = GetRelationshipViewMode();
    return viewModel->BuildWebExportScript(templateBase64, relationshipView, flattenTree, showOffsets, workingFolder);
}
