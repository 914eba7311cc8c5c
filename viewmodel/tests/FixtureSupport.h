#pragma once

// The test programs' fixture files (they read the program's ORVEL_FIXTURES), and the ids of
// tests/fixtures/deltas_harbour.json.

#include <string>

namespace ViewModelTest {

// The path of a file in the tests' fixtures folder.
inline std::string Fixture(const std::string& name)
{
    return std::string(ORVEL_FIXTURES) + "/" + name;
}

}  // namespace ViewModelTest

namespace HarbourTest {

// Events: A (Landfall) holds A1 (Arrival, which holds A11, Rope) and A2 (Mooring); B (Town) holds
// B1 (Market), which D (Departure) follows; C (Gale) stands alone. Entities: Anna is A's captain,
// Mary D's pilot; lanes are by Person.
inline const std::string kA = "E1000000-0000-4000-8000-000000000001";
inline const std::string kA1 = "E1100000-0000-4000-8000-000000000002";
inline const std::string kA11 = "E1110000-0000-4000-8000-000000000003";
inline const std::string kA2 = "E1200000-0000-4000-8000-000000000004";
inline const std::string kB = "E2000000-0000-4000-8000-000000000005";
inline const std::string kB1 = "E2100000-0000-4000-8000-000000000006";
inline const std::string kC = "E3000000-0000-4000-8000-000000000007";
inline const std::string kD = "E4000000-0000-4000-8000-000000000008";
inline const std::string kAnna = "EE000000-0000-4000-8000-000000000001";
inline const std::string kMary = "EE000000-0000-4000-8000-000000000002";

}  // namespace HarbourTest
