/*
 * Plays the Ulysses app for tests: it takes the x-callback URLs that would open the app, carries
 * them out on a library in memory and sends back reply URLs. OpenUrl parses and records a request,
 * lets Answer change the library and fill the reply, and Post queues the reply URL. Depending on
 * the mode, the reply is delivered at once, from the GLib main loop, or when the test calls
 * Deliver. Replies leave the queue in the order they were posted. The finders return pointers into
 * the library's vectors, which hold only until those vectors change.
 */
#include "sync/tests/FakeUlyssesApp.h"

#include <glib.h>

#include <algorithm>
#include <fstream>

#include <json/reader.h>
#include <json/writer.h>

#include "foundation/TextUtils.h"

namespace {

// Plus signs become spaces before the percent codes are decoded, so an encoded plus survives:
// "a+b%2Bc" gives "a b+c".
std::string FormDecode(std::string text)
{
    std::replace(text.begin(), text.end(), '+', ' ');
    return UrlDecode(text);
}

// The short form is used in the library listing; notes and keywords come only with `full`, as
// read-sheet sends them.
Json::Value SheetJson(const FakeUlyssesApp::Sheet& sheet, bool full)
{
    Json::Value value(Json::objectValue);
    value["identifier"] = sheet.identifier;
    value["type"] = "sheet";
    value["title"] = sheet.title;
    value["changeToken"] = sheet.changeToken;
    if (!sheet.titleType.empty())
        value["titleType"] = sheet.titleType;
    if (full) {
        value["notes"] = Json::Value(Json::arrayValue);
        for (const std::string& note : sheet.notes)
            value["notes"].append(note);
        value["keywords"] = Json::Value(Json::arrayValue);
        for (const std::string& keyword : sheet.keywords)
            value["keywords"].append(keyword);
    }
    return value;
}

// Calls itself for the child groups, so the whole tree below the group is included.
Json::Value GroupJson(const FakeUlyssesApp::Group& group)
{
    Json::Value value(Json::objectValue);
    value["identifier"] = group.identifier;
    value["type"] = "group";
    value["title"] = group.title;
    if (group.lifetime)
        value["hasLifetimeIdentifier"] = true;
    value["sheets"] = Json::Value(Json::arrayValue);
    for (const FakeUlyssesApp::Sheet& sheet : group.sheets)
        value["sheets"].append(SheetJson(sheet, false));
    value["containers"] = Json::Value(Json::arrayValue);
    for (const FakeUlyssesApp::Group& child : group.groups)
        value["containers"].append(GroupJson(child));
    return value;
}

// An empty indentation makes the writer leave out line breaks, which keeps the reply short once it
// is URL-encoded.
std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// Searches depth first, a group before its children, and returns the first match.
FakeUlyssesApp::Group* FindGroupIn(std::vector<FakeUlyssesApp::Group>& groups, const std::string& identifier)
{
    for (FakeUlyssesApp::Group& group : groups) {
        if (group.identifier == identifier)
            return &group;
        if (FakeUlyssesApp::Group* found = FindGroupIn(group.groups, identifier))
            return found;
    }
    return nullptr;
}

// `parent` may be null, and is written only when the sheet is found.
FakeUlyssesApp::Sheet* FindSheetIn(std::vector<FakeUlyssesApp::Group>& groups, const std::string& identifier,
                                   FakeUlyssesApp::Group** parent)
{
    for (FakeUlyssesApp::Group& group : groups) {
        for (FakeUlyssesApp::Sheet& sheet : group.sheets) {
            if (sheet.identifier == identifier) {
                if (parent)
                    *parent = &group;
                return &sheet;
            }
        }
        if (FakeUlyssesApp::Sheet* found = FindSheetIn(group.groups, identifier, parent))
            return found;
    }
    return nullptr;
}

// Missing or unreadable text gives -1, which InsertAt takes as "at the end" and update-note
// refuses.
int ReadIndex(const std::string& text)
{
    try {
        return std::stoi(text);
    } catch (...) {
        return -1;
    }
}

// An index outside the list appends instead of failing: in A, B, index 1 inserts between them, and
// 5 or -1 puts the item last.
template <typename T>
void InsertAt(std::vector<T>& list, T item, int index)
{
    if (index < 0 || index > static_cast<int>(list.size()))
        list.push_back(std::move(item));
    else
        list.insert(list.begin() + index, std::move(item));
}

// Counts the token up, "1" to "2", so a client can see that the sheet changed. The token must
// begin with a number, or std::stoi throws.
void Touch(FakeUlyssesApp::Sheet& sheet)
{
    sheet.changeToken = std::to_string(std::stoi(sheet.changeToken) + 1);
}

}  // namespace

// Splits a URL into scheme, host, path and decoded pairs. The path keeps its leading slash:
// "/new-sheet?group=G1" gives the path "/new-sheet" and the pair group, G1.
FakeUlyssesApp::ParsedUrl FakeUlyssesApp::ParseUrl(const std::string& url)
{
    ParsedUrl parsed;
    std::string rest = url;
    const size_t colon = rest.find("://");
    if (colon != std::string::npos) {
        parsed.scheme = rest.substr(0, colon);
        rest = rest.substr(colon + 3);
        // The host ends at a slash or at a question mark, so a query directly after the host is
        // still found.
        const size_t slash = rest.find_first_of("/?");
        parsed.host = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    const size_t question = rest.find('?');
    parsed.path = rest.substr(0, question);
    if (question == std::string::npos)
        return parsed;
    // The query is split before it is decoded, so an encoded "&" or "=" inside a value does not
    // break it apart. A piece without "=" becomes a name with an empty value.
    for (const std::string& piece : SplitString(rest.substr(question + 1), "&")) {
        const size_t equals = piece.find('=');
        parsed.pairs.emplace_back(FormDecode(piece.substr(0, equals)),
                                  equals == std::string::npos ? std::string() : FormDecode(piece.substr(equals + 1)));
    }
    return parsed;
}

// Returns the first value of that name. A missing parameter and an empty one both give ""; Has
// tells them apart.
std::string FakeUlyssesApp::Request::Get(const std::string& name) const
{
    for (const auto& [key, value] : parameters) {
        if (key == name)
            return value;
    }
    return "";
}

bool FakeUlyssesApp::Request::Has(const std::string& name) const
{
    return std::any_of(parameters.begin(), parameters.end(), [&](const auto& pair) { return pair.first == name; });
}

FakeUlyssesApp::FakeUlyssesApp() = default;

// Sources still waiting hold a pointer to this object, so they must be removed before it goes
// away.
FakeUlyssesApp::~FakeUlyssesApp()
{
    for (unsigned source : idleSources)
        g_source_remove(source);
}

void FakeUlyssesApp::OpenUrl(const std::string& url)
{
    FakeXCallbackUrlManager::OpenUrl(url);
    const ParsedUrl parsed = ParseUrl(url);
    Request request;
    // Drops the leading slash, so "/new-sheet" becomes the action "new-sheet".
    request.action = parsed.path.empty() ? std::string() : parsed.path.substr(1);
    std::string successAddress;
    // The callback addresses are kept out of the recorded parameters, so tests see only what
    // belongs to the action.
    for (const auto& [name, value] : parsed.pairs) {
        if (name == "x-success")
            successAddress = value;
        else if (name != "x-error")
            request.parameters.emplace_back(name, value);
    }
    const std::string prefix = kReplyPrefix;
    const std::string suffix = "/success";
    // The request id is what stands between the prefix and "/success". The length test keeps the
    // unsigned subtraction from wrapping; a shorter address leaves the id empty.
    if (successAddress.size() > prefix.size() + suffix.size())
        request.requestId = successAddress.substr(prefix.size(), successAddress.size() - prefix.size() - suffix.size());
    requests.push_back(request);

    Pairs reply;
    bool success = false;
    // Erasing the entry while testing for it makes the failure happen once. Answer is then not
    // called, so the library stays as it was.
    if (failNext.erase(request.action) == 0)
        success = Answer(request, reply);
    auto omitted = omitNext.find(request.action);
    // Leaves one named value out of a successful reply, once. The library change has already been
    // made, and after a failed request the entry waits for the next success.
    if (success && omitted != omitNext.end()) {
        reply.erase(
            std::remove_if(reply.begin(), reply.end(), [&](const auto& pair) { return pair.first == omitted->second; }),
            reply.end());
        omitNext.erase(omitted);
    }
    std::string replyUrl = prefix + request.requestId + (success ? "/success" : "/error");
    // Values are appended as they are, so Answer has to encode the ones that need it, such as
    // JSON.
    for (size_t i = 0; i < reply.size(); ++i)
        replyUrl += (i == 0 ? "?" : "&") + reply[i].first + "=" + reply[i].second;
    Post(replyUrl);
}

// In any mode but these two the reply stays queued until the test calls Deliver or DeliverAll.
void FakeUlyssesApp::Post(const std::string& replyUrl)
{
    answers.push_back(replyUrl);
    if (mode == Mode::OnIdle)
        idleSources.push_back(g_idle_add(&FakeUlyssesApp::OnIdle, this));
    else if (mode == Mode::AtOnce)
        Deliver();
}

int FakeUlyssesApp::OnIdle(void* data)
{
    auto* app = static_cast<FakeUlyssesApp*>(data);
    // Idle sources of equal priority run in the order they were added, so the first id belongs to
    // this call. It is dropped because returning G_SOURCE_REMOVE ends the source, and the
    // destructor must not remove it again.
    if (!app->idleSources.empty())
        app->idleSources.erase(app->idleSources.begin());
    app->Deliver();
    return G_SOURCE_REMOVE;
}

bool FakeUlyssesApp::Deliver()
{
    if (answers.empty())
        return false;
    // The URL is copied and taken off the queue before delivery, because its handler may open
    // another URL, which changes the queue and may call Deliver again.
    const std::string url = answers.front();
    answers.pop_front();
    DeliverReplyUrl(url);
    return true;
}

// Also delivers the replies that handlers cause while the loop runs, so it ends only when the
// queue is empty.
int FakeUlyssesApp::DeliverAll()
{
    int count = 0;
    while (Deliver())
        ++count;
    return count;
}

Json::Value FakeUlyssesApp::RootItemsJson() const
{
    Json::Value items(Json::arrayValue);
    for (const Group& group : library)
        items.append(GroupJson(group));
    return items;
}

namespace {

// A missing list reads as a null value, which has no elements, and so gives no texts.
std::vector<std::string> Texts(const Json::Value& list)
{
    std::vector<std::string> texts;
    for (const Json::Value& text : list)
        texts.push_back(text.asString());
    return texts;
}

// Reads the keys GroupJson writes, plus each sheet's notes and keywords, which the listing leaves
// out. A sheet without a change token starts at "1", like a newly created one.
FakeUlyssesApp::Group ReadGroup(const Json::Value& value)
{
    FakeUlyssesApp::Group group{value["identifier"].asString(),
                                value["title"].asString(),
                                value.get("hasLifetimeIdentifier", false).asBool(),
                                {},
                                {}};
    for (const Json::Value& entry : value["sheets"]) {
        FakeUlyssesApp::Sheet sheet;
        sheet.identifier = entry["identifier"].asString();
        sheet.title = entry["title"].asString();
        sheet.titleType = entry.get("titleType", "").asString();
        sheet.changeToken = entry.get("changeToken", "1").asString();
        sheet.notes = Texts(entry["notes"]);
        sheet.keywords = Texts(entry["keywords"]);
        group.sheets.push_back(sheet);
    }
    for (const Json::Value& entry : value["containers"])
        group.groups.push_back(ReadGroup(entry));
    return group;
}

}  // namespace

bool FakeUlyssesApp::ReadLibraryFile(const std::string& path, std::vector<Group>& library)
{
    std::ifstream in(path);
    Json::Value items;
    if (!in || !Json::parseFromStream(Json::CharReaderBuilder(), in, &items, nullptr) || !items.isArray())
        return false;
    // The old library is cleared only after the file has parsed as an array, so a failed read
    // leaves it untouched.
    library.clear();
    for (const Json::Value& entry : items)
        library.push_back(ReadGroup(entry));
    return true;
}

FakeUlyssesApp::Group* FakeUlyssesApp::FindGroup(const std::string& identifier)
{
    return FindGroupIn(library, identifier);
}

// Trashed sheets are not found here; the move action searches the trash itself.
FakeUlyssesApp::Sheet* FakeUlyssesApp::FindSheet(const std::string& identifier, Group** parent)
{
    return FindSheetIn(library, identifier, parent);
}

// Lists the requests in the order they came, including those that failed.
std::vector<std::string> FakeUlyssesApp::Actions() const
{
    std::vector<std::string> actions;
    for (const Request& request : requests)
        actions.push_back(request.action);
    return actions;
}

std::vector<FakeUlyssesApp::Request> FakeUlyssesApp::RequestsOf(const std::string& action) const
{
    std::vector<Request> found;
    for (const Request& request : requests) {
        if (request.action == action)
            found.push_back(request);
    }
    return found;
}

// Carries out one request and returns whether it succeeded. The reply is filled only on paths that
// return true, so an error reply carries no values.
bool FakeUlyssesApp::Answer(const Request& request, Pairs& reply)
{
    const std::string& action = request.action;
    if (action == "get-version") {
        reply.emplace_back("apiVersion", apiVersion);
        return true;
    }
    if (action == "authorize") {
        reply.emplace_back("access-token", token);
        return true;
    }
    // The two actions above need no token; from here on a request with a missing or different one
    // fails.
    if (request.Get("access-token") != token)
        return false;
    if (action == "get-root-items") {
        reply.emplace_back("items", UrlEncode(Compact(RootItemsJson())));
        return true;
    }
    if (action == "read-sheet") {
        Sheet* sheet = FindSheet(request.Get("id"));
        if (!sheet)
            return false;
        reply.emplace_back("sheet", UrlEncode(Compact(SheetJson(*sheet, true))));
        return true;
    }
    if (action == "new-sheet" || action == "new-group") {
        Group* parent = FindGroup(request.Get(action == "new-sheet" ? "group" : "parent"));
        if (!parent)
            return false;
        // Sheets and groups share one counter, so a new sheet followed by a new group gives
        // SHEET-NEW-1 and GROUP-NEW-2. It does not advance when the parent is missing.
        const std::string id = (action == "new-sheet" ? "SHEET-NEW-" : "GROUP-NEW-") + std::to_string(++createdCount);
        if (action == "new-sheet")
            InsertAt(parent->sheets, Sheet{id, "", "", "1", {}, {}}, ReadIndex(request.Get("index")));
        else
            InsertAt(parent->groups, Group{id, request.Get("name"), true, {}, {}}, ReadIndex(request.Get("index")));
        reply.emplace_back("targetId", id);
        return true;
    }
    if (action == "trash") {
        Group* from = nullptr;
        Sheet* sheet = FindSheet(request.Get("id"), &from);
        if (!sheet)
            return false;
        // The sheet is copied first, since the pointer leads into the vector that the next line
        // erases from.
        trash.push_back(*sheet);
        from->sheets.erase(from->sheets.begin() + (sheet - from->sheets.data()));
        return true;
    }
    if (action == "move") {
        // The index counts the target group's sheets with the moved one still in its place.
        Group* target = FindGroup(request.Get("targetGroup"));
        Group* from = nullptr;
        Sheet* sheet = FindSheet(request.Get("id"), &from);
        auto trashed = std::find_if(trash.begin(), trash.end(),
                                    [&](const Sheet& each) { return each.identifier == request.Get("id"); });
        if (!target || (!sheet && trashed == trash.end()))
            return false;
        const int index = ReadIndex(request.Get("index"));
        // A sheet from the trash has no old place to clear, so it is only inserted and then taken
        // out of the trash.
        if (!sheet) {
            InsertAt(target->sheets, *trashed, index);
            trash.erase(trashed);
            return true;
        }
        int oldPosition = static_cast<int>(sheet - from->sheets.data());
        // A copy is needed because the insertion below may move the vector's storage and leave
        // `sheet` dangling; for the same reason the old place is kept as a number.
        const Sheet moved = *sheet;
        const int size = static_cast<int>(target->sheets.size());
        const int at = index < 0 || index > size ? size : index;
        target->sheets.insert(target->sheets.begin() + at, moved);
        // Inserting at or before the old place shifts the original by one. In A, B, C, moving C to
        // 0 gives C, A, B, C and the original is now at 3, while moving A to 2 gives A, B, A, C
        // and it is still at 0, leaving B, A, C.
        if (target == from && at <= oldPosition)
            ++oldPosition;
        from->sheets.erase(from->sheets.begin() + oldPosition);
        return true;
    }
    if (action == "set-group-title") {
        Group* group = FindGroup(request.Get("group"));
        if (group)
            group->title = request.Get("title");
        return group != nullptr;
    }
    // The remaining actions work on one sheet, which set-sheet-title names by "sheet" and the
    // others by "id".
    Sheet* sheet = FindSheet(request.Get(action == "set-sheet-title" ? "sheet" : "id"));
    if (!sheet)
        return false;
    if (action == "set-sheet-title") {
        sheet->title = request.Get("title");
        sheet->titleType = request.Get("type");
    } else if (action == "attach-keywords" || action == "remove-keywords") {
        for (const std::string& keyword : SplitString(request.Get("keywords"), ",")) {
            auto found = std::find(sheet->keywords.begin(), sheet->keywords.end(), keyword);
            // A keyword the sheet already has is not added twice: attaching "draft,idea" to a
            // sheet with "draft" adds only "idea". Removing one it lacks does nothing.
            if (action == "attach-keywords" && found == sheet->keywords.end())
                sheet->keywords.push_back(keyword);
            else if (action == "remove-keywords" && found != sheet->keywords.end())
                sheet->keywords.erase(found);
        }
    } else if (action == "attach-note") {
        sheet->notes.push_back(request.Get("text"));
    } else if (action == "update-note") {
        const int index = ReadIndex(request.Get("index"));
        // A missing index reads as -1 and fails here, so a note is replaced only at a place that
        // exists.
        if (index < 0 || index >= static_cast<int>(sheet->notes.size()))
            return false;
        sheet->notes[index] = request.Get("text");
    } else {
        return false;
    }
    // Reached only when the action was carried out, so a failed one leaves the change token alone.
    // Attaching a keyword the sheet already has still counts as a change.
    Touch(*sheet);
    return true;
}
