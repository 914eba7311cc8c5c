#pragma once

// Helpers of the display-settings, view-range and search tests, compiled into each of them
// (they read the test program's ORVEL_FIXTURES and ORVEL_SOURCE_DIR).

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <json/value.h>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "timeline/OVTimeline.h"
#include "viewmodel/tests/ViewModelTestSupport.h"

namespace ViewSettingsSupport {

// A timeline read from a fixture file of viewmodel/tests/fixtures; a test failure when it
// cannot be read.
inline std::unique_ptr<OVTimeline> LoadFixture(const std::string& name)
{
    return ViewModelTest::LoadTimeline(std::string(ORVEL_FIXTURES) + "/" + name);
}

// A new timeline on one of the standard templates ("Fiction", "Number Line"), as a new
// document gets it.
inline std::unique_ptr<OVTimeline> FromStandardTemplate(const std::string& name)
{
    OVDocumentError error;
    std::unique_ptr<XmlDocument> document =
        XmlDocument::ReadFile(std::string(ORVEL_SOURCE_DIR) + "/web/" + name + ".xml", error);
    std::unique_ptr<OVTimeline> timeline = document ? OVTimeline::CreateFromTemplateXml(*document, error) : nullptr;
    EXPECT_TRUE(timeline) << name << ": " << error.message;
    return timeline;
}

// The base64 and update decoders of the view model's tests.
using ViewModelTest::DecodeUpdate;
inline std::string DecodeBase64(const std::string& text)
{
    return ViewModelTest::Base64Decode(text);
}

// Runs a shell command with the text on its standard input; what it wrote to standard
// output, or the empty text when it failed.
inline std::string RunWithInput(const std::string& command, const std::string& input)
{
    char name[] = "/tmp/orvel_viewmodel_inputXXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        return "";
    }
    const bool written = write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    close(fd);
    std::string said;
    if (written) {
        if (FILE* pipe = popen((command + " < '" + name + "'").c_str(), "r")) {
            char buffer[4096];
            size_t count;
            while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
                said.append(buffer, count);
            }
            if (pclose(pipe) != 0) {
                said.clear();
            }
        }
    }
    unlink(name);
    return said;
}

}  // namespace ViewSettingsSupport
