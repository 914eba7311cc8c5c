/*
 * Reads gPlatformServices on every call, so services installed later replace the fallback.
 */
#include "model/ModelPlatform.h"

#include "foundation/OVGTKPlatformServices.h"

PlatformServices& ModelPlatform()
{
    static OVGTKPlatformServices fallback;
    return gPlatformServices ? *gPlatformServices : fallback;
}
