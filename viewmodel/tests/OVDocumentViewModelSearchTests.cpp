#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/Guid.h"
#include "model/OVEvent.h"
#include "template/OVRangePosition.h"
#include "template/OVRangeProperty.h"
#include "template/OVRangeSpan.h"
#include "template/OVTemplate.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/OVDocumentViewModel.h"
#include "viewmodel/tests/ViewSettingsSupport.h"

namespace {

// search_events.json: display ids 1, 1.2, 1.10 and 2 (1.2 and 1.10 children of 1), whose
// starts put them in the order 2, 1, 1.10, 1.2. Titles: "Opening mark", "Needle mark",
// "Quiet", "NEEDLE again"; 1.10 and 2 carry the tag the current filter ("Tag: shown") asks
// for.
const Guid kOne("E0000000-0000-4000-8000-000000000001");
const Guid kOneTwo("E0000000-0000-4000-8000-000000000002");
const Guid kOneTen("E0000000-0000-4000-8000-000000000003");
const Guid kTwo("E0000000-0000-4000-8000-000000000004");
const Guid kNotAnEvent("E0000000-0000-4000-8000-000000000099");

struct SearchFixture {
    SearchFixture() : timeline(ViewSettingsSupport::LoadFixture("search_events.json"))
    {
        if (timeline) {
            viewModel = std::make_unique<OVDocumentViewModel>(timeline.get());
            viewModel->RefreshScrollPosition(timeline->GetMetaTemplate()->GetDefaultRangeProperty());
            viewModel->TakeUpdates();
        }
    }
    // The page selects, and the document's flush commits it.
    void Select(const std::vector<Guid>& ids)
    {
        viewModel->SetSelectedEvents(ids);
        viewModel->CommitSelection();
    }
    std::string DisplayIdOf(const Guid& id) const
    {
        return id.IsNull() ? "none" : timeline->GetEvent(id)->GetDisplayId();
    }

    std::unique_ptr<OVTimeline> timeline;
    std::unique_ptr<OVDocumentViewModel> viewModel;
};

enum class SearchKind { Search, Next, Previous };

std::string SearchStep(SearchFixture& fixture, SearchKind step, const std::string& text, bool orderFlag)
{
    const OVDocumentViewModel& viewModel = *fixture.viewModel;
    const OVFindState state = step == SearchKind::Search ? viewModel.SearchEvents(text, orderFlag)
                              : step == SearchKind::Next ? viewModel.FindNextEvent(text, orderFlag)
                                                         : viewModel.FindPreviousEvent(text, orderFlag);
    EXPECT_EQ(state.scrollPosition, -1);
    EXPECT_EQ(state.found, !state.selectEventId.IsNull());
    EXPECT_EQ(state.highlightString, state.found ? text : "");
    return fixture.DisplayIdOf(state.selectEventId);
}

// Stepping with a text every title holds visits every event once, in the order of the flag:
// outline numbers compared part by part (so not "1.10" before "1.2"), or starts.
TEST(OVDocumentViewModelSearch, StepsThroughEveryEventInThePagesOrder)
{
    struct Case {
        bool orderFlag;
        SearchKind step;
        std::vector<std::string> visits;
    };
    const Case kCases[] = {
        {true, SearchKind::Next, {"1", "1.2", "1.10", "2", "1"}},
        {true, SearchKind::Previous, {"2", "1.10", "1.2", "1", "2"}},
        {false, SearchKind::Next, {"2", "1", "1.10", "1.2", "2"}},
        {false, SearchKind::Previous, {"1.2", "1.10", "1", "2", "1.2"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "order by display id " << c.orderFlag << ", step " << int(c.step));
        SearchFixture fixture;
        ASSERT_TRUE(fixture.viewModel);
        std::vector<std::string> visits;
        for (size_t i = 0; i < c.visits.size(); ++i) {
            const OVFindState state = c.step == SearchKind::Next
                                          ? fixture.viewModel->FindNextEvent("", c.orderFlag)
                                          : fixture.viewModel->FindPreviousEvent("", c.orderFlag);
            visits.push_back(fixture.DisplayIdOf(state.selectEventId));
            fixture.Select({state.selectEventId});
        }
        EXPECT_EQ(visits, c.visits);
    }
}

// The steps visit events in the timeline's own order of the page, whatever the display ids hold
// (parts without digits, signs, spaces, numbers beyond 32 bits, empty parts) and with ties of
// start and of display id.
TEST(OVDocumentViewModelSearch, StepOrderIsTheTimelinesOrder)
{
    const char* const kDisplayIds[] = {"3",  "1.10", "1.2", "1",          "",           "x",          "1..2",  "-1",
                                       "+4", " 2",   "2.0", "2.00",       "10",         "9999999999", "1.2.3", "1.2",
                                       "0",  "0.1",  "a.b", "4294967297", "2147483647", "-2147483649"};
    for (bool orderFlag : {true, false}) {
        SCOPED_TRACE(orderFlag);
        SearchFixture fixture;
        ASSERT_TRUE(fixture.viewModel);
        OVTimeline& timeline = *fixture.timeline;
        OVRangeProperty* range = timeline.GetMetaTemplate()->GetDefaultRangeProperty();
        int start = 0;
        for (const char* displayId : kDisplayIds) {
            OVEvent* event = timeline.CreateEvent("Step", "", Guid(), false, range->PositionFromValue(start % 4, 0),
                                                  range->SpanFromValue(1), Json::Value(Json::arrayValue), range, false);
            event->SetDisplayId(displayId);
            ++start;
        }
        std::vector<OVEvent*> expected = timeline.GetAllEvents(orderFlag);
        std::vector<OVEvent*> visited;
        fixture.Select({});
        for (size_t i = 0; i < expected.size(); ++i) {
            const OVFindState state = fixture.viewModel->FindNextEvent("", orderFlag);
            visited.push_back(timeline.GetEvent(state.selectEventId));
            fixture.Select({state.selectEventId});
        }
        EXPECT_EQ(visited, expected);
    }
}

// "needle" matches 1.2 ("Needle mark") and 2 ("NEEDLE again"), whatever the case.
TEST(OVDocumentViewModelSearch, FindsFromTheSelectionAndWrapsAround)
{
    struct Case {
        const char* what;
        std::vector<Guid> selection;
        SearchKind step;
        const char* text;
        bool orderFlag;
        const char* expected;
    };
    const Case kCases[] = {
        {"search takes the first in outline order", {kTwo}, SearchKind::Search, "needle", true, "1.2"},
        {"search takes the first by start", {}, SearchKind::Search, "needle", false, "2"},
        {"next after 1.2", {kOneTwo}, SearchKind::Next, "needle", true, "2"},
        {"next after 2 wraps", {kTwo}, SearchKind::Next, "needle", true, "1.2"},
        {"previous before 2", {kTwo}, SearchKind::Previous, "needle", true, "1.2"},
        {"previous before 1.2 wraps", {kOneTwo}, SearchKind::Previous, "Needle", true, "2"},
        {"next with nothing selected starts at the top", {}, SearchKind::Next, "NEEDLE", true, "1.2"},
        {"previous with nothing selected starts at the end", {}, SearchKind::Previous, "needle", true, "2"},
        {"next from an id that is no event starts at the top", {kNotAnEvent}, SearchKind::Next, "needle", true, "1.2"},
        {"previous from an id that is no event starts at the end",
         {kNotAnEvent},
         SearchKind::Previous,
         "needle",
         true,
         "2"},
        {"the first of several selected events is the anchor",
         {kTwo, kOneTwo},
         SearchKind::Next,
         "needle",
         true,
         "1.2"},
        {"next: a lone match that is selected returns itself", {kOneTen}, SearchKind::Next, "quiet", true, "1.10"},
        {"previous: a lone match that is selected returns itself",
         {kOneTen},
         SearchKind::Previous,
         "QUIET",
         true,
         "1.10"},
        {"nothing matches", {kOne}, SearchKind::Next, "absent", true, "none"},
        {"nothing matches a search", {}, SearchKind::Search, "absent", true, "none"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        SearchFixture fixture;
        ASSERT_TRUE(fixture.viewModel);
        fixture.Select(c.selection);
        EXPECT_EQ(SearchStep(fixture, c.step, c.text, c.orderFlag), c.expected);
    }
}

// With filtering on, a title match counts only when the filter shows the event or one of its
// descendants: "Opening mark" (1) stays through its child 1.10, "Needle mark" (1.2) goes.
TEST(OVDocumentViewModelSearch, FilteringSkipsEventsTheFilterHides)
{
    SearchFixture fixture;
    ASSERT_TRUE(fixture.viewModel);
    fixture.Select({kOne});
    EXPECT_EQ(SearchStep(fixture, SearchKind::Next, "mark", true), "1.2");

    fixture.viewModel->SetFilterIsActive(true);
    EXPECT_EQ(SearchStep(fixture, SearchKind::Next, "mark", true), "1");
    EXPECT_EQ(SearchStep(fixture, SearchKind::Previous, "mark", true), "1");
    EXPECT_EQ(SearchStep(fixture, SearchKind::Search, "needle", true), "2");

    fixture.viewModel->SetFilterIsActive(false);
    EXPECT_EQ(SearchStep(fixture, SearchKind::Previous, "mark", true), "1.2");
}

// The page reports its selection whenever it may have changed; only a different set of events
// is a new selection, and a report while one waits replaces the waiting one.
TEST(OVDocumentViewModelSearch, SelectionReportsCommitOnlyChanges)
{
    SearchFixture fixture;
    ASSERT_TRUE(fixture.viewModel);
    OVDocumentViewModel& viewModel = *fixture.viewModel;
    fixture.Select({kOne, kTwo});
    viewModel.TakeUpdates();

    viewModel.SetSelectedEvents({kTwo, kOne});
    EXPECT_FALSE(viewModel.CommitSelection());
    EXPECT_EQ(viewModel.GetSelectedEventIds(), (std::vector<Guid>{kOne, kTwo}));
    // Ids the page sends in lower case are the same events.
    viewModel.SetSelectedEvents({Guid("e0000000-0000-4000-8000-000000000004"), kOne});
    EXPECT_FALSE(viewModel.CommitSelection());

    viewModel.SetSelectedEvents({kOne});
    viewModel.SetSelectedEvents({kOneTen, kOneTwo});
    EXPECT_TRUE(viewModel.CommitSelection());
    EXPECT_EQ(viewModel.GetSelectedEventIds(), (std::vector<Guid>{kOneTen, kOneTwo}));
    // The update carries the committed selection in the order the page reported it.
    Json::Value expected(Json::arrayValue);
    expected.append("E0000000-0000-4000-8000-000000000003");
    expected.append("E0000000-0000-4000-8000-000000000002");
    EXPECT_EQ(ViewSettingsSupport::DecodeUpdate(viewModel.TakeUpdates())["selectedEvents"], expected);

    // The committed selection reported again while another waits: the waiting one is replaced,
    // so the committed selection stays.
    viewModel.SetSelectedEvents({kTwo});
    viewModel.SetSelectedEvents({kOneTwo, kOneTen});
    EXPECT_TRUE(viewModel.CommitSelection());
    EXPECT_EQ(viewModel.GetSelectedEventIds(), (std::vector<Guid>{kOneTwo, kOneTen}));
    EXPECT_FALSE(viewModel.CommitSelection());

    // Clearing it is a change.
    viewModel.SetSelectedEvents({});
    EXPECT_TRUE(viewModel.CommitSelection());
    EXPECT_TRUE(viewModel.GetSelectedEventIds().empty());
}

}  // namespace
