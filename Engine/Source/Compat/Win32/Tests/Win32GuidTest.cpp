/*
 * Checks that CoCreateGuid fills every GUID with random bits marked as version 4 with the standard
 * variant, giving 64 distinct values in a row, and that a null output pointer gets E_INVALIDARG.
 */
#include "Win32Guid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

TEST(Win32Guid, CoCreateGuidMarksRandomVersionAndVariant)
{
    std::set<std::string> Seen;
    for (int Index = 0; Index < 64; ++Index)
    {
        GUID Guid;
        // Zeroed first, so a call that left the GUID untouched would repeat the same bytes.
        std::memset(&Guid, 0, sizeof(Guid));
        ASSERT_EQ(CoCreateGuid(&Guid), S_OK);
        EXPECT_EQ(Guid.Data3 & 0xF000, 0x4000);
        EXPECT_EQ(Guid.Data4[0] & 0xC0, 0x80);
        Seen.insert(std::string(reinterpret_cast<const char*>(&Guid), sizeof(Guid)));
    }
    // 122 random bits each: a repeat means the buffer is not being filled.
    EXPECT_EQ(Seen.size(), 64u);
}

TEST(Win32Guid, CoCreateGuidRejectsNull)
{
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}
