/*
 * Tests the rendering, loading and bookkeeping side of the primitive component: post-load fix-ups,
 * entering and leaving a recording render scene, rebuild requests from setters, load decisions,
 * lighting invalidation, dynamic material instances, texture collection, instance data capture,
 * world geometry and ids. SetUp builds a material class with a fixed texture list and a texture
 * class for these tests. RegisterInScene points the world at the fixture's FRecordingScene before
 * registering, and TearDown clears it; tests that never call it run without a render scene.
 * FScopedLoadVersion swaps GPackageFileVersion for one scope so post-load sees an older package.
 */
#include "PrimitiveTestSupport.h"

#include "UObject/ReflectionTraits.h"

#include "Engine/Texture.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Serialization/Archive.h"

// A material that samples a fixed list of textures.
class UTexturedTestMaterial : public UMaterialInterface
{
    VT_DECLARE_CLASS(UTexturedTestMaterial, UMaterialInterface, 0, 0, "/Script/PrimitiveComponentTests", "Engine")
public:
    explicit UTexturedTestMaterial(const FObjectInitializer& ObjectInitializer) : UMaterialInterface(ObjectInitializer) {}

    // Overrides the material query so the texture test controls exactly which textures each slot
    // reports.
    virtual void GetUsedTextures(TArray<UTexture*>& OutTextures, EMaterialQualityLevel::Type QualityLevel,
                                 bool bAllQualityLevels, ERHIFeatureLevel::Type FeatureLevel,
                                 bool bAllFeatureLevels) const override
    {
        (void)QualityLevel;
        (void)bAllQualityLevels;
        (void)bAllFeatureLevels;
        // Records the requested feature level so the texture test can check which level the
        // component passed.
        LastFeatureLevel = FeatureLevel;
        // Replaces the output with this material's list; merging across slots is left to the
        // component.
        OutTextures = Textures;
    }

    TArray<UTexture*> Textures;
    // Stays -1 until GetUsedTextures is first called.
    mutable int32 LastFeatureLevel = -1;
};
VT_IMPLEMENT_CLASS(UTexturedTestMaterial, UObject)

class UTestTexture : public UTexture
{
    VT_DECLARE_CLASS(UTestTexture, UTexture, 0, 0, "/Script/PrimitiveComponentTests", "Engine")
public:
    explicit UTestTexture(const FObjectInitializer& ObjectInitializer) : UTexture(ObjectInitializer) {}
};
VT_IMPLEMENT_CLASS(UTestTexture, UObject)

namespace
{
class PrimitiveRenderingTest : public PrimitiveTestBase
{
protected:
    void SetUp() override
    {
        PrimitiveTestBase::SetUp();
        // Both test classes must be built before NewObject creates them.
        UTexturedTestMaterial::StaticBuildClass();
        UTestTexture::StaticBuildClass();
    }

    void TearDown() override
    {
        // The scene dies with the test: nothing registered may reach it afterwards.
        World->RenderScene = nullptr;
        PrimitiveTestBase::TearDown();
    }

    UPrimitiveProbeComponent* RegisterInScene()
    {
        // The scene is set before registering so the component creates render state and the scene
        // records the Add.
        World->RenderScene = &Scene;
        UPrimitiveProbeComponent* const Primitive = NewPrimitive();
        Primitive->RegisterComponentWithWorld(World);
        return Primitive;
    }

    // Runs the post-load step as loading does.
    static void PostLoadAsLoaded(UPrimitiveComponent* Primitive)
    {
        // ConditionalPostLoad runs PostLoad only for objects still flagged as needing it, so the
        // flag is set by hand.
        Primitive->SetFlags(RF_NeedPostLoad);
        Primitive->ConditionalPostLoad();
    }

    // Records each scene call in order; tests read them back as a space-separated string through
    // Operations().
    FRecordingScene Scene;
};

// Sets the version a component without a linker counts as loaded with, for one scope.
class FScopedLoadVersion
{
public:
    // Saves the global before overwriting it; the destructor puts it back on scope exit.
    explicit FScopedLoadVersion(int32 Version) : Saved(GPackageFileVersion) { GPackageFileVersion = Version; }
    ~FScopedLoadVersion() { GPackageFileVersion = Saved; }

private:
    int32 Saved;
};
} // namespace

TEST_F(PrimitiveRenderingTest, PostLoadFixesDrawDistanceStepUpAndStaticLighting)
{
    struct FCase
    {
        const char* Label;
        float LDMax;
        float Cached;
        float ExpectedCached;
    };
    // With an editable distance above 0 the cache becomes the smaller of the two, and an empty
    // cache takes the editable distance: min(300, 500) = 300, 0 becomes 500, min(800, 500) = 500.
    // An editable distance of 0 leaves the cache alone.
    const FCase Cases[] = {
        {"smaller cached distance is kept", 500.f, 300.f, 300.f},
        {"no cached distance takes the editable one", 500.f, 0.f, 500.f},
        {"larger cached distance is replaced", 500.f, 800.f, 500.f},
        {"no editable distance leaves the cache", 0.f, 300.f, 300.f},
    };
    for (const FCase& C : Cases)
    {
        UPrimitiveProbeComponent* const Primitive = NewPrimitive();
        Primitive->LDMaxDrawDistance = C.LDMax;
        Primitive->CachedMaxDrawDistance = C.Cached;
        PostLoadAsLoaded(Primitive);
        EXPECT_EQ(Primitive->CachedMaxDrawDistance, C.ExpectedCached) << C.Label;
    }

    // Lighting as if static needs static lighting support.
    UPrimitiveProbeComponent* const Unsupported = NewPrimitive();
    Unsupported->bLightAsIfStatic = true;
    PostLoadAsLoaded(Unsupported);
    // Without static lighting support the flag is cleared on load.
    EXPECT_FALSE(Unsupported->bLightAsIfStatic);
    UPrimitiveProbeComponent* const Supported = NewPrimitive();
    Supported->bProbeSupportsStaticLighting = true;
    Supported->bLightAsIfStatic = true;
    PostLoadAsLoaded(Supported);
    EXPECT_TRUE(Supported->bLightAsIfStatic);

    // Old packages had one setting for standing on and stepping up.
    for (const int32 Version : {374, 375})
    {
        FScopedLoadVersion LoadVersion(Version);
        UPrimitiveProbeComponent* const Primitive = NewPrimitive();
        Primitive->CanBeCharacterBase = ECB_No;
        Primitive->CanCharacterStepUpOn = ECB_Yes;
        PostLoadAsLoaded(Primitive);
        // At 374 the step-up setting is overwritten with CanBeCharacterBase's ECB_No; at 375 the
        // loaded ECB_Yes stays.
        EXPECT_EQ(Primitive->CanCharacterStepUpOn, Version < 375 ? ECB_No : ECB_Yes) << Version;
    }
}

TEST_F(PrimitiveRenderingTest, RegistrationEntersAndLeavesTheRenderScene)
{
    UPrimitiveProbeComponent* const Primitive = RegisterInScene();
    ASSERT_TRUE(Primitive->IsRenderStateCreated());
    EXPECT_EQ(Scene.Operations(), FString(TEXT("Add")));
    EXPECT_EQ(Scene.Calls[0].Primitive, Primitive);

    Primitive->SendRenderTransform();
    UPrimitiveProbeComponent* const Child = NewPrimitive();
    // Registering the child adds it to the scene as a second primitive.
    Child->RegisterComponentWithWorld(World);
    ASSERT_TRUE(Child->AttachTo(Primitive));
    // The recorded sequence is the parent's Add, Transform, the child's Add, the Attachment update
    // from AttachTo, then Remove and Release from unregistering the parent.
    Primitive->UnregisterComponent();
    // Removal comes with the render state, release with the unregistration after it.
    EXPECT_EQ(Scene.Operations(), FString(TEXT("Add Transform Add Attachment Remove Release")));
    // Calls[3] is the attachment update, which names the child.
    EXPECT_EQ(Scene.Calls[3].Primitive, Child);

    // Hidden: no proxy, unless it casts a hidden shadow.
    Scene.Calls.Reset();
    UPrimitiveProbeComponent* const Hidden = NewPrimitive();
    Hidden->SetHiddenInGame(true);
    Hidden->RegisterComponentWithWorld(World);
    UPrimitiveProbeComponent* const ShadowOnly = NewPrimitive();
    ShadowOnly->SetHiddenInGame(true);
    ShadowOnly->bCastHiddenShadow = true;
    ShadowOnly->RegisterComponentWithWorld(World);
    // Of the two hidden components, only the hidden-shadow caster is added to the scene.
    ASSERT_EQ(Scene.Calls.Num(), 1);
    EXPECT_EQ(Scene.Calls[0].Primitive, ShadowOnly);
    // The hidden one still counts as having render state, just without a proxy.
    EXPECT_TRUE(Hidden->IsRenderStateCreated());
}

TEST_F(PrimitiveRenderingTest, HeadlessWorldRegistersWithoutRenderState)
{
    ASSERT_EQ(World->RenderScene, nullptr);
    UPrimitiveProbeComponent* const Primitive = NewPrimitive();
    // Registration works without a scene; render state is simply not created.
    Primitive->RegisterComponentWithWorld(World);
    EXPECT_TRUE(Primitive->IsRegistered());
    EXPECT_FALSE(Primitive->IsRenderStateCreated());
    // A setter that recreates render state must not fail when there is none.
    Primitive->SetCastShadow(!Primitive->CastShadow);
    Primitive->UnregisterComponent();
    EXPECT_FALSE(Primitive->IsRegistered());
}

TEST_F(PrimitiveRenderingTest, SettersRecreateTheRenderStateOnlyOnChange)
{
    UPrimitiveProbeComponent* const Primitive = RegisterInScene();
    struct FCase
    {
        const char* Label;
        void (*SetSame)(UPrimitiveComponent*);
        void (*SetNew)(UPrimitiveComponent*);
        bool (*Changed)(const UPrimitiveComponent*);
    };
    // Each row gives a setter call with the current value, one with a new value, and a check that
    // the new value landed; the main-pass check is inverted because its default is true.
    const FCase Cases[] = {
        {"cast shadow", [](UPrimitiveComponent* P) { P->SetCastShadow(P->CastShadow); },
         [](UPrimitiveComponent* P) { P->SetCastShadow(true); }, [](const UPrimitiveComponent* P) { return P->CastShadow; }},
        {"only owner see", [](UPrimitiveComponent* P) { P->SetOnlyOwnerSee(false); },
         [](UPrimitiveComponent* P) { P->SetOnlyOwnerSee(true); }, [](const UPrimitiveComponent* P) { return P->bOnlyOwnerSee; }},
        {"owner no see", [](UPrimitiveComponent* P) { P->SetOwnerNoSee(false); },
         [](UPrimitiveComponent* P) { P->SetOwnerNoSee(true); }, [](const UPrimitiveComponent* P) { return P->bOwnerNoSee; }},
        {"custom depth", [](UPrimitiveComponent* P) { P->SetRenderCustomDepth(false); },
         [](UPrimitiveComponent* P) { P->SetRenderCustomDepth(true); },
         [](const UPrimitiveComponent* P) { return P->bRenderCustomDepth; }},
        {"main pass", [](UPrimitiveComponent* P) { P->SetRenderInMainPass(true); },
         [](UPrimitiveComponent* P) { P->SetRenderInMainPass(false); },
         [](const UPrimitiveComponent* P) { return !P->bRenderInMainPass; }},
        {"sort priority", [](UPrimitiveComponent* P) { P->SetTranslucentSortPriority(0); },
         [](UPrimitiveComponent* P) { P->SetTranslucentSortPriority(4); },
         [](const UPrimitiveComponent* P) { return P->TranslucencySortPriority == 4; }},
        {"cull distance", [](UPrimitiveComponent* P) { P->SetCullDistance(0.0f); },
         [](UPrimitiveComponent* P) { P->SetCullDistance(1500.0f); },
         [](const UPrimitiveComponent* P) { return P->CachedMaxDrawDistance == 1500.0f; }},
        {"depth priority", [](UPrimitiveComponent* P) { P->SetDepthPriorityGroup(SDPG_World); },
         [](UPrimitiveComponent* P) { P->SetDepthPriorityGroup(SDPG_Foreground); },
         [](const UPrimitiveComponent* P) { return P->DepthPriorityGroup == SDPG_Foreground; }},
    };
    for (const FCase& C : Cases)
    {
        // Flushes any rebuild left from the previous row before the flag is cleared.
        Primitive->ApplyPendingRenderUpdates();
        Primitive->bNeedsRenderStateRebuild = false;
        C.SetSame(Primitive);
        // Setting the same value must not request a rebuild.
        EXPECT_FALSE(Primitive->bNeedsRenderStateRebuild) << C.Label;
        EXPECT_FALSE(C.Changed(Primitive)) << C.Label;
        C.SetNew(Primitive);
        // A new value marks the render state for rebuild.
        EXPECT_TRUE(Primitive->bNeedsRenderStateRebuild) << C.Label;
        EXPECT_TRUE(C.Changed(Primitive)) << C.Label;
    }
}

TEST_F(PrimitiveRenderingTest, LoadingDecisionsFollowVisibilityCollisionAndFlags)
{
    struct FCase
    {
        const char* Label;
        bool bVisible;
        bool bCollision;
        bool bAlwaysLoadOnClient;
        bool bAlwaysLoadOnServer;
        bool bExpectClient;
        bool bExpectServer;
        bool bExpectEditorOnly;
    };
    // In these rows client loading is needed when the component is visible, has collision or sets
    // AlwaysLoadOnClient. Server loading needs collision or AlwaysLoadOnServer. IsEditorOnly is
    // true exactly in the rows with both AlwaysLoad flags off.
    const FCase Cases[] = {
        {"defaults", true, true, true, true, true, true, false},
        {"hidden without collision or flags", false, false, false, false, false, false, true},
        {"hidden without collision, client flag", false, false, true, false, true, false, false},
        {"visible without collision or flags", true, false, false, false, true, false, true},
        {"hidden with collision", false, true, false, false, true, true, true},
    };
    for (const FCase& C : Cases)
    {
        UPrimitiveProbeComponent* const Primitive = NewPrimitive();
        Primitive->bVisible = C.bVisible;
        Primitive->AlwaysLoadOnClient = C.bAlwaysLoadOnClient;
        Primitive->AlwaysLoadOnServer = C.bAlwaysLoadOnServer;
        if (!C.bCollision)
        {
            Primitive->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        }
        EXPECT_EQ(Primitive->NeedsLoadForClient(), C.bExpectClient) << C.Label;
        EXPECT_EQ(Primitive->NeedsLoadForServer(), C.bExpectServer) << C.Label;
        EXPECT_EQ(Primitive->IsEditorOnly(), C.bExpectEditorOnly) << C.Label;
    }
}

TEST_F(PrimitiveRenderingTest, LightingInvalidationRespectsAPendingBuild)
{
    struct FCase
    {
        bool bInvalidateEnqueued;
        bool bEnqueued;
        bool bExpectEnqueued;
        int32 ExpectedVisibilityId;
    };
    // Invalidating sets the visibility id to -1 and clears the enqueued flag. The exception is an
    // enqueued build when the call is told not to invalidate it; then the flag and the id 7 are
    // kept.
    const FCase Cases[] = {
        {false, false, false, -1},
        {false, true, true, 7},
        {true, true, false, -1},
    };
    for (const FCase& C : Cases)
    {
        UPrimitiveProbeComponent* const Primitive = NewPrimitive();
        Primitive->bHasCachedStaticLighting = true;
        Primitive->bStaticLightingBuildEnqueued = C.bEnqueued;
        Primitive->VisibilityId = 7;
        Primitive->InvalidateLightingCacheDetailed(C.bInvalidateEnqueued);
        // Cached static lighting is dropped in every row.
        EXPECT_FALSE(Primitive->bHasCachedStaticLighting);
        EXPECT_EQ(Primitive->bStaticLightingBuildEnqueued, C.bExpectEnqueued);
        EXPECT_EQ(Primitive->VisibilityId, C.ExpectedVisibilityId);
    }

    UPrimitiveProbeComponent* const Primitive = NewPrimitive();
    Primitive->VisibilityId = 9;
    // PostDuplicate(true) keeps the id; PostDuplicate(false) resets it to -1.
    Primitive->PostDuplicate(true);
    EXPECT_EQ(Primitive->VisibilityId, 9);
    Primitive->PostDuplicate(false);
    EXPECT_EQ(Primitive->VisibilityId, -1);
}

TEST_F(PrimitiveRenderingTest, DynamicMaterialInstancesAreMadeOnceAndSetInPlace)
{
    UPrimitiveProbeComponent* const Primitive = NewPrimitive();
    UTexturedTestMaterial* const Material = NewObject<UTexturedTestMaterial>(GetTransientPackageObject());
    // Slot 1 is left empty for the empty-slot case.
    Primitive->Materials = {Material, nullptr};

    // An empty slot and a null parent give nothing.
    EXPECT_EQ(Primitive->CreateAndSetMaterialInstanceDynamic(1), nullptr);
    EXPECT_EQ(Primitive->CreateAndSetMaterialInstanceDynamicFromMaterial(0, nullptr), nullptr);
    // Neither failure reached SetMaterial.
    EXPECT_EQ(Primitive->SetMaterialCalls, 0);

    UMaterialInstanceDynamic* const Instance = Primitive->CreateAndSetMaterialInstanceDynamic(0);
    ASSERT_NE(Instance, nullptr);
    EXPECT_EQ(Instance->Parent, Material);
    // The instance is outered to the component and placed in slot 0 through one SetMaterial call.
    EXPECT_EQ(Instance->GetOuter(), Primitive);
    EXPECT_EQ(Primitive->GetMaterial(0), Instance);
    EXPECT_EQ(Primitive->SetMaterialCalls, 1);

    // A slot that already holds a dynamic instance hands it back.
    EXPECT_EQ(Primitive->CreateAndSetMaterialInstanceDynamic(0), Instance);
    EXPECT_EQ(Primitive->SetMaterialCalls, 1);

    // From a source material: that material first, then a new instance of it.
    UMaterialInstanceDynamic* const FromSource = Primitive->CreateDynamicMaterialInstance(1, Material);
    ASSERT_NE(FromSource, nullptr);
    EXPECT_NE(FromSource, Instance);
    EXPECT_EQ(FromSource->Parent, Material);
    EXPECT_EQ(Primitive->GetMaterial(1), FromSource);
}

TEST_F(PrimitiveRenderingTest, UsedTexturesAreCollectedOnceAtTheWorldsFeatureLevel)
{
    UTestTexture* const Shared = NewObject<UTestTexture>(GetTransientPackageObject());
    UTestTexture* const Own = NewObject<UTestTexture>(GetTransientPackageObject());
    UTexturedTestMaterial* const First = NewObject<UTexturedTestMaterial>(GetTransientPackageObject());
    UTexturedTestMaterial* const Second = NewObject<UTexturedTestMaterial>(GetTransientPackageObject());
    First->Textures = {Shared};
    Second->Textures = {Own, Shared};
    UPrimitiveProbeComponent* const Primitive = NewPrimitive();
    // The null slot in the middle is skipped.
    Primitive->Materials = {First, nullptr, Second};
    // The world's feature level is set before registration; GetUsedTextures passes it to each
    // material.
    World->RenderFeatureLevel = 1;
    Primitive->RegisterComponentWithWorld(World);

    TArray<UTexture*> Textures;
    Primitive->GetUsedTextures(Textures, EMaterialQualityLevel::High);
    // Shared appears in both materials but only once in the result, in first-seen order: Shared
    // from First, then Own from Second.
    ASSERT_EQ(Textures.Num(), 2);
    EXPECT_EQ(Textures[0], Shared);
    EXPECT_EQ(Textures[1], Own);
    EXPECT_EQ(First->LastFeatureLevel, 1);
}

TEST_F(PrimitiveRenderingTest, InstanceDataIsKeptOnlyWithHandAttachedChildren)
{
    UPrimitiveProbeComponent* const Primitive = NewPrimitive();
    Primitive->CreationMethod = EComponentCreationMethod::SimpleConstructionScript;
    // A construction-script component with no children captures nothing.
    EXPECT_EQ(Primitive->CaptureInstanceData(), nullptr);

    UPrimitiveProbeComponent* const Child = NewPrimitive();
    ASSERT_TRUE(Child->AttachTo(Primitive));
    // With a child attached by hand, a record is captured, and it lists that child.
    FActorComponentInstanceData* const Record = Primitive->CaptureInstanceData();
    ASSERT_NE(Record, nullptr);
    EXPECT_EQ(Primitive->GetInstanceDataTypeName(), FName(TEXT("PrimitiveComponentInstanceData")));
    ASSERT_EQ(static_cast<FPrimitiveComponentInstanceData*>(Record)->AttachedChildren.Num(), 1);
    EXPECT_EQ(static_cast<FPrimitiveComponentInstanceData*>(Record)->AttachedChildren[0], Child);
    // The caller owns the returned record and deletes it.
    delete Record;
}

TEST_F(PrimitiveRenderingTest, WorldGeometryIsStillWorldStatic)
{
    struct FCase
    {
        uint8 Mobility;
        ECollisionChannel ObjectType;
        bool bExpected;
    };
    // Static and stationary components with a WorldStatic object type count as world geometry;
    // movable ones and other object types do not.
    const FCase Cases[] = {
        {EComponentMobility::Static, ECC_WorldStatic, true},
        {EComponentMobility::Stationary, ECC_WorldStatic, true},
        {EComponentMobility::Movable, ECC_WorldStatic, false},
        {EComponentMobility::Static, ECC_WorldDynamic, false},
    };
    for (const FCase& C : Cases)
    {
        UPrimitiveProbeComponent* const Primitive = NewPrimitive();
        Primitive->Mobility = C.Mobility;
        Primitive->SetCollisionObjectType(C.ObjectType);
        EXPECT_EQ(Primitive->IsWorldGeometry(), C.bExpected) << int32(C.Mobility) << " " << int32(C.ObjectType);
    }
}

TEST_F(PrimitiveRenderingTest, EveryPrimitiveTakesTheNextId)
{
    UPrimitiveProbeComponent* const First = NewPrimitive();
    UPrimitiveProbeComponent* const Second = NewPrimitive();
    // Ids come from a counter that increases by one for each new primitive.
    EXPECT_EQ(Second->ComponentId, First->ComponentId + 1);
    // Defaults: -1000 last render time, -1 visibility id, main pass on.
    EXPECT_EQ(First->LastRenderTime, -1000.0f);
    EXPECT_EQ(First->VisibilityId, -1);
    EXPECT_TRUE(First->bRenderInMainPass);
}
