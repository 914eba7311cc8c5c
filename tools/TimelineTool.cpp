// timeline-tool: a developer's tool over the timeline JSON document (not installed). convert
// also reads and writes the document files (".orvelzip", ".orvel2", ".orvelxml") as the program
// does, through the document.
//
//   timeline-tool new <template name or file> <out.json>
//   timeline-tool roundtrip <in.json> <out.json>
//   timeline-tool convert <in> <out>
//   timeline-tool bench-load <in.json>
//   timeline-tool generate [--seed N] [--shape 100,10,100] [--values 5] [--tags 1000]
//                          [--tags-per-event 2] [--entities N] [--chains N] [--chain-length N]
//                          [--ladders N] [--nested-dependencies] [--links N] [--relationships N]
//                          [--parents a,b]
//                          <template name or file> <out.json>
//   timeline-tool page-updates [--deltas N] <in.json> <out folder>
//
// Exit codes: 0 success, 1 usage, 2 a file that cannot be read or written, 3 a save that is not
// the same twice; a document that fails to load exits with its record's code.

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "document/OVDocument.h"
#include "foundation/HeapSettings.h"
#include "foundation/OVDocumentError.h"
#include "foundation/OVGTKPlatformServices.h"
#include "foundation/PlatformServices.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlDocument.h"
#include "timeline/OVTimeline.h"
#include "tools/PageUpdates.h"
#include "tools/TimelineGenerator.h"

namespace {

constexpr int kUsage = 1;
// LoadJson also puts this code into its error record, which is how it becomes the exit code
// through Fail.
constexpr int kFileError = 2;
constexpr int kUnstableSave = 3;

// Returns the exit code so that a caller can print the help and leave in one statement. The text
// goes to stderr, apart from the figures bench-load prints on stdout.
int Usage()
{
    std::fprintf(stderr,
                 "usage: timeline-tool new <template> <out.json>\n"
                 "       timeline-tool roundtrip <in.json> <out.json>\n"
                 "       timeline-tool convert <in> <out>\n"
                 "       timeline-tool bench-load <in.json>\n"
                 "       timeline-tool generate [--seed N] [--shape a,b,c] [--values N] [--tags N]\n"
                 "                              [--tags-per-event N] [--entities N] [--chains N]\n"
                 "                              [--chain-length N] [--ladders N] [--nested-dependencies]\n"
                 "                              [--links N] [--relationships N] [--parents a,b]\n"
                 "                              <template> <out.json>\n"
                 "       timeline-tool page-updates [--deltas N] <in.json> <out folder>\n");
    return kUsage;
}

// The length is compared first because the subtraction is unsigned and would wrap for a text
// shorter than the ending.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A template file, or the name of a standard template in the source tree's web folder.
std::unique_ptr<XmlDocument> ReadTemplate(const std::string& nameOrPath, OVDocumentError& error)
{
    // The text is read only to learn whether the argument is a readable file, then thrown away,
    // and the XML reader opens the chosen path itself. An argument such as "Plain" that is no
    // readable file becomes web/Plain.xml under the source folder set at build time.
    std::string text;
    const std::string path = TimelineGenerator::ReadFileText(nameOrPath, text)
                                 ? nameOrPath
                                 : std::string(ORVEL_SOURCE_DIR) + "/web/" + nameOrPath + ".xml";
    return XmlDocument::ReadFile(path, error);
}

// Prints the message with its details indented and returns the record's code. A failure that left
// the code at 0 becomes kFileError, so it cannot look like success to a script.
int Fail(const OVDocumentError& error)
{
    std::fprintf(stderr, "%s\n", error.message.c_str());
    for (const std::string& detail : error.details) {
        std::fprintf(stderr, "  %s\n", detail.c_str());
    }
    return error.code != 0 ? error.code : kFileError;
}

// Reads a timeline JSON file as the document would: a non-zero code in the record is a failed
// open, and so is a member of the wrong JSON type.
std::unique_ptr<OVTimeline> LoadJson(const std::string& path, OVDocumentError& error)
{
    // The error record must come in with a zero code, since a code found after loading counts as a
    // failure of this load.
    std::string text;
    if (!TimelineGenerator::ReadFileText(path, text)) {
        error.code = kFileError;
        error.message = "Could not open file for reading: " + path;
        return nullptr;
    }
    Json::Value object;
    std::string message;
    if (!TimelineGenerator::ParseJsonText(text, object, message)) {
        error.code = kFileError;
        error.message = "Not a JSON file: " + path + ": " + message;
        return nullptr;
    }
    // The text is released before the model is built, so that a large file's text, its JSON tree
    // and its model are not all in memory together.
    text.clear();
    text.shrink_to_fit();
    try {
        std::unique_ptr<OVTimeline> timeline = OVTimeline::FromJson(std::move(object), path, std::string(), error);
        // A timeline may come back together with an error code; it is then dropped, so a caller
        // needs to test only for null.
        if (error.code != 0) {
            return nullptr;
        }
        return timeline;
    } catch (const Json::Exception& exception) {
        error.code = kFileError;
        error.message = std::string("Unreadable timeline: ") + exception.what();
        return nullptr;
    }
}

// The output path goes to ToJson as well as to the writer. The result is an exit code, ready to be
// returned from a command.
int Save(const OVTimeline& timeline, const std::string& path)
{
    if (!TimelineGenerator::WriteFileText(path, TimelineGenerator::WriteJsonText(timeline.ToJson(path)))) {
        std::fprintf(stderr, "Could not write %s\n", path.c_str());
        return kFileError;
    }
    return 0;
}

int New(const std::string& templateName, const std::string& out)
{
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document = ReadTemplate(templateName, error);
    if (!document) {
        return Fail(error);
    }
    std::unique_ptr<OVTimeline> timeline = OVTimeline::CreateFromTemplateXml(*document, error);
    if (!timeline) {
        return Fail(error);
    }
    return Save(*timeline, out);
}

int RoundTrip(const std::string& in, const std::string& out)
{
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = LoadJson(in, error);
    if (!timeline) {
        return Fail(error);
    }
    // Both texts come from the same loaded timeline with the same path, so a difference can only
    // come from the saving itself, such as a save that changes the model. The comparison comes
    // before the write, so an unstable save leaves the output untouched.
    const std::string first = TimelineGenerator::WriteJsonText(timeline->ToJson(out));
    const std::string second = TimelineGenerator::WriteJsonText(timeline->ToJson(out));
    if (first != second) {
        std::fprintf(stderr, "Saving %s twice gave different bytes\n", in.c_str());
        return kUnstableSave;
    }
    if (!TimelineGenerator::WriteFileText(out, first)) {
        std::fprintf(stderr, "Could not write %s\n", out.c_str());
        return kFileError;
    }
    return 0;
}

// A document without a window: convert reads and writes document files through it.
class ToolDocument : public OVDocument {
public:
    using OVDocument::OVDocument;
    // The document reports changes through these calls; with no window to receive them, they do
    // nothing.
    void ShowSyncError(const std::string&, bool) override {}
    void SendUpdates(const std::string&) override {}
    void EntitiesDidChange() override {}
    void SendLaneTypes() override {}
    void SendTags() override {}
    void SendTemplate() override {}
    void SendInspectorData() override {}
    void SendEntityDetails() override {}
    void TemplateDidChange() override {}
    void SendSyncBinderData() override {}
    void SyncProjectDidUpdate() override {}
    void ShowSyncBinderLoading() override {}
    void EditSyncItemInBinder(const std::string&) override {}

    // Takes a timeline read from timeline JSON, as a reader would hand it over.
    void Adopt(std::unique_ptr<OVTimeline> read)
    {
        // The timeline is put in place before undo is enabled, so taking it over is not itself
        // done with undo on.
        ReplaceTimeline(std::move(read));
        EnableUndo();
    }
};

// The document's working folder lies in the cache folder and its destruction touches the data
// folder: both are private to this run, so the user's own are never touched and nothing is left.
class ToolPlatform {
public:
    ToolPlatform()
    {
        // mkdtemp replaces the X characters in the buffer it is given, so the pattern must be a
        // writable string, which then holds the folder's real name.
        std::string pattern = (std::filesystem::temp_directory_path() / "timeline-tool-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            // Leaves `root` empty, with the environment and the platform pointer as they were;
            // Ready tells the caller.
            return;
        }
        root = pattern;
        ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        // A plain pointer to a member, so this object must outlive everything that uses the
        // platform services.
        gPlatformServices = &services;
    }
    ~ToolPlatform()
    {
        // The pointer is cleared first, since `services` goes away with this object. Removing the
        // folder uses the error-code form because an exception leaving a destructor would end the
        // program.
        gPlatformServices = nullptr;
        std::error_code ignored;
        if (!root.empty()) {
            std::filesystem::remove_all(root, ignored);
        }
    }
    bool Ready() const { return !root.empty(); }

private:
    // Empty until the temporary folder exists, which is what Ready and the destructor test.
    std::string root;
    OVGTKPlatformServices services;
};

bool IsJsonPath(const std::string& path)
{
    // Case matters here, while the document extensions below are compared without it: "a.ORVEL2"
    // is accepted and "a.JSON" is not.
    return EndsWith(path, ".json");
}

bool IsDocumentPath(const std::string& path)
{
    const std::string extension = GetFileExtension(path);
    return EqualsIgnoreCase(extension, "orvelzip") || EqualsIgnoreCase(extension, "orvel2") ||
           EqualsIgnoreCase(extension, "orvelxml");
}

int Convert(const std::string& in, const std::string& out)
{
    // Both types are checked before anything is read or created, so a wrong name costs no work and
    // leaves nothing behind.
    if (!IsJsonPath(out) && !IsDocumentPath(out)) {
        std::fprintf(stderr, "Unknown output type: %s\n", out.c_str());
        return kUsage;
    }
    if (!IsJsonPath(in) && !IsDocumentPath(in)) {
        std::fprintf(stderr, "Unknown input type: %s\n", in.c_str());
        return kUsage;
    }
    OVDocumentError error;
    // JSON to JSON needs only the timeline, so no document and no temporary folder are made.
    if (IsJsonPath(in) && IsJsonPath(out)) {
        std::unique_ptr<OVTimeline> timeline = LoadJson(in, error);
        return timeline ? Save(*timeline, out) : Fail(error);
    }
    // Declared before the document on purpose: locals are destroyed in reverse order, so the
    // document goes first, while the services and the folder it uses still exist. Swapping the two
    // would break that.
    ToolPlatform platform;
    if (!platform.Ready()) {
        std::fprintf(stderr, "Could not make a temporary folder\n");
        return kFileError;
    }
    std::unique_ptr<ToolDocument> document;
    if (IsJsonPath(in)) {
        std::unique_ptr<OVTimeline> timeline = LoadJson(in, error);
        if (!timeline) {
            return Fail(error);
        }
        document = std::make_unique<ToolDocument>();
        document->Adopt(std::move(timeline));
    } else {
        document = std::make_unique<ToolDocument>(in, error);
        // A missing timeline counts as a failure even with a zero code, because the saving below
        // uses it without a check.
        if (error.code != 0 || document->GetTimeline() == nullptr) {
            return Fail(error);
        }
    }
    if (IsJsonPath(out)) {
        // The JSON text is written directly from the timeline; only the document formats go
        // through WriteToPath.
        return Save(*document->GetTimeline(), out);
    }
    // Relative links are written as seen from the new file.
    document->SetFilePath(out);
    if (document->WriteToPath(out, error) != 0) {
        return Fail(error);
    }
    return 0;
}

// Time to read, parse and load the file, each step apart, and the process's peak resident
// memory, in a process of its own so nothing else has touched the heap.
// Resident memory now, from the kernel's page count.
double ResidentMiB()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        // The first two fields of statm are the total and the resident size, both in pages. With
        // pages of 4096 bytes, 25600 resident pages give 100 MiB. When the file cannot be opened
        // or read, the result is 0 and not an error.
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Does the steps of LoadJson itself, because it needs a clock reading between them. Each step's
// end is the next one's start, so the read, parse and model times add up to load_seconds.
int BenchLoad(const std::string& in)
{
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double>(to - from).count();
    };
    const auto start = Clock::now();
    std::string text;
    if (!TimelineGenerator::ReadFileText(in, text)) {
        std::fprintf(stderr, "Could not open file for reading: %s\n", in.c_str());
        return kFileError;
    }
    const auto read = Clock::now();
    Json::Value object;
    std::string message;
    if (!TimelineGenerator::ParseJsonText(text, object, message)) {
        std::fprintf(stderr, "Not a JSON file: %s: %s\n", in.c_str(), message.c_str());
        return kFileError;
    }
    // The size is kept for the report before the text is released. The release comes before the
    // next clock reading, so its cost counts as parsing, and the first memory figure holds the
    // JSON tree without the file's text.
    const size_t bytes = text.size();
    text.clear();
    text.shrink_to_fit();
    const auto parsed = Clock::now();
    const double parsedResident = ResidentMiB();
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = OVTimeline::FromJson(std::move(object), in, std::string(), error);
    const auto loaded = Clock::now();
    if (!timeline || error.code != 0) {
        return Fail(error);
    }
    // Drops whatever the move left in the JSON value, so the second memory figure shows the loaded
    // model without it. This comes after the last clock reading and is not timed.
    object = Json::Value();
    const double loadedResident = ResidentMiB();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "file_mib %.1f\nevents %zu\nread_seconds %.3f\nparse_seconds %.3f\nmodel_seconds %.3f\n"
        "load_seconds %.3f\nresident_after_parse_mib %.1f\nresident_after_load_mib %.1f\npeak_resident_mib %.1f\n",
        static_cast<double>(bytes) / (1 << 20), timeline->GetEvents().size(), seconds(start, read),
        seconds(read, parsed), seconds(parsed, loaded), seconds(start, loaded), parsedResident, loadedResident,
        static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}

// Reads counts separated by commas into `shape`, replacing the defaults in it. Each must be a
// whole number from 1 to 10,000,000. After false the list may be partly filled, so callers must
// not use it.
bool ParseShape(const std::string& text, std::vector<int32_t>& shape)
{
    shape.clear();
    size_t begin = 0;
    // The `<=` lets a trailing comma be caught: in "100," the second round starts at 4, the text's
    // length, finds an empty part and refuses it. An empty text is refused in the same way.
    while (begin <= text.size()) {
        const size_t comma = text.find(',', begin);
        const std::string part = text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        char* end = nullptr;
        const long width = std::strtol(part.c_str(), &end, 10);
        if (part.empty() || *end != '\0' || width < 1 || width > 10000000) {
            return false;
        }
        shape.push_back(static_cast<int32_t>(width));
        if (comma == std::string::npos) {
            break;
        }
        begin = comma + 1;
    }
    // The limit is on the events of all levels together: 10000,10000 has two allowed widths but
    // 100,010,000 events, and is refused.
    return !shape.empty() && TimelineGenerator::EventCount(shape) <= 50000000;
}

// Options and the two file arguments may come in any order; whatever is not an option is collected
// in `rest`. Attachments have no option here, so their count stays 0 and that step makes none.
int Generate(int argc, char** argv)
{
    TimelineGeneratorOptions options;
    std::vector<std::string> rest;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Reads the argument after the option into a field of any integer type. It steps `i` of
        // the outer loop, so the loop does not see the value as an argument of its own. A missing
        // value, trailing characters as in "12x" or a negative number give false; the field may
        // have been written by then, but the caller stops with the usage text.
        auto number = [&](auto& target) {
            if (i + 1 >= argc) {
                return false;
            }
            char* end = nullptr;
            const long long value = std::strtoll(argv[++i], &end, 10);
            target = static_cast<std::remove_reference_t<decltype(target)>>(value);
            return *end == '\0' && value >= 0;
        };
        bool ok = true;
        if (arg == "--seed") {
            ok = number(options.seed);
        } else if (arg == "--shape") {
            // The bound is tested before `i` moves, so an option at the very end is refused and
            // nothing past the arguments is read.
            ok = i + 1 < argc && ParseShape(argv[++i], options.shape);
        } else if (arg == "--values") {
            ok = number(options.valuesPerEvent);
        } else if (arg == "--tags") {
            ok = number(options.distinctTags);
        } else if (arg == "--tags-per-event") {
            ok = number(options.tagsPerEvent);
        } else if (arg == "--entities") {
            ok = number(options.entities);
        } else if (arg == "--chains") {
            ok = number(options.dependencyChains);
        } else if (arg == "--chain-length") {
            ok = number(options.chainLength);
        } else if (arg == "--ladders") {
            ok = number(options.dependencyLadders);
        } else if (arg == "--nested-dependencies") {
            options.nestedDependencies = true;
        } else if (arg == "--links") {
            ok = number(options.fileLinks);
        } else if (arg == "--relationships") {
            ok = number(options.relationshipsPerEntity);
        } else if (arg == "--parents") {
            // Uses the same parser as the shape, so each count must be at least 1.
            ok = i + 1 < argc && ParseShape(argv[++i], options.parentsPerLevel);
        } else if (arg.rfind("--", 0) == 0) {
            // An unknown option, or a mistyped one, is refused here and not taken for a file name.
            // This test must stay after the known options, which start with the same two dashes.
            ok = false;
        } else {
            rest.push_back(arg);
        }
        if (!ok) {
            return Usage();
        }
    }
    if (rest.size() != 2) {
        return Usage();
    }
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document = ReadTemplate(rest[0], error);
    if (!document) {
        return Fail(error);
    }
    std::unique_ptr<OVTimeline> timeline = TimelineGenerator::Generate(*document->GetRoot(), options, error);
    if (!timeline) {
        return Fail(error);
    }
    return Save(*timeline, rest[1]);
}

// The first update and the title-edit deltas the view model makes for a timeline file.
int WritePageUpdates(int argc, char** argv)
{
    long deltas = 100;
    std::vector<std::string> rest;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // A "--deltas" at the very end has no value, fails this test and falls to the next branch,
        // which prints the usage text.
        if (arg == "--deltas" && i + 1 < argc) {
            char* end = nullptr;
            deltas = std::strtol(argv[++i], &end, 10);
            // The upper limit also keeps the later cast to int within range.
            if (*end != '\0' || deltas < 0 || deltas > 100000) {
                return Usage();
            }
        } else if (arg.rfind("--", 0) == 0) {
            return Usage();
        } else {
            rest.push_back(arg);
        }
    }
    if (rest.size() != 2) {
        return Usage();
    }
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = LoadJson(rest[0], error);
    if (!timeline) {
        return Fail(error);
    }
    // The title edits are made on the timeline in memory, which is not saved back to the input
    // file.
    if (!PageUpdates::Write(*timeline, static_cast<int>(deltas), rest[1])) {
        std::fprintf(stderr, "Could not write into %s\n", rest[1].c_str());
        return kFileError;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // As the program runs, so that "bench-load" and the conversions measure what it does.
    ApplyHeapSettings();
    if (argc < 2) {
        return Usage();
    }
    const std::string command = argv[1];
    // The count includes the program and the command, so 4 means two arguments. A known command
    // with the wrong count matches no branch and ends at the usage text below.
    if (command == "new" && argc == 4) {
        return New(argv[2], argv[3]);
    }
    if (command == "roundtrip" && argc == 4) {
        return RoundTrip(argv[2], argv[3]);
    }
    if (command == "convert" && argc == 4) {
        return Convert(argv[2], argv[3]);
    }
    if (command == "bench-load" && argc == 3) {
        return BenchLoad(argv[2]);
    }
    // These last two commands take options, so they check their own arguments and get the whole
    // list.
    if (command == "generate") {
        return Generate(argc, argv);
    }
    if (command == "page-updates") {
        return WritePageUpdates(argc, argv);
    }
    return Usage();
}
