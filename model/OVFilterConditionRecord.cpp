/*
 * Builds a filter bar record, keeping joiner, negation and id as given while key and value have
 * their parentheses unescaped.
 */
#include "model/OVFilterConditionRecord.h"

#include "foundation/TextUtils.h"

OVFilterConditionRecord::OVFilterConditionRecord(const std::string& joiner, const std::string& negation,
                                                 const std::string& key, const std::string& value, const Guid& id)
    : joiner(joiner), negation(negation), key(UnescapeParentheses(key)), value(UnescapeParentheses(value)), id(id)
{
}
