/*
 * Exercises a property value through its JSON, XML and page forms. FakeTimeline supplies the
 * template in which the readers look up the property, and an OVDocumentError collects what went
 * wrong. The JSON reading tests run through a table of two readers that have to agree. One test
 * measures the heap around repeated saves instead of checking output alone.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <memory>
#include <string>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "model/OVValue.h"
#include "model/tests/ModelTestSupport.h"
#include "template/OVProperty.h"

#if defined(__SANITIZE_ADDRESS__)
// Declared by hand with C linkage so that the name matches the one the sanitizer runtime exports;
// it exists only in builds with AddressSanitizer.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using ModelTest::FakeTimeline;
using ModelTest::ParseJson;
using ModelTest::ParseXml;

namespace {

// The plain reader and the one that makes the value shared from the start read alike.
using ValueReader = std::shared_ptr<OVValue> (*)(const Json::Value&, OVTimelineLookup&, int32_t, OVDocumentError&);
struct NamedValueReader {
    const char* name;
    ValueReader read;
};
const NamedValueReader kValueReaders[] = {
    {"plain",
     [](const Json::Value& object, OVTimelineLookup& timeline, int32_t fileVersion, OVDocumentError& error) {
         // Wraps the result in a shared_ptr so that this entry has the same signature as
         // SharedFromJson.
         return std::shared_ptr<OVValue>(OVValue::FromJson(object, timeline, fileVersion, error));
     }},
    {"shared", &OVValue::SharedFromJson},
};

// Scalars are stored as text and written back as JSON strings, so 42 comes out as "42". Arrays and
// objects become empty text, which adds a detail line but leaves the code at 0.
TEST(OVValueJson, ReadsTextsAndWritesStrings)
{
    struct Case {
        const char* json;
        const char* stored;
        const char* written;
        bool emptiedLine;
    };
    // The second case gives the Guid in lower case; it still finds the property, and the write
    // returns it in upper case.
    const Case kCases[] = {
        {R"({"property": "B0000000-0000-4000-8000-000000000001"})", "", R"("")", false},
        {R"({"property": "b0000000-0000-4000-8000-000000000001", "value": "Hi"})", "Hi", R"("Hi")", false},
        {R"({"property": "B0000000-0000-4000-8000-000000000001", "value": 42})", "42", R"("42")", false},
        {R"({"property": "B0000000-0000-4000-8000-000000000001", "value": true})", "true", R"("true")", false},
        {R"({"property": "B0000000-0000-4000-8000-000000000001", "value": [1, 2]})", "", R"("")", true},
        {R"({"property": "B0000000-0000-4000-8000-000000000001", "value": {"a": 1}})", "", R"("")", true},
    };
    FakeTimeline timeline;
    for (const auto& [name, read] : kValueReaders) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(name) + " " + c.json);
            // New for each case, because the details are compared as a whole list and lines from
            // an earlier case would break that.
            OVDocumentError error;
            std::shared_ptr<OVValue> value = read(ParseJson(c.json), timeline, 1, error);
            ASSERT_TRUE(value);
            EXPECT_EQ(error.code, 0);
            EXPECT_EQ(value->GetValue().GetValue(), c.stored);
            EXPECT_EQ(value->GetProperty()->GetName(), "Notes");
            Json::Value written = value->ToJson("");
            // Checked separately so that a number or boolean passed through unchanged shows up as
            // a wrong type.
            EXPECT_TRUE(written["value"].isString());
            EXPECT_EQ(written["value"], ParseJson(c.written));
            EXPECT_EQ(written["property"].asString(), "B0000000-0000-4000-8000-000000000001");
            EXPECT_EQ(error.details, c.emptiedLine ? std::vector<std::string>{"Value that is not text has been emptied"}
                                                   : std::vector<std::string>{});
        }
    }
}

// Bytes the heap holds for the program now.
size_t AllocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer replaces the allocator, so glibc's own counters would not see these
    // allocations.
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// A save hands out the members it writes and keeps none of them: a value's long text is held
// once, however often the value is saved, and an unknown member still goes out each time.
TEST(OVValueJson, SavesKeepNothingOfWhatTheyWrite)
{
    // Large enough that a single retained copy stands out from small, unrelated allocations.
    constexpr size_t kLongText = 1024 * 1024;
    FakeTimeline timeline;
    OVDocumentError error;
    const std::string text = R"({"property": "B0000000-0000-4000-8000-000000000001", "later": 7, "value": ")" +
                             std::string(kLongText, 'n') + "\"}";
    // The parsed JSON is a temporary freed at the end of this statement, so it is not part of the
    // baseline taken below. The source text lives through both measurements and cancels out.
    auto value = OVValue::FromJson(ParseJson(text), timeline, 1, error);
    ASSERT_TRUE(value) << error.message;
    const size_t before = AllocatedBytes();
    for (int i = 0; i < 3; ++i) {
        // Declared inside the loop so that each result is freed before the final measurement; only
        // what the value itself kept would remain.
        const Json::Value written = value->ToJson("");
        EXPECT_EQ(written["value"].asString().size(), kLongText);
        EXPECT_EQ(written["later"], Json::Value(7));
    }
    // Allows 256 KiB of growth. One retained copy of the text would add 1 MiB and three would add
    // 3 MiB, so either fails.
    EXPECT_LT(AllocatedBytes(), before + kLongText / 4);
}

// A property left out and one absent from the template give the same code and message in JSON.
TEST(OVValueJson, RefusesAMissingOrUnknownProperty)
{
    FakeTimeline timeline;
    for (const auto& [name, read] : kValueReaders) {
        for (const char* json : {R"({"value": "x"})", R"({"property": "B0000000-0000-4000-8000-0000000000FF"})"}) {
            SCOPED_TRACE(std::string(name) + " " + json);
            OVDocumentError error;
            EXPECT_FALSE(read(ParseJson(json), timeline, 1, error));
            EXPECT_EQ(error.code, 3);
            EXPECT_EQ(error.message, "Value missing valid property");
        }
    }
}

// Either spelling in the Property element has to lead to the same property.
TEST(OVValueXml, FindsThePropertyByNameOrGuid)
{
    FakeTimeline timeline;
    for (const char* property : {"Notes", "B0000000-0000-4000-8000-000000000001"}) {
        SCOPED_TRACE(property);
        OVDocumentError error;
        auto element = ParseXml(std::string("<Value><Value>Text</Value><Property>") + property + "</Property></Value>");
        auto value = OVValue::FromXml(*element->GetRoot(), timeline, 2, error);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->GetProperty()->GetId(), ModelTest::kNotes);
        EXPECT_EQ(value->GetValue().GetValue(), "Text");
    }
}

// A missing element is an error with code 4, whereas a property the template does not have yields
// nothing with code 0. The JSON reader reports code 3 for that last case.
TEST(OVValueXml, MissingElementsAndUnknownProperties)
{
    struct Case {
        const char* markup;
        int32_t code;
        const char* message;
    };
    const Case kCases[] = {
        {"<Value><Property>Notes</Property></Value>", 4, "OVValue missing Value element"},
        {"<Value><Value>x</Value></Value>", 4, "OVValue missing Property element"},
        {"<Value><Value>x</Value><Property>Gone</Property></Value>", 0, ""},
    };
    FakeTimeline timeline;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.markup);
        OVDocumentError error;
        // The temporary document lives until the end of this full expression, so its root stays
        // valid throughout the call.
        EXPECT_FALSE(OVValue::FromXml(*ParseXml(c.markup)->GetRoot(), timeline, 2, error));
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
    }
}

// Writes the property by name, not Guid, and then reads the element tree back to confirm that both
// parts are found again.
TEST(OVValueXml, WritesValueThenPropertyName)
{
    FakeTimeline timeline;
    auto value = OVValue::Create(timeline.GetMetaTemplate()->GetProperty(ModelTest::kNotes), FLLibrary::FLData("a<b"));
    auto element = value->ToXml("");
    // Has to hold before the children are indexed below.
    ASSERT_EQ(element->GetChildren().size(), 2u);
    EXPECT_EQ(element->GetChildren()[0]->GetName(), "Value");
    EXPECT_EQ(element->GetChildren()[1]->GetText(), "Notes");
    OVDocumentError error;
    auto read = OVValue::FromXml(*element, timeline, 2, error);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetValue().GetValue(), "a<b");
}

// The formatted flag picks what is shown: a yes/no word or an option's name when true, the stored
// text when false.
TEST(OVValuePage, ShownAndStoredForms)
{
    struct Case {
        Guid property;
        const char* stored;
        bool formatted;
        Json::Value expected;
    };
    // The two cases with the Guid ending in FF differ only in the flag: formatting gives an empty
    // string, while the raw form still returns the stored Guid.
    const Case kCases[] = {
        {ModelTest::kDone, "1", true, Json::Value("Yes")},
        {ModelTest::kDone, "0", true, Json::Value("No")},
        {ModelTest::kStage, "0A000000-0000-4000-8000-000000000001", true, Json::Value("Draft")},
        // The option was deleted from the list: nothing to show.
        {ModelTest::kStage, "0A000000-0000-4000-8000-0000000000FF", true, Json::Value("")},
        {ModelTest::kStage, "0A000000-0000-4000-8000-0000000000FF", false,
         Json::Value("0A000000-0000-4000-8000-0000000000FF")},
    };
    FakeTimeline timeline;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stored);
        auto value = OVValue::Create(timeline.GetMetaTemplate()->GetProperty(c.property), FLLibrary::FLData(c.stored));
        Json::Value page(Json::objectValue);
        value->ToUIJson(page, c.formatted);
        EXPECT_EQ(page["propertyId"].asString(), c.property.ToString());
        // Compared as JSON values, so the type has to be a string as well as the text being right.
        EXPECT_EQ(page["value"], c.expected);
    }
}

}  // namespace
