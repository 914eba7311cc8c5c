/*
 * Checks how an event carries its external links, attachments and image through JSON, XML, the
 * page form and undo. The tests build an event from text with a fake timeline, then flatten its
 * files into one list of titles, so kind, order and content are judged together. The JSON reader
 * drops an entry it cannot read and keeps the event, while the XML reader refuses the whole event.
 * The undo test sets a recording manager on the event before it edits anything.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/OVDocumentError.h"
#include "foundation/UndoManager.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"
#include "model/OVEvent.h"
#include "model/tests/FileTestSupport.h"
#include "model/tests/ModelTestSupport.h"

using FileTest::RecordingPlatform;
using ModelTest::EventJson;
using ModelTest::FakeTimeline;
using ModelTest::ParseJson;

namespace {

// Lists links, then attachments, then the image, with a prefix for the kind, so one vector compare
// shows a lost, moved or misfiled entry. A file read without a title appears under its filename,
// as "file z.txt" does in the first test.
std::vector<std::string> AttachedTitles(const OVEvent& event)
{
    std::vector<std::string> titles;
    for (const OVExternalLink* link : event.GetExternalLinks()) {
        titles.push_back("link " + link->GetTitle());
    }
    for (const OVAttachment* attachment : event.GetAttachments()) {
        titles.push_back("file " + attachment->GetTitle());
    }
    if (event.GetImage()) {
        titles.push_back("image " + event.GetImage()->GetTitle());
    }
    return titles;
}

TEST(OVEventFiles, UnreadableFilesAreLeftOutAndTheRestKeepTheirOrder)
{
    RecordingPlatform platform;
    FakeTimeline timeline;
    OVDocumentError error;
    // Each group holds one entry too incomplete to read: the second link has only an absolute
    // path, and the second attachment and the image have no filename. The good links come as b
    // then a and the files as z then y, so a reader that sorted them would fail.
    auto event = OVEvent::FromJson(
        EventJson(R"("links": [{"absolutePath": "https://b.example/", "relativePath": "", "title": "b"},
                              {"absolutePath": "https://x.example/"},
                              {"absolutePath": "https://a.example/", "relativePath": "", "title": "a"}],
                     "attachments": [{"filename": "z.txt"}, {"title": "no path"}, {"filename": "y.txt"}],
                     "image": {"caption": "no path"})"),
        timeline, "/tmp/w/story.orvelzip", "/tmp/w", 2, error);
    ASSERT_TRUE(event);
    EXPECT_EQ(AttachedTitles(*event), (std::vector<std::string>{"link b", "link a", "file z.txt", "file y.txt"}));
    EXPECT_EQ(event->GetImage(), nullptr);

    const Json::Value written = event->ToJson("/tmp/w/story.orvelzip");
    EXPECT_FALSE(written.isMember("image"));
    // In the input, index 1 was the dropped link, so finding "a" here shows that the written list
    // has no gap.
    EXPECT_EQ(written["links"][1]["title"].asString(), "a");
    EXPECT_EQ(written["attachments"][0]["filename"].asString(), "z.txt");
    // Both sides are pointers: a lookup by Id must give the very object the list holds, and an Id
    // no link has gives null.
    EXPECT_EQ(event->FindAttachment(event->GetAttachments()[1]->GetId()), event->GetAttachments()[1]);
    EXPECT_EQ(event->FindExternalLink(event->GetExternalLinks()[1]->GetId()), event->GetExternalLinks()[1]);
    EXPECT_EQ(event->FindExternalLink(Guid::NewGuid()), nullptr);

    Json::Value page(Json::objectValue);
    event->ToUIJson(page, nullptr, false, false, false);
    EXPECT_EQ(page["externalLinks"].size(), 2u);
    EXPECT_EQ(page["attachments"][1]["filename"].asString(), "y.txt");
    EXPECT_FALSE(page.isMember("image"));
}

TEST(OVEventFiles, XmlLinksAndTheirRefusal)
{
    RecordingPlatform platform;
    FakeTimeline timeline;
    // Ends inside an open ExternalLinks element, so a document built on it must close both
    // ExternalLinks and Event.
    const std::string head =
        "<?xml version=\"1.0\"?><Event><Title>t</Title><Color>Red</Color><GUID>E0000000-0000-4000-8000-000000000001"
        "</GUID><RangeValues></RangeValues><ExternalLinks>";
    OVDocumentError error;
    auto good = XmlDocument::Parse(head +
                                       "<ExternalLink><AbsolutePath>https://a.example/</AbsolutePath><RelativePath>"
                                       "</RelativePath><Description>A</Description></ExternalLink>"
                                       "</ExternalLinks></Event>",
                                   error);
    ASSERT_TRUE(good) << error.message;
    auto event = OVEvent::FromXml(*good->GetRoot(), timeline, "/tmp/s.orvel2", "", 2, error);
    ASSERT_TRUE(event) << error.message;
    EXPECT_EQ(AttachedTitles(*event), std::vector<std::string>{"link A"});
    std::unique_ptr<XmlElement> element = event->ToXml("/tmp/s.orvel2");
    const XmlElement* written = element->FindChild("ExternalLinks");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->FindChildren("ExternalLink").size(), 1u);

    // The markup is well formed, so parsing succeeds and the refusal comes from the event reader.
    // This link lacks the RelativePath and Description that the good one carries.
    auto bad = XmlDocument::Parse(
        head + "<ExternalLink><AbsolutePath>/a</AbsolutePath></ExternalLink></ExternalLinks></Event>", error);
    ASSERT_TRUE(bad);
    EXPECT_FALSE(OVEvent::FromXml(*bad->GetRoot(), timeline, "/tmp/s.orvel2", "", 2, error));
    EXPECT_EQ(error.code, 4);
    EXPECT_EQ(error.message, "OVEvent contains invalid ExternalLink element");
}

TEST(OVEventFiles, EditsAreUndoneAndTheManagerReachesEveryFile)
{
    RecordingPlatform platform;
    FakeTimeline timeline;
    OVDocumentError error;
    auto event = OVEvent::FromJson(
        EventJson(R"("image": {"filename": "i.png"}, "attachments": [{"filename": "a.txt"}, {"filename": "b.txt"}],
                     "links": [{"absolutePath": "https://a.example/", "relativePath": "", "title": "a"}])"),
        timeline, "/tmp/w/story.orvelzip", "/tmp/w", 2, error);
    ASSERT_TRUE(event);
    UndoManager undo;
    undo.EnableRecording();
    // Only the event is given the manager. Several edits below act directly on the image, an
    // attachment or a link, so their labels show up only if the event has passed the manager on.
    event->SetUndoManager(&undo);

    struct Step {
        std::function<void()> edit;
        const char* label;
    };
    // The steps share one event and run in this order. The lambdas look up their targets when they
    // run, so index 0 in the attachment removal means the list as it stands then, and clearing the
    // image must follow the step that edits it.
    const Step kSteps[] = {
        {[&] { event->GetImage()->SetTitle("picture"); }, "Attachment Title"},
        {[&] { event->GetAttachments()[1]->SetCaption("c"); }, "Attachment Caption"},
        {[&] { event->GetExternalLinks()[0]->SetTitle("site"); }, "ExternalLink Title"},
        {[&] {
             // release() gives up the local ownership, so the link is not deleted at the end of
             // the statement while the event still lists it.
             event->AddExternalLinkOwned(
                 OVExternalLink_Auto::Create(Guid::NewGuid(), "https://n.example/", "", "new", "").release());
         },
         "Remove ExternalLink"},
        {[&] { event->RemoveAttachment(event->GetAttachments()[0]); }, "Remove Attachment"},
        {[&] { event->SetImage(nullptr); }, "Event Image"},
    };
    const std::vector<std::string> before = AttachedTitles(*event);
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.label);
        step.edit();
        EXPECT_EQ(undo.GetUndoName(), step.label);
    }
    // The image title and the attachment caption leave no trace here: the image is gone by now and
    // captions are not listed. Those two steps are judged by their labels alone.
    EXPECT_EQ(AttachedTitles(*event), (std::vector<std::string>{"link site", "link new", "file b.txt"}));
    // One Undo for each step, so an edit that recorded two entries, or none, would leave the list
    // below wrong.
    for (size_t i = 0; i < std::size(kSteps); ++i) {
        undo.Undo();
    }
    // A removed attachment comes back at its place in the list.
    EXPECT_EQ(AttachedTitles(*event), (std::vector<std::string>{"link a", "file a.txt", "file b.txt", "image i.png"}));
    EXPECT_EQ(before, AttachedTitles(*event));
}

}  // namespace
