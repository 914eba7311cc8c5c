#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "timeline/OVSyncItem.h"

// A group or sheet of the Ulysses library. Sheets have no custom fields, so the sync fields live
// in the sheet's notes: a note whose first line starts with a name and a colon holds the field of
// that name; the keywords are the field "Keywords". The item remembers which note holds which
// field and which properties were changed here and not yet confirmed by Ulysses.
class OVUlyssesItem : public OVSyncItem {
public:
    // A field note's name and value, both trimmed.
    struct FieldNote {
        std::string name;
        std::string value;
    };

    // Every property given is set through SetProperty, so each one that is not empty is marked
    // changed. Status unchanged when loaded, loading otherwise.
    static std::unique_ptr<OVUlyssesItem> Create(const std::string& id, const std::string& kind,
                                                 const std::map<std::string, std::string>& properties, bool loaded,
                                                 bool provisional);

    // The name ends at the first colon of the first line that follows at least one character; a
    // note without one holds no field.
    static bool ParseFieldNote(const std::string& note, FieldNote& field);

    void WriteToXml(OVSyncProject& project) override;
    bool IsLoaded() const override { return loaded; }
    // Marks the name changed when the stored value, read back trimmed, differs from `value`;
    // otherwise leaves the stored value alone.
    void SetProperty(const std::string& name, const std::string& value) override;
    void AddChild(std::unique_ptr<OVSyncItem> child) override;
    void InsertChild(std::unique_ptr<OVSyncItem> child, std::unique_ptr<XmlElement> element, int32_t index) override;
    void InsertChild(std::unique_ptr<OVSyncItem> child, int32_t index) override;
    std::pair<std::unique_ptr<XmlElement>, std::unique_ptr<OVSyncItem>> RemoveChild(OVSyncItem* child) override;
    void SetProvisional(bool value) override { provisional = value; }

    std::string GetChangeToken() const { return changeToken; }
    void SetChangeToken(const std::string& text) { changeToken = text; }
    std::string GetTitleType() const { return titleType; }
    void SetTitleType(const std::string& text) { titleType = text; }
    // Not loaded also makes the status loading.
    void SetLoaded(bool value);
    bool IsProvisional() const { return provisional; }
    // The position of the note holding the field; -1 when none does.
    int32_t GetNoteIndex(const std::string& name) const;
    std::vector<std::string> GetNotes() const { return notes; }
    std::vector<std::string> GetKeywords() const { return keywords; }
    std::set<std::string> GetChangedProperties() const { return changedProperties; }
    // Drops the mark when the property, read back trimmed, is exactly `value`.
    void ClearChangeIfValue(const std::string& name, const std::string& value);
    // The child's position among this item's children of its type; -1 when no child has its id.
    int32_t IndexAmongKind(const OVSyncItem& child) const;
    // Renews the notes, the note index and the keywords. With setProperties the properties become
    // the title, the field notes' values (unmarked) and the keywords joined by line feeds
    // (marked when there are any).
    void ReadNotesAndKeywords(const std::vector<std::string>& newNotes, const std::vector<std::string>& newKeywords,
                              bool setProperties);

private:
    std::vector<std::string> notes;
    std::map<std::string, int32_t> noteIndexByField;
    std::vector<std::string> keywords;
    std::string changeToken;
    std::string titleType;
    std::set<std::string> changedProperties;
    bool loaded = false;
    bool provisional = false;
};
