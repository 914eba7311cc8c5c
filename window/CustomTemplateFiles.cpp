#include "window/CustomTemplateFiles.h"

#include "foundation/PlatformServices.h"

bool IsPlainTemplateName(const std::string& name)
{
    if (name.empty() || name[0] == '.')
        return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

std::string CustomTemplateFilePath(const std::string& name)
{
    if (!IsPlainTemplateName(name))
        return std::string();
    return gPlatformServices->GetAppDataPath("CustomTemplates") + "/" + name + ".xml";
}
