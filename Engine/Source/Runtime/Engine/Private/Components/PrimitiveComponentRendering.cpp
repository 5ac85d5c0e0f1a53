// The rendering face of UPrimitiveComponent: how it enters and leaves the world's render
// scene, the fence that keeps it alive until the rendering thread has let go of it, what it
// fixes up when loaded, the state it keeps across a construction re-run, dynamic material
// instances and the small setters that rebuild its render state.
#include "Components/PrimitiveComponent.h"

#include "Engine/Texture.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Materials/MaterialInterface.h"
#include "PhysicsEngine/PhysicsActor.h"
#include "RHIGlobals.h"
#include "SceneInterface.h"
#include "Serialization/Archive.h"
#include "UObject/Class.h"
#include "UObject/Linker.h"

#include <atomic>

namespace
{
    // Packages before this version kept one setting for standing on and stepping up onto a
    // component.
    constexpr int32 VersionCanCharacterStepUpOn = 375;
    // Packages before this version carry cached static lighting that is no longer valid.
    constexpr int32 VersionStaticLightingInvalidated = 305;

    // Ids of constructed primitives, class default objects included.
    std::atomic<uint64> GNextPrimitiveComponentId{0};

    // The package file version Object was loaded with: its linker's, else the current one.
    int32 GetLoadedFileVersion(const UObject* Object)
    {
        // An object that was not loaded from a package has no linker, so it counts as
        // current-version and none of the version-gated fixups below apply to it.
        if (const ULinkerLoad* const Linker = Object->GetLinker())
        {
            return Linker->GetPackageFileVersion();
        }
        return GPackageFileVersion;
    }
}

// Each call returns a distinct id even when called from several threads: the relaxed fetch_add
// still increments atomically and returns the value before the increment, so the first caller gets
// 0, the next 1, and so on.
uint64 UPrimitiveComponent::TakeNextComponentId()
{
    return GNextPrimitiveComponentId.fetch_add(1, std::memory_order_relaxed);
}

// ---------------------------------------------------------------- persistence

void UPrimitiveComponent::PostLoad()
{
    Super::PostLoad();
    // Only instances fix up collision here; templates already did it in Serialize, so each object
    // gets the fixup once.
    if (!IsTemplate())
    {
        BodyInstance.FixupLoadedCollision(this);
    }
    // Older packages had a single setting, so the step-up flag copies the character-base value.
    if (GetLoadedFileVersion(this) < VersionCanCharacterStepUpOn)
    {
        CanCharacterStepUpOn = CanBeCharacterBase;
    }
    // The cached distance becomes the smaller nonzero value: with LDMaxDrawDistance 5000, a cached
    // 3000 is kept, while a cached 0 or 8000 becomes 5000. A level distance of zero or less leaves
    // the cached value alone.
    if (LDMaxDrawDistance > 0.0f)
    {
        const bool bKeepCached = CachedMaxDrawDistance != 0.0f && CachedMaxDrawDistance < LDMaxDrawDistance;
        if (!bKeepCached)
        {
            CachedMaxDrawDistance = LDMaxDrawDistance;
        }
    }
    // The base SupportsStaticLighting returns false, so a class that does not override it always
    // loses this flag on load.
    if (bLightAsIfStatic && !SupportsStaticLighting())
    {
        bLightAsIfStatic = false;
    }
}

void UPrimitiveComponent::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    // This runs after Super::Serialize, so for packages older than the version constant it
    // overrides the serialized flag.
    if (Ar.IsLoading() && Ar.GetPackageFileVersion() < VersionStaticLightingInvalidated)
    {
        bHasCachedStaticLighting = false;
    }
    if (IsTemplate())
    {
        BodyInstance.FixupLoadedCollision(this);
    }
}

void UPrimitiveComponent::PostDuplicate(bool bDuplicateForPIE)
{
    Super::PostDuplicate(bDuplicateForPIE);
    // A plain duplicate loses the source's visibility id. A play-in-editor copy keeps it.
    if (!bDuplicateForPIE)
    {
        VisibilityId = -1;
    }
}

bool UPrimitiveComponent::NeedsLoadForClient() const
{
    // The client may skip loading only when the component is invisible, has no collision and is
    // not forced to load; otherwise the parent class decides, and it can still return false.
    if (!IsVisible() && !IsCollisionEnabled() && !AlwaysLoadOnClient)
    {
        return false;
    }
    return Super::NeedsLoadForClient();
}

bool UPrimitiveComponent::NeedsLoadForServer() const
{
    // The server ignores visibility, so only collision or the always-load flag keeps the component
    // loaded here.
    if (!IsCollisionEnabled() && !AlwaysLoadOnServer)
    {
        return false;
    }
    return Super::NeedsLoadForServer();
}

SIZE_T UPrimitiveComponent::GetResourceSize(EResourceSizeMode Mode)
{
    (void)Mode;
    // Only the physics body's memory is counted, and Mode does not change the result.
    return BodyInstance.HasPhysicsBody() ? BodyInstance.GetMemoryFootprint() : 0;
}

bool UPrimitiveComponent::IsEditorOnly() const
{
    // This depends only on the two always-load flags, not on visibility or collision.
    return !AlwaysLoadOnClient && !AlwaysLoadOnServer;
}

// ---------------------------------------------------------------- destruction

void UPrimitiveComponent::BeginDestroy()
{
    Super::BeginDestroy();
    // The fence begins here, and IsReadyForFinishDestroy polls it, so FinishDestroy is held back
    // until the fence completes. The owner's fence is started as well.
    DetachFence.BeginFence();
    if (AActor* const Owner = GetOwner())
    {
        Owner->RenderDetachFence.BeginFence();
    }
}

bool UPrimitiveComponent::IsReadyForFinishDestroy()
{
    return DetachFence.IsFenceComplete();
}

void UPrimitiveComponent::FinishDestroy()
{
    Super::FinishDestroy();
}

// ---------------------------------------------------------------- registration and render state

void UPrimitiveComponent::OnRegister()
{
    Super::OnRegister();
    // No texture streaming manager exists yet to be told of the attached primitive.
    if (bCanEverAffectNavigation)
    {
        // No navigation system is built: the relevance is cached for when one asks.
        bNavigationRelevant = ComputeNavigationRelevance();
    }
}

void UPrimitiveComponent::OnUnregister()
{
    // The primitive is released before the parent unregisters. Without a world scene nothing is
    // released.
    if (FSceneInterface* const Scene = GetWorldScene())
    {
        Scene->ReleasePrimitive(this);
    }
    Super::OnUnregister();
}

void UPrimitiveComponent::CreateRenderState()
{
    // This only fills in an unset cached distance from the level value. Unlike PostLoad, it never
    // lowers a nonzero one.
    if (CachedMaxDrawDistance == 0.0f && LDMaxDrawDistance > 0.0f)
    {
        CachedMaxDrawDistance = LDMaxDrawDistance;
    }
    Super::CreateRenderState();
    // Bounds are refreshed before AddPrimitive so the scene receives current bounds.
    UpdateBounds();
    // A hidden component is still added when bCastHiddenShadow is set, so its shadow can render.
    if (IsAllowedByDetailMode() && (ShouldRender() || bCastHiddenShadow))
    {
        if (FSceneInterface* const Scene = GetWorldScene())
        {
            Scene->AddPrimitive(this);
        }
    }
}

void UPrimitiveComponent::SendRenderTransform()
{
    UpdateBounds();
    // This uses the same gate as CreateRenderState, so only primitives that could have been added
    // get transform updates. Bounds are refreshed either way.
    if (IsAllowedByDetailMode() && (ShouldRender() || bCastHiddenShadow))
    {
        if (FSceneInterface* const Scene = GetWorldScene())
        {
            Scene->UpdatePrimitiveTransform(this);
        }
    }
    Super::SendRenderTransform();
}

void UPrimitiveComponent::DestroyRenderState()
{
    if (FSceneInterface* const Scene = GetWorldScene())
    {
        // Removal is requested whenever a scene exists, even if the gate in CreateRenderState kept
        // the primitive out.
        Scene->RemovePrimitive(this);
    }
    Super::DestroyRenderState();
}

void UPrimitiveComponent::OnAttachmentChanged()
{
    if (FSceneInterface* const Scene = GetWorldScene())
    {
        Scene->UpdatePrimitiveAttachment(this);
    }
}

void UPrimitiveComponent::InvalidateLightingCacheDetailed(bool bInvalidateBuildEnqueuedLighting)
{
    // Cached lighting is always dropped. If bInvalidateBuildEnqueuedLighting is true, the enqueued
    // flag is also cleared and the visibility id is reset. If it is false and a build is already
    // enqueued, the id is kept. If it is false and no build is enqueued, the id is reset.
    bHasCachedStaticLighting = false;
    if (bInvalidateBuildEnqueuedLighting)
    {
        bStaticLightingBuildEnqueued = false;
    }
    else if (bStaticLightingBuildEnqueued)
    {
        return;
    }
    VisibilityId = -1;
}

bool UPrimitiveComponent::IsWorldGeometry() const
{
    // Movable components never count as world geometry, whatever their collision type.
    return Mobility != EComponentMobility::Movable && GetCollisionObjectType() == ECC_WorldStatic;
}

bool UPrimitiveComponent::ShouldRenderSelected() const
{
    return bSelectable && IsOwnerInSelection();
}

bool UPrimitiveComponent::HasStaticLighting() const
{
    return HasStaticLightingSettings();
}

bool UPrimitiveComponent::HasStaticLightingSettings() const
{
    // Static mobility or bLightAsIfStatic is not enough on its own; support must also be reported,
    // and the base class reports none.
    return (Mobility == EComponentMobility::Static || bLightAsIfStatic) && SupportsStaticLighting();
}

bool UPrimitiveComponent::SupportsStaticLighting() const
{
    return false;
}

bool UPrimitiveComponent::GetLightMapDimensions(int32& OutWidth, int32& OutHeight) const
{
    // Both outputs are zeroed, so callers never read stale sizes even though false is returned.
    OutWidth = 0;
    OutHeight = 0;
    return false;
}

void UPrimitiveComponent::GetUsedMaterials(TArray<UMaterialInterface*>& OutMaterials) const
{
    (void)OutMaterials;
}

void UPrimitiveComponent::GetUsedTextures(TArray<UTexture*>& OutTextures, EMaterialQualityLevel::Type QualityLevel)
{
    TArray<UMaterialInterface*> Materials;
    GetUsedMaterials(Materials);
    const UWorld* const ComponentWorld = GetWorld();
    // Without a world, the highest feature level stands in for the world's rendering level.
    const ERHIFeatureLevel::Type FeatureLevel =
        ERHIFeatureLevel::Type(ComponentWorld != nullptr ? int32(ComponentWorld->RenderFeatureLevel) : GMaxFeatureLevel);
    TArray<UTexture*> MaterialTextures;
    for (UMaterialInterface* const Material : Materials)
    {
        // Null material slots are skipped rather than passed on.
        if (Material == nullptr)
        {
            continue;
        }
        Material->GetUsedTextures(MaterialTextures, QualityLevel, false, FeatureLevel, false);
        for (UTexture* const Texture : MaterialTextures)
        {
            // OutTextures is appended to, not cleared first. AddUnique keeps a texture that
            // several materials share from being listed twice.
            OutTextures.AddUnique(Texture);
        }
    }
}

FMatrix UPrimitiveComponent::BuildRenderMatrix() const
{
    // The matrix includes the component's scale as well as its rotation and translation.
    return ComponentToWorld.ToScaledMatrix();
}

// ---------------------------------------------------------------- construction re-runs

FPrimitiveComponentInstanceData::FPrimitiveComponentInstanceData(const UPrimitiveComponent* SourceComponent)
    : FSceneComponentInstanceData(SourceComponent)
{
}

bool FPrimitiveComponentInstanceData::ContainsData() const
{
    // Only attached children count, so a record without any is treated as empty.
    return AttachedChildren.Num() > 0;
}

FActorComponentInstanceData* UPrimitiveComponent::CaptureInstanceData()
{
    // The caller owns the returned record. Empty records are deleted and reported as nullptr.
    FPrimitiveComponentInstanceData* const Record = new FPrimitiveComponentInstanceData(this);
    if (Record->ContainsData())
    {
        return Record;
    }
    delete Record;
    return nullptr;
}

FName UPrimitiveComponent::GetInstanceDataTypeName() const
{
    // The function-local static builds the name only once.
    static const FName TypeName(TEXT("PrimitiveComponentInstanceData"));
    return TypeName;
}

// ---------------------------------------------------------------- materials

int32 UPrimitiveComponent::GetNumMaterials() const
{
    // The base class has no material slots, so the dynamic-instance helpers below return nullptr
    // unless a subclass overrides these.
    return 0;
}

UMaterialInterface* UPrimitiveComponent::GetMaterial(int32 ElementIndex) const
{
    (void)ElementIndex;
    return nullptr;
}

void UPrimitiveComponent::SetMaterial(int32 ElementIndex, UMaterialInterface* Material)
{
    (void)ElementIndex;
    (void)Material;
}

UMaterialInstanceDynamic* UPrimitiveComponent::CreateAndSetMaterialInstanceDynamic(int32 ElementIndex)
{
    UMaterialInterface* const Material = GetMaterial(ElementIndex);
    if (Material == nullptr)
    {
        return nullptr;
    }
    // An existing dynamic instance is returned as it is, so calling this twice does not stack one
    // instance on another.
    if (UMaterialInstanceDynamic* const Existing = Cast<UMaterialInstanceDynamic>(Material))
    {
        return Existing;
    }
    // The new instance is outered to this component and then installed in the same slot it was
    // made from.
    UMaterialInstanceDynamic* const Instance = UMaterialInstanceDynamic::Create(Material, this);
    SetMaterial(ElementIndex, Instance);
    return Instance;
}

UMaterialInstanceDynamic* UPrimitiveComponent::CreateAndSetMaterialInstanceDynamicFromMaterial(int32 ElementIndex,
                                                                                               UMaterialInterface* Parent)
{
    // A null parent returns nullptr and leaves the slot untouched. CreateDynamicMaterialInstance
    // instead keeps the current material when its source is null.
    if (Parent == nullptr)
    {
        return nullptr;
    }
    // The parent goes into the slot first, so a parent that is already a dynamic instance comes
    // back unchanged.
    SetMaterial(ElementIndex, Parent);
    return CreateAndSetMaterialInstanceDynamic(ElementIndex);
}

UMaterialInstanceDynamic* UPrimitiveComponent::CreateDynamicMaterialInstance(int32 ElementIndex,
                                                                             UMaterialInterface* SourceMaterial)
{
    if (SourceMaterial != nullptr)
    {
        SetMaterial(ElementIndex, SourceMaterial);
    }
    return CreateAndSetMaterialInstanceDynamic(ElementIndex);
}

// ---------------------------------------------------------------- rendering setters

void UPrimitiveComponent::SetCastShadow(bool NewCastShadow)
{
    // Each setter writes only on a real change, so repeating the same value causes no render state
    // recreate.
    if (CastShadow != NewCastShadow)
    {
        CastShadow = NewCastShadow;
        RequestRenderStateRecreate();
    }
}

void UPrimitiveComponent::SetOnlyOwnerSee(bool bNewOnlyOwnerSee)
{
    if (bOnlyOwnerSee != bNewOnlyOwnerSee)
    {
        bOnlyOwnerSee = bNewOnlyOwnerSee;
        RequestRenderStateRecreate();
    }
}

void UPrimitiveComponent::SetOwnerNoSee(bool bNewOwnerNoSee)
{
    if (bOwnerNoSee != bNewOwnerNoSee)
    {
        bOwnerNoSee = bNewOwnerNoSee;
        RequestRenderStateRecreate();
    }
}

void UPrimitiveComponent::SetRenderCustomDepth(bool bValue)
{
    if (bRenderCustomDepth != bValue)
    {
        bRenderCustomDepth = bValue;
        RequestRenderStateRecreate();
    }
}

void UPrimitiveComponent::SetRenderInMainPass(bool bValue)
{
    if (bRenderInMainPass != bValue)
    {
        bRenderInMainPass = bValue;
        RequestRenderStateRecreate();
    }
}

void UPrimitiveComponent::SetTranslucentSortPriority(int32 NewTranslucentSortPriority)
{
    if (TranslucencySortPriority != NewTranslucentSortPriority)
    {
        TranslucencySortPriority = NewTranslucentSortPriority;
        RequestRenderStateRecreate();
    }
}

void UPrimitiveComponent::SetCullDistance(float NewCullDistance)
{
    // This writes the cached distance, not the level one. Setting it to 0 lets the next
    // CreateRenderState reseed it from LDMaxDrawDistance.
    if (CachedMaxDrawDistance != NewCullDistance)
    {
        CachedMaxDrawDistance = NewCullDistance;
        RequestRenderStateRecreate();
    }
}

void UPrimitiveComponent::SetDepthPriorityGroup(ESceneDepthPriorityGroup NewDepthPriorityGroup)
{
    if (DepthPriorityGroup != NewDepthPriorityGroup)
    {
        DepthPriorityGroup = NewDepthPriorityGroup;
        RequestRenderStateRecreate();
    }
}
