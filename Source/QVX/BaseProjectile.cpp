// The events are reflected script events: their native callers hand a parameter block to the
// module's event caller, and a native content class implements one by overriding its
// _Implementation.
#include "BaseProjectile.h"

#include "QVXNames.h"
#include "ReflectedEvents.h"

#include "CollisionQueryParams.h"
#include "Engine/World.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerState.h"
#include "Particles/ParticleSystemComponent.h"
#include "UObject/ConstructorHelpers.h"
#include "UObject/Function.h"
#include "UObject/ReflectionTraits.h"

namespace
{
    // Content class spawned by Spawn_Impact_On_Shield; the constructor looks it up by this path
    // once per process.
    constexpr const TCHAR* ShieldImpactPath =
        TEXT("/Game/Materials/Shield/Decals/BP_Impact_Porjectile_On_Shield.BP_Impact_Porjectile_On_Shield_C");

    // Flag sets for the reflected registration below. Callable marks a native that blueprints can
    // call, and ScriptEvent marks a public blueprint event that content can implement.
    constexpr uint32 FinalCall = 0x00000001u;
    constexpr uint32 BlueprintCallable = 0x04000000u;
    constexpr uint32 Callable = FinalCall | BlueprintCallable | FUNC_Native | FUNC_Public;
    constexpr uint32 ScriptEvent = FUNC_Event | FUNC_Public | FUNC_BlueprintEvent;

    // Parameter blocks are passed by address to RaiseReflectedEvent, so each one lays out its
    // fields in the order of its event's reflected parameters.
    struct FLaunchLerpParms
    {
        FVector _StartLocation;
        FVector _EndLocation;
    };
    struct FSpawnImpactParms
    {
        FVector _Location;
        bool _IsAsteroid;
    };
}

// The lookup result is held in a function-local static, so only the first construction searches.
// Every later projectile copies the same pointer, which is null if that first lookup failed.
ABaseProjectile::ABaseProjectile(const FObjectInitializer& ObjectInitializer) : AActor(ObjectInitializer)
{
    PrimaryActorTick.bCanEverTick = true;
    static UClass* const ShieldImpactClass = FindClassAtConstruction(ShieldImpactPath, AActor::StaticClass());
    m_ShieldImpactClass = ShieldImpactClass;
}

void ABaseProjectile::BeginPlay()
{
    Super::BeginPlay();
}

// Only forwards to the base; the tick is enabled at construction so the base and subclasses can
// run per frame.
void ABaseProjectile::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
}

// The ids are stored before the event is raised, so the content's handler can already read its
// owner, target and projectile id.
void ABaseProjectile::InitializeProjectile(int32 _Type, const int32& _OwnerId, const int32& _TargetId,
                                           const int32& _ProjectileId)
{
    m_OwnerId = _OwnerId;
    m_TargetId = _TargetId;
    m_ProjectileId = _ProjectileId;
    OnInitializeProjectile(_Type);
}

// Linear search of the world's pawn list. Expired weak entries and pawns without a player state
// are skipped. When two pawns share a PlayerId, the earlier entry wins.
APawn* ABaseProjectile::GetPawnById(const int32 _Id) const
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return nullptr;
    }
    for (const TWeakObjectPtr<APawn>& Entry : World->PawnRefs)
    {
        APawn* Pawn = Entry.Get();
        if (Pawn != nullptr && Pawn->PlayerState != nullptr && Pawn->PlayerState->PlayerId == _Id)
        {
            return Pawn;
        }
    }
    return nullptr;
}

// Only the object types in BeamObjectTypes stop the trace. Its end point feeds both emitters and
// the ratio.
void ABaseProjectile::CreateBeam(UParticleSystemComponent* _Emitter, UParticleSystemComponent* _EmitterLittle,
                                 const FVector& _StartPoint, float& _Ratio, const int32 _Damage)
{
    (void)_Damage;
    UWorld* World = GetWorld();
    if (World == nullptr || _Emitter == nullptr || _EmitterLittle == nullptr)
    {
        return;
    }
    _Emitter->SetWorldScale3D(FVector(10.f, 10.f, 10.f));
    _EmitterLittle->SetWorldScale3D(FVector(5.f, 5.f, 5.f));

    const FVector TraceEnd = _StartPoint + GetActorForwardVector() * BeamLength;
    FCollisionObjectQueryParams ObjectParams;
    ObjectParams.ObjectTypesToQuery = BeamObjectTypes;
    FHitResult Hit;
    const bool bHit = World->LineTraceSingleForObjects(Hit, _StartPoint, TraceEnd, FCollisionQueryParams(), ObjectParams);
    const FVector BeamEnd = bHit ? Hit.Location : TraceEnd;

    _Emitter->SetBeamSourcePoint(0, _StartPoint, 0);
    _Emitter->SetBeamTargetPoint(0, BeamEnd, 0);
    // The small emitter carries three beams, indices 0 to 2, and all of them get the same source
    // and target as the main beam.
    for (int32 EmitterIndex = 0; EmitterIndex < 3; ++EmitterIndex)
    {
        _EmitterLittle->SetBeamSourcePoint(EmitterIndex, _StartPoint, 0);
        _EmitterLittle->SetBeamTargetPoint(EmitterIndex, BeamEnd, 0);
    }
    // 0.00005 is 1 / BeamLength. A hit 5000 units away gives a ratio of 0.25, and a miss gives the
    // full 20000 units, so 1.0.
    _Ratio = (BeamEnd - _StartPoint).Size() * 0.00005f;
}

// The flag is set even when the class is null, so a failed lookup is not retried on every call and
// at most one impact appears per projectile.
void ABaseProjectile::Spawn_Impact_On_Shield(const FVector& new_Up)
{
    UWorld* World = GetWorld();
    if (World == nullptr || m_ShieldImpactSpawned)
    {
        return;
    }
    // Rotating the X axis by new_Up's orientation and converting back yields a rotator whose
    // forward axis points along new_Up, with no roll.
    const FVector Direction = new_Up.ToOrientationRotator().Quaternion().RotateVector(FVector(1.f, 0.f, 0.f));
    const FRotator Rotation = Direction.ToOrientationRotator();
    const FVector Origin(0.f, 0.f, 0.f);
    if (m_ShieldImpactClass != nullptr)
    {
        World->SpawnActor(m_ShieldImpactClass, &Origin, &Rotation);
    }
    m_ShieldImpactSpawned = true;
}

// The value is copied to a local because the event caller takes a writable parameter block by
// address, while _Type is a const reference.
void ABaseProjectile::OnInitializeProjectile(const int32& _Type)
{
    int32 Type = _Type;
    RaiseReflectedEvent(this, QVXNames::OnInitializeProjectile, &Type);
}

// Both locations are packed into one block in the event's parameter order.
void ABaseProjectile::LaunchLerpEvent(const FVector& _StartLocation, const FVector& _EndLocation)
{
    FLaunchLerpParms Parms{_StartLocation, _EndLocation};
    RaiseReflectedEvent(this, QVXNames::LaunchLerpEvent, &Parms);
}

// The location and the asteroid flag go into one block in that parameter order.
void ABaseProjectile::SpawnImpactEvent(const FVector& _Location, bool _IsAsteroid)
{
    FSpawnImpactParms Parms{_Location, _IsAsteroid};
    RaiseReflectedEvent(this, QVXNames::SpawnImpactEvent, &Parms);
}

// The event has no parameters, so no block is passed.
void ABaseProjectile::OnDeathCallback()
{
    RaiseReflectedEvent(this, QVXNames::OnDeathCallback);
}

// The listed parameter names follow each native's signature in order. CreateBeam carries
// FUNC_HasOutParms because it writes _Ratio. The four events are registered as net functions with
// the script-event flags. Owner and target ids are reflected as protected.
VT_IMPLEMENT_CLASS(ABaseProjectile, UObject,
    VT_FUNCTION(InitializeProjectile, Callable, "_Type", "_OwnerId", "_TargetId", "_ProjectileId")
    VT_FUNCTION(GetOwnerId, Callable)
    VT_FUNCTION(SetOwnerId, Callable, "_NewId")
    VT_FUNCTION(GetTargetId, Callable)
    VT_FUNCTION(SetTargetId, Callable, "_NewId")
    VT_FUNCTION(GetPawnById, Callable, "_Id")
    VT_FUNCTION(CreateBeam, Callable | FUNC_HasOutParms, "_Emitter", "_EmitterLittle", "_StartPoint", "_Ratio", "_Damage")
    VT_FUNCTION(Spawn_Impact_On_Shield, Callable, "new_Up")
    VT_NET_FUNCTION(OnInitializeProjectile, ScriptEvent, "_Type")
    VT_NET_FUNCTION(LaunchLerpEvent, ScriptEvent, "_StartLocation", "_EndLocation")
    VT_NET_FUNCTION(SpawnImpactEvent, ScriptEvent, "_Location", "_IsAsteroid")
    VT_NET_FUNCTION(OnDeathCallback, ScriptEvent)
    VT_PROPERTY(m_ProjectileId, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(m_TargetId, CPF_Edit | CPF_BlueprintVisible | CPF_Protected)
    VT_PROPERTY(m_OwnerId, CPF_Edit | CPF_BlueprintVisible | CPF_Protected))
