// ABaseProjectile: the native base of the game's projectile actors. The death-match game
// state spawns one copy per machine and finds it again by its projectile id; the
// data-defined subclasses fly, show and damage, implementing the four events below, and
// call the natives to find pawns by player id, trace beams and mark shield impacts.
#pragma once

#include "GameFramework/Actor.h"

class APawn;
class UParticleSystemComponent;

class ABaseProjectile : public AActor
{
    VT_DECLARE_CLASS(ABaseProjectile, AActor, 0, 0, "/Script/QVX", "Engine")
public:
    // Length of a beam, in world units.
    static constexpr float BeamLength = 20000.f;
    // Object types a beam stops at: WorldStatic, WorldDynamic, PhysicsBody, Vehicle and
    // Destructible (pawns are passed through).
    static constexpr int32 BeamObjectTypes = 0xE3;

    // Able to tick; the ids start at (0, -1, -1); the shield impact class is found once per
    // process, at the first construction.
    explicit ABaseProjectile(const FObjectInitializer& ObjectInitializer);

    virtual void BeginPlay() override;
    virtual void Tick(float DeltaSeconds) override;

    // ---- natives ----

    // Stores the three ids, then raises OnInitializeProjectile with the weapon type.
    void InitializeProjectile(int32 _Type, const int32& _OwnerId, const int32& _TargetId, const int32& _ProjectileId);
    int32 GetOwnerId() const { return m_OwnerId; }
    void SetOwnerId(const int32& _NewId) { m_OwnerId = _NewId; }
    int32 GetTargetId() const { return m_TargetId; }
    void SetTargetId(const int32& _NewId) { m_TargetId = _NewId; }
    // The first live pawn of the world's pawn list whose player state has PlayerId _Id;
    // null without a world or a match.
    APawn* GetPawnById(const int32 _Id) const;
    // Points both beam emitters from _StartPoint along the projectile's forward axis to the
    // first blocking object within BeamLength (or its end), scales them to 10 and 5, and
    // writes the beam's length as a fraction of BeamLength to _Ratio. Without a world or
    // either emitter, nothing changes. _Damage is not used.
    void CreateBeam(UParticleSystemComponent* _Emitter, UParticleSystemComponent* _EmitterLittle,
                    const FVector& _StartPoint, float& _Ratio, const int32 _Damage);
    // Once per projectile: spawns the shield impact at the origin, turned towards new_Up.
    void Spawn_Impact_On_Shield(const FVector& new_Up);

    // ---- events: the native callers raise them by name ----

    void OnInitializeProjectile(const int32& _Type);
    void LaunchLerpEvent(const FVector& _StartLocation, const FVector& _EndLocation);
    void SpawnImpactEvent(const FVector& _Location, bool _IsAsteroid);
    void OnDeathCallback();

    // ---- the events' bodies: empty until content implements them ----

    virtual void OnInitializeProjectile_Implementation(const int32& _Type) { (void)_Type; }
    virtual void LaunchLerpEvent_Implementation(const FVector& _StartLocation, const FVector& _EndLocation)
    {
        (void)_StartLocation, (void)_EndLocation;
    }
    virtual void SpawnImpactEvent_Implementation(const FVector& _Location, bool _IsAsteroid)
    {
        (void)_Location, (void)_IsAsteroid;
    }
    virtual void OnDeathCallback_Implementation() {}

    // ---- members; the three ids are reflected ----

    // Actor class spawned by Spawn_Impact_On_Shield; null when the lookup failed.
    UClass* m_ShieldImpactClass = nullptr;
    // Set once the shield impact has been spawned (or its spawn failed).
    bool m_ShieldImpactSpawned = false;
    // The id the game state gave this projectile; the same on every machine.
    int32 m_ProjectileId = 0;

protected:
    // PlayerId of the targeted player; -1 for none.
    int32 m_TargetId = -1;
    // PlayerId of the player who fired; -1 for none.
    int32 m_OwnerId = -1;
};
