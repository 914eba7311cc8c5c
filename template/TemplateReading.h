#pragma once

// What every template reader shares: the result codes, the lenient JSON member reads and the
// identity rule of version-2 XML.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <json/value.h>

struct OVDocumentError;
class Guid;
class OVLoadingTimeline;
class XmlElement;

namespace TemplateReading {

// Result codes of the readers: a missing or invalid JSON member, a missing XML element.
constexpr int32_t kJsonError = 3;
constexpr int32_t kXmlError = 4;

void Fail(OVDocumentError& error, int32_t code, const std::string& message);

// True when `object` is a JSON object holding `key` with a value other than null.
bool Has(const Json::Value& object, const char* key);
// That member, or null where Has is false: one search of the object where a test and a read
// would search it twice (readers ask for every member of every object of a file).
const Json::Value* Present(const Json::Value& object, const char* key);

// Member reads that never throw: a member that is absent, null or of a type that does not
// convert gives `fallback`. Numbers and flags read as texts give their JSON text.
std::string GetText(const Json::Value& object, const char* key, const std::string& fallback = std::string());
bool GetBool(const Json::Value& object, const char* key, bool fallback);
// The Guid that GetText's text gives, read from a text member in place: readers call this for
// every id of a file.
Guid GetGuid(const Json::Value& object, const char* key);
int32_t GetInt(const Json::Value& object, const char* key, int32_t fallback);

// The same reads of a member already found (null for an absent or null one, as Present gives).
std::string TextOf(const Json::Value* member, const std::string& fallback = std::string());
bool BoolOf(const Json::Value* member, bool fallback);
Guid GuidOf(const Json::Value* member);
int32_t IntOf(const Json::Value* member, int32_t fallback);

// Identity of a version-2 XML object. "GUID" gives the id. A "GUID" that reads as the null
// Guid counts as absent: two such objects would otherwise share one map entry and one would be
// lost. Without a usable "GUID", an "ID" (older files number their objects) gets a new Guid and
// the pair goes to the timeline; a null "GUID" without "ID" also gets a new Guid. False only
// when neither element is there.
bool ReadXmlId(const XmlElement& element, OVLoadingTimeline* timeline, Guid& id);

// A copy of `object` without the named members, for the stored object of a reader whose
// writer always rewrites them: a file's large arrays are then not held a second time. Null when
// no member is left (the writers treat it as an empty object); anything but an object is copied
// whole.
Json::Value CopyWithout(const Json::Value& object, std::initializer_list<std::string_view> names);

// The members a reader takes and the stored copy of the others, in one pass over `object`:
// found[i] is the member named names[i] as Present gives it (null when absent or null), and
// `rest` is what CopyWithout(object, names) gives. A reader that tested for each member and
// then copied the rest would search the object once per name and walk it once more. Names in
// the order of the object's members (byte order) are matched at the first comparison.
void SplitMembers(const Json::Value& object, const std::string_view* names, size_t count, const Json::Value** found,
                  Json::Value& rest);

}  // namespace TemplateReading
