/*
 * Checks how SerializeObjectGuid writes and reads an object's persistent GUID. The record is a
 * 4-byte flag, followed by the 16-byte GUID only when the flag is 1. The fixture makes objects in
 * one temporary package. Its SaveGuid and LoadGuid helpers build that byte layout by hand and feed
 * it back through a memory reader with chosen port flags. The tests cover loading onto the owner,
 * onto a fresh object, and onto an object whose GUID another object already owns, plus dropped
 * GUIDs, play-session remapping, and archives that neither save nor load. Several checks read the
 * global lazy-pointer tag to see whether a load invalidated earlier lookups.
 */
#include "UObject/LazyObjectPtr.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"
#include "Serialization/MemoryArchive.h"

#include <gtest/gtest.h>

namespace
{
    class FObjectGuidTest : public testing::Test
    {
    protected:
        // Starts the object system only if no earlier test did, and processes compiled-in
        // registrations before creating the package every test uses.
        void SetUp() override
        {
            if (!UObjectInitialized())
            {
                StaticUObjectInit();
            }
            ProcessCompiledInRegistrations();
            Package = CreatePackage(nullptr, TEXT("/Temp/ObjectGuidTest"));
            ASSERT_NE(Package, nullptr);
        }

        // Creates an unnamed plain object with no flags under the given outer; passing FName()
        // leaves the choice of name to NewObject.
        UObject* Make(UObject* Outer)
        {
            return NewObject<UObject>(Outer, UObject::StaticClass(), FName(), 0);
        }

        // Writes the layout SerializeObjectGuid produces when saving: a uint32 flag (1 valid, 0
        // not) and, only when valid, the GUID. A valid record is therefore 4 + 16 = 20 bytes and
        // an invalid one 4. The local copies exist because the archive operators take non-const
        // references.
        static TArray<uint8> SaveGuid(bool bValid, const FGuid& Guid)
        {
            TArray<uint8> Bytes;
            FMemoryWriter Writer(Bytes);
            uint32 Flag = bValid ? 1u : 0u;
            FGuid Copy = Guid;
            Writer << Flag;
            if (bValid)
            {
                Writer << Copy;
            }
            return Bytes;
        }

        // Reads the record back onto Object. PortFlags lets a case present the load as a
        // duplication or a play-session duplication, which decides whether the GUID is kept.
        static void LoadGuid(UObject* Object, TArray<uint8>& Bytes, uint32 PortFlags = 0)
        {
            FMemoryReader Reader(Bytes);
            Reader.SetPortFlags(PortFlags);
            SerializeObjectGuid(Object, Reader);
        }

        UPackage* Package = nullptr;
    };
}

TEST_F(FObjectGuidTest, SavedGuidLoadsOntoAnObjectWithoutOne)
{
    UObject* Source = Make(Package);
    // ObtainForObject assigns a GUID on first use; the repeated call must return that same GUID
    // rather than mint another.
    const FPersistentObjectGuid Guid = FPersistentObjectGuid::ObtainForObject(Source);
    ASSERT_TRUE(Guid.IsValid());
    EXPECT_EQ(FPersistentObjectGuid::ObtainForObject(Source), Guid);

    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    SerializeObjectGuid(Source, Writer);
    // A valid GUID serializes as the 4-byte flag followed by the 16-byte GUID.
    ASSERT_EQ(Bytes.Num(), 4 + 16);

    // The same bytes loaded onto their owner change nothing.
    const int32 TagBefore = FLazyObjectPtr::GetCurrentTag();
    LoadGuid(Source, Bytes);
    EXPECT_EQ(FPersistentObjectGuid(Source), Guid);
    EXPECT_EQ(FLazyObjectPtr::GetCurrentTag(), TagBefore);

    // A GUID nobody owns is taken as stored, and lazy pointers get another try. (A fresh one:
    // an object of an earlier run still holds the one it took.)
    const FGuid Stored = FGuid::NewGuid();
    TArray<uint8> Free = SaveGuid(true, Stored);
    UObject* Target = Make(Package);
    LoadGuid(Target, Free);
    EXPECT_EQ(FPersistentObjectGuid(Target).Guid, Stored);
    EXPECT_EQ(FPersistentObjectGuid(Stored).FindTarget(), Target);
    // The tag rising by exactly one shows a single invalidation for the newly bound GUID, while
    // loading onto the owner earlier left it unchanged.
    EXPECT_EQ(FLazyObjectPtr::GetCurrentTag(), TagBefore + 1);

    // An object without a GUID saves only the flag; loading it leaves the object without one.
    UObject* Plain = Make(Package);
    TArray<uint8> NoGuid;
    FMemoryWriter PlainWriter(NoGuid);
    SerializeObjectGuid(Plain, PlainWriter);
    EXPECT_EQ(NoGuid.Num(), 4);
    UObject* Other = Make(Package);
    LoadGuid(Other, NoGuid);
    EXPECT_FALSE(FPersistentObjectGuid(Other).IsValid());
}

// When the stored GUID already belongs to a live object, the loaded object gets a new valid GUID
// and the owner keeps its own, so each GUID still finds exactly one object.
TEST_F(FObjectGuidTest, GuidOwnedByAnotherObjectGivesAFreshOne)
{
    UObject* Owner = Make(Package);
    const FPersistentObjectGuid OwnerGuid = FPersistentObjectGuid::ObtainForObject(Owner);
    TArray<uint8> Bytes = SaveGuid(true, OwnerGuid.Guid);

    UObject* Loaded = Make(Package);
    LoadGuid(Loaded, Bytes);
    const FPersistentObjectGuid LoadedGuid(Loaded);
    EXPECT_TRUE(LoadedGuid.IsValid());
    EXPECT_NE(LoadedGuid, OwnerGuid);
    EXPECT_EQ(FPersistentObjectGuid(Owner), OwnerGuid);
    EXPECT_EQ(OwnerGuid.FindTarget(), Owner);
    EXPECT_EQ(LoadedGuid.FindTarget(), Loaded);
}

TEST_F(FObjectGuidTest, DroppedGuidsKeepNoAnnotation)
{
    UPackage* Dropping = CreatePackage(nullptr, TEXT("/Temp/ObjectGuidTestDropping"));
    // Objects in this package have their loaded GUIDs dropped, which the first case checks.
    Dropping->SetPackageFlags(PackageFlag_DropObjectGuids);
    struct FCase
    {
        const char* Label;
        bool bDroppingPackage;
        uint32 PortFlags;
        bool bKeepsGuid;
    };
    // Each case pairs an outer and port flags with whether the GUID survives: duplication drops
    // it, duplication with the play flag added keeps it, and a plain load keeps it.
    const FCase Cases[] = {
        {"package flag 0x20", true, 0, false},
        {"duplication", false, 0x1000, false},
        {"duplication for play", false, 0x1000 | 0x400000, true},
        {"plain load", false, 0, true},
    };
    for (const FCase& Case : Cases)
    {
        // A fresh GUID per case keeps one case's binding from satisfying the next case's
        // FindTarget check.
        const FGuid Stored = FGuid::NewGuid();
        TArray<uint8> Bytes = SaveGuid(true, Stored);
        UObject* Object = Make(Case.bDroppingPackage ? static_cast<UObject*>(Dropping) : static_cast<UObject*>(Package));
        LoadGuid(Object, Bytes, Case.PortFlags);
        EXPECT_EQ(FPersistentObjectGuid(Object).IsValid(), Case.bKeepsGuid) << Case.Label;
        // Checking FindTarget as well as IsValid shows that a dropped GUID leaves no mapping from
        // the GUID to the object.
        EXPECT_EQ(FPersistentObjectGuid(Stored).FindTarget() == Object, Case.bKeepsGuid) << Case.Label;
    }
}

TEST_F(FObjectGuidTest, PlaySessionDuplicationWritesOneRemappedGuidPerInstance)
{
    UObject* Source = Make(Package);
    const FPersistentObjectGuid Guid = FPersistentObjectGuid::ObtainForObject(Source);
    // Before any play-session save for this object, remapping returns the GUID unchanged.
    EXPECT_EQ(Guid.RemapForPlaySession(), Guid);

    const int32 SavedId = GPlayInEditorID;
    // Saving with the play port flag under this instance ID writes a remapped GUID and records it
    // for the instance.
    GPlayInEditorID = 13;
    auto SaveForPlay = [&]() {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        Writer.SetPortFlags(0x400000);
        SerializeObjectGuid(Source, Writer);
        FMemoryReader Reader(Bytes);
        uint32 Flag = 0;
        FGuid Written;
        // Reads the record back to see which GUID was written, as opposed to the one the object
        // holds.
        Reader << Flag << Written;
        EXPECT_EQ(Flag, 1u);
        return Written;
    };
    const FGuid First = SaveForPlay();
    EXPECT_NE(First, Guid.Guid);
    // A second save must reuse the recorded remap rather than create another.
    EXPECT_EQ(SaveForPlay(), First);
    EXPECT_EQ(Guid.RemapForPlaySession().Guid, First);
    // Instance 3 shares the table of instance 13; instance 4 has its own.
    GPlayInEditorID = 3;
    EXPECT_EQ(Guid.RemapForPlaySession().Guid, First);
    GPlayInEditorID = 4;
    EXPECT_EQ(Guid.RemapForPlaySession(), Guid);
    // Restores the global so later tests see the original instance ID.
    GPlayInEditorID = SavedId;
}

// With saving turned off the writer gets nothing. Counting memory alone still makes
// SerializeObjectGuid write the full record.
TEST_F(FObjectGuidTest, ArchivesThatNeitherSaveNorLoadTransferNothing)
{
    UObject* Source = Make(Package);
    FPersistentObjectGuid::ObtainForObject(Source);
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Writer.SetIsSaving(false);
    SerializeObjectGuid(Source, Writer);
    EXPECT_EQ(Bytes.Num(), 0);
    Writer.SetIsCountingMemory(true);
    SerializeObjectGuid(Source, Writer);
    // 4-byte flag plus 16-byte GUID.
    EXPECT_EQ(Bytes.Num(), 20);
}
