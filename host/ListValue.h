#pragma once

// The argument list of one bridge message: the values a page call carried, typed as the page
// sent them. Reading never fails: an index past the end or holding another type reads as the
// type's empty value ("", 0, false, 0.0, an empty list), so a handler can read its arguments
// without checking each one. GetDouble also reads an int, since the page cannot tell 2 from 2.0.

#include <memory>
#include <string>
#include <vector>

class ListValue {
public:
    enum class Type { Invalid, Null, Bool, Int, Double, String, List };

    ListValue() = default;
    ListValue(const ListValue& other);
    ListValue& operator=(const ListValue& other);
    ListValue(ListValue&&) noexcept = default;
    ListValue& operator=(ListValue&&) noexcept = default;
    ~ListValue() = default;

    size_t GetSize() const { return entries.size(); }
    // Grows with null entries or drops entries from the end.
    void SetSize(size_t size);
    void Clear() { entries.clear(); }

    // Invalid past the end.
    Type GetType(size_t index) const;
    bool GetBool(size_t index) const;
    int GetInt(size_t index) const;
    double GetDouble(size_t index) const;
    std::string GetString(size_t index) const;
    // The list at the index, or an empty list.
    const ListValue& GetList(size_t index) const;

    // Setting an index past the end grows the list with null entries first.
    void SetNull(size_t index);
    void SetBool(size_t index, bool value);
    void SetInt(size_t index, int value);
    void SetDouble(size_t index, double value);
    void SetString(size_t index, std::string value);
    void SetList(size_t index, ListValue value);

    bool operator==(const ListValue& other) const;

private:
    struct Entry {
        Type type = Type::Null;
        bool boolValue = false;
        int intValue = 0;
        double doubleValue = 0.0;
        std::string stringValue;
        std::unique_ptr<ListValue> listValue;

        Entry() = default;
        Entry(const Entry& other);
        Entry& operator=(const Entry& other);
        Entry(Entry&&) noexcept = default;
        Entry& operator=(Entry&&) noexcept = default;
    };

    Entry& At(size_t index);
    const Entry* Find(size_t index, Type type) const;

    std::vector<Entry> entries;
};
