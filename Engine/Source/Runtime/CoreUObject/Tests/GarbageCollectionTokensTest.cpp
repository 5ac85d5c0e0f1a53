// Reference token streams: the words assembled for classes with fixed arrays, arrays,
// structures and weak references, the class-function token of derived classes, and the walk
// of a stream against objects (empty and nested arrays of structures).
#include "UObject/GarbageCollection.h"

#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PropertyObject.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"
#include "UObject/WeakObjectPtrTemplates.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

// One reflected object reference behind an int32. The tests expect each use of it to add a single
// object token, at Ref's offset counted from wherever the structure sits.
struct FTokPoint
{
    int32 X = 0;
    UObject* Ref = nullptr;
};
VT_REFLECTED_STRUCT(FTokPoint)
VT_IMPLEMENT_STRUCT(FTokPoint, "/Script/TokenTests", 0,
    VT_PROPERTY(X, 0)
    VT_PROPERTY(Ref, 0))

struct FTokOuter
{
    // Count adds no token and only Inner does, so this type is the outer level of the nested
    // array-of-structures case.
    int32 Count = 0;
    TArray<FTokPoint> Inner;
};
VT_REFLECTED_STRUCT(FTokOuter)
VT_IMPLEMENT_STRUCT(FTokOuter, "/Script/TokenTests", 0,
    VT_PROPERTY(Count, 0)
    VT_PROPERTY(Inner, 0))

struct FTokNumbers
{
    // Holds no strong reference. The weak pointer adds no token, just like the int32, so this type
    // adds nothing to a stream.
    int32 A = 0;
    TWeakObjectPtr<UObject> Weak;
};
VT_REFLECTED_STRUCT(FTokNumbers)
VT_IMPLEMENT_STRUCT(FTokNumbers, "/Script/TokenTests", 0,
    VT_PROPERTY(A, 0)
    VT_PROPERTY(Weak, 0))

// Reports a pointer that is not a reflected member.
struct FTokNative
{
    // Tag is the only reflected member. Hidden is reached only through AddStructReferencedObjects,
    // which the stream calls through a structure-function token that carries its pointer.
    int32 Tag = 0;
    UObject* Hidden = nullptr;
    void AddStructReferencedObjects(FReferenceCollector& Collector) const
    {
        // The method is const, but the collector takes a reference it may rewrite. Constness is
        // cast away so the member's own address is handed over.
        Collector.AddReferencedObject(const_cast<FTokNative*>(this)->Hidden);
    }
};
VT_REFLECTED_STRUCT(FTokNative)
VT_IMPLEMENT_STRUCT(FTokNative, "/Script/TokenTests", 0,
    VT_PROPERTY(Tag, 0))

#define VT_TOK_TEST_CLASS(TClass, TSuper)                                                   \
    VT_DECLARE_CLASS(TClass, TSuper, 0, 0, "/Script/TokenTests", "Engine")                  \
public:                                                                                     \
    explicit TClass(const FObjectInitializer& ObjectInitializer) : TSuper(ObjectInitializer) {}

class UTokPlain : public UObject
{
    // The macro ends in public:, so the members after it are open to the tests. The first case
    // expects no own words at all for this class: Number, Weak, Numbers, NoRefs and NoRefArray
    // hold no strong reference.
    VT_TOK_TEST_CLASS(UTokPlain, UObject)
    int32 Number = 0;
    TWeakObjectPtr<UObject> Weak;
    TArray<int32> Numbers;
    FTokNumbers NoRefs;
    TArray<FTokNumbers> NoRefArray;
};
VT_IMPLEMENT_CLASS(UTokPlain, UObject,
    VT_PROPERTY(Number, 0)
    VT_PROPERTY(Weak, 0)
    VT_PROPERTY(Numbers, 0)
    VT_PROPERTY(NoRefs, 0)
    VT_PROPERTY(NoRefArray, 0))

class UTokFixed : public UObject
{
    // Single becomes one object token. Three becomes a fixed-array token, then its stride (pointer
    // size) and count 3, then one object token with return count 1. One has a single element and
    // is emitted as a plain object token, with no fixed-array wrapper.
    VT_TOK_TEST_CLASS(UTokFixed, UObject)
    UObject* Single = nullptr;
    UObject* Three[3] = {};
    UObject* One[1] = {};
};
VT_IMPLEMENT_CLASS(UTokFixed, UObject,
    VT_PROPERTY(Single, 0)
    VT_PROPERTY(Three, 0)
    VT_PROPERTY(One, 0))

class UTokArrays : public UObject
{
    // Objects gives one array-of-objects token. Points gives an array-of-structures token, its
    // element size, a skip word and then FTokPoint's token. After shows where the walk resumes
    // once the structure array is done.
    VT_TOK_TEST_CLASS(UTokArrays, UObject)
    TArray<UObject*> Objects;
    TArray<FTokPoint> Points;
    UObject* After = nullptr;
};
VT_IMPLEMENT_CLASS(UTokArrays, UObject,
    VT_PROPERTY(Objects, 0)
    VT_PROPERTY(Points, 0)
    VT_PROPERTY(After, 0))

class UTokStructs : public UObject
{
    // Point is flattened into an object token at Point's offset plus Ref's. Pair repeats that
    // inside a fixed array of two. Natives wraps a structure-function token in a fixed array of
    // two; the function's pointer fills the two words after that token.
    VT_TOK_TEST_CLASS(UTokStructs, UObject)
    FTokPoint Point;
    FTokPoint Pair[2];
    FTokNative Natives[2];
};
VT_IMPLEMENT_CLASS(UTokStructs, UObject,
    VT_PROPERTY(Point, 0)
    VT_PROPERTY(Pair, 0)
    VT_PROPERTY(Natives, 0))

class UTokNested : public UObject
{
    // Two levels of structure arrays. The innermost object token returns out of both (return count
    // 2), and Last checks that the walk resumes in the right place afterwards.
    VT_TOK_TEST_CLASS(UTokNested, UObject)
    TArray<FTokOuter> Outers;
    UObject* Last = nullptr;
};
VT_IMPLEMENT_CLASS(UTokNested, UObject,
    VT_PROPERTY(Outers, 0)
    VT_PROPERTY(Last, 0))

// A derived class adding a reference of its own behind the super class's.
class UTokDerived : public UTokFixed
{
    // Its stream repeats UTokFixed's words unchanged and then appends Extra's token.
    VT_TOK_TEST_CLASS(UTokDerived, UTokFixed)
    UObject* Extra = nullptr;
};
VT_IMPLEMENT_CLASS(UTokDerived, UTokFixed,
    VT_PROPERTY(Extra, 0))

class UTokHooked : public UObject
{
    VT_TOK_TEST_CLASS(UTokHooked, UObject)
    UObject* Owned = nullptr;
    UObject* Reported = nullptr;
    // Counts calls, so the walk test can show that this function runs exactly once when the
    // child's function invokes it.
    static int32 BaseCalls;
    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
    {
        ++BaseCalls;
        // Reported is not a reflected property, so it is seen only through this call. The walk
        // records it as a function visit, after the token visit for Owned.
        Collector.AddReferencedObject(static_cast<UTokHooked*>(InThis)->Reported, InThis);
    }
};
int32 UTokHooked::BaseCalls = 0;
VT_IMPLEMENT_CLASS(UTokHooked, UObject,
    VT_PROPERTY(Owned, 0))

class UTokHookedChild : public UTokHooked
{
    VT_TOK_TEST_CLASS(UTokHookedChild, UTokHooked)
    static int32 ChildCalls;
    // Takes the base function's place in the child's stream: same word count, different pointer.
    // It forwards to the base, so one walk raises both counters by one.
    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
    {
        ++ChildCalls;
        UTokHooked::AddReferencedObjects(InThis, Collector);
    }
};
int32 UTokHookedChild::ChildCalls = 0;
VT_IMPLEMENT_CLASS(UTokHookedChild, UTokHooked, )

namespace
{
// Initialises the object system only on the first call. Pending compiled-in registrations are
// processed on every call, so classes registered since then are picked up.
void EnsureObjectSystem()
{
    if (!UObjectInitialized())
    {
        RegisterQueuedClasses();
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
}

template <class T>
UClass* AssembledClass()
{
    EnsureObjectSystem();
    // Builds the class and then its token stream. Tests read the returned class's ReferenceTokens
    // directly, and the walks rely on the stream having been built here first.
    UClass* Class = T::StaticBuildClass();
    Class->BuildReferenceTokens();
    return Class;
}

uint32 Word(uint32 Kind, size_t Offset, uint32 ReturnCount = 0)
{
    // Packs kind, byte offset and return count into one word through FGCReferenceInfo, so the
    // expected streams use the assembler's own encoding. The offset is narrowed to 32 bits.
    return FGCReferenceInfo(Kind, uint32(Offset), ReturnCount).ToWord();
}

uint32 Skip(uint32 Distance, uint32 InnerReturnCount)
{
    // The return count sits in the low 8 bits and the distance above them, so Skip(2, 0) is 512
    // and Skip(5, 1) is 1281. In the expected streams the distance runs from the skip word to the
    // token after the array's inner tokens. The return count is one less than that of the array's
    // last inner token: 1 against 2 for Outers, 0 against 1 for Inner.
    return InnerReturnCount | (Distance << 8);
}

// The assembled words between the root object's tokens and the end of the stream.
std::vector<uint32> OwnWords(const UClass* Class)
{
    // Drops the first two words (the root class and outer tokens) and the final end-of-stream
    // word. UObject's own three-word stream therefore yields an empty vector.
    const TArray<uint32>& Words = Class->ReferenceTokens.GetTokens();
    std::vector<uint32> Result;
    // The condition Index + 1 < Num stops before the last word. A stream shorter than four words
    // gives an empty result.
    for (int32 Index = 2; Index + 1 < Words.Num(); ++Index)
    {
        Result.push_back(Words[Index]);
    }
    return Result;
}

// Records the references a walk meets, in order.
class FRecordingCollector final : public FReferenceCollector
{
public:
    struct FVisit
    {
        // Address of the reference slot itself, so tests can compare it with a member's address
        // even while the slot holds null.
        UObject** Address;
        bool bPersistent;
        // True for references that arrive through HandleObjectReference, that is, reported by a
        // class or structure function rather than decoded from a token.
        bool bFromFunction;
    };
    std::vector<FVisit> Visits;

    // Receives token-decoded references during the walk, where this collector also serves as the
    // processor. bPersistent is stored exactly as the walk passes it.
    void HandleTokenReference(UObject*& Reference, UObject*, bool bPersistent)
    {
        Visits.push_back({&Reference, bPersistent, false});
    }
    // Returning false from both keeps archetype and transient references in the recorded sequence.
    virtual bool IsIgnoringArchetypeRef() const override { return false; }
    virtual bool IsIgnoringTransient() const override { return false; }
    virtual void HandleObjectReference(UObject*& Object, const UObject*, const UProperty*) override
    {
        Visits.push_back({&Object, false, true});
    }

    // The addresses visited after the root object's class and outer references.
    std::vector<UObject**> OwnAddresses() const
    {
        // Visits 0 and 1 are the class and outer references from the root words. Everything after
        // them comes from the object's own class.
        std::vector<UObject**> Result;
        for (size_t Index = 2; Index < Visits.size(); ++Index)
        {
            Result.push_back(Visits[Index].Address);
        }
        return Result;
    }
};

void Walk(UObject* Object, FRecordingCollector& Collector)
{
    // One collector acts as both token processor and reference collector, so token visits and
    // function-reported visits land in one ordered list.
    WalkReferenceTokenStream(Object, Object->GetClass()->ReferenceTokens, Collector, Collector);
}

// Member offsets narrowed to uint32 to match the word arguments.
#define TOK_OFFSET(TClass, Member) uint32(VT_MEMBER_OFFSET(TClass, Member))
} // namespace

TEST(GarbageCollectionTokensTest, RootStreamHoldsClassAndOuter)
{
    UClass* ObjectClass = AssembledClass<UObject>();
    const TArray<uint32>& Words = ObjectClass->ReferenceTokens.GetTokens();
    // Three words: the class token, the outer token and the end marker.
    ASSERT_EQ(Words.Num(), 3);
    EXPECT_EQ(FGCReferenceInfo(Words[0]).Type, uint32(GCRT_Object));
    EXPECT_EQ(FGCReferenceInfo(Words[1]).Type, uint32(GCRT_PersistentObject));
    EXPECT_NE(FGCReferenceInfo(Words[0]).Offset, FGCReferenceInfo(Words[1]).Offset);
    EXPECT_EQ(Words[2], FGCTokenStream::EndOfStreamWord);
    // Building the stream sets CLASS_ReferenceTokensReady.
    EXPECT_TRUE(ObjectClass->HasAnyClassFlags(CLASS_ReferenceTokensReady));
}

TEST(GarbageCollectionTokensTest, AssembledStreamsByPropertyKind)
{
    const size_t PointRef = offsetof(FTokPoint, Ref);
    const size_t PointSize = sizeof(FTokPoint);
    const size_t Pointer = sizeof(UObject*);
    const size_t NativeSize = sizeof(FTokNative);
    const size_t OuterInner = offsetof(FTokOuter, Inner);

    struct FCase
    {
        const char* Name;
        UClass* Class;
        std::vector<uint32> Expected;
    };
    // The structure function's pointer, widened to 64 bits so the expected stream can split it
    // into a low word and a high word.
    const uint64 NativeFunction =
        uint64(UPTRINT(GetReflectedStruct<FTokNative>()->GetNativeOps()->AddStructReferencedObjects()));
    // Each case lists only the own words between the root prefix and the end marker, in the order
    // the properties are declared.
    const FCase Cases[] = {
        {"numbers, weak references and reference-free structures emit nothing", AssembledClass<UTokPlain>(), {}},
        {"single pointer, fixed array of three, fixed array of one",
         AssembledClass<UTokFixed>(),
         {Word(GCRT_Object, TOK_OFFSET(UTokFixed, Single)),
          Word(GCRT_FixedArray, TOK_OFFSET(UTokFixed, Three)), uint32(Pointer), 3u,
          Word(GCRT_Object, TOK_OFFSET(UTokFixed, Three), 1),
          Word(GCRT_Object, TOK_OFFSET(UTokFixed, One))}},
        {"array of objects, array of structures",
         AssembledClass<UTokArrays>(),
         {Word(GCRT_ArrayObject, TOK_OFFSET(UTokArrays, Objects)),
          Word(GCRT_ArrayStruct, TOK_OFFSET(UTokArrays, Points)), uint32(PointSize), Skip(2, 0),
          Word(GCRT_Object, PointRef, 1),
          Word(GCRT_Object, TOK_OFFSET(UTokArrays, After))}},
        {"structure, fixed array of structures, fixed array of natively reporting structures",
         AssembledClass<UTokStructs>(),
         {Word(GCRT_Object, TOK_OFFSET(UTokStructs, Point) + PointRef),
          Word(GCRT_FixedArray, TOK_OFFSET(UTokStructs, Pair)), uint32(PointSize), 2u,
          Word(GCRT_Object, TOK_OFFSET(UTokStructs, Pair) + PointRef, 1),
          Word(GCRT_FixedArray, TOK_OFFSET(UTokStructs, Natives)), uint32(NativeSize), 2u,
          Word(GCRT_AddStructReferencedObjects, TOK_OFFSET(UTokStructs, Natives), 1), uint32(NativeFunction),
          uint32(NativeFunction >> 32)}},
        {"array of structures holding an array of structures",
         AssembledClass<UTokNested>(),
         {Word(GCRT_ArrayStruct, TOK_OFFSET(UTokNested, Outers)), uint32(sizeof(FTokOuter)), Skip(5, 1),
          Word(GCRT_ArrayStruct, OuterInner), uint32(PointSize), Skip(2, 0),
          Word(GCRT_Object, PointRef, 2),
          Word(GCRT_Object, TOK_OFFSET(UTokNested, Last))}},
        {"derived class: super class tokens first",
         AssembledClass<UTokDerived>(),
         {Word(GCRT_Object, TOK_OFFSET(UTokFixed, Single)),
          Word(GCRT_FixedArray, TOK_OFFSET(UTokFixed, Three)), uint32(Pointer), 3u,
          Word(GCRT_Object, TOK_OFFSET(UTokFixed, Three), 1),
          Word(GCRT_Object, TOK_OFFSET(UTokFixed, One)),
          Word(GCRT_Object, TOK_OFFSET(UTokDerived, Extra))}},
    };
    // The root prefix that every class stream must start with.
    const TArray<uint32>& Root = AssembledClass<UObject>()->ReferenceTokens.GetTokens();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const TArray<uint32>& Words = Case.Class->ReferenceTokens.GetTokens();
        ASSERT_GE(Words.Num(), 3);
        EXPECT_EQ(Words[0], Root[0]);
        EXPECT_EQ(Words[1], Root[1]);
        EXPECT_EQ(Words.Last(), FGCTokenStream::EndOfStreamWord);
        EXPECT_EQ(OwnWords(Case.Class), Case.Expected);
        // No spare capacity: the assembled array is sized exactly to its words.
        EXPECT_EQ(Words.Max(), Words.Num());
    }
}

TEST(GarbageCollectionTokensTest, DerivedClassFunctionReplacesSuperClassFunction)
{
    UClass* Base = AssembledClass<UTokHooked>();
    UClass* Child = AssembledClass<UTokHookedChild>();
    // Function token with offset 0 and return count 0. The lambda collects the pointer stored
    // after every word equal to it.
    const uint32 FunctionToken = Word(GCRT_AddReferencedObjects, 0);

    auto FunctionAfterToken = [](const UClass* Class, uint32 Token) -> std::vector<void*> {
        std::vector<void*> Functions;
        const TArray<uint32>& Words = Class->ReferenceTokens.GetTokens();
        for (int32 Index = 0; Index < Words.Num(); ++Index)
        {
            if (Words[Index] == Token)
            {
                Functions.push_back(Class->ReferenceTokens.ReadPointer(Index + 1));
            }
        }
        return Functions;
    };
    EXPECT_EQ(FunctionAfterToken(Base, FunctionToken),
              std::vector<void*>{reinterpret_cast<void*>(&UTokHooked::AddReferencedObjects)});
    EXPECT_EQ(FunctionAfterToken(Child, FunctionToken),
              std::vector<void*>{reinterpret_cast<void*>(&UTokHookedChild::AddReferencedObjects)});
    // Same layout otherwise: the child has no properties of its own.
    EXPECT_EQ(Child->ReferenceTokens.Num(), Base->ReferenceTokens.Num());

    UTokHookedChild* Object = NewObject<UTokHookedChild>(GetTransientPackageObject());
    FRecordingCollector Collector;
    // The counters are static and shared across tests, so they are reset just before the walk.
    UTokHooked::BaseCalls = 0;
    UTokHookedChild::ChildCalls = 0;
    Walk(Object, Collector);
    EXPECT_EQ(UTokHookedChild::ChildCalls, 1);
    EXPECT_EQ(UTokHooked::BaseCalls, 1);
    // Four visits: the class, the outer (persistent), Owned from its inherited token, and Reported
    // from the child's function, which forwards to the base.
    ASSERT_EQ(Collector.Visits.size(), 4u);
    EXPECT_TRUE(Collector.Visits[1].bPersistent);
    EXPECT_EQ(Collector.Visits[2].Address, &Object->Owned);
    EXPECT_EQ(Collector.Visits[3].Address, &Object->Reported);
    EXPECT_TRUE(Collector.Visits[3].bFromFunction);
}

TEST(GarbageCollectionTokensTest, WalkVisitsFixedArraysAndNativeStructures)
{
    // Both classes are assembled before any instance is walked.
    AssembledClass<UTokStructs>();
    AssembledClass<UTokFixed>();
    UTokFixed* Fixed = NewObject<UTokFixed>(GetTransientPackageObject());
    FRecordingCollector FixedVisits;
    Walk(Fixed, FixedVisits);
    // A single fixed-array token visits the three elements one by one. One[0] comes from its plain
    // object token.
    const std::vector<UObject**> ExpectedFixed = {&Fixed->Single, &Fixed->Three[0], &Fixed->Three[1],
                                                  &Fixed->Three[2], &Fixed->One[0]};
    ASSERT_GE(FixedVisits.Visits.size(), 2u);
    EXPECT_EQ(FixedVisits.OwnAddresses(),
              ExpectedFixed);

    UTokStructs* Structs = NewObject<UTokStructs>(GetTransientPackageObject());
    FRecordingCollector StructVisits;
    Walk(Structs, StructVisits);
    // The native structure function runs once per fixed-array element and reports Hidden at each
    // element's address.
    const std::vector<UObject**> ExpectedStructs = {&Structs->Point.Ref, &Structs->Pair[0].Ref, &Structs->Pair[1].Ref,
                                                    &Structs->Natives[0].Hidden, &Structs->Natives[1].Hidden};
    EXPECT_EQ(StructVisits.OwnAddresses(),
              ExpectedStructs);
}

TEST(GarbageCollectionTokensTest, WalkSkipsEmptyStructureArraysAtEveryDepth)
{
    AssembledClass<UTokArrays>();
    AssembledClass<UTokNested>();

    struct FCase
    {
        const char* Name;
        // For example, {2, 0} adds two outer elements: the first holds two points and the second
        // holds none.
        std::vector<int32> InnerCounts; // one entry per outer element
    };
    const FCase Cases[] = {
        {"no outer elements", {}},
        {"one outer element with an empty inner array", {0}},
        {"empty inner array in the last outer element", {2, 0}},
        {"empty inner array in the first outer element", {0, 1}},
        {"all filled", {1, 3}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        UTokNested* Object = NewObject<UTokNested>(GetTransientPackageObject());
        for (int32 Count : Case.InnerCounts)
        {
            // Add returns the new index, which is used to fetch the element just added.
            FTokOuter& Outer = Object->Outers[Object->Outers.Add(FTokOuter())];
            for (int32 Index = 0; Index < Count; ++Index)
            {
                Outer.Inner.Add(FTokPoint());
            }
        }
        // The expected order is depth first: each point's Ref in array order, then Last. With no
        // points, only Last is expected.
        std::vector<UObject**> Expected;
        for (FTokOuter& Outer : Object->Outers)
        {
            for (FTokPoint& Point : Outer.Inner)
            {
                Expected.push_back(&Point.Ref);
            }
        }
        Expected.push_back(&Object->Last);

        FRecordingCollector Collector;
        Walk(Object, Collector);
        ASSERT_GE(Collector.Visits.size(), 2u);
        EXPECT_EQ(Collector.OwnAddresses(), Expected);
    }

    UTokArrays* Arrays = NewObject<UTokArrays>(GetTransientPackageObject());
    UObject* Target = NewObject<UTokPlain>(GetTransientPackageObject());
    Arrays->Objects.Add(Target);
    // A null entry is still visited, because the walk reports slots and not objects.
    Arrays->Objects.Add(nullptr);
    FRecordingCollector Collector;
    Walk(Arrays, Collector);
    // Both array slots, then After. Points is left empty here.
    const std::vector<UObject**> Expected = {&Arrays->Objects[0], &Arrays->Objects[1], &Arrays->After};
    EXPECT_EQ(Collector.OwnAddresses(), Expected);
}

TEST(GarbageCollectionTokensTest, PropertyClassesReportTheirTypeObjects)
{
    UClass* FixedClass = AssembledClass<UTokFixed>();
    UObjectPropertyBase* Single = nullptr;
    // Linear search of the class's property chain for the member named Single.
    for (UProperty* Property = FixedClass->PropertyChain; Property != nullptr; Property = Property->NextInPropertyChain)
    {
        if (Property->GetFName() == FName(TEXT("Single")))
        {
            Single = Cast<UObjectPropertyBase>(Property);
        }
    }
    ASSERT_NE(Single, nullptr);
    FRecordingCollector Collector;
    // The property's own class reports the instance's PropertyClass field. Only that one visit
    // arrives, with no class or outer prefix.
    Single->GetClass()->InstanceReferenceReporter(Single, Collector);
    ASSERT_EQ(Collector.Visits.size(), 1u);
    EXPECT_EQ(Collector.Visits[0].Address, reinterpret_cast<UObject**>(&Single->PropertyClass));
}

TEST(GarbageCollectionTokensTest, ReflectionClassesCallTheStructureOrClassFunction)
{
    struct FFunctionToken
    {
        int32 Index;
        void* Function;
        bool operator==(const FFunctionToken& Other) const { return Index == Other.Index && Function == Other.Function; }
    };
    // Scans a stream for class-function tokens. It steps over operand words so that a size, a
    // count or half of a pointer is never taken for a token.
    auto FunctionTokens = [](const UClass* Class) {
        std::vector<FFunctionToken> Found;
        const TArray<uint32>& Words = Class->ReferenceTokens.GetTokens();
        for (int32 Index = 0; Index < Words.Num(); ++Index)
        {
            const FGCReferenceInfo Info(Words[Index]);
            if (Info.Type == uint32(GCRT_AddReferencedObjects))
            {
                Found.push_back({Index, Class->ReferenceTokens.ReadPointer(Index + 1)});
            }
            // Skip operand words so that they are never read as tokens.
            if (Info.Type == uint32(GCRT_ArrayStruct) || Info.Type == uint32(GCRT_FixedArray))
            {
                // Array-of-structures and fixed-array tokens are each followed by two operand
                // words.
                Index += 2;
            }
            else if (Info.Type == uint32(GCRT_AddReferencedObjects) || Info.Type == uint32(GCRT_AddStructReferencedObjects))
            {
                // A function token is followed by its pointer, which takes two words when pointers
                // are 8 bytes.
                Index += int32(sizeof(void*) / sizeof(uint32));
            }
        }
        return Found;
    };
    // The two pointers a function token can carry in these reflection classes.
    void* const StructFunction = reinterpret_cast<void*>(&UStruct::AddReferencedObjects);
    void* const ClassFunction = reinterpret_cast<void*>(&UClass::AddReferencedObjects);

    // Root (2 words), "Next", "SuperStruct", "Children", "ScriptObjectReferences": the
    // structure function follows at index 6.
    struct FCase
    {
        const char* Name;
        UClass* Class;
        std::vector<FFunctionToken> Expected;
    };
    const FCase Cases[] = {
        {"Struct", AssembledClass<UStruct>(), {{6, StructFunction}}},
        {"Function", AssembledClass<UFunction>(), {{6, StructFunction}}},
        {"ScriptStruct", AssembledClass<UScriptStruct>(), {{6, StructFunction}}},
        // The class replaces the structure function in place; its own tokens come after it.
        {"Class", AssembledClass<UClass>(), {{6, ClassFunction}}},
        // Root and "MetaData", then the structure function.
        {"Package", AssembledClass<UPackage>(), {{3, StructFunction}}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(FunctionTokens(Case.Class), Case.Expected);
        EXPECT_EQ(Case.Class->ReferenceTokens.GetTokens().Last(), FGCTokenStream::EndOfStreamWord);
    }
    const TArray<uint32>& ClassWords = AssembledClass<UClass>()->ReferenceTokens.GetTokens();
    // The class stream holds the 6 prefix words, the function token and its pointer words, four
    // more words of its own, and the end marker. With 8-byte pointers that is 6 + 3 + 4 + 1 = 14.
    const int32 ClassOwnTokens = 3 + 1;
    const int32 FunctionWords = 1 + int32(sizeof(void*) / sizeof(uint32));
    EXPECT_EQ(ClassWords.Num(), 6 + FunctionWords + ClassOwnTokens + 1);
    // The first word after the function's pointer is the ClassDefaultObject token.
    EXPECT_EQ(ClassWords[6 + FunctionWords],
              Word(GCRT_Object, TOK_OFFSET(UClass, ClassDefaultObject)));

    // The structure function reports nothing.
    UFunction* Function = UObject::StaticClass()->FindFunctionByName(FName(TEXT("ExecuteUbergraph")));
    ASSERT_NE(Function, nullptr);
    FRecordingCollector Collector;
    // Calls the structure function directly on an existing function object. It adds no visits.
    UStruct::AddReferencedObjects(Function, Collector);
    EXPECT_TRUE(Collector.Visits.empty());
}
