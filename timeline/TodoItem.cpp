/*
 * Creates to-do entries, from values or from JSON, and writes them back. The object read is kept
 * whole in `storedJson`, and saving overwrites just the three defined members in it.
 */
#include "timeline/TodoItem.h"

#include "foundation/OVDocumentError.h"
#include "template/TemplateReading.h"

std::unique_ptr<TodoItem> TodoItem::Create(const std::string& id, const std::string& text, bool complete)
{
    std::unique_ptr<TodoItem> made(new TodoItem());
    made->id = id;
    made->text = text;
    made->complete = complete;
    return made;
}

std::unique_ptr<TodoItem> TodoItem::FromJson(const Json::Value& object, OVTimeline& /*timeline*/,
                                             int32_t /*fileVersion*/, OVDocumentError& error)
{
    // Only the presence of "id" is checked here; on failure the caller gets null and the reason in
    // `error`.
    if (!TemplateReading::Has(object, "id")) {
        TemplateReading::Fail(error, TemplateReading::kJsonError, "TodoItem missing ID");
        return nullptr;
    }
    std::unique_ptr<TodoItem> made(new TodoItem());
    made->storedJson = object;
    made->id = TemplateReading::GetText(object, "id");
    made->text = TemplateReading::GetText(object, "text");
    made->complete = TemplateReading::GetBool(object, "complete", false);
    return made;
}

Json::Value TodoItem::ToJson(const std::string& /*documentPath*/) const
{
    // An entry made by `Create` has read no object, so an empty one is set up before members are
    // assigned by name.
    if (!storedJson.isObject()) {
        storedJson = Json::Value(Json::objectValue);
    }
    storedJson["id"] = id;
    storedJson["text"] = text;
    storedJson["complete"] = complete;
    return storedJson;
}
