/*
 * Checks that each boolean setting of FArchive is a flag of its own, kept by a copy and cleared by
 * ResetState. It then drives a memory writer through port flags, nested serializing-defaults
 * calls, a cooking target, the editor-only filter and the save-game setting. A table pairs each
 * setting's setter and getter as member-function pointers, so one loop can test every setting
 * against every other. The second test also checks which of these states a forwarding archive
 * takes from the archive it wraps, and that ResetState on the writer clears them all.
 */
#include "Serialization/Archive.h"
#include "Serialization/ArchiveForwarding.h"
#include "Serialization/MemoryArchive.h"

#include <gtest/gtest.h>

namespace
{
    // Minimal cooking target whose only behaviour is a fixed compression method of 1. The second
    // test reads that value back through a forwarding archive to show the same target object was
    // handed on.
    class FTestCookingTarget : public ICookingTarget
    {
    public:
        uint32 GetBaseCompressionMethod() const override { return 1; }
    };

    // One row of the settings table: a label for failure messages, plus the setter and getter of a
    // single flag, called through .* on an archive.
    struct FSetting
    {
        const char* Label;
        void (FArchive::*Set)(bool);
        bool (FArchive::*Get)() const;
    };

    // Every setter here takes a bool and every getter is const, as the member-pointer types of
    // FSetting require; a setting with another signature will not fit into this table.
    const FSetting BoolSettings[] = {
        {"ignore archetype references", &FArchive::SetIgnoreArchetypeRef, &FArchive::IsIgnoringArchetypeRef},
        {"no delta", &FArchive::SetNoDelta, &FArchive::IsNoDelta},
        {"ignore outer references", &FArchive::SetIgnoreOuterRef, &FArchive::IsIgnoringOuterRef},
        {"ignore class references", &FArchive::SetIgnoreClassRef, &FArchive::IsIgnoringClassRef},
        {"allow lazy loading", &FArchive::SetAllowLazyLoading, &FArchive::IsAllowingLazyLoading},
        {"object-reference collector", &FArchive::SetIsObjectReferenceCollector, &FArchive::IsObjectReferenceCollector},
        {"modify weak and strong", &FArchive::SetIsModifyingWeakAndStrongReferences,
         &FArchive::IsModifyingWeakAndStrongReferences},
        {"counting memory", &FArchive::SetIsCountingMemory, &FArchive::IsCountingMemory},
        {"skip bulk data", &FArchive::SetShouldSkipBulkData, &FArchive::ShouldSkipBulkData},
        {"binary property serialization", &FArchive::SetWantBinaryPropertySerialization,
         &FArchive::WantBinaryPropertySerialization},
        {"contains code", &FArchive::SetContainsCode, &FArchive::ContainsCode},
        {"save game", &FArchive::SetIsSaveGame, &FArchive::IsSaveGame},
        {"persistent", &FArchive::SetIsPersistent, &FArchive::IsPersistent},
        {"byte swapping", &FArchive::SetByteSwapping, &FArchive::IsByteSwapping},
    };
}

// Each setting is its own flag: setting one leaves every other clear, a copy keeps it, and
// a reset clears it.
TEST(ArchiveSettings, EachSettingIsIndependentCopiedAndReset)
{
    // A fresh archive for each setting, so the only flag that can be on is the one set in this
    // pass.
    for (const FSetting& Setting : BoolSettings)
    {
        FArchive Ar;
        (Ar.*Setting.Set)(true);
        for (const FSetting& Other : BoolSettings)
        {
            // Compares addresses, not labels, so exactly the entry being set must read true and
            // every other entry must read false.
            EXPECT_EQ((Ar.*Other.Get)(), &Other == &Setting) << Setting.Label << " / " << Other.Label;
        }
        // No single setting may switch on the direction, forced unicode, error or editor-only
        // filter state.
        EXPECT_FALSE(Ar.IsLoading() || Ar.IsSaving() || Ar.IsForcingUnicode() || Ar.HasError()) << Setting.Label;
        EXPECT_FALSE(Ar.IsFilterEditorOnly()) << Setting.Label;
        // The copy constructor must carry the flag, and ResetState afterwards must clear it on the
        // original.
        FArchive Copy(Ar);
        EXPECT_TRUE((Copy.*Setting.Get)()) << Setting.Label;
        Ar.ResetState();
        EXPECT_FALSE((Ar.*Setting.Get)()) << Setting.Label;
    }
}

TEST(ArchiveSettings, WordsPointersAndTheEditorOnlyFilter)
{
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    FTestCookingTarget Target;
    EXPECT_EQ(Writer.GetPortFlags(), 0u);
    EXPECT_FALSE(Writer.IsSerializingDefaults());
    EXPECT_EQ(Writer.GetCookingTarget(), nullptr);
    EXPECT_EQ(Writer.GetCurrentProperty(), nullptr);

    // Two flags are set at once. HasAny needs one of them, and HasAll needs every bit asked for,
    // so asking for an extra bit the writer lacks gives false.
    Writer.SetPortFlags(0x1000 | 0x400000);
    EXPECT_TRUE(Writer.HasAnyPortFlags(0x1000));
    EXPECT_TRUE(Writer.HasAllPortFlags(0x1000 | 0x400000));
    EXPECT_FALSE(Writer.HasAllPortFlags(0x1000 | 0x1));
    // Serializing defaults nests: after two starts and one stop it is still on, and only the
    // second stop turns it off.
    Writer.StartSerializingDefaults();
    Writer.StartSerializingDefaults();
    Writer.StopSerializingDefaults();
    EXPECT_TRUE(Writer.IsSerializingDefaults());
    Writer.StopSerializingDefaults();
    EXPECT_FALSE(Writer.IsSerializingDefaults());
    // Started once more so the forwarding archive below has this state to inherit.
    Writer.StartSerializingDefaults();
    Writer.SetCookingTarget(&Target);
    EXPECT_TRUE(Writer.IsCooking());
    // IsFiltering follows the editor-only filter, and the save-game setting makes the writer a
    // game-state archive.
    Writer.SetFilterEditorOnly(true);
    EXPECT_TRUE(Writer.IsFilterEditorOnly());
    EXPECT_TRUE(Writer.IsFiltering());
    Writer.SetIsSaveGame(true);
    EXPECT_TRUE(Writer.IsGameStateArchive());

    // A forwarding archive starts as a copy: it keeps the words and the target, not the filter.
    FNameAsTextArchive Forward(Writer);
    EXPECT_EQ(Forward.GetPortFlags(), 0x1000u | 0x400000u);
    EXPECT_TRUE(Forward.IsSerializingDefaults());
    EXPECT_EQ(Forward.GetCookingTarget(), &Target);
    EXPECT_EQ(Forward.GetCookingTarget()->GetBaseCompressionMethod(), 1u);
    EXPECT_FALSE(Forward.IsFilterEditorOnly());
    EXPECT_TRUE(Forward.IsGameStateArchive());

    // ResetState returns the writer to the defaults checked at the top: no port flags, no defaults
    // nesting, no cooking target, no filter and no save game.
    Writer.ResetState();
    EXPECT_EQ(Writer.GetPortFlags(), 0u);
    EXPECT_FALSE(Writer.IsSerializingDefaults());
    EXPECT_FALSE(Writer.IsCooking());
    EXPECT_FALSE(Writer.IsFilterEditorOnly());
    EXPECT_FALSE(Writer.IsGameStateArchive());
}
