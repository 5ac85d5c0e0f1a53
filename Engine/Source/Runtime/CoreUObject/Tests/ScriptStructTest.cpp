// Script structures: native operations and the flags they compute, the deferred operations
// map, instance initialisation and destruction, comparison, copying and loading.
#include "UObject/ScriptStruct.h"

#include "Serialization/Archive.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"
#include "UObject/VantorType.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
int32 GTrackedAlive = 0;
} // namespace

// Plain old data whose constructor writes only zeros, without a declared zero constructor.
struct FStructTestZeroPod
{
    int32 A;
    float B;
    FStructTestZeroPod() : A(0), B(0.f) {}
};
VT_REFLECTED_STRUCT(FStructTestZeroPod)

// Plain old data whose constructor writes a non-zero value.
struct FStructTestOnesPod
{
    int32 A = 1;
};
VT_REFLECTED_STRUCT(FStructTestOnesPod)

// A type with a destructor, a copy and an identity test, and a reflected tail member.
struct FStructTestTracked
{
    int32 Native = 5;
    FString Label;
    FStructTestTracked() { ++GTrackedAlive; }
    FStructTestTracked(const FStructTestTracked& Other) : Native(Other.Native), Label(Other.Label) { ++GTrackedAlive; }
    ~FStructTestTracked() { --GTrackedAlive; }
    FStructTestTracked& operator=(const FStructTestTracked&) = default;
    bool Identical(const FStructTestTracked* Other, uint32 PortFlags) const
    {
        (void)PortFlags;
        return Native == Other->Native;
    }
};
template <>
struct TStructOpsTypeTraits<FStructTestTracked> : TStructOpsTypeTraitsBase<FStructTestTracked>
{
    static constexpr bool bCopy = true;
};
VT_REFLECTED_STRUCT(FStructTestTracked)

// A reflected structure of a module: all members plain old data.
struct FStructTestPoint
{
    int32 X = 0;
    float Y = 0.f;
};
VT_REFLECTED_STRUCT(FStructTestPoint)
VT_IMPLEMENT_STRUCT(FStructTestPoint, "/Script/StructTests", 0,
    VT_PROPERTY(X, CPF_Edit)
    VT_PROPERTY(Y, CPF_Edit))

struct FStructTestTagged
{
    int32 Count = 3;
    FString Name;
};
VT_REFLECTED_STRUCT(FStructTestTagged)
VT_IMPLEMENT_STRUCT(FStructTestTagged, "/Script/StructTests", STRUCT_Atomic,
    VT_PROPERTY(Count, CPF_Edit)
    VT_PROPERTY(Name, CPF_Edit))

namespace
{
class ScriptStructTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
    }

    // A structure made without properties, with the given operations deferred under Name.
    static UScriptStruct* MakeStruct(const TCHAR* Name, FNativeStructOps* Ops, uint32 Flags, int32 Size = 8,
                                     int32 Alignment = 4)
    {
        UPackage* Package = CreatePackage(nullptr, TEXT("/Script/StructTestsLoose"));
        if (Ops != nullptr)
        {
            UScriptStruct::DeferNativeStructOps(FName(Name), Ops);
        }
        return new (Package, FName(Name), uint32(RF_Public | RF_Transient))
            UScriptStruct(FObjectInitializer(), nullptr, nullptr, Flags, Size, Alignment);
    }
};

// Counts its destruction, to see that a replaced entry is deleted.
class FCountingOps : public FNativeStructOps
{
public:
    explicit FCountingOps(int32* InDeleted) : FNativeStructOps(4, 4), Deleted(InDeleted) {}
    ~FCountingOps() override { ++*Deleted; }
    int32* Deleted;
};
} // namespace

TEST(NativeStructOps, CapabilitiesFollowTheType)
{
    TNativeStructOps<FStructTestTracked> Tracked;
    EXPECT_EQ(Tracked.Size, int32(sizeof(FStructTestTracked)));
    EXPECT_TRUE(Tracked.NeedsDestructor());
    EXPECT_TRUE(Tracked.CanCopy());
    EXPECT_TRUE(Tracked.CanCompare());
    EXPECT_FALSE(Tracked.IsPlainOldData());
    EXPECT_FALSE(Tracked.CanSerialize());
    EXPECT_FALSE(Tracked.CanNetSerialize());
    EXPECT_FALSE(Tracked.CanExportText());

    TNativeStructOps<FStructTestZeroPod> Pod;
    EXPECT_TRUE(Pod.IsPlainOldData());
    EXPECT_FALSE(Pod.NeedsDestructor());
    EXPECT_FALSE(Pod.ConstructIsZeroFill());

    // The native identity answers through the type's own test.
    FStructTestTracked A;
    FStructTestTracked B;
    B.Label = TEXT("other");
    bool bResult = false;
    EXPECT_TRUE(Tracked.Identical(&A, &B, 0, bResult));
    EXPECT_TRUE(bResult);
    B.Native = 9;
    EXPECT_TRUE(Tracked.Identical(&A, &B, 0, bResult));
    EXPECT_FALSE(bResult);
}

TEST_F(ScriptStructTest, ComputedFlagsFromOperations)
{
    // Constructing twice into zeroed memory leaves zeros: the zero-constructor flag is set
    // although the type declares none.
    UScriptStruct* ZeroPod =
        MakeStruct(TEXT("StructTestZeroPod"), new TNativeStructOps<FStructTestZeroPod>(), 0);
    EXPECT_EQ(ZeroPod->StructFlags, uint32(STRUCT_IsPlainOldData | STRUCT_NoDestructor | STRUCT_ZeroConstructor));
    EXPECT_TRUE(ZeroPod->bNativeOpsPrepared);
    EXPECT_FALSE(ZeroPod->bNativeOpsInherited);

    UScriptStruct* OnesPod =
        MakeStruct(TEXT("StructTestOnesPod"), new TNativeStructOps<FStructTestOnesPod>(), 0);
    EXPECT_EQ(OnesPod->StructFlags, uint32(STRUCT_IsPlainOldData | STRUCT_NoDestructor));

    UScriptStruct* Tracked =
        MakeStruct(TEXT("StructTestTracked"), new TNativeStructOps<FStructTestTracked>(), STRUCT_Atomic);
    EXPECT_EQ(Tracked->StructFlags, uint32(STRUCT_Atomic | STRUCT_CopyNative | STRUCT_IdenticalNative));

    // No operations and no native flag: purely reflected.
    UScriptStruct* Reflected = MakeStruct(TEXT("StructTestNoOps"), nullptr, STRUCT_BinaryOnly);
    EXPECT_EQ(Reflected->NativeOps, nullptr);
    EXPECT_EQ(Reflected->StructFlags, uint32(STRUCT_BinaryOnly));
    EXPECT_TRUE(Reflected->bNativeOpsPrepared);
}

TEST_F(ScriptStructTest, GeneratedConstructorTakesSizeFromOperations)
{
    // A name of its own per run: a structure built again under the same name would drop the
    // operations the first one owns.
    static int32 Runs = 0;
    UPackage* Package = CreatePackage(nullptr, TEXT("/Script/StructTestsLoose"));
    FNativeStructOps* Ops = new TNativeStructOps<FStructTestTracked>();
    UScriptStruct* Struct = new (Package, FName(TEXT("StructTestGiven"), ++Runs), uint32(RF_Public | RF_Transient))
        UScriptStruct(FObjectInitializer(), nullptr, Ops, 0, 1, 1);
    EXPECT_EQ(Struct->NativeOps, Ops);
    EXPECT_EQ(Struct->InstanceSize, int32(sizeof(FStructTestTracked)));
    EXPECT_EQ(Struct->InstanceAlignment, int32(alignof(FStructTestTracked)));
    EXPECT_TRUE(Struct->HasAllStructFlags(STRUCT_Native | STRUCT_CopyNative | STRUCT_IdenticalNative));
}

TEST_F(ScriptStructTest, DeferringTwiceKeepsTheSecondAndDeletesTheFirst)
{
    // The surviving entry stays deferred for good: its counter outlives the test, and every
    // run defers under a name of its own.
    static int32 Deleted = 0;
    static int32 Runs = 0;
    Deleted = 0;
    FCountingOps* First = new FCountingOps(&Deleted);
    FCountingOps* Second = new FCountingOps(&Deleted);
    const FName Name(TEXT("StructTestDeferredTwice"), ++Runs);
    UScriptStruct::DeferNativeStructOps(Name, First);
    UScriptStruct::DeferNativeStructOps(Name, Second);
    EXPECT_EQ(Deleted, 1);
    EXPECT_EQ(UScriptStruct::FindDeferredNativeStructOps(Name), Second);
}

TEST_F(ScriptStructTest, NativeStructWithoutOperationsIsFatal)
{
    EXPECT_EXIT(MakeStruct(TEXT("StructTestNeverDeferred"), nullptr, STRUCT_Native), testing::ExitedWithCode(3),
                "Couldn't bind to native struct StructTestNeverDeferred\\. Headers need to be rebuilt");
}

TEST_F(ScriptStructTest, LoadingIgnoresStoredComputedFlags)
{
    // A name of its own per run: the operations deferred below stay deferred under it.
    static int32 Runs = 0;
    const FString Name = FString::Printf(TEXT("StructTestLoaded%d"), ++Runs);
    UScriptStruct* Struct = MakeStruct(*Name, nullptr, STRUCT_Atomic);
    // Stored flags that carry computed bits the structure cannot have.
    Struct->StructFlags = STRUCT_Atomic | STRUCT_SerializeNative | STRUCT_NetSerializeNative | STRUCT_CopyNative;
    Struct->PostLoad();
    EXPECT_EQ(Struct->StructFlags, uint32(STRUCT_Atomic));
    EXPECT_TRUE(Struct->bNativeOpsPrepared);

    // With operations deferred, post-load recomputes their flags.
    UScriptStruct::DeferNativeStructOps(FName(*Name), new TNativeStructOps<FStructTestTracked>());
    Struct->StructFlags |= STRUCT_NetSerializeNative;
    Struct->PostLoad();
    EXPECT_EQ(Struct->StructFlags, uint32(STRUCT_Atomic | STRUCT_CopyNative | STRUCT_IdenticalNative));
}

TEST_F(ScriptStructTest, DeclaredStructureIsBuiltInItsPackage)
{
    UScriptStruct* Struct = GetReflectedStruct<FStructTestPoint>();
    ASSERT_NE(Struct, nullptr);
    EXPECT_EQ(Struct, VtReflection::FindReflectedStruct(TEXT("StructTestPoint")));
    EXPECT_EQ(Struct->GetPathName(), FString(TEXT("/Script/StructTests.StructTestPoint")));
    EXPECT_EQ(Struct->GetFlags() & 0x45u, 0x45u);
    EXPECT_TRUE(Struct->HasAnyStructFlags(STRUCT_Native));
    EXPECT_EQ(Struct->InstanceSize, int32(sizeof(FStructTestPoint)));
    // Children in declaration order.
    ASSERT_NE(Struct->Children, nullptr);
    EXPECT_EQ(Struct->Children->GetName(), FString(TEXT("X")));
    ASSERT_NE(Struct->Children->Next, nullptr);
    EXPECT_EQ(Struct->Children->Next->GetName(), FString(TEXT("Y")));
    EXPECT_EQ(static_cast<UProperty*>(Struct->Children->Next)->Offset, int32(offsetof(FStructTestPoint, Y)));
}

namespace
{
struct FStructTestMixed
{
    int32 Count = 0;
    FString Label;
};

// A purely reflected structure with the given members, linked.
UScriptStruct* MakeReflectedStruct(const TCHAR* Name, int32 Size, const TArray<FPropertyDeclaration>& Members)
{
    UPackage* Package = CreatePackage(nullptr, TEXT("/Script/StructTestsLoose"));
    UScriptStruct* Struct = new (Package, FName(Name), uint32(RF_Public | RF_Transient))
        UScriptStruct(FObjectInitializer(), nullptr, nullptr, 0, Size, 8);
    CreatePropertiesFromDeclarations(Struct, Members);
    Struct->StaticLink(false);
    return Struct;
}
} // namespace

TEST_F(ScriptStructTest, ReflectedLinkComputesFlagsFromMembers)
{
    TArray<FPropertyDeclaration> PodMembers;
    PodMembers.Add(VtReflection::MakePropertyDeclaration<int32>("X", VT_MEMBER_OFFSET(FStructTestPoint, X), CPF_Edit));
    PodMembers.Add(VtReflection::MakePropertyDeclaration<float>("Y", VT_MEMBER_OFFSET(FStructTestPoint, Y), CPF_Edit));
    UScriptStruct* Pod = MakeReflectedStruct(TEXT("StructTestReflectedPod"), int32(sizeof(FStructTestPoint)), PodMembers);
    EXPECT_EQ(Pod->StructFlags, uint32(STRUCT_IsPlainOldData | STRUCT_NoDestructor | STRUCT_ZeroConstructor));

    TArray<FPropertyDeclaration> MixedMembers;
    MixedMembers.Add(VtReflection::MakePropertyDeclaration<int32>("Count", VT_MEMBER_OFFSET(FStructTestMixed, Count), CPF_Edit));
    MixedMembers.Add(VtReflection::MakePropertyDeclaration<FString>("Label", VT_MEMBER_OFFSET(FStructTestMixed, Label), CPF_Edit));
    UScriptStruct* Mixed = MakeReflectedStruct(TEXT("StructTestReflectedMixed"), int32(sizeof(FStructTestMixed)), MixedMembers);
    EXPECT_FALSE(Mixed->HasAnyStructFlags(STRUCT_IsPlainOldData | STRUCT_NoDestructor));

    // Member-wise paths: initialise, copy, compare, clear and destroy two values.
    const int32 Stride = Mixed->AlignedInstanceSize();
    ASSERT_EQ(Stride, int32(sizeof(FStructTestMixed)));
    alignas(FStructTestMixed) uint8 A[2 * sizeof(FStructTestMixed)];
    alignas(FStructTestMixed) uint8 B[2 * sizeof(FStructTestMixed)];
    std::memset(A, 0xCD, sizeof(A));
    Mixed->InitInstances(A, 2);
    Mixed->InitInstances(B, 2);
    FStructTestMixed* ValuesA = reinterpret_cast<FStructTestMixed*>(A);
    FStructTestMixed* ValuesB = reinterpret_cast<FStructTestMixed*>(B);
    EXPECT_EQ(ValuesA[1].Count, 0);
    EXPECT_EQ(ValuesA[1].Label.Len(), 0);
    EXPECT_TRUE(Mixed->IdenticalValues(&ValuesA[0], &ValuesB[0], 0));

    ValuesA[0].Count = 4;
    ValuesA[1].Label = TEXT("second");
    EXPECT_FALSE(Mixed->IdenticalValues(&ValuesA[0], &ValuesB[0], 0));
    EXPECT_FALSE(Mixed->IdenticalValues(&ValuesA[1], &ValuesB[1], 0));
    Mixed->CopyValues(B, A, 2);
    EXPECT_EQ(ValuesB[0].Count, 4);
    EXPECT_EQ(ValuesB[1].Label, FString(TEXT("second")));
    EXPECT_TRUE(Mixed->IdenticalValues(&ValuesA[1], &ValuesB[1], 0));
    // Copying a value onto itself leaves it intact.
    Mixed->CopyValues(A, A, 2);
    EXPECT_EQ(ValuesA[1].Label, FString(TEXT("second")));

    Mixed->ClearValues(B, 2);
    EXPECT_EQ(ValuesB[0].Count, 0);
    EXPECT_EQ(ValuesB[1].Label.Len(), 0);

    Mixed->DestroyInstances(A, 2);
    Mixed->DestroyInstances(B, 2);
}

TEST_F(ScriptStructTest, PlainOldDataDestructionTouchesNothing)
{
    UScriptStruct* Struct = GetReflectedStruct<FStructTestPoint>();
    ASSERT_TRUE(Struct->HasAnyStructFlags(STRUCT_IsPlainOldData));
    uint8 Memory[sizeof(FStructTestPoint) * 3];
    std::memset(Memory, 0xAB, sizeof(Memory));
    Struct->DestroyInstances(Memory, 3);
    for (uint8 Byte : Memory)
    {
        ASSERT_EQ(Byte, 0xAB);
    }
}

TEST_F(ScriptStructTest, NativeInstancesAreConstructedAndDestroyed)
{
    UScriptStruct* Struct =
        MakeStruct(TEXT("StructTestTrackedInstances"), new TNativeStructOps<FStructTestTracked>(), 0,
                   int32(sizeof(FStructTestTracked)), int32(alignof(FStructTestTracked)));
    const int32 Before = GTrackedAlive;
    alignas(FStructTestTracked) uint8 Memory[3 * sizeof(FStructTestTracked)];
    Struct->InitInstances(Memory, 3);
    EXPECT_EQ(GTrackedAlive, Before + 3);
    EXPECT_EQ(reinterpret_cast<FStructTestTracked*>(Memory)[2].Native, 5);
    // The native copy and identity take precedence over member-wise paths.
    FStructTestTracked Source;
    Source.Native = 11;
    Struct->CopyValues(Memory, &Source, 1);
    EXPECT_EQ(reinterpret_cast<FStructTestTracked*>(Memory)[0].Native, 11);
    EXPECT_TRUE(Struct->IdenticalValues(Memory, &Source, 0));
    EXPECT_FALSE(Struct->IdenticalValues(Memory, nullptr, 0));
    Struct->DestroyInstances(Memory, 3);
    EXPECT_EQ(GTrackedAlive, Before + 1);
}
