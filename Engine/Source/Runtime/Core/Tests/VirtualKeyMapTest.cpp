/*
 * Checks the key tables that FGenericPlatformMisc::BuildPrintableKeyMap and
 * FPlatformMisc::BuildCharacterKeyMap/BuildVirtualKeyMap build into caller-owned parallel arrays
 * of codes and names. Each builder fills entries up to a capacity and returns how many it wrote.
 * FKeyMap supplies zero-filled arrays larger than any capacity asked for, so a test can prove
 * nothing was written past the returned count. The last test installs a custom layout through
 * FScopedTestLayout. It then checks which layout characters get appended after the fixed virtual
 * keys, in what order, and how the capacity cuts them off.
 */
#include "HAL/PlatformMisc.h"
#include "Containers/String.h"
#include "Win32User.h"
#include "Win32UserTest.h"

#include <gtest/gtest.h>

namespace
{
    // Array size of every FKeyMap; the capacities the tests pass (256, 40, 0, 60) never exceed it,
    // so the untouched tail can always be inspected.
    constexpr uint32 MapCapacity = 256;

    // Parallel arrays: Codes[i] and Names[i] describe the same key, and only the first Count slots
    // are meaningful.
    struct FKeyMap
    {
        // Zero-initialised so any slot past Count that reads non-zero must have been written by
        // the builder.
        uint16 Codes[MapCapacity] = {};
        FString Names[MapCapacity];
        uint32 Count = 0;

        // Linear search of the first Count codes only; returns the first matching index, or
        // INDEX_NONE, so a code stored beyond Count counts as absent.
        int32 IndexOfCode(uint16 Code) const
        {
            for (uint32 Index = 0; Index < Count; ++Index)
            {
                if (Codes[Index] == Code)
                {
                    return int32(Index);
                }
            }
            return INDEX_NONE;
        }
    };

    // Compares case-sensitively so an entry named "A" never matches "a".
    bool SameString(const FString& A, const TCHAR* B)
    {
        return A.Equals(FString(B), ESearchCase::CaseSensitive);
    }
}

TEST(VirtualKeyMapTest, PrintableMapSizesAndOrder)
{
    struct FSizeCase
    {
        bool bUpper;
        bool bLower;
        uint32 Capacity;
        uint32 Expected;
    };
    // 88 = 10 digits + 26 upper-case + 26 lower-case + 26 other characters (indices 62 to 87
    // below); dropping one case leaves 62, dropping both leaves 36. A smaller capacity truncates
    // the map, e.g. 40 of the 88.
    const FSizeCase Cases[] = {
        {true, true, MapCapacity, 88},
        {false, false, MapCapacity, 36},
        {true, false, MapCapacity, 62},
        {false, true, MapCapacity, 62},
        {true, true, 40, 40},
        {true, true, 0, 0},
    };
    for (const FSizeCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << Case.bUpper << Case.bLower << " capacity " << Case.Capacity);
        FKeyMap Map;
        Map.Count = FGenericPlatformMisc::BuildPrintableKeyMap(Map.Codes, Map.Names, Case.Capacity, Case.bUpper, Case.bLower);
        EXPECT_EQ(Map.Count, Case.Expected);
        // Nothing is written past the capacity.
        for (uint32 Index = Map.Count; Index < MapCapacity; ++Index)
        {
            ASSERT_EQ(Map.Codes[Index], 0);
            ASSERT_TRUE(Map.Names[Index].IsEmpty());
        }
    }

    FKeyMap Both;
    // Full map with both cases; the entries below pin its order: digits, then A to Z, then a to z,
    // then punctuation and accented letters.
    Both.Count = FGenericPlatformMisc::BuildPrintableKeyMap(Both.Codes, Both.Names, MapCapacity, true, true);
    ASSERT_EQ(Both.Count, 88u);
    struct FEntryCase
    {
        uint32 Index;
        uint16 Code;
        const TCHAR* Name;
    };
    // Lower-case letters carry the same names as their upper-case keys, e.g. 'a' at index 36 is
    // named "A" just like 'A' at index 10.
    const FEntryCase Entries[] = {
        {0, '0', TEXT("Zero")}, {9, '9', TEXT("Nine")}, {10, 'A', TEXT("A")}, {35, 'Z', TEXT("Z")},
        {36, 'a', TEXT("A")}, {61, 'z', TEXT("Z")}, {62, ';', TEXT("Semicolon")}, {68, '`', TEXT("Tilde")},
        {70, '\\', TEXT("Backslash")}, {73, ' ', TEXT("SpaceBar")}, {82, '"', TEXT("Quote")},
        {84, 0x00E0, TEXT("A_AccentGrave")}, {85, 0x00E7, TEXT("C_Cedille")}, {86, 0x00E9, TEXT("E_AccentAigu")},
        {87, 0x00E8, TEXT("E_AccentGrave")},
    };
    for (const FEntryCase& Entry : Entries)
    {
        SCOPED_TRACE(testing::Message() << "entry " << Entry.Index);
        EXPECT_EQ(Both.Codes[Entry.Index], Entry.Code);
        EXPECT_TRUE(SameString(Both.Names[Entry.Index], Entry.Name));
    }

    FKeyMap Windows;
    // The character map has 62 entries, the same count as the printable map with upper case only,
    // and holds 'Q' but not 'q'.
    Windows.Count = FPlatformMisc::BuildCharacterKeyMap(Windows.Codes, Windows.Names, MapCapacity);
    EXPECT_EQ(Windows.Count, 62u);
    EXPECT_NE(Windows.IndexOfCode('Q'), INDEX_NONE);
    EXPECT_EQ(Windows.IndexOfCode('q'), INDEX_NONE);
}

TEST(VirtualKeyMapTest, MissingArraysGiveNothing)
{
    uint16 Codes[4];
    FString Names[4];
    // Either array missing or a zero capacity yields 0 rather than a partial map.
    EXPECT_EQ(FPlatformMisc::BuildVirtualKeyMap(nullptr, Names, 4), 0u);
    EXPECT_EQ(FPlatformMisc::BuildVirtualKeyMap(Codes, nullptr, 4), 0u);
    EXPECT_EQ(FPlatformMisc::BuildVirtualKeyMap(Codes, Names, 0), 0u);
    EXPECT_EQ(FGenericPlatformMisc::BuildPrintableKeyMap(nullptr, nullptr, 4, true, true), 0u);
}

TEST(VirtualKeyMapTest, CapacityOneHoldsTheLeftButton)
{
    uint16 Codes[2] = {0, 0};
    FString Names[2];
    // The virtual map starts with code 0x01 named LeftMouseButton, so a capacity of 1 returns
    // exactly that entry and leaves slot 1 at its zero code and empty name.
    EXPECT_EQ(FPlatformMisc::BuildVirtualKeyMap(Codes, Names, 1), 1u);
    EXPECT_EQ(Codes[0], 0x01);
    EXPECT_TRUE(SameString(Names[0], TEXT("LeftMouseButton")));
    EXPECT_EQ(Codes[1], 0);
    EXPECT_TRUE(Names[1].IsEmpty());
}

namespace
{
    // Installs a keyboard layout for one test and restores the previous one afterwards.
    class FScopedTestLayout
    {
    public:
        // Saves the active layout before installing the test keys; the destructor reinstalls the
        // saved one with no key list. The object must outlive every BuildVirtualKeyMap call that
        // should see the test keys.
        FScopedTestLayout(const Win32Compat::FLayoutKey* Keys, int Count)
            : Previous(GetKeyboardLayout(0))
        {
            Win32Compat::SetKeyboardLayout(reinterpret_cast<HKL>(uintptr_t(0x04070407)), Keys, Count);
        }
        ~FScopedTestLayout()
        {
            Win32Compat::SetKeyboardLayout(Previous, nullptr, 0);
        }

    private:
        HKL Previous;
    };
}

TEST(VirtualKeyMapTest, LayoutCharactersOutsideTheCharacterMapAreAppended)
{
    FKeyMap UsMap;
    // Built before the layout is installed, this is the baseline: 59 fixed entries ending with
    // RightCommand at index 58.
    UsMap.Count = FPlatformMisc::BuildVirtualKeyMap(UsMap.Codes, UsMap.Names, MapCapacity);
    // Every OEM character of the US layout is printable: only the fixed keys remain.
    EXPECT_EQ(UsMap.Count, 59u);
    EXPECT_TRUE(SameString(UsMap.Names[58], TEXT("RightCommand")));

    // 0xBF and 0xE2 both produce '#': the character keeps its first place and the later key.
    const Win32Compat::FLayoutKey Keys[] = {
        {0xBA, WCHAR(0x00DC), WCHAR(0x00DC)},
        {0xBF, WCHAR('#'), WCHAR('\'')},
        {0xDE, WCHAR(0x00C4), WCHAR(0x00C4)},
        {0xE2, WCHAR('#'), WCHAR('>')},
        {0xBB, WCHAR('+'), WCHAR('*')},   // '+' has no key of the printable map either
        {0xBC, WCHAR(','), WCHAR(';')},   // printable: no entry
    };
    // From here to the end of the test the layout above is active.
    FScopedTestLayout Layout(Keys, int(sizeof(Keys) / sizeof(Keys[0])));

    FKeyMap Map;
    Map.Count = FPlatformMisc::BuildVirtualKeyMap(Map.Codes, Map.Names, MapCapacity);
    struct FExtra
    {
        uint16 Code;
        const TCHAR* Name;
    };
    // Asked in the order 0xBA, 0xBF, ..., 0xDE, ..., 0xBB, ..., 0xE2.
    const FExtra Expected[] = {
        {0xBA, TEXT("\u00dc")},
        {0xE2, TEXT("#")},
        {0xDE, TEXT("\u00c4")},
        {0xBB, TEXT("+")},
    };
    // Trace in query order: 0xBA (Ü) takes slot 59, 0xBF ('#') slot 60, 0xDE (Ä) slot 61, 0xBB
    // ('+') slot 62; 0xE2 ('#') finds slot 60 and replaces its code, so the total is 59 + 4.
    ASSERT_EQ(Map.Count, 59u + 4u);
    for (uint32 Index = 0; Index < 4; ++Index)
    {
        SCOPED_TRACE(testing::Message() << "extra " << Index);
        EXPECT_EQ(Map.Codes[59 + Index], Expected[Index].Code);
        EXPECT_TRUE(SameString(Map.Names[59 + Index], Expected[Index].Name));
    }
    // 0xBC produces ',', which the printable map already holds, so it gets no slot.
    EXPECT_EQ(Map.IndexOfCode(0xBC), INDEX_NONE);

    // The capacity cuts the layout part as well.
    FKeyMap Short;
    // Capacity 60 leaves room for one extra, so only the first appended key, 0xBA, fits at index
    // 59.
    Short.Count = FPlatformMisc::BuildVirtualKeyMap(Short.Codes, Short.Names, 60);
    EXPECT_EQ(Short.Count, 60u);
    EXPECT_EQ(Short.Codes[59], 0xBA);
}
