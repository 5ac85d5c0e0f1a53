// Custom versions: registration counts, archive look-ups before and after a reset, and the
// stored formats of a version set.
#include "CoreTestHelpers.h"

#include "Serialization/CustomVersion.h"
#include "Serialization/MemoryArchive.h"

#include <gtest/gtest.h>

namespace
{
    // Keys of these tests only, so other registrations never interfere.
    constexpr FGuid KeyA(0xC0DE0001u, 0x11111111u, 0x22222222u, 0x33333333u);
    constexpr FGuid KeyB(0xC0DE0002u, 0x11111111u, 0x22222222u, 0x33333333u);
}

TEST(CustomVersion, RegistrationsAreCounted)
{
    // KeyA starts unregistered; its entry exists only while a registration object for it is alive.
    EXPECT_EQ(FNamedVersionRegistry::Find(KeyA), nullptr);
    {
        FNamedVersionRegistration First(KeyA, 3, TEXT("CustomVersionTestA"));
        const FNamedVersion* Entry = FNamedVersionRegistry::Find(KeyA);
        ASSERT_NE(Entry, nullptr);
        EXPECT_EQ(Entry->Version, 3);
        EXPECT_EQ(Entry->RegistrationCount, 1);
        {
            // A second registration of the same key takes over the version and friendly name and
            // raises the count to 2.
            FNamedVersionRegistration Second(KeyA, 4, TEXT("CustomVersionTestA2"));
            Entry = FNamedVersionRegistry::Find(KeyA);
            EXPECT_EQ(Entry->Version, 4);
            EXPECT_EQ(Entry->RegistrationCount, 2);
            EXPECT_TEXT_EQ(Entry->FriendlyName, FString(TEXT("CustomVersionTestA2")));
        }
        // Destroying Second drops the count back to 1 but keeps the entry.
        Entry = FNamedVersionRegistry::Find(KeyA);
        ASSERT_NE(Entry, nullptr);
        EXPECT_EQ(Entry->RegistrationCount, 1);
    }
    // Destroying the last registration removes the entry.
    EXPECT_EQ(FNamedVersionRegistry::Find(KeyA), nullptr);

    // UnusedCustomVersionKey is found with version 0 even though nothing here registers it.
    const FNamedVersion* Unused = FNamedVersionRegistry::Find(UnusedCustomVersionKey);
    ASSERT_NE(Unused, nullptr);
    EXPECT_EQ(Unused->Version, 0);
    EXPECT_TEXT_EQ(Unused->FriendlyName, FString(TEXT("Unused custom version")));
}

TEST(CustomVersion, ArchiveLookups)
{
    FNamedVersionRegistration Registration(KeyA, 7, TEXT("CustomVersionTestA"));

    TArray<uint8> Data;
    FMemoryWriter Writer(Data);
    EXPECT_EQ(Writer.FormatVersionOf(KeyA), -1) << "a saving archive starts empty";
    // The unused key reports 0 rather than -1 even before any declaration.
    EXPECT_EQ(Writer.FormatVersionOf(UnusedCustomVersionKey), 0);
    // Declaring KeyA copies its registered version 7 into the writer's set.
    Writer.DeclareFormatVersion(KeyA);
    EXPECT_EQ(Writer.FormatVersionOf(KeyA), 7);
    Writer.DeclareFormatVersion(UnusedCustomVersionKey);
    EXPECT_EQ(Writer.GetFormatVersions().Num(), 1) << "the unused key is never stored";

    FMemoryReader Reader(Data);
    EXPECT_EQ(Reader.FormatVersionOf(KeyA), 7) << "a loading archive starts from the registry";
    // KeyB is not registered, so the reader has nothing to start from and reports -1.
    EXPECT_EQ(Reader.FormatVersionOf(KeyB), -1);
    Reader.DeclareFormatVersion(KeyA);

    FNamedVersionSet Stored;
    Stored.SetVersion(KeyA, 2, TEXT("Older"));
    // Replacing the set with stored versions overrides the registry's 7 with the stored 2.
    Reader.ReplaceFormatVersions(Stored);
    EXPECT_EQ(Reader.FormatVersionOf(KeyA), 2);
    Reader.MarkFormatVersionsForReset();
    EXPECT_EQ(Reader.FormatVersionOf(KeyA), 7) << "a reset rebuilds the set from the registry";
}

TEST(CustomVersion, SetUpdatesAndCopies)
{
    FNamedVersionSet Set;
    Set.SetVersion(KeyA, 1, TEXT("A"));
    Set.SetVersion(KeyB, 2, TEXT("B"));
    // Setting KeyA again overwrites its version and name in place, so the count stays at 2; the
    // unused key on the next line is not stored at all.
    Set.SetVersion(KeyA, 5, TEXT("A5"));
    Set.SetVersion(UnusedCustomVersionKey, 9, TEXT("ignored"));
    ASSERT_EQ(Set.Num(), 2);
    EXPECT_EQ(Set.GetVersion(KeyA)->Version, 5);
    EXPECT_TEXT_EQ(Set.GetVersion(KeyA)->FriendlyName, FString(TEXT("A5")));
    // Although it is not stored, the unused key still yields an entry with version 0.
    EXPECT_EQ(Set.GetVersion(UnusedCustomVersionKey)->Version, 0);

    FNamedVersionSet Copy;
    Copy.SetVersion(FGuid(1, 2, 3, 4), 1, TEXT("gone"));
    // Assignment replaces the whole contents, dropping the entry Copy held before.
    Copy = Set;
    EXPECT_EQ(Copy.Num(), 2);
    EXPECT_EQ(Copy.GetVersion(FGuid(1, 2, 3, 4)), nullptr);
    Set.SetVersion(KeyB, 8, TEXT("B8"));
    EXPECT_EQ(Copy.GetVersion(KeyB)->Version, 2) << "copies are independent";
}

TEST(CustomVersion, StoredFormats)
{
    FNamedVersionSet Set;
    Set.SetVersion(FGuid(1, 2, 3, 4), 6, TEXT("Fmt"));
    TArray<uint8> Data;
    FMemoryWriter Writer(Data);
    Set.Serialize(Writer);
    // Little-endian layout: entry count 1, the four 32-bit parts of the key, version 6, then the
    // name as length 4 (counting the terminator) followed by 'Fmt' and a zero byte, 32 bytes in
    // all.
    const uint8 Expected[] = { 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 6, 0, 0, 0, 4, 0, 0, 0, 'F', 'm', 't', 0 };
    ASSERT_EQ(Data.Num(), int32(sizeof(Expected)));
    EXPECT_EQ(__builtin_memcmp(Data.GetData(), Expected, sizeof(Expected)), 0);

    FNamedVersionSet Loaded;
    // Loading replaces what the set held: this KeyA entry is gone afterwards and only the loaded
    // entry remains.
    Loaded.SetVersion(KeyA, 1, TEXT("replaced"));
    FMemoryReader Reader(Data);
    Loaded.Serialize(Reader);
    EXPECT_FALSE(Reader.HasError());
    ASSERT_EQ(Loaded.Num(), 1);
    EXPECT_EQ(Loaded.GetVersion(FGuid(1, 2, 3, 4))->Version, 6);

    // Legacy: count, then tag and version per entry, appended to the set.
    TArray<uint8> Legacy;
    FMemoryWriter LegacyWriter(Legacy);
    int32 Count = 2;
    // Each legacy entry is a 32-bit tag followed by its version.
    uint32 Tag1 = 17, Tag2 = 99;
    int32 Version1 = 3, Version2 = 4;
    LegacyWriter << Count << Tag1 << Version1 << Tag2 << Version2;
    FMemoryReader LegacyReader(Legacy);
    // The legacy flag reads the old layout and appends to the set, so 1 loaded entry plus 2 legacy
    // entries make 3.
    Loaded.Serialize(LegacyReader, true);
    EXPECT_FALSE(LegacyReader.HasError());
    ASSERT_EQ(Loaded.Num(), 3);
    // A legacy tag becomes the last part of an otherwise zero key, so tag 99 is found as FGuid(0,
    // 0, 0, 99) with a generated friendly name.
    const FNamedVersion* Old = Loaded.GetVersion(FGuid(0, 0, 0, 99));
    ASSERT_NE(Old, nullptr);
    EXPECT_EQ(Old->Version, 4);
    EXPECT_TEXT_EQ(Old->FriendlyName, FString(TEXT("Old enum-based tag: 99")));
}

TEST(CustomVersion, DamagedCountsAreErrors)
{
    struct FCase
    {
        const char* Label;
        int32 Count;
        bool bLegacy;
    };
    // Each case writes the count and then 8 filler bytes. The cases are a negative count, a count
    // no 12-byte buffer can hold, 1000 legacy entries of 8 bytes each, and one entry whose key
    // alone needs 16 bytes.
    const FCase Cases[] = {
        { "negative", -1, false },
        { "more entries than bytes", 0x7FFFFFFF, false },
        { "legacy, more entries than bytes", 1000, true },
        { "one entry, truncated", 1, false },
    };
    for (const FCase& C : Cases)
    {
        TArray<uint8> Data;
        FMemoryWriter Writer(Data);
        int32 Count = C.Count;
        Writer << Count;
        uint32 Filler = 0;
        Writer << Filler << Filler;
        FMemoryReader Reader(Data);
        FNamedVersionSet Set;
        Set.Serialize(Reader, C.bLegacy);
        EXPECT_TRUE(Reader.HasError()) << C.Label;
        // A failed load leaves the set empty instead of keeping a partial read.
        EXPECT_EQ(Set.Num(), 0) << C.Label;
    }
}
