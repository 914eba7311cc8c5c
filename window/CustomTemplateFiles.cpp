/*
 * Checks a template name before joining it to the folder path; a refused name yields "".
 */
#include "window/CustomTemplateFiles.h"

#include "foundation/PlatformServices.h"
#include "foundation/TextUtils.h"

std::string CustomTemplateFilePath(const std::string& name)
{
    if (!IsPlainName(name))
        return std::string();
    return gPlatformServices->GetAppDataPath("CustomTemplates") + "/" + name + ".xml";
}
