#pragma once

#include <string>

#include "foundation/Guid.h"

// One item of the filter bar. Key and value are held unescaped; the id lets the page remove it.
struct OVFilterConditionRecord {
    // Key and value go through UnescapeParentheses: "&#40;" and "&#41;" become "(" and ")".
    OVFilterConditionRecord(const std::string& joiner, const std::string& negation, const std::string& key,
                            const std::string& value, const Guid& id);

    std::string joiner;    // empty for the first record, else "AND" or "OR"
    std::string negation;  // "NOT" or empty
    std::string key;
    std::string value;
    Guid id;
};
