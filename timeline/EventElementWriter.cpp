/*
 * Tries the streaming writer first and builds a Json::Value only when FinishElement refuses; that
 * second text lives in `scratch`, which the returned view points into.
 */
#include "timeline/EventElementWriter.h"

#include "model/OVEvent.h"

std::string_view EventElementWriter::Write(const OVEvent& event)
{
    writer.StartElement();
    event.WriteStyledJson(writer, documentPath);
    std::string_view text;
    if (writer.FinishElement(text))
        return text;
    if (WriteStyledJsonArrayElement(event.ToJson(documentPath), scratch))
        return scratch;
    return {};
}

Json::Value EventElementWriter::Value(const OVEvent& event) const
{
    return event.ToJson(documentPath);
}
