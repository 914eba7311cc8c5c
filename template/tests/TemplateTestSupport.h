#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "foundation/ChangeNotifier.h"
#include "foundation/Guid.h"
#include "foundation/UndoManager.h"
#include "foundation/XmlDocument.h"
#include "template/OVLoadingTimeline.h"

class OVEntityType;
class UndoManager;
class XmlElement;
struct OVDocumentError;

namespace TemplateTest {

inline constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
inline constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

Json::Value ParseJson(const std::string& text);
std::string ReadWholeFile(const std::string& path);
// The text as a document (a declaration is put in front); fails the test when it does not parse.
std::unique_ptr<XmlDocument> ParseXml(const std::string& body);
// A whole document text, declaration included.
std::unique_ptr<XmlDocument> ParseXmlText(const std::string& text);
// An entity type read from JSON as file version 3 reads it, with no template around it.
std::unique_ptr<OVEntityType> ReadTypeJson(const std::string& json, OVDocumentError& error);
#ifdef ORVEL_FIXTURES
// A file of tests/fixtures (inline: the fixture folder is known to the test programs only).
inline std::string ReadFixture(const std::string& name)
{
    return ReadWholeFile(std::string(ORVEL_FIXTURES) + "/" + name);
}
#endif

// Names of the actions on the undo stack, oldest first (the names the undo menu shows).
std::vector<std::string> UndoLabels(UndoManager& manager);

// Runs xmllint --noout over the element written as a document. Empty when it passes, else
// xmllint's complaint.
std::string XmlLint(std::unique_ptr<XmlElement> element);

// Records every notification: (owner, kind) in order, and the owners destroyed.
class ChangeLog : public ChangeListener {
public:
    // Listens to `kinds` kinds of `notifier`, 0 to kinds - 1.
    void Watch(ChangeNotifier& notifier, int32_t kinds);
    void DidChange(void* owner, int32_t kind) override { changes.emplace_back(owner, kind); }
    void ObjectDestroyed(void* owner) override { destroyed.push_back(owner); }

    std::vector<int32_t> Kinds() const;

    std::vector<std::pair<void*, int32_t>> changes;
    std::vector<void*> destroyed;
};

// Runs `edit` on `object` under a fresh recording undo manager (listening to kinds 0 to
// `kinds` - 1) and checks that handing over the manager recorded nothing and the edit recorded
// exactly one action named `label` and one notification of `kind`.
template <class Object, class Edit>
void ExpectOneLabelledChange(Object& object, int32_t kinds, const Edit& edit, const std::string& label, int32_t kind)
{
    UndoManager manager;
    manager.EnableRecording();
    object.SetUndoManager(&manager);
    EXPECT_FALSE(manager.CanUndo());
    ChangeLog log;
    log.Watch(object, kinds);
    edit(object);
    EXPECT_EQ(UndoLabels(manager), std::vector<std::string>{label});
    EXPECT_EQ(log.Kinds(), std::vector<int32_t>{kind});
    object.SetUndoManager(nullptr);
}

// Stands in for the timeline being loaded: keeps the legacy id pairs it is told.
class FakeTimeline : public OVLoadingTimeline {
public:
    void MapLegacyTemplateId(int32_t id, const Guid& guid) override { mapped.emplace_back(id, guid); }
    std::vector<std::pair<int32_t, Guid>> mapped;
};

}  // namespace TemplateTest
