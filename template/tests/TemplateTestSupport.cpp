/*
 * Helpers shared by the template tests: they turn literal text into JSON, XML and entity types,
 * and turn undo stacks and elements back into plain values a test can compare. The parsing helpers
 * report bad input through non-fatal EXPECT checks, so a test goes on with whatever was parsed.
 * ReadTypeJson and ParseXml build on ParseJson and ParseXmlText, which do the checking.
 */
#include "TemplateTestSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <json/json.h>

#include "foundation/OVDocumentError.h"
#include "foundation/UndoManager.h"
#include "foundation/XmlElement.h"
#include "template/OVEntityType.h"

namespace TemplateTest {

Json::Value ParseJson(const std::string& text)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text << errors;
    return value;
}

std::unique_ptr<XmlDocument> ParseXml(const std::string& body)
{
    return ParseXmlText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body);
}

// Only malformed JSON fails the test here; what FromJson reports is left in `error`, so a test can
// expect a refusal.
std::unique_ptr<OVEntityType> ReadTypeJson(const std::string& json, OVDocumentError& error)
{
    return OVEntityType::FromJson(ParseJson(json), nullptr, 3, error);
}

std::unique_ptr<XmlDocument> ParseXmlText(const std::string& text)
{
    OVDocumentError error;
    auto document = XmlDocument::Parse(text, error);
    EXPECT_EQ(error.code, 0) << text << error.message;
    return document;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> UndoLabels(UndoManager& manager)
{
    // The labels are read from what DumpUndoStack prints, so its output is captured and then
    // searched; a change in the printed wording breaks this.
    testing::internal::CaptureStdout();
    manager.DumpUndoStack();
    const std::string dump = testing::internal::GetCapturedStdout();
    // Only the stack itself, not the group still open.
    const std::string stack = dump.substr(0, dump.find("AND CURRENT GROUP:"));
    std::vector<std::string> labels;
    const std::string marker = "Single Item: ";
    // A label is the text between the marker and "[context:", so "Single Item: Rename[context:"
    // gives "Rename".
    for (size_t at = stack.find(marker); at != std::string::npos; at = stack.find(marker, at + 1)) {
        const size_t start = at + marker.size();
        labels.push_back(stack.substr(start, stack.find("[context:", start) - start));
    }
    return labels;
}

std::string XmlLint(std::unique_ptr<XmlElement> element)
{
    const XmlDocument document(std::move(element));
    std::string folderTemplate = (std::filesystem::temp_directory_path() / "template-lint-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so the path is usable only after this call and the
    // string cannot be const.
    if (!mkdtemp(folderTemplate.data())) {
        return "no temporary folder";
    }
    const std::filesystem::path folder(folderTemplate);
    const std::filesystem::path file = folder / "written.xml";
    const std::filesystem::path complaint = folder / "xmllint.txt";
    {
        // The inner scope closes the stream, which flushes the file before xmllint opens it.
        std::ofstream out(file, std::ios::binary);
        out << document.ToString();
    }
    const std::string command = "xmllint --noout '" + file.string() + "' 2>'" + complaint.string() + "'";
    const int status = std::system(command.c_str());
    std::string result;
    // A shell that cannot find xmllint also returns a nonzero status, so a missing tool gives a
    // non-empty result too.
    if (status != 0) {
        std::ifstream in(complaint);
        std::stringstream text;
        text << "xmllint status " << status << ": " << in.rdbuf();
        result = text.str();
    }
    std::filesystem::remove_all(folder);
    return result;
}

void ChangeLog::Watch(ChangeNotifier& notifier, int32_t kinds)
{
    for (int32_t kind = 0; kind < kinds; ++kind) {
        notifier.AddListener(this, kind);
    }
}

std::vector<int32_t> ChangeLog::Kinds() const
{
    std::vector<int32_t> kinds;
    for (const auto& change : changes) {
        kinds.push_back(change.second);
    }
    return kinds;
}

}  // namespace TemplateTest
