// ADistributionPod: a dispenser placed in the arena. It spawns one kind of collectible at
// play start and, where it has authority, a new one a fixed delay after the last was taken
// (anything beginning to overlap its collision mesh takes it).
#pragma once

#include "GameFramework/Actor.h"

class UPrimitiveComponent;
class UStaticMeshComponent;
struct FHitResult;

class ADistributionPod : public AActor
{
    VT_DECLARE_CLASS(ADistributionPod, AActor, 0, 0, "/Script/QVX", "Engine")
public:
    // Creates the four meshes (Mesh_Root the root), finds the five collectible classes and
    // binds Mesh_Collision's hit and begin-overlap events; able to tick.
    explicit ADistributionPod(const FObjectInitializer& ObjectInitializer);

    // Chooses the collectible class and delay by Type_Collectible (an unknown type disables
    // the pod as -1); with authority spawns the first collectible.
    virtual void BeginPlay() override;
    // With authority, while nothing is present: counts to the delay, then spawns.
    virtual void Tick(float DeltaSeconds) override;

    // Anything beginning to overlap Mesh_Collision takes the collectible.
    void MyEventBeginOverlap(AActor* P_Avec, UPrimitiveComponent* OtherComp, int32 OtherBodyIndex, bool bFromSweep,
                             const FHitResult& SweepResult);
    // Hits change nothing.
    void MyEventOnHit(AActor* P_Avec, UPrimitiveComponent* OtherComp, FVector NomalImpulse, const FHitResult& HitResult);

    // Spawns the current collectible at Mesh_Position unless one is present, the pod is
    // disabled or has no class or world. Marks it present even when the spawn was refused.
    void SpawnCollectible();

    // 0 oxygen tank, 1 plasma canon, 2 gatling gun, 3 tesla canon, 4 booster; -1 disabled.
    int32 Type_Collectible = 0;
    UStaticMeshComponent* Mesh_Root = nullptr;
    UStaticMeshComponent* Mesh_Pod = nullptr;
    UStaticMeshComponent* Mesh_Collision = nullptr;
    // Where collectibles appear.
    UStaticMeshComponent* Mesh_Position = nullptr;

    UClass* m_OxygenTankClass = nullptr;
    UClass* m_PlasmaCanonClass = nullptr;
    UClass* m_GatlingGunClass = nullptr;
    UClass* m_TeslaCanonClass = nullptr;
    UClass* m_BoosterClass = nullptr;
    UClass* m_CurrentCollectibleClass = nullptr;
    bool m_CollectiblePresent = false;
    // Seconds counted while no collectible is present.
    float m_RespawnTimer = 0.f;
    // Seconds from taking to the next spawn.
    float m_RespawnDelay = 0.f;
};
