#pragma once

// Helpers several of the timeline's test files share: one definition each, so the files can be
// compiled together.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <json/value.h>
#include <json/writer.h>

#include "foundation/ChangeNotifier.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"

namespace TimelineTest {

// The path of one of the timeline's test fixtures.
inline std::string Fixture(const std::string& name)
{
    return std::string(ORVEL_FIXTURES) + "/" + name;
}

// The parsed markup; GetRoot is the element.
inline std::unique_ptr<XmlDocument> Element(const std::string& markup)
{
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document = XmlDocument::Parse("<?xml version=\"1.0\"?>\n" + markup, error);
    EXPECT_TRUE(document) << error.message;
    return document;
}

// The value written out with tabs, as saved files indent it.
inline std::string Text(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "\t";
    return Json::writeString(builder, value);
}

// Counts the changes a timeline reports, by kind.
struct KindCounter : ChangeListener {
    void DidChange(void*, int32_t kind) override { ++counts[kind]; }
    void ObjectDestroyed(void*) override {}
    std::map<int32_t, int32_t> counts;
};

}  // namespace TimelineTest
