#pragma once

// User templates are files "<name>.xml" in the "CustomTemplates" folder of the application data.
// A name comes from the page, so one rule (IsPlainName, foundation/TextUtils.h) decides for every
// reader, writer and remover which names stay inside that folder.

#include <string>

// The template's file, or "" for a name the rule refuses.
std::string CustomTemplateFilePath(const std::string& name);
