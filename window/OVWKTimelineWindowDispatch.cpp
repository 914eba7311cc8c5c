/*
 * Each member here passes its window and arguments straight to a static function of
 * PageCallDispatcher instantiated for this class and holds no logic of its own; the message
 * handler hands the dispatcher's bool back to its caller unchanged.
 */
#include "app/OVGTKDocument.h"
#include "window/OVWKTimelineWindow.h"
#include "window/PageCallDispatcher.h"

bool OVWKTimelineWindow::OnProcessMessageReceived(const std::string& name, const ListValue& arguments)
{
    return PageCallDispatcher<OVWKTimelineWindow>::Dispatch(*this, name, arguments);
}

void OVWKTimelineWindow::ConfigureManageFilterMenu()
{
    PageCallDispatcher<OVWKTimelineWindow>::ConfigureManageFilterMenu(*this);
}

void OVWKTimelineWindow::ShowDefaultContextMenu(int32_t selectedCount)
{
    PageCallDispatcher<OVWKTimelineWindow>::ShowDefaultContextMenu(*this, selectedCount);
}

void OVWKTimelineWindow::DefaultContextMenuItemClicked(const std::string& item)
{
    PageCallDispatcher<OVWKTimelineWindow>::DefaultContextMenuItemClicked(*this, item);
}
