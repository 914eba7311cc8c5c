// The inspector data of the committed selection, as the document sends it to the page.

#include "viewmodel/OVDocumentViewModel.h"

#include <string>

#include "foundation/TextUtils.h"
#include "viewmodel/InspectorData.h"

std::string OVDocumentViewModel::BuildInspectorData(const std::string& currentProjectSyncId) const
{
    return Base64Encode(writer.Write(InspectorData::Build(timeline, selection, rangeProperty, currentProjectSyncId)));
}
