/*
 * Holds the property types in one constant map that is built once and shared by both lookups. Find
 * searches it by key word and First takes its smallest key. The pointers and references handed out
 * point into this static map, so callers may keep them while the program runs.
 */
#include "template/OVPropertyType.h"

const std::map<std::string, OVPropertyType>& OVPropertyType::GetTable()
{
    // Built on first use rather than at static initialisation, so that a reader running from
    // another static initialiser still finds it.
    static const std::map<std::string, OVPropertyType> table = [] {
        std::map<std::string, OVPropertyType> rows;
        const OVPropertyType types[] = {
            {kNumber, "number", "Number"},
            {kDecimal, "decimal", "Decimal Number"},
            {kPercentage, "percentage", "Percentage"},
            {kCurrency, "currency", "Currency"},
            {kBoolean, "boolean", "Yes/No"},
            {kMultiText, "multitext", "Multi-line Text"},
            {kRichText, "richtext", "Rich Text"},
            {kText, "text", "Single-line Text"},
            {kList, "list", "List of options"},
        };
        for (const OVPropertyType& type : types) {
            // A key word that is already present is not inserted again, so of two rows with the
            // same word the earlier one stays.
            rows.emplace(type.keyWord, type);
        }
        return rows;
    }();
    return table;
}

const OVPropertyType* OVPropertyType::Find(const std::string& keyWord)
{
    const auto& table = GetTable();
    auto found = table.find(keyWord);
    return found == table.end() ? nullptr : &found->second;
}

const OVPropertyType& OVPropertyType::First()
{
    // The fallback follows from key order, not from the order of the rows above: a new key word
    // such as "amount" would sort before "boolean" and become the type that unknown words read as.
    return GetTable().begin()->second;
}
