#include "foundation/HeapSettings.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace {

constexpr size_t kMB = size_t{1} << 20;
// All room together may come to 1.875 GiB.
constexpr size_t kLimit = 1920 * kMB;

// The room added for an operation: what the heap holds free counts, whole 2 MB pages, nothing
// under 32 MB, and never past the limit on all room, however large the request.
TEST(HeapSettings, RoomAddedIsWhatTheHeapLacksUpToTheLimit)
{
    struct Case {
        const char* name;
        size_t bytes;
        size_t freeBytes;
        size_t offered;
        size_t expected;
    };
    const Case cases[] = {
        {"nothing free, nothing offered", 300 * kMB, 0, 0, 300 * kMB},
        {"rounded up to whole huge pages", 100 * kMB + 1, 0, 0, 102 * kMB},
        {"free blocks count", 300 * kMB, 100 * kMB, 0, 200 * kMB},
        {"enough free: nothing", 300 * kMB, 300 * kMB, 0, 0},
        {"more than enough free: nothing", 300 * kMB, 900 * kMB, 500 * kMB, 0},
        {"too little lacking to be worth it", 300 * kMB, 270 * kMB, 0, 0},
        {"the smallest room", 300 * kMB, 268 * kMB, 0, 32 * kMB},
        {"offered before does not count as free", 300 * kMB, 0, 1000 * kMB, 300 * kMB},
        {"capped by what is left under the limit", 300 * kMB, 0, kLimit - 40 * kMB, 40 * kMB},
        {"too little left under the limit", 300 * kMB, 0, kLimit - 30 * kMB, 0},
        {"the limit reached", 300 * kMB, 0, kLimit, 0},
        {"one request is capped", 5000 * kMB, 0, 0, kLimit},
        {"the largest request does not wrap", SIZE_MAX, 0, 0, kLimit},
        {"the largest request after some room", SIZE_MAX, 10 * kMB, 1000 * kMB, kLimit - 1000 * kMB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HeapRoomToAdd(c.bytes, c.freeBytes, c.offered), c.expected);
    }
}

}  // namespace
