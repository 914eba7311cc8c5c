/*
 * Turns base64 updates and timeline files into jsoncpp values, and has Node parse JSON texts as a
 * second reader. An update goes through the base64 decoder and then the parser; a timeline file
 * goes through the same parser before the timeline is built from it. Bad input is recorded as a
 * non-fatal gtest failure, so a caller still gets a result back, which may be partial or null.
 */
#include "viewmodel/tests/ViewModelTestSupport.h"

#include <unistd.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>
#include <json/reader.h>

#include "foundation/OVDocumentError.h"
#include "timeline/OVTimeline.h"

namespace ViewModelTest {

std::string Base64Decode(const std::string& text)
{
    std::array<int, 256> values{};
    values.fill(-1);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < alphabet.size(); ++i) {
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    }
    std::string out;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') {
            break;
        }
        const int value = values[static_cast<unsigned char>(c)];
        if (value < 0) {
            ADD_FAILURE() << "not base64: character " << static_cast<int>(static_cast<unsigned char>(c));
            return out;
        }
        // Six bits enter per character, and a byte leaves once eight are waiting. For "TWE=", 19
        // and 22 give 12 bits: "M" goes out and 4 stay; 4 makes it 10: "a" goes out, and the last
        // 2 bits are dropped at "=". Bits already written shift off the top of the unsigned buffer
        // or are masked away.
        buffer = (buffer << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

Json::Value ParseJson(const std::string& text)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // jsoncpp refuses nesting deeper than this, and child events nest inside their parents'
    // records.
    builder["stackLimit"] = 100000;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
        ADD_FAILURE() << "JSON does not parse: " << errors << "\n" << text.substr(0, 400);
    }
    return value;
}

Json::Value DecodeUpdate(const std::string& base64)
{
    return ParseJson(Base64Decode(base64));
}

std::unique_ptr<OVTimeline> LoadTimeline(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // Reading through rdbuf leaves the file stream's own state alone, so this tells whether the
    // file opened.
    EXPECT_TRUE(file.good()) << "cannot read " << path;
    OVDocumentError error;
    std::unique_ptr<OVTimeline> timeline = OVTimeline::FromJson(ParseJson(text.str()), path, "/tmp", error);
    EXPECT_TRUE(timeline) << path << ": " << error.message;
    return timeline;
}

bool NodeAvailable()
{
    return std::system("node --version > /dev/null 2>&1") == 0;
}

std::vector<NodeReading> ReadWithNode(const std::vector<std::string>& texts, const std::string& sourceDir)
{
    std::vector<std::string> paths;
    std::string command = "node " + sourceDir + "/viewmodel/tests/json_oracle.js";
    for (const std::string& text : texts) {
        // mkstemp writes the unique name into this array, so each text needs a fresh, writable
        // one.
        char path[] = "/tmp/orvel_viewmodel_jsonXXXXXX";
        const int handle = mkstemp(path);
        if (handle < 0) {
            ADD_FAILURE() << "cannot make a temporary file";
            break;
        }
        FILE* file = fdopen(handle, "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        paths.push_back(path);
        command += " ";
        command += path;
    }
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, count);
        }
        // pclose waits for Node to exit, so the files are removed only after it is done with them.
        EXPECT_EQ(pclose(pipe), 0);
    }
    for (const std::string& path : paths) {
        std::remove(path.c_str());
    }
    std::vector<NodeReading> readings;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const Json::Value result = ParseJson(line);
        NodeReading reading;
        reading.parsed = result["parsed"].asBool();
        reading.oneFinalLineFeed = result["oneFinalLineFeed"].asBool();
        reading.keysSorted = result["keysSorted"].asBool();
        reading.text = result["text"].asString();
        readings.push_back(reading);
    }
    // Node owes one line per text; a pipe that never opened leaves none and fails here.
    EXPECT_EQ(readings.size(), texts.size());
    return readings;
}

}  // namespace ViewModelTest
