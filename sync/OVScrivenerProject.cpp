/*
 * Opens a Scrivener package, holds its binder as an item tree beside the parsed XML document, and
 * writes both back on save. Open picks the .scrivx, takes the lock and parses, then loads
 * vocabularies and custom fields before the binder, because items are read through them. Later
 * edits change the item tree and the document together in memory and reach the disk with Save. The
 * lock made by Open stands until Close, which saves first. The maps and lists of names mirror
 * elements of the document, so an addition has to go into both.
 */
#include "sync/OVScrivenerProject.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

#include "foundation/Guid.h"
#include "foundation/OVDocumentError.h"
#include "foundation/PlatformServices.h"
#include "foundation/SystemInfo.h"
#include "foundation/TextUtils.h"
#include "foundation/UtcDateTime.h"
#include "sync/OVScrivenerDocument.h"
#include "sync/OVSyncManager.h"

namespace {

const char* const kNoScrivx =
    "The selected project does not have an internal scrivx file.<br />Please try opening the "
    "project with Scrivener to resolve the issue.";
const char* const kManyScrivx =
    "The selected project has multiple scrivx files within.<br />Please try opening the "
    "project with Scrivener to resolve the issue.";
const char* const kMissing = "The selected project no longer exists at that location.";
const char* const kLocked =
    "The selected project is currently open in another application.<br />If the problem "
    "persists, please open and close the project in Scrivener.";
const char* const kCorrupt =
    "The selected project appears to be corrupt and could not be opened.<br />If the problem "
    "persists, please open and close the project in Scrivener.";
const char* const kNotProject =
    "The selected project does not appear to be a valid Scrivener 2.0 project.<br />If the "
    "problem persists, please open and close the project in Scrivener.";

// The ".scrivx" of a large project is a few megabytes; the cap keeps a stray huge file out.
constexpr uint64_t kMaxScrivxBytes = 512ull * 1024 * 1024;

const char* const kLockName = "Files/user.lock";

// Returns false in each case, so a failing step can fill in the error and leave in one statement.
// Open uses 14 for a missing project file, 15 for a lock it could not make, 16 when the extension
// or the choice of .scrivx fails, and 17 for content it cannot use.
bool Fail(OVDocumentError& error, int32_t code, const std::string& message)
{
    error.code = code;
    error.message = message;
    return false;
}

// Decimal integer text with leading white space and a sign; 0 when it does not parse.
int32_t ReadInt(const std::string& text)
{
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    if (start < text.size() && text[start] == '+')
        ++start;
    int32_t value = 0;
    const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0;
}

// UTC date-time text; an empty or malformed text is a failed parse, not an exception.
bool ParseUtc(const std::string& text, UtcDateTime& out)
{
    if (TrimCopy(text, " \t\r\n").empty())
        return false;
    try {
        out = UtcDateTime(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

UtcDateTime Epoch1900()
{
    UtcDateTime date;
    date.Set(1900, 1, 1, 0, 0, 0);
    return date;
}

// Accepts 36 characters with dashes at places 8, 13, 18 and 23, counted from 0, and hex digits
// elsewhere. Ids come from the file and become folder names, so this check keeps one with slashes
// or dots out of the paths that SynopsisPath, ItemFolder and GetItemFileUrl build.
bool IsUuidText(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

// Six decimals, always a "." whatever the locale.
std::string FormatColorPart(float value)
{
    // The largest float has 39 digits before the point; with sign, point and six decimals that
    // makes 47 characters, so 64 are enough and the conversion cannot run out of room.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

bool ReadFloat(const std::string& text, float& out)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// gPlatformServices must be set before a project is opened, saved or closed, while Save copes with
// a null gSystemInfo.
PlatformServices& Services()
{
    return *gPlatformServices;
}

}  // namespace

const char* const OVScrivenerProject::kLockContent = "app: Orvel Timeline 2\nplatform: win\n";

OVScrivenerProject::OVScrivenerProject(OVSyncManager* manager)
    : OVSyncProject(manager),
      reservedFieldIds({"title", "label", "status", "createdDate", "modifiedDate", "words", "characters",
                        "includeInExport", "pageBreakBefore", "compileAsIs", "targetCount", "targetCountType",
                        "progress", "totalWords", "totalCharacters", "allKeywords"})
{
}

// The items point into the document: they go first.
OVScrivenerProject::~OVScrivenerProject()
{
    // roots and itemsById hold plain pointers to items that ownedRoots and the parent items own.
    // Nothing is saved here and the lock file is not removed: both are the work of Close.
    roots.clear();
    itemsById.clear();
    ownedRoots.clear();
}

// Gives either an opened project or null with the error filled in. A project whose Open failed is
// destroyed here, after Open has already removed a lock it made.
std::unique_ptr<OVSyncProject> OVScrivenerProject::Create(OVSyncManager* manager, const std::string& path,
                                                          OVDocumentError& error)
{
    auto project = std::make_unique<OVScrivenerProject>(manager);
    if (!project->Open(path, error))
        return nullptr;
    return project;
}

// The order of the steps matters: the lock comes before the file is read, the layout version
// before custom fields and items, whose reading depends on it, and the vocabularies before the
// items that look names up in them. Once the lock exists, a failing step has to call ReleaseLock
// before it returns, or the next attempt would find the project locked.
bool OVScrivenerProject::Open(const std::string& projectPath, OVDocumentError& error)
{
    // RegisterItem raises this to the highest number read. New-layout items are all read with -1,
    // so there the first new item gets 0.
    maxBinderId = -1;
    maxStatusId = maxLabelId = maxKeywordId = 0;
    version = -1.0;
    newLayout = false;
    lockCreated = false;
    open = false;

    const std::string ext = GetFileExtension(projectPath);
    name = GetFileStem(projectPath);
    // Only a file of the package that no symbolic link leads to is its own: a link named like a
    // project file is someone else's file.
    auto ownEntry = [this](const std::string& entry) {
        const PackageFolder::EntryKind kind = package.Find(entry);
        return kind != PackageFolder::EntryKind::None && kind != PackageFolder::EntryKind::Linked;
    };
    if (ext == "scriv") {
        path = projectPath;
        package = PackageFolder(path);
        scrivxName = name + ".scrivx";
        // For "Novel.scriv" the file "Novel.scrivx" is tried first. Only if the package has no
        // such file of its own, as after the package was renamed, is one under another name
        // accepted, and then just when it is the only one left after links are dropped.
        if (!ownEntry(scrivxName)) {
            std::vector<std::string> found = Services().ListDirectoryMatching(path, "*.scrivx", true, true);
            std::erase_if(found, [&](const std::string& entry) { return !ownEntry(entry); });
            if (found.empty())
                return Fail(error, 16, kNoScrivx);
            if (found.size() > 1)
                return Fail(error, 16, kManyScrivx);
            scrivxName = found.front();
        }
    } else if (ext == "scrivx") {
        path = GetDirectory(projectPath);
        package = PackageFolder(path);
        scrivxName = GetFileName(projectPath);
        if (package.Find(scrivxName) == PackageFolder::EntryKind::Linked)
            return Fail(error, 16, kNoScrivx);
    } else {
        return Fail(error, 16, "The selected project has an invalid file extension (" + ext + ").");
    }
    scrivxPath = path + "/" + scrivxName;
    if (!ownEntry(scrivxName))
        return Fail(error, 14, kMissing);

    lockPath = path + "/" + kLockName;
    std::string accessPath;
    Services().BeginPathAccess(path, accessPath);
    struct AccessEnd {
        std::string folder;
        ~AccessEnd() { Services().EndPathAccess(folder); }
    } accessEnd{path};

    // Created exclusively: a lock another application made in the meantime is never overwritten.
    if (!package.CreateNewFile(kLockName, kLockContent))
        return Fail(error, 15, kLocked);
    // Set only after this project made the file itself. Close and ReleaseLock test it, so a lock
    // that belongs to another program is not removed, nor is the project that program has open
    // saved over.
    lockCreated = true;

    std::string bytes;
    OVDocumentError readError;
    if (package.ReadFile(scrivxName, kMaxScrivxBytes, bytes))
        document = XmlDocument::Parse(bytes, readError);
    if (!document) {
        ReleaseLock();
        return Fail(error, 17, kCorrupt);
    }
    rootElement = document->GetRoot();
    binderElement = rootElement->GetName() == "ScrivenerProject" ? rootElement->FindChild("Binder") : nullptr;
    if (binderElement == nullptr) {
        // rootElement points into the document, so it is cleared along with it; Save then sees no
        // document and writes nothing.
        document.reset();
        rootElement = nullptr;
        ReleaseLock();
        return Fail(error, 17, kNotProject);
    }

    float versionRead = 0.0f;
    const XmlAttribute* versionAttribute = rootElement->FindAttribute("Version");
    // A missing version, an unreadable one and one below 2 all mean the old layout, recorded as
    // 1.5, which Save writes back as "1.5". "2.0" selects the new layout and keeps its own number.
    // The layout decides how an item's files are named and whether custom fields have types.
    if (versionAttribute == nullptr || !ReadFloat(TrimCopy(versionAttribute->GetValue(), " "), versionRead))
        versionRead = 0.0f;
    if (versionAttribute == nullptr || versionRead < 2.0f) {
        newLayout = false;
        version = 1.5;
    } else {
        newLayout = true;
        version = versionRead;
    }

    XmlElement* block = rootElement->GetOrAddChild("UserProjectData")->GetOrAddChild("OrvelTimeline");
    XmlElement* uniqueSyncId = block->GetOrAddChild("UniqueSyncId");
    // The sync id is looked for in "UniqueSyncId", then in "OrvelSyncName", and is made new only
    // when the second element is absent too. It is put into the document at once but reaches the
    // file with the next Save.
    syncId = uniqueSyncId->GetText();
    if (syncId.empty()) {
        const XmlElement* oldName = block->FindChild("OrvelSyncName");
        syncId = oldName != nullptr ? oldName->GetText() : Guid::NewGuidString();
        uniqueSyncId->SetText(syncId);
    }
    // "LastSyncDate", which Save writes, wins over "OrvelSyncDate", which is only read. If neither
    // parses, the sync date is the start of 1900.
    if (!ParseUtc(block->GetOrAddChild("LastSyncDate")->GetText(), syncDate)) {
        syncDate = Epoch1900();
        if (!ParseUtc(block->GetOrAddChild("OrvelSyncDate")->GetText(), syncDate))
            syncDate = Epoch1900();
    }

    // Has to come first: it fills statusTitle and labelTitle, the names the project gives these
    // two fields, which are entered as field titles just below.
    ReadLabelsStatusKeywords();
    ClearFieldTitles();
    SetFieldTitle("Title", "Title");
    SetFieldTitle("Keywords", "Keywords");
    SetFieldTitle("Synopsis", "Synopsis");
    SetFieldTitle("Status", statusTitle);
    SetFieldTitle("Label", labelTitle);
    ReadCustomFieldSettings(rootElement->GetOrAddChild("CustomMetaDataSettings"));

    itemsById.clear();
    roots.clear();
    ownedRoots.clear();
    for (XmlElement* element : binderElement->FindChildren("BinderItem")) {
        std::unique_ptr<OVScrivenerDocument> item = OVScrivenerDocument::ReadFromXml(element, *this);
        // An element that yields no item is passed over with its children, but it stays in the
        // document and so in the saved file.
        if (!item)
            continue;
        const std::string& type = item->GetType();
        if (type == "draft")
            draftFolderId = item->GetId();
        else if (type == "research")
            researchFolderId = item->GetId();
        else if (type == "trash")
            trashFolderId = item->GetId();
        RegisterItem(item.get());
        roots.push_back(item.get());
        OVSyncItem* raw = item.get();
        ownedRoots.push_back(std::move(item));
        ReadChildren(raw, element);
    }
    // The inbox of an earlier session is found again through "SyncInbox" (GetInbox).
    open = true;
    return true;
}

// Each item, read or created, has to pass here: the map finds items by id, and the highest number
// keeps new ones from repeating an old one. If two items share an id, the map keeps the later one,
// though both stay in the tree.
void OVScrivenerProject::RegisterItem(OVSyncItem* item)
{
    itemsById[item->GetId()] = item;
    maxBinderId = std::max(maxBinderId, item->GetNumericId());
}

// Breadth of the tree is kept on an explicit stack: a file may nest items very deeply.
void OVScrivenerProject::ReadChildren(OVSyncItem* item, XmlElement* element)
{
    // The children of one parent are attached in one go, in file order. Taking the next parent
    // from the end of the list therefore affects only which subtree is read first, not the order
    // of siblings.
    std::vector<std::pair<OVSyncItem*, XmlElement*>> pending = {{item, element}};
    while (!pending.empty()) {
        auto [parent, parentElement] = pending.back();
        pending.pop_back();
        XmlElement* children = parentElement->FindChild("Children");
        if (children == nullptr)
            continue;
        for (XmlElement* childElement : children->FindChildren("BinderItem")) {
            std::unique_ptr<OVScrivenerDocument> child = OVScrivenerDocument::ReadFromXml(childElement, *this);
            if (!child)
                continue;
            OVSyncItem* raw = child.get();
            RegisterItem(raw);
            parent->AddChild(std::move(child));
            pending.emplace_back(raw, childElement);
        }
    }
}

// Items are written first, since they may add statuses, labels, keywords and list options to the
// document that is turned into text at the end. Synopses go to their own files during that walk,
// before the .scrivx. The result tells only whether the .scrivx was written.
bool OVScrivenerProject::Save()
{
    if (!document)
        return false;
    std::string accessPath;
    Services().BeginPathAccess(path, accessPath);
    for (OVSyncItem* root : roots)
        root->WriteToXml(*this);
    const std::string now = UtcDateTime::NowString();
    rootElement->GetOrAddChild("UserProjectData")
        ->GetOrAddChild("OrvelTimeline")
        ->GetOrAddChild("LastSyncDate")
        ->SetText(now);
    rootElement->GetOrAddAttribute("ModID")->SetValue(Guid::NewGuidString());
    char versionText[64];
    const auto versionEnd =
        std::to_chars(versionText, versionText + sizeof versionText, version, std::chars_format::fixed, 1);
    rootElement->GetOrAddAttribute("Version")->SetValue(std::string(versionText, versionEnd.ptr));
    rootElement->GetOrAddAttribute("Creator")->SetValue(gSystemInfo ? gSystemInfo->GetPlatformVersionString() : "");
    rootElement->GetOrAddAttribute("Modified")->SetValue(now);
    rootElement->GetOrAddAttribute("Device")->SetValue(gSystemInfo ? gSystemInfo->GetComputerName() : "UNKNOWN");

    // The previous file is kept before anything replaces it, so a failed write leaves it there.
    // The old backup goes first: were it a link, a copy onto it would land where it points.
    const size_t slash = scrivxName.rfind('/');
    // The backup lies in the "Files" folder beside the .scrivx: "Novel.scrivx" gives
    // "Files/binder.autosave", and "Inner/Novel.scrivx" gives "Inner/Files/binder.autosave".
    const std::string backupName =
        (slash == std::string::npos ? std::string() : scrivxName.substr(0, slash + 1)) + "Files/binder.autosave";
    package.Remove(backupName);
    std::string previous;
    if (package.ReadFile(scrivxName, kMaxScrivxBytes, previous))
        package.WriteFile(backupName, previous);
    const bool written = package.WriteFile(scrivxName, document->ToString());
    Services().EndPathAccess(path);
    return written;
}

// Does nothing without a lock of its own, so a project that failed to open, or is closed a second
// time, is not saved. The save comes before the lock is removed, so a program that respects the
// lock does not meet a half-written package.
void OVScrivenerProject::Close()
{
    if (!lockCreated)
        return;
    Save();
    ReleaseLock();
}

void OVScrivenerProject::ReleaseLock()
{
    if (lockCreated) {
        std::string accessPath;
        Services().BeginPathAccess(path, accessPath);
        package.Remove(kLockName);
        Services().EndPathAccess(path);
    }
    lockCreated = false;
}

// In the new layout the file lies in the folder named by the UUID; an id that is not one gives an
// empty path, which callers treat as no synopsis. In the old layout item 12 uses
// "Files/Docs/12_synopsis.txt"; "Files/12_synopsis.txt" is taken only when it exists and the first
// does not, so a new synopsis lands in "Files/Docs".
std::string OVScrivenerProject::SynopsisPath(const std::string& id, int32_t numericId) const
{
    if (newLayout)
        return IsUuidText(id) ? "Files/Data/" + id + "/synopsis.txt" : std::string();
    const std::string number = std::to_string(numericId);
    const std::string inDocs = "Files/Docs/" + number + "_synopsis.txt";
    const std::string inFiles = "Files/" + number + "_synopsis.txt";
    if (!package.IsFile(inDocs) && package.IsFile(inFiles))
        return inFiles;
    return inDocs;
}

std::string OVScrivenerProject::ItemFolder(const std::string& id) const
{
    if (newLayout)
        return IsUuidText(id) ? "Files/Data/" + id : std::string();
    return "Files/Docs";
}

// ---- Vocabularies ----

void OVScrivenerProject::ReadLabelsStatusKeywords()
{
    statusNames.clear();
    labelNames.clear();
    labelColors.clear();
    keywordNames.clear();
    maxStatusId = maxLabelId = maxKeywordId = 0;
    statusTitle = "Status";
    labelTitle = "Label";

    XmlElement* labelSettings = rootElement->GetOrAddChild("LabelSettings");
    if (const XmlElement* title = labelSettings->FindChild("Title"))
        labelTitle = title->GetText();
    // Kept in a member, like the status and keyword elements below, because LabelIdForName later
    // appends new labels to it.
    labelsElement = labelSettings->GetOrAddChild("Labels");
    for (const XmlElement* label : labelsElement->FindChildren("Label")) {
        const XmlAttribute* idAttribute = label->FindAttribute("ID");
        if (idAttribute == nullptr)
            continue;
        const int32_t labelId = ReadInt(idAttribute->GetValue());
        labelNames[labelId] = label->GetText();
        maxLabelId = std::max(maxLabelId, labelId);
        // Grey stays unless the first three parts all read as numbers: "1.0 0.5 0.0" gives orange,
        // "1.0 0.5" leaves grey.
        Color color(0.5f, 0.5f, 0.5f, 1.0f);
        if (const XmlAttribute* colorAttribute = label->FindAttribute("Color")) {
            const std::vector<std::string> parts = SplitString(colorAttribute->GetValue(), " ", false);
            float red = 0, green = 0, blue = 0;
            if (parts.size() >= 3 && ReadFloat(parts[0], red) && ReadFloat(parts[1], green) &&
                ReadFloat(parts[2], blue)) {
                color = Color(red, green, blue, 1.0f);
            }
        }
        labelColors[labelId] = color;
    }

    XmlElement* statusSettings = rootElement->GetOrAddChild("StatusSettings");
    if (const XmlElement* title = statusSettings->FindChild("Title"))
        statusTitle = title->GetText();
    statusItemsElement = statusSettings->GetOrAddChild("StatusItems");
    for (const XmlElement* status : statusItemsElement->FindChildren("Status")) {
        const XmlAttribute* idAttribute = status->FindAttribute("ID");
        if (idAttribute == nullptr)
            continue;
        const int32_t statusId = ReadInt(idAttribute->GetValue());
        statusNames[statusId] = status->GetText();
        maxStatusId = std::max(maxStatusId, statusId);
    }

    keywordsElement = rootElement->GetOrAddChild("Keywords");
    for (XmlElement* keyword : keywordsElement->FindChildren("Keyword"))
        ReadKeyword(keyword);
}

// Keywords nest through "Children", but their ids and names go into one flat map. A keyword
// without id or title is left out, yet its children are still visited.
void OVScrivenerProject::ReadKeyword(XmlElement* top)
{
    std::vector<XmlElement*> pending = {top};
    while (!pending.empty()) {
        XmlElement* keyword = pending.back();
        pending.pop_back();
        const XmlAttribute* idAttribute = keyword->FindAttribute("ID");
        const XmlElement* title = keyword->FindChild("Title");
        if (idAttribute != nullptr && title != nullptr) {
            const int32_t keywordId = ReadInt(idAttribute->GetValue());
            keywordNames[keywordId] = title->GetText();
            maxKeywordId = std::max(maxKeywordId, keywordId);
        }
        if (XmlElement* children = keyword->FindChild("Children")) {
            std::vector<XmlElement*> inner = children->FindChildren("Keyword");
            // Reversed so that the first child is taken first and keywords are visited in file
            // order; when an id occurs twice, the later one in the file wins.
            pending.insert(pending.end(), inner.rbegin(), inner.rend());
        }
    }
}

// Sorts the fields into five lists by kind, from which the choice methods later pick what to
// offer. fieldTypes drives how OVScrivenerDocument converts values, so it must be filled before
// items are read.
void OVScrivenerProject::ReadCustomFieldSettings(XmlElement* settings)
{
    textFields.clear();
    wrappingTextFields.clear();
    dateFields.clear();
    checkboxFields.clear();
    listFields.clear();
    fieldTypes.clear();
    for (XmlElement* fieldElement : settings->FindChildren("MetaDataField")) {
        const XmlAttribute* idAttribute = fieldElement->FindAttribute("ID");
        // A field without an id cannot be referred to by any item.
        if (idAttribute == nullptr)
            continue;
        OVScrivenerCustomField field;
        field.id = idAttribute->GetValue();
        field.element = fieldElement;
        if (newLayout) {
            if (const XmlAttribute* typeAttribute = fieldElement->FindAttribute("Type")) {
                const std::string type = typeAttribute->GetValue();
                // 1 is a date, 2 a checkbox, 3 a list, and other types count as plain text.
                // FieldType hands the same numbers to the conversions in OVScrivenerDocument.
                field.type = type == "Date" ? 1 : type == "Checkbox" ? 2 : type == "List" ? 3 : 0;
                if (const XmlElement* options = fieldElement->FindChild("ListOptions")) {
                    for (const XmlElement* option : options->FindChildren("Option")) {
                        if (const XmlAttribute* optionId = option->FindAttribute("ID"))
                            field.options[ReadInt(optionId->GetValue())] = option->GetText();
                    }
                }
            }
        }
        const XmlElement* title = fieldElement->FindChild("Title");
        field.title = title != nullptr ? title->GetText() : fieldElement->GetText();
        const XmlAttribute* wraps = fieldElement->FindAttribute("Wraps");
        field.wraps = wraps != nullptr && wraps->GetValue() == "Yes";
        if (field.type == 1) {
            const XmlAttribute* dateType = fieldElement->FindAttribute("DateType");
            const XmlAttribute* absolute = fieldElement->FindAttribute("Absolute");
            // A date field that is not absolute, or lacks its date type, gets no type, title or
            // list entry. It therefore counts as unknown, and values that items hold for it pass
            // through as plain text.
            if (dateType == nullptr || absolute == nullptr || !EqualsIgnoreCase(absolute->GetValue(), "Yes"))
                continue;
            const XmlElement* format = fieldElement->FindChild("DateFormat");
            const std::string formatText = format != nullptr ? format->GetText() : std::string();
            // A time is present if the date type says so, as "Long+Time" does, or if a custom
            // format has an hour pattern: "dd MMM HH:mm" contains "hh" when case is ignored, "dd
            // MMM yyyy" has neither pattern. The answer decides whether ReadValue keeps 19 or 10
            // characters.
            field.hasTime = ContainsIgnoreCase(dateType->GetValue(), "time") ||
                            (ContainsIgnoreCase(dateType->GetValue(), "custom") &&
                             (ContainsIgnoreCase(formatText, "hh") || ContainsIgnoreCase(formatText, "kk")));
        }
        fieldTypes[field.id] = field.type;
        SetFieldTitle(field.id, field.title);
        switch (field.type) {
            case 1:
                dateFields.push_back(field);
                break;
            case 2:
                checkboxFields.push_back(field);
                break;
            case 3:
                listFields.push_back(field);
                break;
            default:
                (field.wraps ? wrappingTextFields : textFields).push_back(field);
        }
    }
}

// The pointer leads into one of the five lists and can dangle once a field is added to that list,
// so it must not be kept across CreateCustomField.
const OVScrivenerCustomField* OVScrivenerProject::FindCustomField(const std::string& fieldId) const
{
    for (const auto* list : {&textFields, &wrappingTextFields, &dateFields, &checkboxFields, &listFields}) {
        for (const OVScrivenerCustomField& field : *list) {
            if (field.id == fieldId)
                return &field;
        }
    }
    return nullptr;
}

OVScrivenerCustomField* OVScrivenerProject::FindCustomField(const std::string& fieldId)
{
    return const_cast<OVScrivenerCustomField*>(std::as_const(*this).FindCustomField(fieldId));
}

namespace {

std::string NameOf(const std::map<int32_t, std::string>& names, int32_t id)
{
    auto found = names.find(id);
    return found == names.end() ? std::string() : found->second;
}

// The map is ordered by id, so when several entries carry the name the lowest id wins. -1 means
// that none matches; the methods that create entries test for 0 and above.
int32_t IdOf(const std::map<int32_t, std::string>& names, const std::string& wanted, bool ignoreCase)
{
    for (const auto& [id, entry] : names) {
        if (ignoreCase ? EqualsIgnoreCase(entry, wanted) : entry == wanted)
            return id;
    }
    return -1;
}

}  // namespace

std::string OVScrivenerProject::StatusName(int32_t id) const
{
    return NameOf(statusNames, id);
}

std::string OVScrivenerProject::LabelName(int32_t id) const
{
    return NameOf(labelNames, id);
}

std::string OVScrivenerProject::KeywordName(int32_t id) const
{
    return NameOf(keywordNames, id);
}

std::string OVScrivenerProject::ListOptionName(const std::string& fieldId, int32_t optionId) const
{
    const OVScrivenerCustomField* field = FindCustomField(fieldId);
    return field != nullptr && field->type == 3 ? NameOf(field->options, optionId) : std::string();
}

// Names are compared exactly, so "Done" and "done" are two statuses. A new one takes the next
// number, 4 after a highest id of 3, and goes into both the map and the document: the map lets the
// next item with that name reuse the id, the element lets the save store it.
int32_t OVScrivenerProject::StatusIdForName(const std::string& statusName, bool create)
{
    int32_t id = IdOf(statusNames, statusName, false);
    if (id >= 0 || !create)
        return id;
    id = ++maxStatusId;
    statusNames[id] = statusName;
    statusItemsElement->AddChild("Status", statusName)->AddAttribute("ID", std::to_string(id));
    return id;
}

int32_t OVScrivenerProject::LabelIdForName(const std::string& labelName, bool create)
{
    int32_t id = IdOf(labelNames, labelName, false);
    if (id >= 0 || !create)
        return id;
    id = ++maxLabelId;
    labelNames[id] = labelName;
    // A new label takes the manager's colour for its name, or grey without a manager. It is stored
    // as three numbers split by spaces, the form ReadLabelsStatusKeywords reads.
    const Color color = manager != nullptr ? manager->GetNamedColorValue(labelName) : Color(0.5f, 0.5f, 0.5f, 1.0f);
    labelColors[id] = color;
    XmlElement* label = labelsElement->AddChild("Label", labelName);
    label->AddAttribute("ID", std::to_string(id));
    label->AddAttribute(
        "Color", FormatColorPart(color.red) + " " + FormatColorPart(color.green) + " " + FormatColorPart(color.blue));
    return id;
}

// Unlike statuses and labels, keywords match without regard to case, so "Magic" finds "magic". A
// new one joins the top level of the keyword list, with its name in a "Title" child, where
// ReadKeyword expects it.
int32_t OVScrivenerProject::KeywordIdForName(const std::string& keywordName, bool create)
{
    int32_t id = IdOf(keywordNames, keywordName, true);
    if (id >= 0 || !create)
        return id;
    id = ++maxKeywordId;
    keywordNames[id] = keywordName;
    XmlElement* keyword = keywordsElement->AddChild("Keyword");
    keyword->AddAttribute("ID", std::to_string(id));
    keyword->AddChild("Title", keywordName);
    keyword->AddChild("Color", "0.5 0.5 0.5");
    return id;
}

int32_t OVScrivenerProject::ListOptionIdForName(const std::string& fieldId, const std::string& optionName, bool create)
{
    OVScrivenerCustomField* field = FindCustomField(fieldId);
    if (field == nullptr || field->type != 3)
        return -1;
    int32_t id = IdOf(field->options, optionName, true);
    if (id >= 0 || !create || optionName.empty())
        return id;
    // Options have no running counter, so the next id comes from the highest key: options 0 and 3
    // give 4, an empty list gives 1, and a negative highest key counts as 0.
    id = field->options.empty() ? 1 : std::max(field->options.rbegin()->first, 0) + 1;
    field->options[id] = optionName;
    field->element->GetOrAddChild("ListOptions")
        ->AddChild("Option", optionName)
        ->AddAttribute("ID", std::to_string(id));
    return id;
}

// ---- Answers to the sync engine ----

std::unique_ptr<OVSyncSettings> OVScrivenerProject::CreateDefaultSettings()
{
    return OVSyncSettings::Create({{"Title", "title"}, {"Label", "color"}}, "yyyy-mm-dd", true);
}

int32_t OVScrivenerProject::MaxFieldLength(const std::string& /*fieldId*/) const
{
    return -1;
}

void OVScrivenerProject::SetItemTitle(OVSyncItem* item, const std::string& title)
{
    item->SetTitle(title);
}

void OVScrivenerProject::SetItemProperty(OVSyncItem* item, const std::string& propertyName, const std::string& value)
{
    item->SetProperty(propertyName, value);
}

bool OVScrivenerProject::IsProtectedItem(const std::string& id)
{
    return id == draftFolderId || id == researchFolderId || id == trashFolderId;
}

bool OVScrivenerProject::CanLinkItem(const std::string& id)
{
    return !IsProtectedItem(id);
}

Color OVScrivenerProject::ColorForLabelId(int32_t labelId)
{
    auto found = labelColors.find(labelId);
    return found == labelColors.end() ? Color(0.0f, 0.0f, 0.0f, 1.0f) : found->second;
}

Color OVScrivenerProject::ColorForLabelName(const std::string& labelName)
{
    // A name that no label has becomes id -1, so the answer is black unless the file defines a
    // label with that id.
    return ColorForLabelId(IdOf(labelNames, labelName, false));
}

bool OVScrivenerProject::IsKnownField(const std::string& fieldId)
{
    return HasFieldTitle(fieldId);
}

int32_t OVScrivenerProject::FieldType(const std::string& fieldId)
{
    auto found = fieldTypes.find(fieldId);
    return found == fieldTypes.end() ? 0 : found->second;
}

bool OVScrivenerProject::DateFieldHasTime(const std::string& fieldId) const
{
    for (const OVScrivenerCustomField& field : dateFields) {
        if (field.id == fieldId)
            return field.hasTime;
    }
    return false;
}

std::string OVScrivenerProject::GetItemLink(OVSyncItem* item)
{
    return "x-scrivener-item://" + path + "?id=" + (newLayout ? item->GetId() : std::to_string(item->GetNumericId()));
}

std::string OVScrivenerProject::GetItemFileUrl(OVSyncItem* item)
{
    std::string file;
    if (newLayout) {
        if (IsUuidText(item->GetId()))
            file = "Files/Data/" + item->GetId() + "/content.rtf";
    } else {
        const std::string number = std::to_string(item->GetNumericId());
        file = package.IsFile("Files/Docs/" + number + ".rtf") ? "Files/Docs/" + number + ".rtf"
                                                               : "Files/" + number + ".rtf";
    }
    if (file.empty() || !package.IsFile(file))
        return std::string();
    file = path + "/" + file;
    if (file.empty())
        return std::string();
    // Escaped by GLib, so a "#" or "%" in a folder name opens that file and no other.
    gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    // g_filename_to_uri gives null for a path that is not absolute. Its result belongs to the
    // caller and is freed with g_free, hence the copy into a string first.
    if (uri == nullptr)
        return std::string();
    std::string result = uri;
    g_free(uri);
    return result;
}

// Adds the field to the document, the lists and the titles, so it can be used without reopening
// the project. The new element must keep to the form ReadCustomFieldSettings expects, or the field
// would be skipped or typed differently on the next open.
std::string OVScrivenerProject::CreateCustomField(const std::string& fieldName, int32_t kind)
{
    XmlElement* settings = rootElement->GetOrAddChild("CustomMetaDataSettings");
    std::string base = fieldName;
    base.erase(std::remove(base.begin(), base.end(), ' '), base.end());
    base = "orvel" + base;
    std::string candidate = base;
    // The elements are searched rather than the lists, since a field that was skipped on reading
    // still occupies its id.
    auto taken = [&](const std::string& id) {
        if (std::find(reservedFieldIds.begin(), reservedFieldIds.end(), id) != reservedFieldIds.end())
            return true;
        for (const XmlElement* field : settings->FindChildren("MetaDataField")) {
            const XmlAttribute* idAttribute = field->FindAttribute("ID");
            if (idAttribute != nullptr && idAttribute->GetValue() == id)
                return true;
        }
        return false;
    };
    // "Start Date" becomes "orvelStartDate"; if that is taken, "orvelStartDate1" is tried, then
    // "orvelStartDate2".
    for (int32_t n = 1; taken(candidate); ++n)
        candidate = base + std::to_string(n);

    OVScrivenerCustomField field;
    field.id = candidate;
    field.title = "Event " + fieldName;
    XmlElement* element = settings->AddChild("MetaDataField");
    element->AddAttribute("ID", field.id);
    field.element = element;
    const bool wrapping = kind == 6 || kind == 8;
    if (newLayout) {
        element->AddChild("Title", field.title);
        // The kind picks the field type: 2 gives a date with time, 5 a checkbox, 9 and 11 a list,
        // and the rest text, which wraps for 6 and 8. For the old layout only text fields are
        // made, so there only the wrapping counts.
        if (kind == 2) {
            element->AddAttribute("Type", "Date");
            element->AddAttribute("DateType", "Long+Time");
            element->AddAttribute("Absolute", "Yes");
            field.type = 1;
            field.hasTime = true;
        } else if (kind == 5) {
            element->AddAttribute("Type", "Checkbox");
            field.type = 2;
        } else if (kind == 9 || kind == 11) {
            element->AddAttribute("Type", "List");
            element->AddChild("ListOptions")->AddAttribute("None", "None");
            field.type = 3;
        } else {
            element->AddAttribute("Type", "Text");
            element->AddAttribute("Wraps", wrapping ? "Yes" : "No");
            field.wraps = wrapping;
        }
    } else {
        element->SetText(field.title);
        if (wrapping)
            element->AddAttribute("Wraps", "Yes");
        field.wraps = wrapping;
    }
    if (field.type != 0)
        fieldTypes[field.id] = field.type;
    SetFieldTitle(field.id, field.title);
    switch (field.type) {
        case 1:
            dateFields.push_back(field);
            break;
        case 2:
            checkboxFields.push_back(field);
            break;
        case 3:
            listFields.push_back(field);
            break;
        default:
            (field.wraps ? wrappingTextFields : textFields).push_back(field);
    }
    return field.id;
}

// Reads a "fields" array of name, value, displayName and type into a map from binder field to
// timeline field. Entries that are not objects are passed over, missing or wrongly typed members
// read as empty, 0 or false, and when two entries pick the same binder field the later one wins.
std::unique_ptr<OVSyncSettings> OVScrivenerProject::SettingsFromFieldsJson(const Json::Value& fields)
{
    OVSyncSettings::Mapping mapped;
    const Json::Value& list = fields.isObject() ? fields["fields"] : Json::Value::nullSingleton();
    if (list.isArray()) {
        for (const Json::Value& entry : list) {
            if (!entry.isObject())
                continue;
            const std::string key = entry["name"].isString() ? entry["name"].asString() : std::string();
            const std::string value = entry["value"].isString() ? entry["value"].asString() : std::string();
            if (value == "None")
                continue;
            // The field is created at once, as a side effect of reading the settings, because the
            // mapping needs its final id.
            if (value == "New Custom Field") {
                const std::string displayName =
                    entry["displayName"].isString() ? entry["displayName"].asString() : std::string();
                const int32_t kind = entry["type"].isInt() ? entry["type"].asInt() : 0;
                mapped[CreateCustomField(displayName, kind)] = key;
                continue;
            }
            // The value may be a field id, as the choice lists give, or the title of a text field.
            // A title "Place" is replaced by the id of the first text field so titled, plain ones
            // before wrapping ones; a value that matches no title is taken as an id.
            std::string fieldId = value;
            bool matched = false;
            for (const auto* fieldList : {&textFields, &wrappingTextFields}) {
                for (const OVScrivenerCustomField& field : *fieldList) {
                    if (!matched && field.title == value) {
                        fieldId = field.id;
                        matched = true;
                    }
                }
            }
            mapped[fieldId] = key;
        }
    }
    const bool autoIgnore =
        fields.isObject() && fields["autoIgnoreNonText"].isBool() && fields["autoIgnoreNonText"].asBool();
    return OVSyncSettings::Create(mapped, "%d %b %Y", autoIgnore);
}

namespace {

using Choices = OVSyncProject::FieldChoices;

void AddFields(Choices& choices, const std::vector<OVScrivenerCustomField>& fields)
{
    for (const OVScrivenerCustomField& field : fields)
        choices.emplace_back(field.id, field.title);
}

// SettingsFromFieldsJson compares these two texts literally, so they must change in both places.
Choices Start(bool withNew)
{
    Choices choices = {{"None", "None"}};
    if (withNew)
        choices.emplace_back("New Custom Field", "New Custom Field");
    return choices;
}

}  // namespace

// Like the other choice methods, pairs the id to store with the text to show. Besides the title
// only text fields that do not wrap are offered.
OVSyncProject::FieldChoices OVScrivenerProject::GetTitleFieldChoices(const std::string& /*rowName*/,
                                                                     const std::string& /*rowDisplayName*/)
{
    Choices choices = Start(true);
    choices.emplace_back("Title", "Title");
    AddFields(choices, textFields);
    return choices;
}

OVSyncProject::FieldChoices OVScrivenerProject::GetColorFieldChoices(const std::string& /*rowName*/,
                                                                     const std::string& /*rowDisplayName*/)
{
    Choices choices = Start(true);
    choices.emplace_back("Label", GetFieldTitle("Label"));
    AddFields(choices, textFields);
    return choices;
}

OVSyncProject::FieldChoices OVScrivenerProject::GetOtherFieldChoices(const std::string& /*rowName*/,
                                                                     const std::string& /*rowDisplayName*/)
{
    Choices choices = Start(true);
    choices.emplace_back("Title", "Title");
    choices.emplace_back("Label", GetFieldTitle("Label"));
    choices.emplace_back("Status", GetFieldTitle("Status"));
    AddFields(choices, textFields);
    return choices;
}

OVSyncProject::FieldChoices OVScrivenerProject::GetTextFieldChoices(const std::string& /*rowName*/,
                                                                    const std::string& /*rowDisplayName*/)
{
    Choices choices = Start(true);
    AddFields(choices, textFields);
    return choices;
}

OVSyncProject::FieldChoices OVScrivenerProject::GetNumberFieldChoices(const std::string& /*rowName*/,
                                                                      const std::string& /*rowDisplayName*/)
{
    Choices choices = Start(true);
    AddFields(choices, checkboxFields);
    AddFields(choices, textFields);
    return choices;
}

OVSyncProject::FieldChoices OVScrivenerProject::GetYesNoFieldChoices(const std::string& /*rowName*/,
                                                                     const std::string& /*rowDisplayName*/)
{
    Choices choices = Start(true);
    AddFields(choices, listFields);
    AddFields(choices, textFields);
    return choices;
}

OVSyncProject::FieldChoices OVScrivenerProject::GetDecimalFieldChoices(const std::string& /*rowName*/,
                                                                       const std::string& /*rowDisplayName*/)
{
    Choices choices = Start(true);
    choices.emplace_back("Synopsis", "Synopsis");
    AddFields(choices, wrappingTextFields);
    return choices;
}

OVSyncProject::FieldChoices OVScrivenerProject::GetTagsFieldChoices(const std::string& /*rowName*/,
                                                                    const std::string& /*rowDisplayName*/)
{
    Choices choices = Start(false);
    choices.emplace_back("Keywords", "Keywords");
    return choices;
}

OVSyncProject::FieldChoices OVScrivenerProject::GetLinksFieldChoices(const std::string& /*rowName*/,
                                                                     const std::string& /*rowDisplayName*/)
{
    Choices choices = Start(false);
    choices.emplace_back("External Links", "External Links");
    return choices;
}

OVSyncProject::FieldChoices OVScrivenerProject::GetDateFieldChoices(const std::string& /*rowName*/,
                                                                    const std::string& /*rowDisplayName*/)
{
    Choices choices = Start(true);
    AddFields(choices, dateFields);
    AddFields(choices, textFields);
    return choices;
}

OVSyncProject::FieldChoices OVScrivenerProject::GetMultiEntityFieldChoices(const std::string& /*rowName*/,
                                                                           const std::string& /*rowDisplayName*/)
{
    Choices choices = Start(true);
    AddFields(choices, wrappingTextFields);
    return choices;
}

OVSyncProject::FieldChoices OVScrivenerProject::GetSingleEntityFieldChoices(const std::string& /*rowName*/,
                                                                            const std::string& /*rowDisplayName*/)
{
    Choices choices = Start(true);
    AddFields(choices, textFields);
    AddFields(choices, wrappingTextFields);
    AddFields(choices, listFields);
    return choices;
}

// ---- Binder tree operations. An item and its "BinderItem" element always move together, so the
// next save writes a binder of the same shape. ----

int32_t OVScrivenerProject::NextBinderId()
{
    // Counts on from the highest number registered; deleting an item does not lower it, so the
    // number of a deleted item is not handed out again in this session.
    return ++maxBinderId;
}

// The element starts bare: WriteToXml fills in attributes, title and metadata on the next save.
// The item keeps a plain pointer to it, which stays valid while ownership moves on to the XML
// tree. The type is set afterwards, since Create makes a "document".
void OVScrivenerProject::CreateItem(const std::string& id, int32_t numericId, const std::string& type,
                                    const Properties& properties, const std::string& parentId, int32_t index)
{
    std::unique_ptr<XmlElement> element = XmlElement::Create("BinderItem");
    std::unique_ptr<OVScrivenerDocument> item = OVScrivenerDocument::Create(id, numericId, properties, element.get());
    item->SetType(type);
    RegisterItem(item.get());
    PlaceItem(std::move(item), std::move(element), parentId, index);
}

int32_t OVScrivenerProject::IndexAfterLast(const std::string& parentId) const
{
    // A parent with three children gives 3, which InsertChild treats as the end. With the roots
    // Draft, Research and Trash the result is 2, just before Trash; without roots it is -1, which
    // appends.
    if (const OVSyncItem* parent = FindItem(parentId))
        return static_cast<int32_t>(parent->GetChildren().size());
    // At the top level a new item goes before the last root, which keeps the Trash last.
    return static_cast<int32_t>(roots.size()) - 1;
}

// Keeps the id and number the caller gives, unlike CreateDocument, which makes new ones. The title
// comes from the "Title" property, so the separate argument is not read.
void OVScrivenerProject::RecreateItem(const std::string& id, int32_t numericId, const std::string& parentId,
                                      int32_t index, const std::string& /*title*/, const std::string& type,
                                      const Properties& properties)
{
    CreateItem(id, numericId, type, properties, parentId, index);
}

void OVScrivenerProject::CreateDocument(const Properties& properties, const std::string& parentId,
                                        CreatedCallback onCreated)
{
    CreateDocumentAt(properties, parentId, IndexAfterLast(parentId), std::move(onCreated));
}

// The callback runs after the item is in both trees, so it can already look the item up by its id.
void OVScrivenerProject::CreateDocumentAt(const Properties& properties, const std::string& parentId, int32_t index,
                                          CreatedCallback onCreated)
{
    const int32_t numericId = NextBinderId();
    const std::string id = Guid::NewGuidString();
    CreateItem(id, numericId, "document", properties, parentId, index);
    if (onCreated)
        onCreated(id);
}

void OVScrivenerProject::CreateFolder(const Properties& properties, const std::string& parentId,
                                      CreatedCallback onCreated)
{
    const int32_t index = IndexAfterLast(parentId);
    const int32_t numericId = NextBinderId();
    const std::string id = Guid::NewGuidString();
    CreateItem(id, numericId, "folder", properties, parentId, index);
    if (onCreated)
        onCreated(id);
}

// A parent id that no item has, such as the "-1" from GetInbox or the "#" from FindItemLocation,
// means the top level.
void OVScrivenerProject::PlaceItem(std::unique_ptr<OVSyncItem> item, std::unique_ptr<XmlElement> element,
                                   const std::string& parentId, int32_t index)
{
    if (OVSyncItem* parent = FindItem(parentId))
        parent->InsertChild(std::move(item), std::move(element), index);
    else
        InsertRootItem(std::move(item), std::move(element), index);
}

void OVScrivenerProject::InsertRootItem(std::unique_ptr<OVSyncItem> item, std::unique_ptr<XmlElement> element,
                                        int32_t index)
{
    // A null parent is what marks a root for DetachItem and RemoveRootItem; a moved item still
    // points to its old parent until now.
    item->SetParent(nullptr);
    OVSyncItem* raw = item.get();
    if (index < 0 || index >= static_cast<int32_t>(roots.size())) {
        roots.push_back(raw);
        ownedRoots.push_back(std::move(item));
        binderElement->AddChild(std::move(element));
        return;
    }
    // The element goes before the element of the root now at that place; "Binder" may hold
    // other elements too, so the two positions can differ.
    const XmlElement* before = static_cast<OVScrivenerDocument*>(roots[static_cast<size_t>(index)])->GetElement();
    int32_t elementIndex = -1;
    const auto& binderChildren = binderElement->GetChildren();
    for (size_t i = 0; i < binderChildren.size(); ++i) {
        if (binderChildren[i].get() == before)
            elementIndex = static_cast<int32_t>(i);
    }
    roots.insert(roots.begin() + index, raw);
    ownedRoots.push_back(std::move(item));
    binderElement->InsertChild(std::move(element), elementIndex);
}

// Passes ownership of both item and element to the caller, or two nulls if the item is not a root.
// roots and ownedRoots can differ in order, so each is searched separately.
std::pair<std::unique_ptr<XmlElement>, std::unique_ptr<OVSyncItem>> OVScrivenerProject::RemoveRootItem(OVSyncItem* item)
{
    if (item == nullptr || item->GetParent() != nullptr)
        return {};
    auto place = std::find(roots.begin(), roots.end(), item);
    auto owned = std::find_if(ownedRoots.begin(), ownedRoots.end(),
                              [&](const std::unique_ptr<OVSyncItem>& entry) { return entry.get() == item; });
    if (place == roots.end() || owned == ownedRoots.end())
        return {};
    roots.erase(place);
    std::unique_ptr<OVSyncItem> taken = std::move(*owned);
    ownedRoots.erase(owned);
    std::unique_ptr<XmlElement> element =
        binderElement->RemoveChild(static_cast<OVScrivenerDocument*>(item)->GetElement());
    return {std::move(element), std::move(taken)};
}

std::pair<std::unique_ptr<XmlElement>, std::unique_ptr<OVSyncItem>> OVScrivenerProject::DetachItem(OVSyncItem* item)
{
    if (OVSyncItem* parent = item->GetParent())
        return parent->RemoveChild(item);
    return RemoveRootItem(item);
}

// The index counts after the item has been taken out: among A, B and C, moving A to index 1 within
// the same parent gives B, A, C. The subtree goes along untouched, and since no id changes, the id
// map needs no update.
void OVScrivenerProject::MoveItem(const std::string& id, const std::string& parentId, int32_t index)
{
    if (IsProtectedItem(id))
        return;
    OVSyncItem* item = FindItem(id);
    if (item == nullptr)
        return;
    // A folder moved into itself or into one of its own items would leave the tree with its
    // whole subtree and be lost: such a move is refused.
    for (const OVSyncItem* above = FindItem(parentId); above != nullptr; above = above->GetParent()) {
        if (above == item)
            return;
    }
    auto [element, owned] = DetachItem(item);
    if (!owned)
        return;
    PlaceItem(std::move(owned), std::move(element), parentId, index);
}

void OVScrivenerProject::TrashItem(const std::string& id)
{
    MoveItem(id, trashFolderId, -1);
}

void OVScrivenerProject::RestoreItem(const std::string& id, const std::string& parentId, int32_t index)
{
    // Parent and index can be those FindItemLocation gave before the item was trashed: the "#" of
    // a root leads back to the top level.
    MoveItem(id, parentId, index);
}

void OVScrivenerProject::DeleteItem(const std::string& id)
{
    if (IsProtectedItem(id))
        return;
    OVSyncItem* item = FindItem(id);
    if (item == nullptr)
        return;
    auto [element, owned] = DetachItem(item);
    if (!owned)
        return;
    // The whole subtree leaves the id map before owned goes out of scope and destroys it;
    // otherwise the map would keep pointers to dead items. The element is dropped as well, but the
    // item's files in the package are not touched here.
    std::vector<const OVSyncItem*> pending = {owned.get()};
    while (!pending.empty()) {
        const OVSyncItem* next = pending.back();
        pending.pop_back();
        itemsById.erase(next->GetId());
        for (const OVSyncItem* child : next->GetChildren())
            pending.push_back(child);
    }
}

OVSyncItem* OVScrivenerProject::FindItemLocation(const std::string& id, std::string& parentId, int32_t& index)
{
    OVSyncItem* item = FindItem(id);
    if (item == nullptr)
        return nullptr;
    if (const OVSyncItem* parent = item->GetParent()) {
        parentId = parent->GetId();
        index = parent->IndexOfChild(*item);
    } else {
        parentId = "#";
        index = IndexOfRootItem(item->GetId());
    }
    return item;
}

// The folder's id is kept in "SyncInbox", so one inbox serves many sessions even when the user
// renames or moves it. If the stored id leads to no item, as after a deletion, a new folder is
// made and its id replaces the old one.
OVSyncItem* OVScrivenerProject::GetInbox()
{
    if (rootElement == nullptr)
        return nullptr;
    XmlElement* block = rootElement->GetOrAddChild("UserProjectData")->GetOrAddChild("OrvelTimeline");
    // The inbox made in an earlier session.
    if (const XmlElement* stored = block->FindChild("SyncInbox")) {
        const std::string storedId = stored->GetText();
        if (OVSyncItem* known = storedId.empty() ? nullptr : FindItem(storedId))
            return known;
    }
    std::string inboxId;
    // The parent "-1" puts the folder at the top level, before the last root. CreateFolder calls
    // back before it returns, which the lookup by inboxId below depends on.
    CreateFolder({{"Title", "Inbox"}}, "-1", [&](const std::string& id) {
        block->GetOrAddChild("SyncInbox")->SetText(id);
        inboxId = id;
    });
    return FindItem(inboxId);
}
