/*
 * Checks what happens when the initial load finishes, and how reference token streams are
 * assembled. The first scenario starts the object system, sets up the collected range and makes a
 * package, a plain object, a pending-kill rooted object and an asset-generated class. It then
 * calls FinishInitialLoad and checks default objects, token streams and root-set flags. After that
 * it closes the permanent range and checks where later objects land. The second scenario builds
 * the streams of five core classes and checks their layout and how they chain. Both change
 * process-wide state for good, so each runs in an EXPECT_EXIT child. Each child fails through Fail
 * (exit code 1) and succeeds only by exiting with 0.
 */
#include "UObject/Class.h"
#include "UObject/ClassFlags.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <string>

#include <cstdio>
#include <cstdlib>

// A subclass with no fields of its own; the first scenario marks its class as generated from an
// asset and uses it for the plain and doomed objects.
class UInitialLoadTestObject : public UObject
{
    VT_DECLARE_CLASS(UInitialLoadTestObject, UObject, 0, 0, "/Script/InitialLoadTests", "Engine")

public:
    explicit UInitialLoadTestObject(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}
};

VT_IMPLEMENT_CLASS(UInitialLoadTestObject, UObject)

namespace
{
    // Every child calls this first. Start-up runs only if the object system is not already up, but
    // registrations are processed on every call, so classes queued since an earlier start are also
    // handled.
    void StartObjectSystem()
    {
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
    }

    // Prints the reason and ends the child with code 1, which ExitedWithCode(0) reports as a
    // failed test.
    [[noreturn]] void Fail(const char* What)
    {
        std::fprintf(stderr, "%s\n", What);
        std::exit(1);
    }

    // Runs in a child process: closing the permanent range changes the object table for good.
    void RunInitialLoadScenario()
    {
        StartObjectSystem();
        // Objects made from here on go to the permanent range.
        const int32 ConfiguredFirstCollected = GObjectTable.Num() + 1000;
        GObjectTable.InitializeCollectedRange(ConfiguredFirstCollected);
        UPackage* Package = CreatePackage(nullptr, TEXT("/Temp/InitialLoadTest"));
        UObject* Plain = NewObject<UInitialLoadTestObject>(Package, UInitialLoadTestObject::StaticClass(),
                                                           FName(TEXT("Plain")), 0);
        UObject* Doomed = NewObject<UInitialLoadTestObject>(Package, UInitialLoadTestObject::StaticClass(),
                                                            FName(TEXT("Doomed")), 0);
        // Pending kill together with RF_RootSet: FinishInitialLoad must take this object out of
        // the root set, which is checked below.
        Doomed->SetFlags(EObjectFlags(RF_PendingKill | RF_RootSet));

        // A class generated from an asset keeps itself and its default object out of the root set.
        UClass* AssetClass = UInitialLoadTestObject::StaticClass();
        // The default object is made before the class is flagged, so FinishInitialLoad finds both
        // the class and its default object and must leave both unrooted.
        UObject* AssetDefaults = AssetClass->GetDefaultObject(true);
        AssetClass->ClassFlags |= CLASS_GeneratedFromAsset;
        AssetClass->ClassGeneratedBy = Plain;

        FinishInitialLoad();

        // Walks the whole table, including objects from start-up and not only those made here, so
        // every registered class is held to the rule.
        for (int32 Index = 0; Index < GObjectTable.Num(); ++Index)
        {
            UObject* Object = static_cast<UObject*>(GObjectTable[Index]);
            // Empty slots read as null and are skipped before the cast.
            if (UClass* Class = Object ? Cast<UClass>(Object) : nullptr)
            {
                // A class object that is itself a class default object is skipped; every other
                // class needs both a default object and a ready token stream after
                // FinishInitialLoad.
                if (!Class->HasAnyFlags(RF_ClassDefaultObject))
                {
                    if (Class->ClassDefaultObject == nullptr)
                    {
                        Fail("a class has no default object");
                    }
                    if (!Class->HasAnyClassFlags(CLASS_ReferenceTokensReady))
                    {
                        Fail("a class has no token stream");
                    }
                }
            }
        }
        if (!Plain->HasAnyFlags(RF_RootSet) || !Package->HasAnyFlags(RF_RootSet))
        {
            Fail("plain objects did not join the root set");
        }
        if (Doomed->HasAnyFlags(RF_RootSet))
        {
            Fail("a pending-kill object kept RF_RootSet");
        }
        if (AssetClass->HasAnyFlags(RF_RootSet) || AssetDefaults->HasAnyFlags(RF_RootSet))
        {
            Fail("an asset-generated class joined the root set");
        }

        // The last permanent index is read before closing. After closing, the first collected
        // index must be exactly one past it and must have moved below the configured start.
        // Doomed, the last object made before closing, must lie inside the permanent range. For
        // example, configured 6000 and last permanent 5003 require a first collected index of
        // 5004.
        const int32 LastPermanent = GObjectTable.GetLastPermanentIndex();
        GObjectTable.ClosePermanentRange();
        if (LastPermanent < Doomed->GetObjectIndex() || GObjectTable.GetFirstCollectedIndex() != LastPermanent + 1 ||
            GObjectTable.GetFirstCollectedIndex() >= ConfiguredFirstCollected)
        {
            Fail("the collected range does not follow the permanent range");
        }
        // Made after closing, so it must get an index in the collected range and must not count as
        // permanent.
        UObject* Later = NewObject<UObject>(Package, UObject::StaticClass(), FName(TEXT("Later")), 0);
        if (Later->GetObjectIndex() < GObjectTable.GetFirstCollectedIndex() || GObjectTable.IsPermanent(Later))
        {
            Fail("an object made after the initial load is permanent");
        }
        // Exit code 0 is the only way EXPECT_EXIT accepts the child; the function never returns.
        std::exit(0);
    }

    // A token word holds a kind in bits 8 to 11 and an offset from bit 12 up. For example, 0x3201
    // gives kind 2 and offset 3.
    uint32 TokenKind(uint32 Word) { return (Word >> 8) & 0xF; }
    uint32 TokenOffset(uint32 Word) { return Word >> 12; }
}

TEST(InitialLoad, FinishInitialLoadGivesDefaultsAndRootSetThenTheRangeCloses)
{
    // A freshly started child: objects that earlier tests freed in the collected range must
    // not be in the table when the collected range is configured.
    const std::string SavedStyle = GTEST_FLAG_GET(death_test_style);
    // The threadsafe style runs the child as a freshly started copy of the test binary rather than
    // a fork, which gives the clean table the comment above requires. The old style is put back
    // afterwards so later tests keep it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunInitialLoadScenario(), testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, SavedStyle);
}

namespace
{
    void CheckAssembledStreams()
    {
        StartObjectSystem();
        UClass* Classes[] = {UObject::StaticClass(), UField::StaticClass(), UStruct::StaticClass(),
                             UClass::StaticClass(), UPackage::StaticClass()};
        for (UClass* Class : Classes)
        {
            // Assembly is requested explicitly for each class. A valid stream needs at least the
            // two root tokens plus the end word, hence the minimum of 3.
            Class->BuildReferenceTokens();
            const TArray<uint32>& Tokens = Class->ReferenceTokens.GetTokens();
            if (Tokens.Num() < 3)
            {
                Fail("a stream lacks the root tokens");
            }
            // The first word must be an object reference and the second a persistent-object
            // reference, and both offsets must fall inside UObjectBase.
            if (TokenKind(Tokens[0]) != GCRT_Object || TokenKind(Tokens[1]) != GCRT_PersistentObject ||
                TokenOffset(Tokens[0]) >= sizeof(UObjectBase) || TokenOffset(Tokens[1]) >= sizeof(UObjectBase))
            {
                Fail("a stream does not start with the class and outer references");
            }
            int32 EndWords = 0;
            int32 FunctionTokens = 0;
            // Counts end words and function-call words by their exact value across the whole
            // stream, so a stray end word in the middle is caught.
            for (uint32 Word : Tokens)
            {
                EndWords += Word == FGCTokenStream::EndOfStreamWord ? 1 : 0;
                FunctionTokens += Word == 0x700u ? 1 : 0;
            }
            if (Tokens.Last() != FGCTokenStream::EndOfStreamWord || EndWords != 1)
            {
                Fail("a stream does not end with exactly one end word");
            }
            // The structure, class and package streams call one reference function (the
            // structure's, or the class's in its place); the others call none.
            const bool bHasFunction = Class == UStruct::StaticClass() || Class == UClass::StaticClass() ||
                                      Class == UPackage::StaticClass();
            if (FunctionTokens != (bHasFunction ? 1 : 0))
            {
                Fail("a stream has the wrong number of reference function calls");
            }
        }

        // A class inherits its super's stream (without the end word) in front of its own tokens;
        // the class function takes the place of the structure function's operand words.
        const TArray<uint32>& Struct = UStruct::StaticClass()->ReferenceTokens.GetTokens();
        const TArray<uint32>& ClassTokens = UClass::StaticClass()->ReferenceTokens.GetTokens();
        // The class stream holds the struct stream's words plus its own, so it must be strictly
        // longer.
        if (ClassTokens.Num() <= Struct.Num())
        {
            Fail("the class stream does not extend the struct stream");
        }
        const int32 FunctionIndex = Struct.Find(0x700u);
        // The function pointer follows the call word as operand words, as many as a pointer needs:
        // 2 on a 64-bit build.
        const int32 FunctionWords = int32(sizeof(void*) / sizeof(uint32));
        // Compares every struct word except the final end word and the pointer operands after the
        // call word. For example, with the call at index 10 on 64-bit, indices 11 and 12 are
        // skipped.
        for (int32 Index = 0; Index + 1 < Struct.Num(); ++Index)
        {
            const bool bFunctionOperand = Index > FunctionIndex && Index <= FunctionIndex + FunctionWords;
            if (!bFunctionOperand && ClassTokens[Index] != Struct[Index])
            {
                Fail("the class stream does not start with the struct stream");
            }
        }
        // Those skipped operand words must hold UClass::AddReferencedObjects, read back as one
        // pointer.
        if (UClass::StaticClass()->ReferenceTokens.ReadPointer(FunctionIndex + 1) !=
            reinterpret_cast<void*>(&UClass::AddReferencedObjects))
        {
            Fail("the class stream does not call the class function in place of the structure function");
        }
        const int32 Count = ClassTokens.Num();
        // Assembling again must leave the length unchanged, so a second call must not append to
        // the existing stream.
        UClass::StaticClass()->BuildReferenceTokens();
        if (UClass::StaticClass()->ReferenceTokens.Num() != Count)
        {
            Fail("assembling twice changed the stream");
        }
        std::exit(0);
    }
}

// Assembly sets CLASS_ReferenceTokensReady for good, so it runs in a child process.
TEST(InitialLoad, AssembledStreamsStartWithTheRootTokensAndEndOnce)
{
    EXPECT_EXIT(CheckAssembledStreams(), testing::ExitedWithCode(0), "");
}
