// A sync record of 2,000 links with 5 synced values each, read and written in its JSON and
// version-2 XML forms; target under 20 ms for each.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <json/value.h>

#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"
#include "timeline/OVSyncData.h"
#include "timeline/OVTimeline.h"

namespace {

// Times how long a sync record takes to be parsed and serialised again, once through JSON and once
// through XML. Each benchmark builds the record and its serialised form before the loop, so that
// cost is not timed. Every pass then parses the same input into a new record and writes that
// record out, so a reported time covers both directions together.
std::unique_ptr<OVSyncData> Record()
{
    std::unique_ptr<OVSyncData> data = OVSyncData::Create("/home/me/Novel.scriv");
    data->SetSettings(OVSyncSettings::CreateVersion1Defaults("%d %b %Y"));
    for (int i = 0; i < 2000; ++i) {
        const std::string itemId = std::to_string(100 + i);
        data->CreateLink(itemId, Guid::NewGuid());
        // Takes the last link to be the one CreateLink() has just added; the name, path and values
        // below go to that link.
        OVSyncLink* link = data->GetLinks().back();
        link->SetLastItemName("Scene " + itemId);
        link->SetLastItemFullPath("Draft > Part > Scene " + itemId);
        for (const char* field : {"Title", "Synopsis", "Label", "Status", "custom:Date"}) {
            link->SetSyncValue(field, std::string("The value of ") + field + " for scene " + itemId);
        }
    }
    return data;
}

void JsonReadAndWrite(benchmark::State& state)
{
    OVTimeline timeline;
    const Json::Value written = Record()->ToJson("");
    for (auto _ : state) {
        OVDocumentError error;
        std::unique_ptr<OVSyncData> read = OVSyncData::FromJson(written, timeline, error);
        benchmark::DoNotOptimize(read->ToJson(""));
    }
}
BENCHMARK(JsonReadAndWrite)->Unit(benchmark::kMillisecond);

void XmlReadAndWrite(benchmark::State& state)
{
    // No events are added to this timeline, while the links carry freshly made event ids.
    OVTimeline timeline;
    const std::unique_ptr<XmlElement> written = Record()->ToXml();
    for (auto _ : state) {
        OVDocumentError error;
        std::unique_ptr<OVSyncData> read = OVSyncData::FromXml(*written, timeline, error);
        benchmark::DoNotOptimize(read->ToXml());
    }
}
BENCHMARK(XmlReadAndWrite)->Unit(benchmark::kMillisecond);

}  // namespace
