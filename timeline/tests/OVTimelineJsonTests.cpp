#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "foundation/JsonText.h"
#include "foundation/OVDocumentError.h"
#include "foundation/StyledJson.h"
#include "foundation/TextUtils.h"
#include "foundation/UndoManager.h"
#include "foundation/XmlDocument.h"
#include "model/OVEvent.h"
#include "model/OVValue.h"
#include "model/tests/ModelTestSupport.h"
#include "template/OVProperty.h"
#include "template/OVPropertyType.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeValue.h"
#include "template/OVTemplate.h"
#include "timeline/EventElementWriter.h"
#include "timeline/EventTextCache.h"
#include "timeline/OVTimeline.h"
#include "timeline/tests/TimelineTestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime's allocator interface (its header is not installed with GCC here).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes the heap holds for the program now.
size_t AllocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// A temporary file that goes away with the test.
struct TempFile {
    explicit TempFile(const std::string& text)
    {
        char name[] = "/tmp/orvel_timeline_jsonXXXXXX";
        const int handle = mkstemp(name);
        EXPECT_GE(handle, 0);
        path = name;
        FILE* file = fdopen(handle, "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    ~TempFile() { std::remove(path.c_str()); }
    std::string path;
};

std::string RunCommand(const std::string& command, int& status)
{
    std::string said;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        status = -1;
        return said;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        said += buffer;
    }
    status = pclose(pipe);
    return said;
}

std::unique_ptr<OVTimeline> Load(const Json::Value& object, OVDocumentError& error)
{
    return OVTimeline::FromJson(object, "/tmp/doc.orvelzip", "/tmp/work", error);
}

std::unique_ptr<OVTimeline> LoadText(const std::string& text, OVDocumentError& error)
{
    return Load(ModelTest::ParseJson(text), error);
}

// The model floor's test template as a timeline's "template" member.
std::string TemplateMember()
{
    return ModelTest::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/model/tests/fixtures/template.json");
}

std::string EventText(const std::string& guid, const std::string& title, const std::string& extra = "")
{
    return R"({"guid": ")" + guid + R"(", "title": ")" + title + "\"" + extra +
           R"(, "rangeValues": [{"rangeProperty": "A0000000-0000-4000-8000-000000000001", "position": 1, "span": 0}]})";
}

std::vector<std::string> TagsOf(const OVTimeline& timeline)
{
    return timeline.GetTags();
}

TEST(OVTimelineJsonReader, TopLevelFailuresAndVersions)
{
    struct Case {
        const char* name;
        std::string text;
        bool loads;
        int32_t code;
        const char* message;
    };
    const std::string tmpl = TemplateMember();
    const Case cases[] = {
        {"no fileVersion reads as 0", "{\"template\": " + tmpl + "}", true, 0, ""},
        {"version 2", "{\"fileVersion\": 2, \"template\": " + tmpl + "}", true, 0, ""},
        {"version 3", "{\"fileVersion\": 3, \"template\": " + tmpl + "}", false, 20,
         "This file was created with a newer version of Orvel Timeline. Please update to the latest version."},
        {"version 9 before a missing template", "{\"fileVersion\": 9}", false, 20,
         "This file was created with a newer version of Orvel Timeline. Please update to the latest version."},
        {"no template", "{\"fileVersion\": 2, \"events\": []}", false, 3, "timeline is missing template"},
        {"template without colours",
         R"({"template": {"rangeProperties": [{"guid": "A0000000-0000-4000-8000-000000000001", "type": "integer", "name": "N"}]}})",
         false, 3, "timeline has invalid template"},
        {"template of the wrong type", R"({"template": "Fiction"})", false, 3, "timeline has invalid template"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = LoadText(c.text, error);
        EXPECT_EQ(timeline != nullptr, c.loads);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
        if (timeline) {
            EXPECT_TRUE(timeline->GetRecordUndo());
            EXPECT_EQ(timeline->ToJson("")["fileVersion"], 2);
        }
    }
}

// A collection of another type used to read as empty, so the open succeeded and the next save
// wrote the collection away.
TEST(OVTimelineJsonReader, CollectionsOfTheWrongTypeFailTheOpen)
{
    const std::string tmpl = TemplateMember();
    const std::string events = "[" + EventText("E0000000-0000-4000-8000-000000000001", "A") + "]";
    struct Case {
        const char* member;
        const char* value;
    };
    const Case cases[] = {
        {"events", "\"E1\""},   {"events", "{}"},      {"entities", "7"},       {"tags", "\"Clue\""},
        {"dependencies", "{}"}, {"bookmarks", "true"}, {"savedFilters", "1.5"}, {"syncData", "\"x\""},
        {"todos", "{}"},        {"suggestions", "0"},  {"uiState", "[]"},       {"uiState", "\"dark\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + ": " + c.value);
        // The member replaces the one given before it, so "events" may be the one of the wrong type.
        const std::string text = "{\"fileVersion\": 2, \"template\": " + tmpl + ", \"events\": " + events + ", \"" +
                                 c.member + "\": " + c.value + "}";
        OVDocumentError error;
        EXPECT_EQ(LoadText(text, error), nullptr);
        EXPECT_EQ(error.code, 3);
        EXPECT_EQ(error.message, std::string("timeline has invalid ") + c.member);
    }
    // A null member holds nothing, as an absent one.
    for (const char* member : {"entities", "tags", "dependencies", "bookmarks", "savedFilters", "syncData", "todos",
                               "suggestions", "uiState"}) {
        SCOPED_TRACE(member);
        OVDocumentError error;
        const std::string text = "{\"template\": " + tmpl + ", \"events\": " + events + ", \"" + member + "\": null}";
        std::unique_ptr<OVTimeline> timeline = LoadText(text, error);
        ASSERT_NE(timeline, nullptr) << error.message;
        EXPECT_EQ(error.code, 0);
        EXPECT_EQ(timeline->GetEvents().size(), 1u);
    }
}

// The document catches the JSON library's exception; nothing the reader built may leak (the
// suite runs with leak detection).
TEST(OVTimelineJsonReader, MembersOfTheWrongTypeThrow)
{
    const std::string tmpl = TemplateMember();
    const std::string events = "[" + EventText("E0000000-0000-4000-8000-000000000001", "A") + "]";
    const std::string cases[] = {
        "{\"fileVersion\": \"2\", \"template\": " + tmpl + "}",
        "{\"fileVersion\": 2, \"template\": " + tmpl + ", \"events\": " + events + ", \"tags\": [{\"a\": 1}]}",
        "{\"template\": " + tmpl + ", \"events\": " + events + ", \"syncData\": [{\"uniqueId\": [1]}]}",
        "[1, 2]",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 60));
        OVDocumentError error;
        EXPECT_THROW(LoadText(text, error), Json::Exception);
    }
}

TEST(OVTimelineJsonReader, ChildrenJoinParentsListedAfterThem)
{
    // Three levels, listed bottom-up, and each child's Guid sorts before its parent's.
    const std::string text = "{\"template\": " + TemplateMember() + ", \"events\": [" +
                             EventText("E0000000-0000-4000-8000-000000000001", "Grandchild",
                                       R"(, "parent": "E0000000-0000-4000-8000-000000000002")") +
                             ", " +
                             EventText("E0000000-0000-4000-8000-000000000002", "Child",
                                       R"(, "parent": "E0000000-0000-4000-8000-000000000003")") +
                             ", " + EventText("E0000000-0000-4000-8000-000000000003", "Top") + ", " +
                             EventText("E0000000-0000-4000-8000-000000000004", "Orphan",
                                       R"(, "parent": "E0000000-0000-4000-8000-0000000000FF")") +
                             "]}";
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = LoadText(text, error);
    ASSERT_TRUE(timeline) << error.message;
    EXPECT_EQ(error.code, 0);
    const Guid grandchild("E0000000-0000-4000-8000-000000000001");
    const Guid child("E0000000-0000-4000-8000-000000000002");
    const Guid top("E0000000-0000-4000-8000-000000000003");
    EXPECT_EQ(timeline->GetEvent(grandchild)->GetParent(), timeline->GetEvent(child));
    EXPECT_EQ(timeline->GetEvent(child)->GetParent(), timeline->GetEvent(top));
    EXPECT_EQ(timeline->GetEvent(top)->GetParent(), nullptr);
    EXPECT_EQ(timeline->GetEvent(top)->GetChildren().size(), 1u);
    EXPECT_EQ(timeline->GetEvent(child)->GetChildren().count(grandchild), 1u);
    EXPECT_EQ(timeline->GetEvent(Guid("E0000000-0000-4000-8000-000000000004"))->GetParent(), nullptr);
    // The written form names the parent again.
    const Json::Value saved = timeline->ToJson("");
    EXPECT_EQ(saved["events"][0]["parent"], child.ToString());
}

TEST(OVTimelineJsonReader, DuplicateIdsKeepTheFirstEventWithALine)
{
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline =
        Load(ModelTest::ParseJson(ModelTest::ReadFile(TimelineTest::Fixture("duplicate_ids.json"))), error);
    ASSERT_TRUE(timeline) << error.message;
    ASSERT_EQ(timeline->GetEvents().size(), 2u);
    EXPECT_EQ(timeline->GetEvent(Guid("E0000000-0000-4000-8000-000000000001"))->GetTitle(), "First");
    ASSERT_EQ(error.details.size(), 1u);
    EXPECT_EQ(error.details[0], "Event with a duplicate guid has been deleted");
    EXPECT_EQ(timeline->ToJson("")["events"].size(), 2u);
}

// A loaded timeline does not hold a second copy of what it read: members its writer always
// rewrites are not kept in the stored objects. Each row adds megabytes to one such member; the
// timeline may hold that text once where the model keeps it, and not at all where the model
// drops it (tags no event carries, an event's repeats of one tag).
TEST(OVTimelineJsonReader, ReadMembersAreNotHeldTwice)
{
    constexpr size_t kLongText = 2 * 1024 * 1024;
    std::string unusedTags;
    std::string repeatedTag;
    for (int i = 0; i < 20000; ++i) {
        const std::string number = std::to_string(i);
        unusedTags += (i ? ", \"" : "\"") + std::string(100, 'u') + number + "\"";
        repeatedTag += (i ? ", \"" : "\"") + std::string(100, (i % 2) ? 'c' : 'C') + "\"";
    }
    const std::string longValue =
        R"({"property": "B0000000-0000-4000-8000-000000000001", "value": ")" + std::string(kLongText, 'n') + "\"}";
    struct Case {
        const char* name;
        std::string tags;
        std::string eventMembers;
        size_t allowed;
    };
    const Case cases[] = {
        {"tags no event carries", unusedTags, "", 64 * 1024},
        {"an event's repeats of one tag", "", ", \"tags\": [" + repeatedTag + "]", 64 * 1024},
        {"a value's long text", "", ", \"values\": [" + longValue + "]", kLongText + kLongText / 4},
    };
    auto heldBy = [](const std::string& tags, const std::string& eventMembers) {
        const Json::Value object =
            ModelTest::ParseJson("{\"template\": " + TemplateMember() + ", \"tags\": [" + tags + "], \"events\": [" +
                                 EventText("E0000000-0000-4000-8000-000000000001", "A", eventMembers) + "]}");
        const size_t before = AllocatedBytes();
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = Load(object, error);
        EXPECT_TRUE(timeline) << error.message;
        return AllocatedBytes() - before;
    };
    const size_t plain = heldBy("", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t held = heldBy(c.tags, c.eventMembers);
        EXPECT_LT(held, plain + c.allowed) << held - plain;
    }
}

// Each event's color and values name template objects whose texts end alike (the colors and
// properties of the fixture differ only in their first digit) and come in either case; the
// reader must still give every reference the object its own text names, however the texts
// before it were spelled.
TEST(OVTimelineJsonReader, TemplateReferencesNameTheirOwnObjects)
{
    struct Case {
        const char* title;
        const char* color;
        std::vector<std::string> properties;
        const char* expectedColor;
        std::vector<std::string> expectedProperties;
    };
    const Case cases[] = {
        {"A", "C0000000-0000-4000-8000-000000000002", {"B0000000-0000-4000-8000-000000000002"}, "Blue", {"Stage"}},
        {"B",
         "C0000000-0000-4000-8000-000000000002",
         {"b0000000-0000-4000-8000-000000000001", "B0000000-0000-4000-8000-000000000003"},
         "Blue",
         {"Notes", "Done"}},
        {"C",
         "c0000000-0000-4000-8000-000000000001",
         {"B0000000-0000-4000-8000-000000000001", "D0000000-0000-4000-8000-000000000002"},
         "Red",
         {"Notes"}},
        {"D",
         "C0000000-0000-4000-8000-000000000002",
         {"b0000000-0000-4000-8000-000000000002", "B0000000-0000-4000-8000-000000000001"},
         "Blue",
         {"Notes", "Stage"}},
    };
    std::string events;
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string values;
        for (const std::string& property : cases[i].properties) {
            values += std::string(values.empty() ? "" : ", ") + R"({"property": ")" + property + R"(", "value": "x"})";
        }
        events += std::string(i ? ", " : "") +
                  EventText("E0000000-0000-4000-8000-00000000000" + std::to_string(i + 1), cases[i].title,
                            std::string(R"(, "color": ")") + cases[i].color + R"(", "values": [)" + values + "]");
    }
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline =
        LoadText("{\"template\": " + TemplateMember() + ", \"events\": [" + events + "]}", error);
    ASSERT_TRUE(timeline) << error.message;
    std::map<std::string, const OVEvent*> byTitle;
    for (const auto& [id, event] : timeline->GetEvents()) {
        byTitle[event->GetTitle()] = event;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const OVEvent* event = byTitle.at(c.title);
        ASSERT_TRUE(event->GetColor());
        EXPECT_EQ(event->GetColor()->GetName(), c.expectedColor);
        std::vector<std::string> properties;
        for (const auto& [propertyId, value] : event->GetValues()) {
            properties.push_back(value->GetProperty()->GetName());
        }
        std::sort(properties.begin(), properties.end());
        std::vector<std::string> expected = c.expectedProperties;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(properties, expected);
    }
}

TEST(OVTimelineJsonTags, CollectedFromEventsInGuidOrder)
{
    struct Case {
        const char* name;
        const char* fileTags;
        std::vector<std::string> expected;
    };
    // Event ...2 is listed first, but ...1 comes first in Guid order.
    const Case cases[] = {
        {"case variants keep the first event's spelling; unused tags go", R"(["Unused"])", {"Clue", "Motive"}},
        {"the file's spelling wins while events are read", R"(["CLUE", "Unused"])", {"CLUE", "Motive"}},
        {"no list in the file", "null", {"Clue", "Motive"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text =
            "{\"template\": " + TemplateMember() + ", \"tags\": " + c.fileTags + ", \"events\": [" +
            EventText("E0000000-0000-4000-8000-000000000002", "B", R"(, "tags": ["clue", "Motive"])") + ", " +
            EventText("E0000000-0000-4000-8000-000000000001", "A", R"(, "tags": ["Clue"])") + "]}";
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = LoadText(text, error);
        ASSERT_TRUE(timeline) << error.message;
        EXPECT_EQ(TagsOf(*timeline), c.expected);
        Json::Value expectedArray(Json::arrayValue);
        for (const std::string& tag : c.expected) {
            expectedArray.append(tag);
        }
        EXPECT_EQ(timeline->ToJson("")["tags"], expectedArray);
    }
}

// The tag list and each event's tags against the quadratic walks the format describes (each
// event tag compared with every listed tag, then with every tag kept so far), over random case
// variants of a small vocabulary that events repeat many times: without a list in the file, and
// with a list of case variants (repeats among them) whose first spelling of a word wins.
TEST(OVTimelineJsonTags, SameListAsComparingWithEveryKeptTag)
{
    const std::vector<std::string> words = {"clue", "motive", "alibi", "witness", "a", "ab"};
    auto variant = [&words](std::mt19937& random) {
        std::string word = words[random() % words.size()];
        for (char& ch : word) {
            if (random() % 2) {
                ch = static_cast<char>(ch - 'a' + 'A');
            }
        }
        return word;
    };
    struct Case {
        const char* name;
        int listed;
    };
    const Case cases[] = {{"no list in the file", -1}, {"a list of case variants", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(19);
        std::vector<std::string> fileList;
        std::string listText = "null";
        if (c.listed >= 0) {
            listText.clear();
            for (int i = 0; i < c.listed; ++i) {
                fileList.push_back(variant(random));
                listText += (listText.empty() ? "[\"" : ", \"") + fileList.back() + "\"";
            }
            listText += "]";
        }
        std::string events;
        std::vector<std::string> ids;
        std::vector<std::vector<std::string>> tagsByEvent;
        for (int i = 0; i < 60; ++i) {
            std::vector<std::string> tags;
            std::string list;
            for (int k = static_cast<int>(random() % 4); k > 0; --k) {
                tags.push_back(variant(random));
                list += (list.empty() ? "\"" : ", \"") + tags.back() + "\"";
            }
            char guid[40];
            std::snprintf(guid, sizeof guid, "E0000000-0000-4000-8000-%012X", i + 1);
            events += (events.empty() ? "" : ", ") + EventText(guid, "e", ", \"tags\": [" + list + "]");
            ids.push_back(guid);
            tagsByEvent.push_back(tags);
        }
        // The model: an event tag takes the first listed spelling of its word, the event keeps
        // the first of its own variants, then the timeline's list keeps the first met over
        // events in Guid order (the order they were numbered in).
        auto firstOf = [](const std::vector<std::string>& kept, const std::string& tag) -> const std::string* {
            for (const std::string& present : kept) {
                if (EqualsIgnoreCase(present, tag)) {
                    return &present;
                }
            }
            return nullptr;
        };
        std::vector<std::vector<std::string>> expectedByEvent;
        std::vector<std::string> expected;
        for (const auto& tags : tagsByEvent) {
            std::vector<std::string> own;
            for (const std::string& tag : tags) {
                const std::string* listed = firstOf(fileList, tag);
                const std::string spelling = listed ? *listed : tag;
                if (!firstOf(own, spelling)) {
                    own.push_back(spelling);
                }
            }
            for (const std::string& tag : own) {
                if (!firstOf(expected, tag)) {
                    expected.push_back(tag);
                }
            }
            expectedByEvent.push_back(own);
        }
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = LoadText(
            "{\"template\": " + TemplateMember() + ", \"tags\": " + listText + ", \"events\": [" + events + "]}",
            error);
        ASSERT_TRUE(timeline) << error.message;
        EXPECT_EQ(TagsOf(*timeline), expected);
        for (size_t i = 0; i < ids.size(); ++i) {
            const OVEvent* event = timeline->GetEvent(Guid(ids[i]));
            ASSERT_TRUE(event);
            EXPECT_EQ(event->GetTags(), expectedByEvent[i]) << ids[i];
        }
    }
}

// Unknown members at every level, the members of parts this version does not hold yet, a sync
// record with members its stand-in does not know, and a double in the interface state: saved
// twice byte for byte the same, and the same document as the file (checked by Node).
// A save hands out what it writes and keeps none of it: an event's long value and its other
// members are held once, however often the timeline is saved.
TEST(OVTimelineJsonWriter, SavesKeepNothingOfWhatTheyWrite)
{
    constexpr size_t kLongText = 1024 * 1024;
    const std::string longValue =
        R"({"property": "B0000000-0000-4000-8000-000000000001", "value": ")" + std::string(kLongText, 'n') + "\"}";
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline =
        LoadText("{\"template\": " + TemplateMember() + ", \"events\": [" +
                     EventText("E0000000-0000-4000-8000-000000000001", "A", ", \"values\": [" + longValue + "]") + "]}",
                 error);
    ASSERT_TRUE(timeline) << error.message;
    const size_t before = AllocatedBytes();
    std::string first;
    for (int i = 0; i < 3; ++i) {
        const std::string saved = TimelineTest::Text(timeline->ToJson("/tmp/doc.orvelzip"));
        EXPECT_GT(saved.size(), kLongText);
        if (i == 0) {
            first = saved;
        }
        EXPECT_EQ(saved, first);
    }
    EXPECT_LT(AllocatedBytes(), before + kLongText / 4 + first.capacity());
}

// The styled text of a save, made one event at a time, is what the library's styled writer makes
// of the whole saved value: with no events, with unknown members at every level, with enough
// events for the text's room to be estimated, and with a title holding a zero byte, which the
// library writes its own way.
TEST(OVTimelineJsonWriter, StyledTextIsTheLibrarysTextOfTheSave)
{
    std::string manyEvents;
    for (int i = 0; i < 40; ++i) {
        char guid[40];
        std::snprintf(guid, sizeof(guid), "E0000000-0000-4000-8000-%012d", i + 1);
        manyEvents += (i ? ", " : "") + EventText(guid, "Event " + std::to_string(i), ", \"tags\": [\"t\"]");
    }
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"no events", "{\"template\": " + TemplateMember() + "}"},
        {"unknown members", ModelTest::ReadFile(TimelineTest::Fixture("unknown_members.json"))},
        {"many events", "{\"template\": " + TemplateMember() + ", \"events\": [" + manyEvents + "]}"},
        {"zero byte", "{\"template\": " + TemplateMember() + ", \"events\": [" +
                          EventText("E0000000-0000-4000-8000-000000000001", "A") + ", " +
                          EventText("E0000000-0000-4000-8000-000000000002", "before\\u0000after") + "]}"},
    };
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledWriter library;
#pragma GCC diagnostic pop
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = LoadText(c.text, error);
        ASSERT_TRUE(timeline) << error.message;
        const std::string expected = library.write(timeline->ToJson("/tmp/doc.orvelzip"));
        EXPECT_EQ(timeline->ToStyledJsonText("/tmp/doc.orvelzip"), expected);
        // In pieces: the same text, or (a zero byte) the caller told to write the whole one.
        std::string pieces;
        const StyledJsonStream streamed =
            timeline->WriteStyledJsonText("/tmp/doc.orvelzip", [&pieces](std::string_view piece) {
                pieces.append(piece);
                return true;
            });
        if (c.name == std::string("zero byte")) {
            EXPECT_EQ(streamed, StyledJsonStream::NotExact);
        } else {
            EXPECT_EQ(streamed, StyledJsonStream::Written);
            EXPECT_EQ(pieces, expected);
        }
    }
}

// A parsed file handed over to the reader gives up each event's member once read; the timeline
// is the one a constant object gives, and a constant object is left as it was.
TEST(OVTimelineJsonReader, HandedOverObjectReleasesItsEvents)
{
    const std::string original = ModelTest::ReadFile(TimelineTest::Fixture("unknown_members.json"));
    const Json::Value kept = ModelTest::ParseJson(original);
    ASSERT_GT(kept["events"].size(), 1u);
    OVDocumentError keptError;
    std::unique_ptr<OVTimeline> fromKept = Load(kept, keptError);
    ASSERT_TRUE(fromKept) << keptError.message;
    EXPECT_EQ(kept, ModelTest::ParseJson(original));

    Json::Value handed = ModelTest::ParseJson(original);
    OVDocumentError handedError;
    std::unique_ptr<OVTimeline> fromHanded =
        OVTimeline::FromJson(std::move(handed), "/tmp/doc.orvelzip", "/tmp/work", handedError);
    ASSERT_TRUE(fromHanded) << handedError.message;
    EXPECT_EQ(handedError.code, keptError.code);
    EXPECT_EQ(handedError.details, keptError.details);
    EXPECT_EQ(TimelineTest::Text(fromHanded->ToJson("/tmp/doc.orvelzip")),
              TimelineTest::Text(fromKept->ToJson("/tmp/doc.orvelzip")));
    for (const Json::Value& event : handed["events"]) {
        EXPECT_TRUE(event.isNull());
    }
}

// The open's two readers, each as the document reports it: the file's whole value read at once,
// and each event parsed as it is read. The record starts with a line in it, which a text that is
// not JSON must leave alone.
std::string WholeTreeOutcome(const std::string& text)
{
    OVDocumentError error;
    error.details = {"before"};
    JsonTextReader::Options options;
    options.collectComments = false;
    Json::Value object;
    if (!JsonTextReader(options).Parse(text, object)) {
        return "not JSON; details " + std::to_string(error.details.size());
    }
    std::unique_ptr<OVTimeline> timeline;
    try {
        timeline = OVTimeline::FromJson(std::move(object), "/tmp/doc.orvelzip", "/tmp/work", error);
    } catch (const Json::Exception&) {
        return "threw; details " + std::to_string(error.details.size());
    }
    std::string outcome = std::to_string(error.code) + " " + error.message + "; details";
    for (const std::string& line : error.details) {
        outcome += " [" + line + "]";
    }
    return outcome + "\n" + (timeline ? timeline->ToStyledJsonText("/tmp/doc.orvelzip") : "no timeline");
}

std::string SlicedOutcome(const std::string& text)
{
    OVDocumentError error;
    error.details = {"before"};
    bool isJson = true;
    std::unique_ptr<OVTimeline> timeline;
    try {
        timeline = OVTimeline::FromJsonText(text, "/tmp/doc.orvelzip", "/tmp/work", error, isJson);
    } catch (const Json::Exception&) {
        return "threw; details " + std::to_string(error.details.size());
    }
    if (!isJson) {
        EXPECT_FALSE(timeline);
        EXPECT_EQ(error.code, 0);
        return "not JSON; details " + std::to_string(error.details.size());
    }
    std::string outcome = std::to_string(error.code) + " " + error.message + "; details";
    for (const std::string& line : error.details) {
        outcome += " [" + line + "]";
    }
    return outcome + "\n" + (timeline ? timeline->ToStyledJsonText("/tmp/doc.orvelzip") : "no timeline");
}

// Reading each event from its own text gives what reading the whole value gives: the timeline,
// its save, every code, message and line, and "not JSON" (with the record untouched) wherever
// any part of the text does not parse, however much was read before it.
TEST(OVTimelineJsonReader, EventsReadFromTheirOwnTextsAsFromTheWholeValue)
{
    const std::string base = ModelTest::ReadFile(TimelineTest::Fixture("unknown_members.json"));
    JsonArrayElements found;
    ASSERT_TRUE(FindJsonArrayElements(base, "events", JsonTextReader::kDefaultDepthLimit, found));
    ASSERT_GE(found.elements.size(), 3u);
    const size_t first = found.elements.front().first;
    const size_t last = found.elements.back().first;
    const size_t end = base.rfind('}');
    // `text` with `insert` at `at`.
    auto with = [](std::string text, size_t at, const std::string& insert) { return text.insert(at, insert); };
    const std::string brokenLast = with(base, last + 1, "x");
    // The first event without its range values, which its reader refuses.
    auto withoutRange = [first](std::string text) {
        return text.replace(text.find("\"rangeValues\"", first), 13, "\"noRangeValues\"");
    };
    struct Case {
        const char* name;
        std::string text;
        const char* outcome;  // how the whole value reads, so that each case shows what it means to
    };
    const Case cases[] = {
        {"as saved", base, "0 "},
        {"the first event does not parse", with(base, first + 1, "x"), "not JSON"},
        {"the last event does not parse", brokenLast, "not JSON"},
        {"the rest does not parse", with(base, found.close + 1, "x"), "not JSON"},
        {"a member of the wrong type before the events", with(base, end, ", \"tags\": [{\"a\": 1}]"), "threw"},
        {"a wrong type before, the last event not parsing", with(brokenLast, end + 1, ", \"tags\": [{\"a\": 1}]"),
         "not JSON"},
        {"a member of the wrong type after the events", with(base, end, ", \"syncData\": [{\"uniqueId\": [1]}]"),
         "threw"},
        {"a wrong type after, the last event not parsing",
         with(brokenLast, end + 1, ", \"syncData\": [{\"uniqueId\": [1]}]"), "not JSON"},
        {"a newer version", with(base, end, ", \"fileVersion\": 99"), "20 "},
        {"a newer version, the last event not parsing", with(brokenLast, end + 1, ", \"fileVersion\": 99"), "not JSON"},
        {"the first event failing its reader", withoutRange(base), "3 "},
        {"a refused event, the last event not parsing", withoutRange(brokenLast), "not JSON"},
        {"an event not read", with(base, found.close, ", {\"title\": \"no range\"}"), "3 "},
        {"an event not read, the last event not parsing",
         with(brokenLast, found.close + 1, ", {\"title\": \"no range\"}"), "not JSON"},
        {"a comment", with(base, last, "/* c */ "), "0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = WholeTreeOutcome(c.text);
        EXPECT_EQ(whole.rfind(c.outcome, 0), 0u) << whole.substr(0, 200);
        EXPECT_EQ(SlicedOutcome(c.text), whole);
    }
    // Every structural byte taken out in turn, and the text cut short at many places.
    for (size_t at = 0; at < base.size(); ++at) {
        if (std::string_view("{}[],:\"").find(base[at]) != std::string_view::npos) {
            const std::string text = std::string(base).erase(at, 1);
            ASSERT_EQ(SlicedOutcome(text), WholeTreeOutcome(text)) << "without byte " << at;
        }
        if (at % 7 == 0) {
            const std::string text = base.substr(0, at);
            ASSERT_EQ(SlicedOutcome(text), WholeTreeOutcome(text)) << "cut at " << at;
        }
    }
}

TEST(OVTimelineJsonWriter, UnknownMembersSurviveAndSavesAreStable)
{
    const std::string original = ModelTest::ReadFile(TimelineTest::Fixture("unknown_members.json"));
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = LoadText(original, error);
    ASSERT_TRUE(timeline) << error.message;
    EXPECT_EQ(error.code, 0);
    const std::string first = TimelineTest::Text(timeline->ToJson("/tmp/doc.orvelzip"));
    EXPECT_EQ(TimelineTest::Text(timeline->ToJson("/tmp/doc.orvelzip")), first);

    OVDocumentError again;
    std::unique_ptr<OVTimeline> reread = LoadText(first, again);
    ASSERT_TRUE(reread) << again.message;
    EXPECT_EQ(TimelineTest::Text(reread->ToJson("/tmp/doc.orvelzip")), first);

    if (std::system("node --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "node is not installed";
    }
    TempFile saved(first);
    int status = 0;
    const std::string said = RunCommand("node '" + TimelineTest::Fixture("same_document.js") + "' '" +
                                            TimelineTest::Fixture("unknown_members.json") + "' '" + saved.path + "'",
                                        status);
    EXPECT_EQ(status, 0) << said;
}

// Numbers in the file never follow the locale (the suite also runs under a comma-decimal one):
// the template's doubles come back as the same numbers, and the interface state's numbers as
// the texts of their values.
TEST(OVTimelineJsonWriter, NumbersIgnoreTheLocale)
{
    const std::string text = "{\"template\": " + TemplateMember() +
                             R"(, "uiState": {"UnitScale": 0.5, "DisplaySize": 120, "Skin": "dark"}})";
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = LoadText(text, error);
    ASSERT_TRUE(timeline) << error.message;
    EXPECT_EQ(timeline->GetUIStateValue("UnitScale").GetDouble(), 0.5);
    const std::string saved = TimelineTest::Text(timeline->ToJson(""));
    const Json::Value reread = ModelTest::ParseJson(saved);
    EXPECT_EQ(reread["uiState"],
              ModelTest::ParseJson(R"({"UnitScale": "0.500000", "DisplaySize": "120", "Skin": "dark"})"));
    EXPECT_EQ(reread["template"]["rangeProperties"][0]["minUnitScale"].asDouble(), 0.025);
}

TEST(OVTimelineJsonWriter, SyncRecordsByIdLaterReplacesEarlier)
{
    const std::string text = "{\"template\": " + TemplateMember() + R"(, "syncData": [
        {"uniqueId": "b", "n": 1}, {"uniqueId": "a", "n": 2}, {"n": 3}, {"uniqueId": "b", "n": 4}]})";
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = LoadText(text, error);
    ASSERT_TRUE(timeline);
    EXPECT_EQ(error.code, 3);
    EXPECT_EQ(error.message, "Sync Data missing uniqueId");
    const Json::Value saved = timeline->ToJson("")["syncData"];
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]["uniqueId"], "a");
    EXPECT_EQ(saved[0]["n"], 2);
    EXPECT_EQ(saved[1]["uniqueId"], "b");
    EXPECT_EQ(saved[1]["n"], 4);
}

TEST(OVTimelineJsonWriter, EditsAfterLoadingAreWritten)
{
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline =
        Load(ModelTest::ParseJson(ModelTest::ReadFile(TimelineTest::Fixture("unknown_members.json"))), error);
    ASSERT_TRUE(timeline) << error.message;
    timeline->RemoveEvent(Guid("E0000000-0000-4000-8000-000000000001"));
    timeline->AddTag("Extra");
    const Json::Value saved = timeline->ToJson("");
    // The event after the removed one stays; the dependency on it goes with its predecessor.
    ASSERT_EQ(saved["events"].size(), 1u);
    EXPECT_EQ(saved["events"][0]["guid"], "E0000000-0000-4000-8000-000000000003");
    EXPECT_EQ(saved["dependencies"], Json::Value(Json::arrayValue));
    EXPECT_EQ(saved["tags"], ModelTest::ParseJson(R"(["Clue", "Extra"])"));
    EXPECT_EQ(saved["futureTop"],
              ModelTest::ParseJson(ModelTest::ReadFile(TimelineTest::Fixture("unknown_members.json")))["futureTop"]);
}

// Nested events whose parents and children follow dependencies of their own, as the user
// builds them, one undo group a line.
struct NestedDependencies {
    NestedDependencies()
    {
        OVDocumentError error;
        std::unique_ptr<XmlDocument> document =
            XmlDocument::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/web/Number Line.xml", error);
        EXPECT_TRUE(document) << error.message;
        timeline = OVTimeline::CreateFromTemplateXml(*document, error);
        EXPECT_TRUE(timeline) << error.message;
        timeline->SetRecordUndo(true);
        undo.EnableRecording();
        timeline->SetUndoManager(&undo);
        axis = timeline->GetMetaTemplate()->GetDefaultRangeProperty();
        p1 = Add("P1", 100, 1);
        p2 = Add("P2", 0, 1);
        x = Add("X", 50, 10);
        m = Add("M", 50, 10, x);
        y = Add("Y", 52, 2, m);
        z = Add("Z", 60, 5, m);
        n = Add("N", 70, 3, x);
        w = Add("W", 71, 1, n);
        Depend(y, p2);
        Depend(x, p1);
    }
    Guid Add(const std::string& title, int64_t start, int64_t span, const Guid& parent = Guid())
    {
        undo.BeginGroup("Add");
        const Guid id = timeline
                            ->CreateEvent(title, "", parent, false, axis->PositionFromValue(start, 0),
                                          axis->SpanFromValue(span), Json::Value(Json::objectValue), axis, false)
                            ->GetId();
        undo.EndGroup();
        return id;
    }
    void Depend(const Guid& successor, const Guid& predecessor)
    {
        undo.BeginGroup("Depend");
        timeline->AddDependency(successor, axis->GetId(), predecessor, "0", false);
        undo.EndGroup();
    }
    UndoManager undo;
    std::unique_ptr<OVTimeline> timeline;
    OVRangeProperty* axis = nullptr;
    Guid p1, p2, x, m, y, z, n, w;
};

// Start and end of each event on the timeline's default range property, by title.
std::map<std::string, std::pair<int64_t, int64_t>> EventExtents(const OVTimeline& timeline)
{
    std::map<std::string, std::pair<int64_t, int64_t>> extents;
    const Guid axis = timeline.GetMetaTemplate()->GetDefaultRangeProperty()->GetId();
    for (const auto& [id, event] : timeline.GetEvents()) {
        const OVRangeValue* value = event->GetRangeValue(axis);
        extents[event->GetTitle()] = {value->GetPosition()->GetValue(), value->GetEndPosition()->GetValue()};
    }
    return extents;
}

// The two formats a timeline is saved in, each as save and open.
struct Format {
    const char* name;
    std::function<std::string(const OVTimeline&)> save;
    std::function<std::unique_ptr<OVTimeline>(const std::string&, OVDocumentError&)> open;
};

std::vector<Format> Formats()
{
    return {
        {"JSON", [](const OVTimeline& timeline) { return TimelineTest::Text(timeline.ToJson("/tmp/doc.orvelzip")); },
         [](const std::string& text, OVDocumentError& error) { return LoadText(text, error); }},
        {"version-2 XML",
         [](const OVTimeline& timeline) { return timeline.ToXmlDocument("/tmp/doc.orvel2")->ToString(); },
         [](const std::string& text, OVDocumentError& error) -> std::unique_ptr<OVTimeline> {
             std::unique_ptr<XmlDocument> document = XmlDocument::Parse(text, error);
             return document ? OVTimeline::FromXmlDocument(*document, "/tmp/doc.orvel2", "/tmp/work", error) : nullptr;
         }},
    };
}

// Saved, opened and saved again, in either format, three times over: the same bytes each time and
// every event where the edits put it. By hand: Y follows P2's end (1), which pulls M and X to 1;
// X then follows P1's end (101) and carries M, Z, N and W by 100, while Y stays tied to P2 and
// M, under a tied parent, starts no earlier than X.
TEST(OVTimelineReopen, NestedDependenciesStayWhereTheLastEditLeftThem)
{
    using Extent = std::pair<int64_t, int64_t>;
    const std::map<std::string, Extent> expected = {
        {"P1", {100, 101}}, {"P2", {0, 1}},    {"X", {101, 172}}, {"M", {101, 165}},
        {"Y", {1, 3}},      {"Z", {160, 165}}, {"N", {171, 172}}, {"W", {171, 172}},
    };
    for (const Format& format : Formats()) {
        SCOPED_TRACE(format.name);
        NestedDependencies built;
        ASSERT_TRUE(built.timeline);
        ASSERT_EQ(EventExtents(*built.timeline), expected);
        const std::string first = format.save(*built.timeline);
        std::string saved = first;
        for (int open = 1; open <= 3; ++open) {
            SCOPED_TRACE(open);
            OVDocumentError error;
            std::unique_ptr<OVTimeline> reopened = format.open(saved, error);
            ASSERT_TRUE(reopened) << error.message;
            EXPECT_EQ(EventExtents(*reopened), expected);
            saved = format.save(*reopened);
            EXPECT_TRUE(saved == first) << "the save differs from the first";
        }
    }
}

// A parent's value calculated from its children, then set by hand, is saved and opened as set:
// joining the children on opening does not calculate it again.
TEST(OVTimelineReopen, CalculatedValuesStayAsSaved)
{
    const Guid progressId("B0000000-0000-4000-8000-0000000000F1");
    for (const Format& format : Formats()) {
        SCOPED_TRACE(format.name);
        std::shared_ptr<OVTemplate> metaTemplate(ModelTest::LoadTemplate());
        OVProperty* progress = OVProperty_Auto::Create(false, true, false, 9, progressId, "Progress",
                                                       *OVPropertyType::Find("percentage"), "avg", "", {})
                                   .release();
        metaTemplate->AddProperty(progress);
        OVTimeline timeline;
        timeline.SetMetaTemplate(metaTemplate);
        OVRangeProperty* chapter = metaTemplate->GetRangeProperty(ModelTest::kChapter);
        auto add = [&](const std::string& title, const Guid& parent, const char* value) {
            OVEvent* event =
                timeline.CreateEvent(title, "Red", parent, false, chapter->PositionFromValue(1, 0),
                                     chapter->SpanFromValue(1), Json::Value(Json::objectValue), chapter, false);
            event->AddValueOwned(OVValue::Create(progress, FLLibrary::FLData(value)).release());
            return event;
        };
        OVEvent* parent = add("Parent", Guid(), "0");
        add("A", parent->GetId(), "20");
        add("B", parent->GetId(), "60");
        ASSERT_EQ(parent->GetValue(progressId)->GetValue().GetValue(), "40.000000");
        parent->AddValueOwned(OVValue::Create(progress, FLLibrary::FLData("75")).release());

        const std::string saved = format.save(timeline);
        OVDocumentError error;
        std::unique_ptr<OVTimeline> reopened = format.open(saved, error);
        ASSERT_TRUE(reopened) << error.message;
        EXPECT_EQ(reopened->GetEvent(parent->GetId())->GetValue(progressId)->GetValue().GetInt(), 75);
        EXPECT_TRUE(format.save(*reopened) == saved);
    }
}

}  // namespace

// Texts copied into shared blocks: each stays exactly what it was given after the source is
// reused, later texts fill or open other blocks, and it outlives the writer and its other copies.
TEST(EventTextBlocksTest, TextsStayWhatTheyWereGiven)
{
    struct Case {
        const char* name;
        std::vector<size_t> sizes;
    };
    const Case cases[] = {
        {"one byte", {1}},
        {"fills a small block exactly, then opens the next", {16 << 10, 1, 7}},
        {"just over a small block, then small ones", {(16 << 10) + 1, 5, 9}},
        {"many across growing blocks", std::vector<size_t>(3000, 1531)},
        {"larger than the largest block between small ones", {300, (2 << 20) + 4096, 300, 300}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<std::string> expected;
        std::vector<::EventText> texts;
        {
            EventTextBlocks blocks;
            std::string source;
            for (size_t index = 0; index < testCase.sizes.size(); ++index) {
                // Every text differs from its neighbours at its first and last byte, so a text
                // written over another's room or cut short shows.
                source.assign(testCase.sizes[index], static_cast<char>('a' + index % 26));
                source.front() = static_cast<char>('A' + index % 26);
                source.back() = static_cast<char>('0' + index % 10);
                expected.push_back(source);
                texts.push_back(blocks.Add(source));
                source.assign(source.size(), '#');
            }
        }
        ASSERT_EQ(texts.size(), expected.size());
        for (size_t index = 0; index < texts.size(); ++index) {
            ASSERT_TRUE(texts[index]);
            ASSERT_EQ(texts[index].View(), expected[index]) << "text " << index;
        }
        // One copy kept alone still reads its bytes once every other text of its block is gone.
        const ::EventText last = texts.back();
        texts.clear();
        EXPECT_EQ(last.View(), expected.back());
    }
    EXPECT_FALSE(::EventText());
    EXPECT_TRUE(::EventText().View().empty());
}

namespace {

// The library's styled text of one event's value as an element of "events", from its "{" to
// its "}".
std::string LibraryEventElementText(const Json::Value& value)
{
    Json::Value whole(Json::objectValue);
    whole["events"].append(value);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledWriter library;
#pragma GCC diagnostic pop
    const std::string text = library.write(whole);
    const std::string head = "{\n   \"events\" : [\n      ";
    const std::string tail = "\n   ]\n}\n";
    if (text.size() < head.size() + tail.size() || text.compare(0, head.size(), head) != 0 ||
        text.compare(text.size() - tail.size(), tail.size(), tail) != 0) {
        ADD_FAILURE() << "not an element's text: " << text;
        return std::string();
    }
    return text.substr(head.size(), text.size() - head.size() - tail.size());
}

}  // namespace

// Each event's text written straight from the model, and the texts a save takes and a
// background pass makes ahead, are the library's text of the event's value: with escapes,
// control and non-ASCII characters, tags on one line and on many, numbers at their limits,
// stored members before, between and after the known ones, missing parts, files and links. A
// text with a zero byte is left to the library.
TEST(OVTimelineJsonWriter, EventTextsWrittenStraightAreTheLibrarysTexts)
{
    const std::string path = "/tmp/doc.orvelzip";
    struct Case {
        const char* name;
        std::function<void(Json::Value& event)> edit;
    };
    const Case cases[] = {
        {"as in the file", [](Json::Value&) {}},
        {"escapes and non-ASCII",
         [](Json::Value& event) {
             event["title"] = "q\"\\/\n\r\t\b\f\x01\x1f\x7f \xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80 \xE2\x80\xA8 end";
             event["displayId"] = "";
             event["tags"] = ModelTest::ParseJson(R"(["\u00e9", "\u2028", "\"", "", "a\\b"])");
             event["values"][0]["value"] = "line\nnext \u00e9 \"quoted\"";
         }},
        {"tags just inside the margin", [](Json::Value& event) { event["tags"][0] = std::string(67, 'x'); }},
        {"tags reaching the margin", [](Json::Value& event) { event["tags"][0] = std::string(68, 'x'); }},
        {"25 tags",
         [](Json::Value& event) {
             for (int i = 0; i < 25; ++i) {
                 event["tags"][i] = "t" + std::to_string(i);
             }
         }},
        {"numbers at their limits",
         [](Json::Value& event) {
             event["priority"] = std::numeric_limits<int32_t>::min();
             event["relationships"][0]["percentAllocated"] = 0.1;
             event["rangeValues"][0]["minimumZoom"] = 1e300;
             event["rangeValues"][0]["position"]["value"] = std::numeric_limits<int64_t>::min();
             event["rangeValues"][0]["span"] = std::numeric_limits<int64_t>::max();
         }},
        {"fractions",
         [](Json::Value& event) {
             event["priority"] = 2147483647;
             event["relationships"][0]["percentAllocated"] = 0.333333;
             event["rangeValues"][0]["minimumZoom"] = 2.5e-7;
         }},
        {"stored members around the known ones",
         [](Json::Value& event) {
             event["Zeta"] = Json::Value();
             event["aaa"] = Json::Value(Json::objectValue);
             event["colorless"] = Json::Value(Json::arrayValue);
             event["guidance"] = ModelTest::ParseJson(R"({"deep": [1, {"x": []}, "\u2028"]})");
             event["tagsX"] = 1.5;
             event["zzz"] = "\xE2\x80\xA9";
             event["values"][0]["a"] = 1;
             event["values"][0]["propertyZ"] = Json::Value(Json::arrayValue);
             event["values"][0]["valuez"] = Json::Value(Json::objectValue);
             event["relationships"][0]["aa"] = true;
             event["relationships"][0]["percentAllocatedX"] = -1;
             event["relationships"][0]["roles"] = "x";
             event["rangeValues"][0]["a"] = 1;
             event["rangeValues"][0]["positionX"] = Json::Value(Json::arrayValue);
             event["rangeValues"][0]["span2"] = Json::Value(Json::objectValue);
             event["rangeValues"][0]["zz"] = Json::Value();
         }},
        {"no color, parent or lists",
         [](Json::Value& event) {
             event.removeMember("color");
             event.removeMember("parent");
             event["relationships"] = Json::Value(Json::arrayValue);
             event["values"] = Json::Value(Json::arrayValue);
             event["rangeValues"] = Json::Value(Json::arrayValue);
             event["tags"] = Json::Value(Json::arrayValue);
         }},
        {"files and links",
         [](Json::Value& event) {
             event["image"] = ModelTest::ParseJson(R"({"filename": "a.png", "later": [1]})");
             event["attachments"] = ModelTest::ParseJson(
                 R"([{"guid": "A1000000-0000-4000-8000-000000000001", "filename": "b.pdf", "title": "\u00e9"},
                     {"guid": "A1000000-0000-4000-8000-000000000002", "filename": "c.txt", "caption": "c"}])");
             event["links"] = ModelTest::ParseJson(
                 R"([{"guid": "A2000000-0000-4000-8000-000000000001", "absolutePath": "/tmp/none/x.txt",
                      "title": "t"}, {"guid": "A2000000-0000-4000-8000-000000000002",
                      "absolutePath": "https://example.org/a?b=\"c\""}])");
         }},
        {"zero byte", [](Json::Value& event) { event["title"] = std::string("before\0after", 12); }},
    };
    const Json::Value original =
        ModelTest::ParseJson(ModelTest::ReadFile(TimelineTest::Fixture("unknown_members.json")));
    ASSERT_GE(original["events"].size(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value file = original;
        c.edit(file["events"][1]);
        OVDocumentError error;
        std::unique_ptr<OVTimeline> timeline = Load(file, error);
        ASSERT_TRUE(timeline) << error.message;
        const bool zero = c.name == std::string("zero byte");

        std::map<Guid, std::string> expected;
        StyledJsonWriter writer;
        for (const auto& [id, event] : timeline->GetEvents()) {
            expected[id] = LibraryEventElementText(event->ToJson(path));
            writer.StartElement();
            event->WriteStyledJson(writer, path);
            std::string_view text;
            const bool exact = writer.FinishElement(text);
            if (zero && id == Guid(file["events"][1]["guid"].asString())) {
                EXPECT_FALSE(exact);
                continue;
            }
            EXPECT_TRUE(exact);
            EXPECT_EQ(text, expected[id]) << id.ToString();
        }

        // What a save takes: nothing made yet; each text is written from its event, or for the
        // zero byte left to the library, with its value.
        EventTextCache cache;
        EventTextCache::Capture capture = cache.Take(*timeline, path, EventTextCache::Missing::Nothing);
        ASSERT_EQ(capture.pieces.size(), expected.size());
        EventElementWriter fromEvents(path);
        for (const EventTextCache::Piece& piece : capture.pieces) {
            EXPECT_FALSE(piece.text);
            EXPECT_TRUE(piece.value.isNull());
            const std::string_view text = fromEvents.Write(*piece.event);
            if (text.empty()) {
                EXPECT_TRUE(zero);
                EXPECT_EQ(LibraryEventElementText(fromEvents.Value(*piece.event)), expected[piece.id]);
                continue;
            }
            EXPECT_EQ(text, expected[piece.id]) << piece.id.ToString();
        }
        cache.Release(capture.number);

        // Made ahead by the background pass, then taken as kept texts, or for the zero byte the
        // value made ahead.
        EventTextCache ahead;
        EXPECT_TRUE(ahead.Prepare(*timeline, path, [] { return true; }));
        EventTextCache::Capture taken = ahead.Take(*timeline, path, EventTextCache::Missing::Nothing);
        for (const EventTextCache::Piece& piece : taken.pieces) {
            if (!piece.text) {
                EXPECT_TRUE(zero);
                EXPECT_EQ(LibraryEventElementText(piece.value), expected[piece.id]);
                continue;
            }
            EXPECT_EQ(piece.text.View(), expected[piece.id]) << piece.id.ToString();
        }
        ahead.Release(taken.number);
    }
}
