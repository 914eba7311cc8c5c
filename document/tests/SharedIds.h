#pragma once

// Property, role and type ids that the standard template and several of the tests' templates
// share.

#include "foundation/Guid.h"

namespace SharedIds {

inline const Guid kDate("B327CAD3-1CE1-475E-8F7A-C709D294EF2E");
inline const Guid kSummary("47672450-D415-4E2A-B6B2-769C7F216A90");
inline const Guid kStage("5A1E0000-0000-4000-8000-000000000001");
inline const Guid kPersonRole("CD053561-6E09-4A43-9D2C-A138F5719C9E");
inline const Guid kPersonType("6C857017-8B69-43D5-BD6A-B4A9B0A4A2EF");
inline const Guid kCategoryRole("1B0DEB1A-5DB7-4C01-8B9D-80CC3C95BE66");
inline const Guid kCategoryType("CC77EACA-AC19-4C54-806C-1C879724B069");

}  // namespace SharedIds
