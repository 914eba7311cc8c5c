#pragma once

// User templates are files "<name>.xml" in the "CustomTemplates" folder of the application data.
// A name comes from the page, so one rule decides for every reader, writer and remover which
// names stay inside that folder.

#include <string>

// Not empty, not beginning with "." (no "." or ".." step, no hidden file), and without "/", "\",
// ":" or control characters (below 0x20, and 0x7F).
bool IsPlainTemplateName(const std::string& name);
// The template's file, or "" for a name the rule refuses.
std::string CustomTemplateFilePath(const std::string& name);
