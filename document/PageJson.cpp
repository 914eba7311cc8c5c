/*
 * Turns the value into text first, then encodes that whole text, closing line feed included.
 */
#include "document/PageJson.h"

#include "foundation/TextUtils.h"
#include "viewmodel/CompactJsonWriter.h"

std::string PageJsonBase64(const Json::Value& value)
{
    return Base64Encode(CompactJsonWriter().Write(value));
}
