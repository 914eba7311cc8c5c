#pragma once

#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

class Guid;
class XmlElement;

// What the sync records share of their XML forms.
namespace SyncRecordXml {

// A deep copy without recursion: a kept element may nest as deep as its file allowed. Text
// beside child elements is only layout (the writer indents the children after it, so it would
// grow at every save): only elements without children keep their text.
std::unique_ptr<XmlElement> CopyElement(const XmlElement& source);

// Copies of the children whose names are not among `known`, in order.
std::vector<std::unique_ptr<XmlElement>> CopyOthers(const XmlElement& element,
                                                    std::initializer_list<std::string_view> known);

// An event id as a record stores it. A text that does not give the 16 bytes of an id names no
// event: it reads as the null Guid, so it is written the same way at every save.
Guid EventGuid(std::string_view text);

// Appends copies of the kept children.
void AppendCopies(XmlElement& element, const std::vector<std::unique_ptr<XmlElement>>& kept);

}  // namespace SyncRecordXml
