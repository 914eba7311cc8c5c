/*
 * Stores typed values in a vector of entries, each with a type tag that says which of its fields
 * counts. Typed reads go through Find, which yields an entry only when index and tag both match,
 * and the getters turn a miss into an empty value. Writes go through At, which grows the list and
 * resets the entry before the setter fills in tag and value. Nested lists are owned by their
 * entry, so copying a list copies the whole tree.
 */
#include "host/ListValue.h"

ListValue::Entry::Entry(const Entry& other)
    : type(other.type),
      boolValue(other.boolValue),
      intValue(other.intValue),
      doubleValue(other.doubleValue),
      stringValue(other.stringValue),
      listValue(other.listValue ? std::make_unique<ListValue>(*other.listValue) : nullptr)
{
}

ListValue::Entry& ListValue::Entry::operator=(const Entry& other)
{
    // The temporary selects the move assignment, so this does not call itself. The copy is
    // complete before the old value is released.
    if (this != &other)
        *this = Entry(other);
    return *this;
}

ListValue::ListValue(const ListValue& other) = default;

ListValue& ListValue::operator=(const ListValue& other) = default;

void ListValue::SetSize(size_t size)
{
    entries.resize(size);
}

ListValue::Type ListValue::GetType(size_t index) const
{
    // Invalid is only reported, never stored: a fresh entry is Null.
    return index < entries.size() ? entries[index].type : Type::Invalid;
}

const ListValue::Entry* ListValue::Find(size_t index, Type type) const
{
    if (index >= entries.size() || entries[index].type != type)
        return nullptr;
    return &entries[index];
}

bool ListValue::GetBool(size_t index) const
{
    const Entry* entry = Find(index, Type::Bool);
    return entry ? entry->boolValue : false;
}

int ListValue::GetInt(size_t index) const
{
    const Entry* entry = Find(index, Type::Int);
    return entry ? entry->intValue : 0;
}

double ListValue::GetDouble(size_t index) const
{
    if (const Entry* entry = Find(index, Type::Double))
        return entry->doubleValue;
    // The widening goes one way: GetInt on a stored 2.0 gives 0.
    if (const Entry* entry = Find(index, Type::Int))
        return entry->intValue;
    return 0.0;
}

std::string ListValue::GetString(size_t index) const
{
    const Entry* entry = Find(index, Type::String);
    return entry ? entry->stringValue : std::string();
}

const ListValue& ListValue::GetList(size_t index) const
{
    // Static, so the returned reference outlives the call. A reference to a real entry lasts only
    // until that entry is changed or the vector reallocates.
    static const ListValue kEmpty;
    const Entry* entry = Find(index, Type::List);
    // The pointer is set whenever the tag is List, because SetList stores both together.
    return entry ? *entry->listValue : kEmpty;
}

ListValue::Entry& ListValue::At(size_t index)
{
    // Writing index 3 of an empty list makes four entries, with 0 to 2 left null.
    if (index >= entries.size())
        entries.resize(index + 1);
    // Drops the earlier value whatever its type, and leaves the null entry that SetNull needs.
    entries[index] = Entry();
    return entries[index];
}

void ListValue::SetNull(size_t index)
{
    At(index);
}

void ListValue::SetBool(size_t index, bool value)
{
    Entry& entry = At(index);
    entry.type = Type::Bool;
    entry.boolValue = value;
}

void ListValue::SetInt(size_t index, int value)
{
    Entry& entry = At(index);
    entry.type = Type::Int;
    entry.intValue = value;
}

void ListValue::SetDouble(size_t index, double value)
{
    Entry& entry = At(index);
    entry.type = Type::Double;
    entry.doubleValue = value;
}

void ListValue::SetString(size_t index, std::string value)
{
    Entry& entry = At(index);
    entry.type = Type::String;
    entry.stringValue = std::move(value);
}

void ListValue::SetList(size_t index, ListValue value)
{
    // Built before the entry is replaced: the value may be a copy of this list's own entry.
    auto list = std::make_unique<ListValue>(std::move(value));
    Entry& entry = At(index);
    entry.type = Type::List;
    entry.listValue = std::move(list);
}

bool ListValue::operator==(const ListValue& other) const
{
    if (entries.size() != other.entries.size())
        return false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& a = entries[i];
        const Entry& b = other.entries[i];
        // Tags must match exactly: int 2 and double 2.0 are unequal, though GetDouble reads both
        // as 2.0.
        if (a.type != b.type)
            return false;
        switch (a.type) {
            case Type::Bool:
                if (a.boolValue != b.boolValue)
                    return false;
                break;
            case Type::Int:
                if (a.intValue != b.intValue)
                    return false;
                break;
            case Type::Double:
                // NaN equals NaN here: two lists that carried the same values compare equal.
                if (!(a.doubleValue == b.doubleValue) &&
                    !(a.doubleValue != a.doubleValue && b.doubleValue != b.doubleValue))
                    return false;
                break;
            case Type::String:
                if (a.stringValue != b.stringValue)
                    return false;
                break;
            case Type::List:
                if (!(*a.listValue == *b.listValue))
                    return false;
                break;
            // Null entries carry no value, so equal tags are enough.
            default:
                break;
        }
    }
    return true;
}
