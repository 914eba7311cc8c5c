#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <json/value.h>

#include "foundation/JsonSerializable.h"

struct OVDocumentError;
class OVTimeline;

// One entry of the user's to-do list. Members of the object read that this form does not
// define are written back unchanged. No undo: the list is not part of the undoable content.
class TodoItem : public JsonSerializable {
public:
    static std::unique_ptr<TodoItem> Create(const std::string& id, const std::string& text, bool complete);
    // Null with code 3 "TodoItem missing ID" without "id"; a missing "text" reads as empty, a
    // missing "complete" as false.
    static std::unique_ptr<TodoItem> FromJson(const Json::Value& object, OVTimeline& timeline, int32_t fileVersion,
                                              OVDocumentError& error);
    // "id", "text" and "complete" written into the object read.
    Json::Value ToJson(const std::string& documentPath) const override;

    const std::string& GetId() const { return id; }
    const std::string& GetText() const { return text; }
    bool GetComplete() const { return complete; }
    void SetText(const std::string& value) { text = value; }
    void SetComplete(bool value) { complete = value; }

private:
    TodoItem() = default;

    std::string id;
    std::string text;
    bool complete = false;
};
