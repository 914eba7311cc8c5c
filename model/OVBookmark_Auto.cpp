/*
 * Builds bookmarks and routes their changes through ModelKit::Set. Create fills a new OVBookmark
 * through the ordinary setters, then calls DidLoad. Each setter passes itself as a template
 * argument, along with its field, the undo flag and its change kind.
 */
#include "model/OVBookmark_Auto.h"

#include "model/OVBookmark.h"
#include "template/ModelKit.h"

OVBookmark_Auto::OVBookmark_Auto() : ChangeNotifier(this) {}

std::unique_ptr<OVBookmark> OVBookmark_Auto::Create(int64_t timestamp, double unitScale, const Guid& id,
                                                    const std::string& name)
{
    std::unique_ptr<OVBookmark> made(new OVBookmark());
    // The setters read this flag, so it stays false until the bookmark is filled and DidLoad has
    // run.
    made->recordUndo = false;
    made->SetId(id);
    made->SetName(name);
    made->SetTimestamp(timestamp);
    made->SetUnitScale(unitScale);
    made->DidLoad();
    made->recordUndo = true;
    return made;
}

void OVBookmark_Auto::SetId(const Guid& value)
{
    ModelKit::Set<&OVBookmark_Auto::SetId>(this, recordUndo, id, value, "Bookmark Id", kId);
}

void OVBookmark_Auto::SetName(const std::string& value)
{
    ModelKit::Set<&OVBookmark_Auto::SetName>(this, recordUndo, name, value, "Bookmark Name", kName);
}

void OVBookmark_Auto::SetTimestamp(int64_t value)
{
    ModelKit::Set<&OVBookmark_Auto::SetTimestamp>(this, recordUndo, timestamp, value, "Bookmark Timestamp", kTimestamp);
}

void OVBookmark_Auto::SetUnitScale(double value)
{
    ModelKit::Set<&OVBookmark_Auto::SetUnitScale>(this, recordUndo, unitScale, value, "Bookmark UnitScale", kUnitScale);
}
