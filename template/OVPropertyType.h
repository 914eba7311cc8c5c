#pragma once

#include <cstdint>
#include <map>
#include <string>

// The type of a template property: a number that other parts branch on, the key word of files
// and the page, and the name shown to the user. Copied by value wherever a type is stored.
struct OVPropertyType {
    // Codes 0 to 3 are numeric, 4 yes/no, 5 to 7 text, 8 a list of options.
    static constexpr int32_t kNumber = 0;
    static constexpr int32_t kDecimal = 1;
    static constexpr int32_t kPercentage = 2;
    static constexpr int32_t kCurrency = 3;
    static constexpr int32_t kBoolean = 4;
    static constexpr int32_t kMultiText = 5;
    static constexpr int32_t kRichText = 6;
    static constexpr int32_t kText = 7;
    static constexpr int32_t kList = 8;

    int32_t code = kText;
    std::string keyWord;
    std::string displayName;

    // The nine types by key word, in byte order of the key words ("boolean" first).
    static const std::map<std::string, OVPropertyType>& GetTable();
    // Exact, case-sensitive lookup; null for a word that names no type.
    static const OVPropertyType* Find(const std::string& keyWord);
    // The first row of the table: what a missing or unknown key word reads as (Yes/No).
    static const OVPropertyType& First();

    bool operator==(const OVPropertyType& other) const = default;
};
