/*
 * Exercises the object hash tables behind name and outer lookups. The tests cover finding objects
 * by name, outer or dotted path, telling apart names whose hash keys collide, and removing and
 * restoring entries by renaming. They also cover collecting inners by outer and by class, and
 * hiding async-loading or unreachable objects. The fixture only makes sure the object system is up
 * and registrations are processed; each test builds its own packages and objects with
 * ConstructObject. SetNameAndOuter with an empty name unhashes an object, and renaming back with a
 * null outer rehashes it under its existing outer. Several tests rely on that to take objects out
 * of chains and put them back.
 */
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

namespace
{
class ObjectHashTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
    }

    // Builds a plain object with the given name under Outer; every test gives names that are
    // unique under their outer.
    static UObject* MakeObject(UObject* Outer, const TCHAR* Name)
    {
        return ConstructObject(UObject::StaticClass(), Outer, FName(Name));
    }
};
}

TEST_F(ObjectHashTest, DottedNamesWithoutOuterNeedAnyPackage)
{
    UPackage* Package = GetOrCreatePackage(nullptr, TEXT("/Game/HashPkg"));
    UObject* Thing = MakeObject(Package, TEXT("Thing"));

    // As the test name says, a dotted path with no outer is found only when the last argument is
    // true. The next line shows the match also ignores case.
    EXPECT_EQ(StaticFindObjectFast(nullptr, nullptr, FName(TEXT("/Game/HashPkg.Thing")), false, false), nullptr);
    EXPECT_EQ(StaticFindObjectFast(nullptr, nullptr, FName(TEXT("/Game/HashPkg.Thing")), false, true), Thing);
    EXPECT_EQ(StaticFindObjectFast(nullptr, nullptr, FName(TEXT("/GAME/HASHPKG.THING")), false, true), Thing);
    EXPECT_EQ(StaticFindObject(nullptr, Package, TEXT("Thing")), Thing);
    EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Game/HashPkg.Thing")), Thing);
    // ANY_PACKAGE passed as the outer behaves like a null outer when the name is a full path.
    EXPECT_EQ(StaticFindObject(nullptr, reinterpret_cast<UObject*>(ANY_PACKAGE), TEXT("/Game/HashPkg.Thing")), Thing);

    // The split is at whichever of ':' and '.' comes last.
    UObject* Sub = MakeObject(Thing, TEXT("Sub"));
    // The path is split at the colon, so Sub is looked for under the object named by the part
    // before it.
    EXPECT_EQ(StaticFindObjectFast(nullptr, nullptr, FName(TEXT("/Game/HashPkg.Thing:Sub")), false, true), Sub);
    EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Game/HashPkg.Thing:Sub")), Sub);
    // Path matching here ignores case too.
    EXPECT_EQ(FindObjectByPathName(nullptr, FName(TEXT("Sub")), TEXT("/game/hashpkg.thing:sub"), false, RF_NoFlags), Sub);
}

TEST_F(ObjectHashTest, CollidingKeysAreStillTellingNamesApart)
{
    UPackage* Package = GetOrCreatePackage(nullptr, TEXT("/Game/CollidePkg"));
    // Same comparison index, numbers chosen so that the XOR gives the same 20-bit key.
    const FName Base(TEXT("Collide"));
    // The numbers 0x00001 and 0x100001 differ only in bit 20, which a 20-bit key drops, so both
    // names hash to one key.
    const FName A(TEXT("Collide"), 0x00001);
    const FName B(TEXT("Collide"), 0x100001);
    ASSERT_EQ(GetObjectNameHashKey(A), GetObjectNameHashKey(B));
    UObject* ObjectA = ConstructObject(UObject::StaticClass(), Package, A);
    UObject* ObjectB = ConstructObject(UObject::StaticClass(), Package, B);
    // Both objects sit in the same bucket, so each lookup must compare the full names and not just
    // the keys.
    EXPECT_EQ(StaticFindObjectFast(nullptr, Package, A), ObjectA);
    EXPECT_EQ(StaticFindObjectFast(nullptr, Package, B), ObjectB);
    // The base name, with number 0, shares the comparison index but is a different name, so
    // nothing is found.
    EXPECT_EQ(StaticFindObjectFast(nullptr, Package, Base), nullptr);
}

TEST_F(ObjectHashTest, RenameToNoneUnhashesAndRenameBackRestores)
{
    UPackage* Package = GetOrCreatePackage(nullptr, TEXT("/Game/RenamePkg"));
    UObject* Object = MakeObject(Package, TEXT("Renamed"));
    // An empty name with a null outer takes the object out of both the name hash and its outer's
    // inner list, as the next checks show.
    SetNameAndOuter(Object, FName(), nullptr);
    EXPECT_EQ(StaticFindObjectFast(nullptr, Package, FName(TEXT("Renamed"))), nullptr);
    TArray<UObject*> Inners;
    CollectObjectsWithOuter(Package, Inners, false);
    EXPECT_EQ(Inners.Find(Object), INDEX_NONE);

    // Renaming back with a null outer keeps the object's existing outer and hashes it again.
    SetNameAndOuter(Object, FName(TEXT("Renamed")), nullptr);
    EXPECT_EQ(Object->GetOuter(), Package);
    EXPECT_EQ(StaticFindObjectFast(nullptr, Package, FName(TEXT("Renamed"))), Object);
}

TEST_F(ObjectHashTest, UnhashingFromTheMiddleOfLongChainsKeepsTheRest)
{
    // 40 holders in one package, each with an inner of the same name: the inners share one
    // name key, the holders one outer. Objects leave from the front, middle and end of both.
    static int32 Run = 0;
    // A new package name each run, because objects from earlier runs stay hashed and would
    // otherwise share these names.
    UPackage* Package = GetOrCreatePackage(nullptr, *FString::Printf(TEXT("/Game/ChainPkg%d"), ++Run));
    constexpr int32 Count = 40;
    UObject* Holders[Count];
    UObject* Inners[Count];
    for (int32 Index = 0; Index < Count; ++Index)
    {
        Holders[Index] = MakeObject(Package, *FString::Printf(TEXT("Holder%d"), Index));
        Inners[Index] = MakeObject(Holders[Index], TEXT("Shared"));
    }
    // Inners leave at 0, 39 and every index with remainder 1 mod 3 (1, 4, 7 and so on), 15 in all.
    // Holders leave at 39 and every index with remainder 2 mod 4 (2, 6, 10 and so on), 11 in all.
    auto IsInnerGone = [](int32 Index) { return Index % 3 == 1 || Index == 0 || Index == Count - 1; };
    auto IsHolderGone = [](int32 Index) { return Index % 4 == 2 || Index == Count - 1; };
    // Out of creation order: 7 and 40 are coprime, so every index comes up once.
    for (int32 Step = 0; Step < Count; ++Step)
    {
        // Step 1 gives 7, and step 6 gives 42 % 40 = 2, so the 40 steps visit 40 distinct indices.
        const int32 Index = Step * 7 % Count;
        if (IsInnerGone(Index))
        {
            SetNameAndOuter(Inners[Index], FName(), nullptr);
        }
    }
    // Holders are unhashed after the inners and in creation order, a different order from the
    // inners.
    for (int32 Index = 0; Index < Count; ++Index)
    {
        if (IsHolderGone(Index))
        {
            SetNameAndOuter(Holders[Index], FName(), nullptr);
        }
    }

    // Each object is expected hashed when restored, otherwise only where the predicates keep it.
    // The check covers name lookup under each holder, full-path lookup with no outer, and the
    // inner lists of the package and of each holder.
    auto Check = [&](bool bRestored) {
        TArray<UObject*> InPackage;
        CollectObjectsWithOuter(Package, InPackage, false);
        for (int32 Index = 0; Index < Count; ++Index)
        {
            const bool bInnerHashed = bRestored || !IsInnerGone(Index);
            const bool bHolderHashed = bRestored || !IsHolderGone(Index);
            EXPECT_EQ(StaticFindObjectFast(nullptr, Holders[Index], FName(TEXT("Shared"))), bInnerHashed ? Inners[Index] : nullptr) << Index;
            if (bHolderHashed)
            {
                // Without an outer the look-up walks the one chain all the inners share.
                const FName Path(*Inners[Index]->GetPathName());
                EXPECT_EQ(StaticFindObjectFast(nullptr, nullptr, Path, false, true), bInnerHashed ? Inners[Index] : nullptr) << Index;
            }
            EXPECT_EQ(InPackage.Find(Holders[Index]) != INDEX_NONE, bHolderHashed) << Index;
            TArray<UObject*> InHolder;
            CollectObjectsWithOuter(Holders[Index], InHolder, false);
            EXPECT_EQ(InHolder.Num(), bInnerHashed ? 1 : 0) << Index;
        }
        // The package lists only holders still hashed: 40 after restoring, and 40 - 11 = 29
        // before.
        int32 Expected = 0;
        for (int32 Index = 0; Index < Count; ++Index)
        {
            Expected += (bRestored || !IsHolderGone(Index)) ? 1 : 0;
        }
        EXPECT_EQ(InPackage.Num(), Expected);
    };
    Check(false);

    // Restores in reverse index order, unlike the removals. An inner is rehashed before its
    // holder, so it returns while its holder may still be unhashed.
    for (int32 Index = Count - 1; Index >= 0; --Index)
    {
        if (IsInnerGone(Index))
        {
            SetNameAndOuter(Inners[Index], FName(TEXT("Shared")), nullptr);
        }
        if (IsHolderGone(Index))
        {
            // Holders get their original names back, since restoring needs an explicit name.
            SetNameAndOuter(Holders[Index], FName(*FString::Printf(TEXT("Holder%d"), Index)), nullptr);
        }
    }
    Check(true);
}

TEST_F(ObjectHashTest, CollectorsWalkOutersBreadthFirstAndSkipUnreachable)
{
    UPackage* Package = GetOrCreatePackage(nullptr, TEXT("/Game/CollectPkg"));
    UObject* Top = MakeObject(Package, TEXT("Top"));
    UObject* Middle = MakeObject(Top, TEXT("Middle"));
    UObject* Bottom = MakeObject(Middle, TEXT("Bottom"));
    UObject* Gone = MakeObject(Top, TEXT("Gone"));
    // Unreachable objects are skipped both by the collector and by FindInnerObject.
    Gone->SetFlags(RF_Unreachable);

    TArray<UObject*> Results;
    // The placeholder shows that collecting appends to the array's existing contents.
    Results.Add(nullptr);
    // Results grows from 1 to 4: Top, then Middle, then Bottom, with Gone left out.
    CollectObjectsWithOuter(Package, Results, true);
    ASSERT_EQ(Results.Num(), 4);
    EXPECT_EQ(Results[1], Top);
    EXPECT_EQ(Results[2], Middle);
    EXPECT_EQ(Results[3], Bottom);

    // An outer without inners appends nothing.
    CollectObjectsWithOuter(Bottom, Results, true);
    EXPECT_EQ(Results.Num(), 4);

    TArray<UObject*> Packages;
    CollectObjectsOfClass(UPackage::StaticClass(), Packages, true);
    EXPECT_NE(Packages.Find(Package), INDEX_NONE);
    EXPECT_EQ(FindInnerObject(Top, UObject::StaticClass(), FName(TEXT("Gone"))), nullptr);
    // Clearing the flag makes Gone findable again, so the earlier miss came from the flag alone.
    Gone->ClearFlags(RF_Unreachable);
    EXPECT_EQ(FindInnerObject(Top, UObject::StaticClass(), FName(TEXT("Gone"))), Gone);
}

TEST_F(ObjectHashTest, AsyncLoadingObjectsAreHiddenUnlessTheLoaderRuns)
{
    UPackage* Package = GetOrCreatePackage(nullptr, TEXT("/Game/AsyncPkg"));
    UObject* Loading = MakeObject(Package, TEXT("Loading"));
    // An object flagged as async loading is hidden from lookups unless the global async-loading
    // flag is set.
    Loading->SetFlags(RF_AsyncLoading);
    EXPECT_EQ(StaticFindObjectFast(nullptr, Package, FName(TEXT("Loading"))), nullptr);
    GIsAsyncLoading = true;
    EXPECT_EQ(StaticFindObjectFast(nullptr, Package, FName(TEXT("Loading"))), Loading);
    // The global is reset before iterating, so the iterator is tested with the loader off.
    GIsAsyncLoading = false;

    bool bSeen = false;
    for (FObjectIterator It(UObject::StaticClass()); It; ++It)
    {
        bSeen |= *It == Loading;
    }
    // The object iterator skips the loading object as well.
    EXPECT_FALSE(bSeen);
    // Clearing the flag keeps the object from staying hidden in later tests.
    Loading->ClearFlags(RF_AsyncLoading);
}

TEST_F(ObjectHashTest, InnersStayListedAcrossEmptiedOutersAndManyNewOuters)
{
    // A package of its own on every run, so repeated runs start from empty outers.
    static int32 Run = 0;
    UPackage* Package = GetOrCreatePackage(nullptr, *FString::Printf(TEXT("/Game/InnerSetsPkg%d"), ++Run));
    UObject* Outer = MakeObject(Package, TEXT("SetsOuter"));
    UObject* First = MakeObject(Outer, TEXT("SetsFirst"));
    const auto InnersOf = [](UObject* Of) {
        TArray<UObject*> Inners;
        CollectObjectsWithOuter(Of, Inners, false);
        return Inners;
    };

    // Unhashing the only inner drops the outer's set; hashing it again must list it anew.
    SetNameAndOuter(First, FName(), nullptr);
    EXPECT_TRUE(InnersOf(Outer).IsEmpty());
    SetNameAndOuter(First, FName(TEXT("SetsFirst")), nullptr);
    ASSERT_EQ(InnersOf(Outer).Num(), 1);
    EXPECT_EQ(InnersOf(Outer)[0], First);

    // Hundreds of new outers, each with inners added in runs and alternately, grow the index
    // of outers many times over.
    TArray<UObject*> Outers;
    TArray<UObject*> Inners;
    // 300 outers with two inners each, plus an extra inner on Outer at indices 0, 50, ... 250.
    // That gives six late inners interleaved with the new outers.
    for (int32 Index = 0; Index < 300; ++Index)
    {
        UObject* NewOuter = MakeObject(Package, *FString::Printf(TEXT("SetsOuter_%d"), Index));
        Outers.Add(NewOuter);
        Inners.Add(MakeObject(NewOuter, TEXT("SetsA")));
        Inners.Add(MakeObject(NewOuter, TEXT("SetsB")));
        if (Index % 50 == 0)
        {
            MakeObject(Outer, *FString::Printf(TEXT("SetsLate_%d"), Index));
        }
    }
    UObject* Last = MakeObject(Outer, TEXT("SetsLast"));

    const TArray<UObject*> OuterInners = InnersOf(Outer);
    // First, the six late inners and Last make 1 + 6 + 1 = 8, listed in insertion order.
    ASSERT_EQ(OuterInners.Num(), 8);
    EXPECT_EQ(OuterInners[0], First);
    EXPECT_EQ(OuterInners[1]->GetName(), FString(TEXT("SetsLate_0")));
    // Index 6 is the last late inner, added at Index 250.
    EXPECT_EQ(OuterInners[6]->GetName(), FString(TEXT("SetsLate_250")));
    EXPECT_EQ(OuterInners[7], Last);
    for (int32 Index = 0; Index < Outers.Num(); ++Index)
    {
        const TArray<UObject*> Found = InnersOf(Outers[Index]);
        ASSERT_EQ(Found.Num(), 2) << Index;
        // Each new outer lists its two inners in creation order.
        EXPECT_EQ(Found[0], Inners[Index * 2]) << Index;
        EXPECT_EQ(Found[1], Inners[Index * 2 + 1]) << Index;
        EXPECT_EQ(StaticFindObjectFast(nullptr, Outers[Index], FName(TEXT("SetsB"))), Inners[Index * 2 + 1]) << Index;
    }

    // Emptying an outer in the middle of a run, then filling it again.
    UObject* Single = Outers[150];
    SetNameAndOuter(Inners[300], FName(), nullptr);
    SetNameAndOuter(Inners[301], FName(), nullptr);
    EXPECT_TRUE(InnersOf(Single).IsEmpty());
    // Refilling after the outer's set was dropped must list only the new inner.
    UObject* Refill = MakeObject(Single, TEXT("SetsRefill"));
    ASSERT_EQ(InnersOf(Single).Num(), 1);
    EXPECT_EQ(InnersOf(Single)[0], Refill);
}
