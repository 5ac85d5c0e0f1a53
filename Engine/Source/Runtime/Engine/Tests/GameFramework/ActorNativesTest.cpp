// The actor's natives run through their reflected functions with filled parameter blocks, as
// the interpreter runs them from native code: outputs land in the caller's block, results are
// written by kind, virtual natives reach a subclass's override and direct ones the base member.
#include "ActorTestSupport.h"
#include "EngineTestSupport.h"

#include "Components/PrimitiveComponent.h"
#include "Engine/EngineTypes.h"
#include "UObject/Function.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

#include "../../../CoreUObject/Tests/ParamBlockTestSupport.h"

#include <gtest/gtest.h>

// A box of half size 10 around its location.
class UNativesTestBox : public UPrimitiveComponent
{
    VT_DECLARE_CLASS(UNativesTestBox, UPrimitiveComponent, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UNativesTestBox(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Returns bounds centred on the transform's translation with half size 10 on each axis and
    // sphere radius |Extent|; at location (100,0,0) this gives origin (100,0,0), extent (10,10,10)
    // and radius sqrt(300), about 17.32.
    FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override
    {
        const FVector Extent(10.f, 10.f, 10.f);
        return FBoxSphereBounds(LocalToWorld.GetTranslation(), Extent, Extent.Size());
    }
};
VT_IMPLEMENT_CLASS(UNativesTestBox, UObject)

// A box root; overrides the velocity and hides the fixed tag query.
class ANativesTestActor : public AActor
{
    VT_DECLARE_CLASS(ANativesTestActor, AActor, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit ANativesTestActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        // The box is created as a default subobject and made the root, so the actor's bounds and
        // location come from this component.
        Box = ObjectInitializer.CreateDefaultSubobject<UNativesTestBox>(this, FName(TEXT("Box")));
        RootComponent = Box;
    }
    // A fixed vector that no real movement produces, so a result of (1,2,3) shows the reflected
    // call reached this override.
    FVector GetVelocity() const override { return FVector(1.f, 2.f, 3.f); }
    // Not virtual, so it hides the base member rather than overriding it. It returns true and
    // counts each call, so reaching it through reflection would fail both checks in the dispatch
    // test.
    bool ActorHasTag(FName) const
    {
        ++HiddenTagQueries;
        return true;
    }

    UNativesTestBox* Box = nullptr;
    // Mutable because the counting query is const.
    mutable int32 HiddenTagQueries = 0;
};
VT_IMPLEMENT_CLASS(ANativesTestActor, UObject)

namespace
{
class ActorNativesTest : public ActorTest::ActorTestBase
{
protected:
    // Script runs only in a world that plays.
    void SetUp() override
    {
        ActorTest::ActorTestBase::SetUp();
        StartPlay();
    }

    template <class T>
    T* SpawnAt(const FVector& Location)
    {
        FActorSpawnSettings Settings;
        const FRotator Rotation(0.f, 0.f, 0.f);
        // The class passed to SpawnActor is T's own, which is what makes the static_cast to T*
        // match the spawned object.
        return static_cast<T*>(World->SpawnActor(T::StaticClass(), &Location, &Rotation, Settings));
    }

    static UFunction* Native(const TCHAR* Name)
    {
        // Looked up on AActor's class, not the subclass, so the reflected function is the base
        // native. A missing name records a failure and yields null, which callers assert on or
        // skip.
        UFunction* Function = AActor::StaticClass()->FindFunctionByName(FName(Name));
        EXPECT_NE(Function, nullptr) << Utf8(Name);
        return Function;
    }
};

TEST_F(ActorNativesTest, GetActorBoundsOverwritesBothOutputs)
{
    // Spawned off the origin so a correct Origin output cannot be mistaken for a zeroed one.
    ANativesTestActor* Actor = SpawnAt<ANativesTestActor>(FVector(100.f, 0.f, 0.f));
    // Refreshes the component's cached bounds from CalcBounds before the native reads them.
    Actor->Box->UpdateBounds();
    UFunction* GetActorBounds = Native(TEXT("GetActorBounds"));
    ASSERT_NE(GetActorBounds, nullptr);
    FParamBlock Block(GetActorBounds);
    // Both outputs are preset to values the native never produces, so the checks below prove each
    // one was overwritten in the caller's block.
    Block.At<FVector>(TEXT("Origin")) = FVector(-7.f, -7.f, -7.f);
    Block.At<FVector>(TEXT("BoxExtent")) = FVector(99.f, 99.f, 99.f);
    Actor->ProcessEvent(GetActorBounds, Block.Bytes);
    EXPECT_EQ(Block.At<FVector>(TEXT("Origin")), FVector(100.f, 0.f, 0.f));
    EXPECT_EQ(Block.At<FVector>(TEXT("BoxExtent")), FVector(10.f, 10.f, 10.f));
}

// A null other actor: 0 for the distances, -2 for the dot products.
TEST_F(ActorNativesTest, DistancesAndDotProductsToNothing)
{
    ANativesTestActor* Actor = SpawnAt<ANativesTestActor>(FVector(0.f, 0.f, 0.f));
    // Placed at (3,4,12): full distance sqrt(9+16+144)=13, horizontal sqrt(9+16)=5, vertical 12.
    // With zero rotation facing +X, the horizontal direction (3,4)/5 gives a dot product of 0.6.
    ANativesTestActor* Other = SpawnAt<ANativesTestActor>(FVector(3.f, 4.f, 12.f));
    struct FCase
    {
        const TCHAR* Native;
        AActor* OtherActor;
        float Expected;
    };
    const FCase Cases[] = {
        {TEXT("GetDistanceTo"), nullptr, 0.f},
        {TEXT("GetHorizontalDistanceTo"), nullptr, 0.f},
        {TEXT("GetVerticalDistanceTo"), nullptr, 0.f},
        {TEXT("GetDotProductTo"), nullptr, -2.f},
        {TEXT("GetHorizontalDotProductTo"), nullptr, -2.f},
        {TEXT("GetDistanceTo"), Other, 13.f},
        {TEXT("GetHorizontalDistanceTo"), Other, 5.f},
        {TEXT("GetVerticalDistanceTo"), Other, 12.f},
        {TEXT("GetHorizontalDotProductTo"), Other, 0.6f},
    };
    for (const FCase& Case : Cases)
    {
        UFunction* Function = Native(Case.Native);
        ASSERT_NE(Function, nullptr);
        FParamBlock Block(Function);
        Block.At<AActor*>(TEXT("OtherActor")) = Case.OtherActor;
        // Sentinel return value, so a native that leaves the result unwritten fails the check.
        Block.At<float>(TEXT("ReturnValue")) = 1234.f;
        Actor->ProcessEvent(Function, Block.Bytes);
        EXPECT_NEAR(Block.At<float>(TEXT("ReturnValue")), Case.Expected, 1e-4f) << Utf8(Case.Native);
    }
}

TEST_F(ActorNativesTest, VirtualNativesReachTheOverrideAndDirectOnesTheBase)
{
    ANativesTestActor* Actor = SpawnAt<ANativesTestActor>(FVector(0.f, 0.f, 0.f));
    // Both natives come from AActor's class. GetVelocity is expected to dispatch virtually to the
    // override, while ActorHasTag must call AActor's own member and never the hiding one.
    UFunction* GetVelocity = Native(TEXT("GetVelocity"));
    UFunction* ActorHasTag = Native(TEXT("ActorHasTag"));
    ASSERT_NE(GetVelocity, nullptr);
    ASSERT_NE(ActorHasTag, nullptr);
    {
        FParamBlock Block(GetVelocity);
        Actor->ProcessEvent(GetVelocity, Block.Bytes);
        EXPECT_EQ(Block.At<FVector>(TEXT("ReturnValue")), FVector(1.f, 2.f, 3.f));
    }
    {
        FParamBlock Block(ActorHasTag);
        Block.At<FName>(TEXT("Tag")) = FName(TEXT("Enemy"));
        // Preset to true so the false result proves the base member wrote it. The zero count
        // proves the subclass member was not called.
        Block.At<bool>(TEXT("ReturnValue")) = true;
        Actor->ProcessEvent(ActorHasTag, Block.Bytes);
        EXPECT_FALSE(Block.At<bool>(TEXT("ReturnValue")));
        EXPECT_EQ(Actor->HiddenTagQueries, 0);
    }
}

// The sweep result is handed on only when sweeping; without a root it is reset.
TEST_F(ActorNativesTest, SetActorLocationTouchesTheSweepResultOnlyWhenSweeping)
{
    ANativesTestActor* Rooted = SpawnAt<ANativesTestActor>(FVector(0.f, 0.f, 0.f));
    AActorTestActor* Rootless = SpawnAt<AActorTestActor>(FVector(0.f, 0.f, 0.f));
    // The root is cleared after spawning, so the native runs on an actor without a root component.
    Rootless->RootComponent = nullptr;
    UFunction* SetLocation = Native(TEXT("K2_SetActorLocation"));
    ASSERT_NE(SetLocation, nullptr);
    struct FCase
    {
        const char* What;
        AActor* Actor;
        bool bSweep;
        bool bExpectedResult;
        bool bResultKept;
    };
    // Rooted without sweep succeeds and leaves the hit untouched. Rootless fails either way, and
    // only the sweeping call resets the hit to Time 1 and a zero location.
    const FCase Cases[] = {
        {"rooted, no sweep", Rooted, false, true, true},
        {"rootless, no sweep", Rootless, false, false, true},
        {"rootless, sweep", Rootless, true, false, false},
    };
    for (const FCase& Case : Cases)
    {
        FParamBlock Block(SetLocation);
        Block.At<FVector>(TEXT("NewLocation")) = FVector(5.f, 6.f, 7.f);
        Block.At<bool>(TEXT("bSweep")) = Case.bSweep;
        // A reference into the block, so the checks after the call see whatever the native wrote
        // back through its out parameter.
        FHitResult& Hit = Block.At<FHitResult>(TEXT("SweepHitResult"));
        Hit.Time = 0.25f;
        Hit.Location = FVector(9.f, 9.f, 9.f);
        // Preset to the opposite of the expected result, so each case proves the return value was
        // written.
        Block.At<bool>(TEXT("ReturnValue")) = !Case.bExpectedResult;
        Case.Actor->ProcessEvent(SetLocation, Block.Bytes);
        EXPECT_EQ(Block.At<bool>(TEXT("ReturnValue")), Case.bExpectedResult) << Case.What;
        EXPECT_EQ(Hit.Time, Case.bResultKept ? 0.25f : 1.0f) << Case.What;
        EXPECT_EQ(Hit.Location, Case.bResultKept ? FVector(9.f, 9.f, 9.f) : FVector(0.f, 0.f, 0.f)) << Case.What;
    }
    // Of the three cases, only the rooted call is expected to succeed and move its actor.
    EXPECT_EQ(Rooted->K2_GetActorLocation(), FVector(5.f, 6.f, 7.f));
}

// The array result replaces what the caller's variable held.
TEST_F(ActorNativesTest, ComponentsByClassReplaceTheResultVariable)
{
    ANativesTestActor* Actor = SpawnAt<ANativesTestActor>(FVector(0.f, 0.f, 0.f));
    UFunction* GetComponentsByClass = Native(TEXT("GetComponentsByClass"));
    ASSERT_NE(GetComponentsByClass, nullptr);
    FParamBlock Block(GetComponentsByClass);
    Block.At<UClass*>(TEXT("ComponentClass")) = UPrimitiveComponent::StaticClass();
    // Prefilled with three nulls. A result of exactly one element shows the native replaced the
    // caller's array rather than appending to it.
    TArray<UActorComponent*>& Result = Block.At<TArray<UActorComponent*>>(TEXT("ReturnValue"));
    Result.Add(nullptr);
    Result.Add(nullptr);
    Result.Add(nullptr);
    Actor->ProcessEvent(GetComponentsByClass, Block.Bytes);
    ASSERT_EQ(Result.Num(), 1);
    // The box is the actor's only primitive component.
    EXPECT_EQ(Result[0], Actor->Box);
}

// The dispatch and out-parameter flags of the catalogue.
TEST_F(ActorNativesTest, NativesCarryTheirDispatchFlags)
{
    const TCHAR* const Virtual[] = {
        TEXT("AddTickPrerequisiteActor"), TEXT("AddTickPrerequisiteComponent"), TEXT("DisableInput"),
        TEXT("EnableInput"), TEXT("ForceNetUpdate"), TEXT("GetComponentByClass"), TEXT("GetLifeSpan"),
        TEXT("GetVelocity"), TEXT("K2_DestroyActor"), TEXT("OnRep_Instigator"), TEXT("RemoveTickPrerequisiteActor"),
        TEXT("RemoveTickPrerequisiteComponent"), TEXT("SetActorHiddenInGame"), TEXT("SetLifeSpan"),
        TEXT("OnRep_AttachmentReplication"), TEXT("OnRep_ReplicatedMovement"),
    };
    // Each name here must have the low function-flag bit clear and carry FUNC_Native. A name that
    // is not found has already failed inside Native and is skipped.
    for (const TCHAR* Name : Virtual)
    {
        if (UFunction* Function = Native(Name))
        {
            EXPECT_EQ(Function->FunctionFlags & 0x1u, 0u) << Utf8(Name);
            EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_Native)) << Utf8(Name);
        }
    }
    const TCHAR* const Direct[] = {
        TEXT("ActorHasTag"), TEXT("AddComponent"), TEXT("GetActorBounds"), TEXT("GetActorClass"),
        TEXT("GetComponentsByClass"), TEXT("GetInputAxisKeyValue"), TEXT("K2_SetActorTransform"),
        TEXT("K2_TeleportTo"), TEXT("MakeMIDForMaterial"), TEXT("MakeNoise"), TEXT("SnapRootComponentTo"),
    };
    // Each name here must have the low flag bit set. The native flag is not checked for these
    // names.
    for (const TCHAR* Name : Direct)
    {
        if (UFunction* Function = Native(Name))
        {
            EXPECT_EQ(Function->FunctionFlags & 0x1u, 0x1u) << Utf8(Name);
        }
    }
    // Functions that write through reference parameters must be marked as having out parameters.
    for (const TCHAR* Name : {TEXT("GetActorBounds"), TEXT("GetOverlappingActors"), TEXT("K2_AddActorWorldOffset")})
    {
        if (UFunction* Function = Native(Name))
        {
            EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_HasOutParms)) << Utf8(Name);
        }
    }
}

TEST_F(ActorNativesTest, ClassAndMaterialInstanceNatives)
{
    ANativesTestActor* Actor = SpawnAt<ANativesTestActor>(FVector(0.f, 0.f, 0.f));
    UFunction* GetActorClass = Native(TEXT("GetActorClass"));
    UFunction* MakeMID = Native(TEXT("MakeMIDForMaterial"));
    ASSERT_NE(GetActorClass, nullptr);
    ASSERT_NE(MakeMID, nullptr);
    {
        FParamBlock Block(GetActorClass);
        Actor->ProcessEvent(GetActorClass, Block.Bytes);
        // The actor's runtime class is expected, not AActor's class.
        EXPECT_EQ(Block.At<UClass*>(TEXT("ReturnValue")), ANativesTestActor::StaticClass());
    }
    // Runs once with a null parent and once with the actor, which is not a material. The return
    // value is preset to the actor so the null result proves it was cleared in both cases.
    for (UObject* Parent : {static_cast<UObject*>(nullptr), static_cast<UObject*>(Actor)})
    {
        FParamBlock Block(MakeMID);
        Block.At<UObject*>(TEXT("Parent")) = Parent;
        Block.At<UObject*>(TEXT("ReturnValue")) = Actor;
        Actor->ProcessEvent(MakeMID, Block.Bytes);
        EXPECT_EQ(Block.At<UObject*>(TEXT("ReturnValue")), nullptr);
    }
}
} // namespace
