/*
 * Puts addresses through OVWKSchemeHandlerFactory::Create and checks both results it can have: a
 * response with stream, length and type, or nothing plus the log lines that give the reason.
 * Addresses on the localfiles host name files on disk and depend on the allow list handed in with
 * the request; addresses on the app host name the app's resources. The SchemeRequests fixture
 * builds a real folder tree and fills one list, and its factory logs into a vector that the loops
 * clear before each case. One test swaps in a list that permits everything, so that only the
 * factory's own look at the file is left to refuse.
 */
#include "host/OVWKSchemeHandlerFactory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "host/tests/HostTestSupport.h"

namespace {

// Appends chunks of up to 4096 bytes until a read returns 0 at the end or -1 on an error. Both end
// the loop, so a failing stream shows up as a body shorter than expected. The caller keeps
// ownership of the stream, which is used up afterwards.
std::string ReadAll(GInputStream* stream)
{
    std::string body;
    char buffer[4096];
    gssize read = 0;
    while ((read = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr)) > 0)
        body.append(buffer, static_cast<size_t>(read));
    return body;
}

TEST(SchemeMimeTypes, ComeFromThePathWithoutQueryOrFragment)
{
    struct Case {
        const char* url;
        const char* mimeType;
    };
    // The dot that counts is the last one of the path alone:
    // "Teardown.html?folder=GettingStarted.v2" is html, not v2, and "page.html#part.two" is html,
    // not two. Matching is exact, so "JPG" and "jpeg" get the same "text" as an unknown extension
    // or none.
    const Case cases[] = {
        {"orvel-app://app/template.html?x=1", "text/html"},
        {"orvel-app://app/Teardown.html?folder=GettingStarted.v2", "text/html"},
        {"orvel-app://app/page.html#part.two", "text/html"},
        {"orvel-app://app/js/orveltimeline_bundle.js", "text/javascript"},
        {"orvel-app://app/css/orveltimeline.css", "text/css"},
        {"orvel-app://app/a.png", "image/png"},
        {"orvel-app://app/a.jpg", "image/jpg"},
        {"orvel-app://app/a.JPG", "text"},
        {"orvel-app://app/a.jpeg", "text"},
        {"orvel-app://app/a.bmp", "image/bmp"},
        {"orvel-app://app/a.gif", "image/gif"},
        {"orvel-app://app/a.svg", "image/svg+xml"},
        {"orvel-app://app/a.woff", "font/woff"},
        {"orvel-app://app/a.woff2", "font/woff2"},
        {"orvel-app://app/a.ttf", "font/ttf"},
        {"orvel-app://app/Examples.json", "application/json"},
        {"orvel-app://app/Basic.xml", "text"},
        {"orvel-app://app/README", "text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(OVWKSchemeHandlerFactory::MimeTypeForExtension(OVWKSchemeHandlerFactory::ExtensionOfUrl(c.url)),
                  c.mimeType);
    }
}

class SchemeRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseTestPages();
        // The process id and the test's name keep runs and tests that go on at the same time out
        // of each other's folders.
        root =
            std::filesystem::temp_directory_path() / ("orvel-scheme-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        workingFolder = (root / "OpenDocuments" / "doc").string();
        outside = (root / "outside").string();
        std::filesystem::create_directories(workingFolder);
        std::filesystem::create_directories(outside);
        // Each name tests one rule: a space that has to arrive as %20, a percent sign that starts
        // no valid escape, and an extension in capitals.
        Write(workingFolder + "/a b.png", "picture");
        Write(workingFolder + "/x%4.txt", "percent");
        Write(workingFolder + "/Photo.JPG", "upper");
        Write(outside + "/secret.txt", "secret");
        Write(outside + "/published.jpg", "published");
        // The link's name lies in the listed folder but its target does not, so a check of the
        // name alone would let it through.
        std::filesystem::create_symlink(outside + "/secret.txt", workingFolder + "/link.txt");
        // The list gets one whole folder and one single file. published.jpg is listed by itself,
        // so secret.txt beside it stays refused.
        allowList.AddFolder(workingFolder);
        allowList.AddFile(outside + "/published.jpg");
    }
    // remove_all deletes the symbolic link itself and does not follow it.
    void TearDown() override { std::filesystem::remove_all(root); }

    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next step reads it.
    static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

    std::filesystem::path root;
    std::string workingFolder;
    std::string outside;
    LocalFileAllowList allowList;
    std::vector<std::string> lines;
    // The callback writes into lines, so lines is declared first: members are destroyed in reverse
    // order, and the factory goes before the vector it logs to.
    OVWKSchemeHandlerFactory factory{[this](const std::string& line) { lines.push_back(line); }};
};

TEST_F(SchemeRequests, LocalFilesAreServedOnlyFromOpenDocuments)
{
    struct Case {
        std::string path;  // as written after the local-file base URL
        const char* body;  // null when refused
        const char* mimeType;
        const char* refusal;  // the reason in the log line
    };
    const std::string base = "orvel-app://localfiles/";
    // Decoding comes before the check: "..%2F..%2Foutside" is refused just like the plain
    // "../../outside", which climbs from OpenDocuments/doc to the root and down into outside.
    // "%4." is no complete escape and stays as written. The working folder itself passes the list
    // but is no regular file, so it has a reason of its own.
    const Case cases[] = {
        {workingFolder + "/a%20b.png", "picture", "image/png", nullptr},
        {workingFolder + "/x%4.txt", "percent", "text", nullptr},
        {workingFolder + "/Photo.JPG", "upper", "text", nullptr},
        {"%2F" + workingFolder.substr(1) + "%2Fa%20b.png", "picture", "image/png", nullptr},
        {outside + "/published.jpg", "published", "image/jpg", nullptr},
        {outside + "/secret.txt", nullptr, nullptr, "not a file of an open document"},
        {workingFolder + "/link.txt", nullptr, nullptr, "not a file of an open document"},
        {workingFolder + "/../../outside/secret.txt", nullptr, nullptr, "not a file of an open document"},
        {workingFolder + "/..%2F..%2Foutside%2Fsecret.txt", nullptr, nullptr, "not a file of an open document"},
        {workingFolder, nullptr, nullptr, "not a regular file"},
        {workingFolder + "/missing.png", nullptr, nullptr, "no such file"},
        {workingFolder.substr(1) + "/a%20b.png", nullptr, nullptr, "not an absolute path"},
    };
    for (const Case& c : cases) {
        const std::string url = base + c.path;
        SCOPED_TRACE(url);
        lines.clear();
        std::optional<OVWKSchemeResponse> response = factory.Create(url, &allowList);
        if (c.body) {
            // Stops the test here on a refusal, since the checks below dereference the response.
            ASSERT_TRUE(response);
            EXPECT_EQ(ReadAll(response->stream.get()), c.body);
            EXPECT_EQ(response->length, static_cast<int64_t>(std::string(c.body).size()));
            EXPECT_EQ(response->mimeType, c.mimeType);
            EXPECT_TRUE(response->allowAppOrigin);
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_FALSE(response);
            // The order is fixed: first the reason, then the general failure line, both with the
            // address as it was asked, still encoded.
            EXPECT_EQ(lines, (std::vector<std::string>{"Refused local file (" + std::string(c.refusal) + "): " + url,
                                                       "Failed to Load: " + url}));
        }
    }
}

// A percent-encoded control character would cut the path the system sees short while the text
// after it chose the type: "a b.png%00.html" must not serve the picture as a page.
TEST_F(SchemeRequests, PathsWithControlCharactersAreRefused)
{
    const std::string base = "orvel-app://localfiles/" + workingFolder + "/a%20b.png";
    // Takes both ends of the control range, %01 and %1F, and %7F beyond it. The next character
    // after %1F is the space, which has to pass, as the %20 in the base shows. Tails with no
    // extension after them are refused too, so the type plays no part.
    for (const char* tail : {"%00.html", "%00", "%01.html", "%09", "%0A.html", "%0D", "%1F.html", "%7F.html"}) {
        const std::string url = base + tail;
        SCOPED_TRACE(url);
        lines.clear();
        EXPECT_FALSE(factory.Create(url, &allowList));
        // No file with such a name exists, yet the reason is the control character and not "no
        // such file": the path is judged before the file is looked for.
        EXPECT_EQ(lines, (std::vector<std::string>{"Refused local file (a control character in the path): " + url,
                                                   "Failed to Load: " + url}));
    }
    // The same file without the tail is still served.
    EXPECT_TRUE(factory.Create(base, &allowList));
}

// Each view asks with the list of the document it shows: a page of another document, or of a
// window without one, reads nothing of this document's.
TEST_F(SchemeRequests, AViewReadsOnlyTheFilesOfItsOwnDocument)
{
    std::filesystem::create_directories(root / "other");
    Write((root / "other" / "own.txt").string(), "other's");
    LocalFileAllowList otherDocument;
    otherDocument.AddFolder((root / "other").string());
    const std::string mine = "orvel-app://localfiles/" + workingFolder + "/a%20b.png";
    const std::string theirs = "orvel-app://localfiles/" + (root / "other" / "own.txt").string();
    struct Case {
        const char* name;
        std::string url;
        const LocalFileAllowList* localFiles;
        const char* refusal;  // null when served
    };
    // Each address is served with one list and refused with the other, so a refusal cannot come
    // from a missing file or a bad address. A null list is allowed as an argument and refuses with
    // its own reason.
    const Case cases[] = {
        {"this document's file", mine, &allowList, nullptr},
        {"the other document's file", theirs, &otherDocument, nullptr},
        {"this document's file asked by the other", mine, &otherDocument, "not a file of an open document"},
        {"the other document's file asked by this", theirs, &allowList, "not a file of an open document"},
        {"a view without a document", mine, nullptr, "no document in this view"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        const std::optional<OVWKSchemeResponse> response = factory.Create(c.url, c.localFiles);
        EXPECT_EQ(response.has_value(), c.refusal == nullptr);
        if (c.refusal) {
            // Only the first line is compared, because the reason is logged ahead of the general
            // failure line.
            EXPECT_EQ(lines.front(), "Refused local file (" + std::string(c.refusal) + "): " + c.url);
        }
    }
}

TEST_F(SchemeRequests, ListingFollowsTheDocumentsThatOpenAndClose)
{
    // Scheme and host match in any case. The path keeps its own, since file names on disk differ
    // by case.
    const std::string url = "ORVEL-APP://LOCALFILES/" + workingFolder + "/a%20b.png";
    EXPECT_TRUE(factory.Create(url, &allowList));
    allowList.AddFolder(workingFolder);  // a second owner of the same folder
    allowList.RemoveFolder(workingFolder);
    EXPECT_TRUE(factory.Create(url, &allowList));
    // SetUp added the folder once and this test a second time, so the first removal leaves one
    // owner and the file is still served. This one takes the count from 1 to 0, and the same
    // address is refused.
    allowList.RemoveFolder(workingFolder);
    EXPECT_FALSE(factory.Create(url, &allowList));
}

// A list that allows every path as it stands: what the handler meets when a file it was told to
// serve is swapped for a folder or a named pipe between the list's check and its own open.
class AnsweringAllowList : public LocalFileAllowList {
public:
    // Says yes without touching the disk and hands the asked path back unresolved as the real one,
    // so folders and pipes get past the list.
    Decision Check(const std::string& path) const override
    {
        Decision decision;
        decision.allowed = true;
        decision.realPath = path;
        return decision;
    }
};

TEST(SchemeLocalFiles, OnlyRegularFilesAreOpenedWhateverTheListAnswers)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("orvel-scheme-answering-" + std::to_string(getpid()));
    // Clears what an earlier run with the same process id may have left: mkfifo fails when the
    // name already exists.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "folder");
    // Nothing ever writes to this pipe. A plain blocking open for reading would wait for a writer
    // and hang the test, so the case also shows that the factory does not wait.
    ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0600), 0);
    std::ofstream(root / "file.txt") << "text";
    AnsweringAllowList allowList;
    std::vector<std::string> lines;
    const OVWKSchemeHandlerFactory factory([&lines](const std::string& line) { lines.push_back(line); });
    struct Case {
        const char* name;
        const char* body;  // null when refused
    };
    const Case cases[] = {
        {"folder", nullptr},
        {"pipe", nullptr},
        {"file.txt", "text"},
    };
    for (const Case& c : cases) {
        const std::string url = "orvel-app://localfiles/" + (root / c.name).string();
        SCOPED_TRACE(url);
        lines.clear();
        std::optional<OVWKSchemeResponse> response = factory.Create(url, &allowList);
        if (c.body) {
            ASSERT_TRUE(response);
            EXPECT_EQ(ReadAll(response->stream.get()), c.body);
        } else {
            EXPECT_FALSE(response);
            // There is just the general line and no "Refused local file" line before it, because
            // the list itself refused nothing.
            EXPECT_EQ(lines, std::vector<std::string>{"Failed to Load: " + url});
        }
    }
    std::filesystem::remove_all(root);
}

TEST_F(SchemeRequests, AppHostServesResourcesByPathWithoutDecoding)
{
    std::optional<OVWKSchemeResponse> page = factory.Create("ORVEL-APP://App/template.html?x=1", &allowList);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->mimeType, "text/html");
    // Unlike local files, whose responses set this flag, the app's own pages are served without
    // it.
    EXPECT_FALSE(page->allowAppOrigin);
    // With the test pages in use, template.html has the bytes of web/tests/bridge.html.
    EXPECT_EQ(ReadAll(page->stream.get()), ReadTextFile(std::string(ORVEL_SOURCE_DIR) + "/web/tests/bridge.html"));

    struct Case {
        const char* url;
        std::vector<std::string> lines;
    };
    // On a known host a path that is not found logs one line; a wrong host or scheme logs the
    // unknown request first. The path is compared as it stands: "Number%20Line.xml" is not decoded
    // into the "Number Line.xml" that the resource table has, and "Template.html" fails by its
    // capital.
    const Case refused[] = {
        {"orvel-app://app/Number%20Line.xml", {"Failed to Load: orvel-app://app/Number%20Line.xml"}},
        {"orvel-app://app/Template.html", {"Failed to Load: orvel-app://app/Template.html"}},
        {"orvel-app://other/template.html",
         {"Received unknown request protocol:orvel-app://other/template.html",
          "Failed to Load: orvel-app://other/template.html"}},
        {"http://app/template.html",
         {"Received unknown request protocol:http://app/template.html", "Failed to Load: http://app/template.html"}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.url);
        lines.clear();
        EXPECT_FALSE(factory.Create(c.url, &allowList));
        EXPECT_EQ(lines, c.lines);
    }
}

}  // namespace
