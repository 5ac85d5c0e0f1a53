/*
 * Keeps one collectible at the pod's Mesh_Position on the authority. BeginPlay picks the
 * collectible class and respawn delay from Type_Collectible and spawns the first one. Tick counts
 * the delay while none is present and spawns again when it runs out. Any begin-overlap on
 * Mesh_Collision marks the collectible as gone, which starts that countdown; the hit handler does
 * nothing. The five collectible classes are looked up once per process, and both handlers are
 * bound by name at construction.
 */
#include "DistributionPod.h"

#include "Components/StaticMeshComponent.h"
#include "Engine/ActorSpawnSettings.h"
#include "Engine/EngineTypes.h"
#include "Engine/World.h"
#include "UObject/ConstructorHelpers.h"
#include "UObject/Function.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/WeakObjectPtr.h"

namespace
{
    // Binds Function of Object to Event once, as a script delegate bound by name.
    void BindByName(FDynamicMulticastDelegate& Event, UObject* Object, const TCHAR* Function)
    {
        // An existing binding is recognised by object index, serial number and function name
        // together, so binding the same handler twice leaves a single entry.
        const FWeakObjectPtr Weak(Object);
        const FName FunctionName(Function);
        for (const FDynamicDelegate& Entry : Event.InvocationList)
        {
            if (Entry.GetObjectIndex() == Weak.GetObjectIndex() &&
                Entry.GetObjectSerialNumber() == Weak.GetSerialNumber() && Entry.GetFunctionName() == FunctionName)
            {
                return;
            }
        }
        Event.InvocationList.Add(FDynamicDelegate(Weak.GetObjectIndex(), Weak.GetSerialNumber(), FunctionName));
    }
}

ADistributionPod::ADistributionPod(const FObjectInitializer& ObjectInitializer) : AActor(ObjectInitializer)
{
    // Four static mesh subobjects: Mesh_Root becomes the root, and the other three are attached to
    // it, so they move with the pod.
    Mesh_Root = ObjectInitializer.CreateDefaultSubobject<UStaticMeshComponent>(this, FName(TEXT("Mesh_Root")));
    Mesh_Pod = ObjectInitializer.CreateDefaultSubobject<UStaticMeshComponent>(this, FName(TEXT("Mesh_Pod")));
    Mesh_Collision = ObjectInitializer.CreateDefaultSubobject<UStaticMeshComponent>(this, FName(TEXT("Mesh_Collision")));
    Mesh_Position = ObjectInitializer.CreateDefaultSubobject<UStaticMeshComponent>(this, FName(TEXT("Mesh_Position")));
    RootComponent = Mesh_Root;
    Mesh_Pod->AttachTo(Mesh_Root);
    Mesh_Collision->AttachTo(Mesh_Root);
    Mesh_Position->AttachTo(Mesh_Root);
    PrimaryActorTick.bCanEverTick = true;

    // Function-local statics make each class lookup run only at the first construction. A failed
    // lookup leaves that kind null for every pod.
    static UClass* const OxygenTank = FindClassAtConstruction(
        TEXT("/Game/Props/Blueprints/Collectibles/OxygenTank/BP_OxygenTank.BP_OxygenTank_C"), AActor::StaticClass());
    static UClass* const PlasmaCanon = FindClassAtConstruction(
        TEXT("/Game/Props/Blueprints/Collectibles/Weapons/PlasmaCanon/BP_PlasmaCanon.BP_PlasmaCanon_C"),
        AActor::StaticClass());
    static UClass* const GatlingGun = FindClassAtConstruction(
        TEXT("/Game/Props/Blueprints/Collectibles/Weapons/GatlingGun/BP_GatlingGun.BP_GatlingGun_C"),
        AActor::StaticClass());
    static UClass* const TeslaCanon = FindClassAtConstruction(
        TEXT("/Game/Props/Blueprints/Collectibles/Weapons/TeslaCanon/BP_TeslaCanon.BP_TeslaCanon_C"),
        AActor::StaticClass());
    static UClass* const Booster = FindClassAtConstruction(
        TEXT("/Game/Props/Blueprints/Collectibles/Booster/BP_Booster.BP_Booster_C"), AActor::StaticClass());
    m_OxygenTankClass = OxygenTank;
    m_PlasmaCanonClass = PlasmaCanon;
    m_GatlingGunClass = GatlingGun;
    m_TeslaCanonClass = TeslaCanon;
    m_BoosterClass = Booster;

    // Binding by name needs reflected functions with exactly these names, which the registration
    // at the end of the file provides.
    BindByName(Mesh_Collision->OnComponentHit, this, TEXT("MyEventOnHit"));
    BindByName(Mesh_Collision->OnComponentBeginOverlap, this, TEXT("MyEventBeginOverlap"));
}

void ADistributionPod::BeginPlay()
{
    Super::BeginPlay();
    struct FKind
    {
        UClass* Class;
        float Delay;
    };
    // The table is indexed by Type_Collectible, giving a class and a respawn delay in seconds. For
    // example, type 3 is the tesla canon with 25 s, and type 0 is the oxygen tank with 5 s.
    const FKind Kinds[] = {
        {m_OxygenTankClass, 5.f},   {m_PlasmaCanonClass, 15.f}, {m_GatlingGunClass, 10.f},
        {m_TeslaCanonClass, 25.f},  {m_BoosterClass, 10.f},
    };
    // Any value outside 0 to 4, such as 5 or -2, becomes -1. SpawnCollectible then returns at once
    // for this pod.
    if (Type_Collectible >= 0 && Type_Collectible < int32(sizeof(Kinds) / sizeof(Kinds[0])))
    {
        m_CurrentCollectibleClass = Kinds[Type_Collectible].Class;
        m_RespawnDelay = Kinds[Type_Collectible].Delay;
    }
    else
    {
        Type_Collectible = -1;
    }
    // Playing starts with an empty pod and a fresh timer.
    m_RespawnTimer = 0.f;
    m_CollectiblePresent = false;
    // Only the authority spawns collectibles; other machines never call SpawnCollectible from here
    // or from Tick.
    if (HasAuthority())
    {
        SpawnCollectible();
    }
}

void ADistributionPod::SpawnCollectible()
{
    UWorld* const World = GetWorld();
    // The guard blocks a second collectible while one is present, as well as pods with no valid
    // type, no class or no world.
    if (m_CollectiblePresent || Type_Collectible == -1 || m_CurrentCollectibleClass == nullptr || World == nullptr)
    {
        return;
    }
    const FVector Location = Mesh_Position->GetComponentLocation();
    // The collectible is spawned at Mesh_Position's world location with no rotation given.
    World->SpawnActor(m_CurrentCollectibleClass, &Location, nullptr, FActorSpawnSettings());
    // Set after the spawn call whether or not an actor resulted; this stops the countdown in Tick.
    m_CollectiblePresent = true;
}

void ADistributionPod::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    if (!HasAuthority() || m_CollectiblePresent)
    {
        return;
    }
    // With a 10 s delay at 60 frames per second, the timer passes 10 after about 600 ticks. The
    // collectible then spawns and the timer restarts from 0, so any overshoot is dropped.
    m_RespawnTimer += DeltaSeconds;
    if (m_RespawnTimer >= m_RespawnDelay)
    {
        SpawnCollectible();
        m_RespawnTimer = 0.f;
    }
}

// The overlapping actor is not checked: any begin-overlap with Mesh_Collision clears the flag, and
// the authority's Tick then starts counting toward the next spawn.
void ADistributionPod::MyEventBeginOverlap(AActor*, UPrimitiveComponent*, int32, bool, const FHitResult&)
{
    m_CollectiblePresent = false;
}

void ADistributionPod::MyEventOnHit(AActor*, UPrimitiveComponent*, FVector, const FHitResult&)
{
}

namespace
{
    // Flags for the four mesh subobjects, which are registered as instanced and exported object
    // references.
    constexpr uint64 SubobjectField = CPF_ExportObject | CPF_InstancedReference;
}

// Parameter names for the two handlers follow their signatures in order; the names bound at
// construction must match these registered functions.
VT_IMPLEMENT_CLASS(ADistributionPod, UObject,
    VT_PROPERTY(Type_Collectible, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(Mesh_Root, SubobjectField)
    VT_PROPERTY(Mesh_Pod, SubobjectField)
    VT_PROPERTY(Mesh_Collision, SubobjectField)
    VT_PROPERTY(Mesh_Position, SubobjectField)
    VT_FUNCTION(MyEventBeginOverlap, FUNC_Native | FUNC_Public, "P_Avec", "OtherComp", "OtherBodyIndex", "bFromSweep", "SweepResult")
    VT_FUNCTION(MyEventOnHit, FUNC_Native | FUNC_Public, "P_Avec", "OtherComp", "NomalImpulse", "HitResult"))
