// UPlayerModuleTools: the static functions the HUD and ship scripts call every frame. They
// project other players onto the screen, decide whether a target lies in the sight circle at
// the screen's centre, pick the homing target of a plasma shot, aim laser shots from the
// muzzle at what lies ahead, and offer a few arithmetic helpers.
//
// Other players are read through their ADefaultPlayerState: PlayerId, PlayerName, m_Position,
// m_MeshBounds, m_IsDead and m_IsSpectate. A missing object gives the neutral result (-1, an
// empty array, null, false).
#pragma once

#include "AABBData.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "Scripting/BlueprintFunctionLibrary.h"
#include "UObject/CoreStructs.h"

class AActor;
class ABaseProjectile;
class ADefaultPlayerState;
class APawn;
class APlayerController;
class UWorld;

// The viewport in which points were projected and the resolution chosen in the options.
struct FProjectionData
{
    FVector2D m_ViewportSize{0.0f, 0.0f};
    FVector2D m_Resolution{0.0f, 0.0f};
};
VT_REFLECTED_STRUCT(FProjectionData)

// One player as the HUD shows it.
struct FPlayerInfoForHUD
{
    FString PlayerName;
    // World location of the player's ship.
    FVector Location{0.0f, 0.0f, 0.0f};
    // Its corrected screen position; (0, 0) when it cannot be projected.
    FVector2D LocationProjected{0.0f, 0.0f};
    int32 PlayerId = 0;
    // Squared distance from the asking ship.
    float DistanceSquared = 0.0f;
};
VT_REFLECTED_STRUCT(FPlayerInfoForHUD)

class UPlayerModuleTools : public UBlueprintFunctionLibrary
{
    VT_DECLARE_CLASS(UPlayerModuleTools, UBlueprintFunctionLibrary, 0, 0, "/Script/QVX", "Engine")
public:
    explicit UPlayerModuleTools(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Radius of the sight circle at the viewport's centre, in pixels.
    static constexpr float SightRadius = 100.0f;
    // Targets farther than this squared distance (40000 units) are ignored.
    static constexpr float MaxTargetDistanceSquared = 1.6e9f;
    // Length of the laser's sight ray and its height above the ship.
    static constexpr float LaserSightLength = 50000.0f;
    static constexpr float LaserSightHeight = 200.0f;
    // Projectiles beyond this squared distance (50000 units) from the origin hit the shield.
    static constexpr float ShieldDistanceSquared = 2.5e9f;

    // Scales a projected point by f + c: f is 2 at a resolution quality ("sg.ResolutionQuality")
    // of 50 or less, else 1; in full screen (from the cached options) c = v² / r² - 1, at
    // least 0, with v and r the diagonals of the viewport and the chosen resolution.
    static FVector2D FixProjectedPointWithScale(const FVector2D& _ProjectedPoint, const FProjectionData& _ProjectionData);
    // Maps a position from viewport to canvas space; a viewport with a zero side leaves it as
    // it is.
    static FVector2D FixeWidgetPosition(const FVector2D& _DesiredPosition, const FVector2D& _ViewportSize,
                                        const FVector2D& _CanvasSize);
    // True when one of the points, projected and corrected, lies strictly inside the circle,
    // or when _Origin lies inside the screen rectangle spanned by the points projected before
    // the first that cannot be projected (low edges in, high edges out).
    static bool PointsAreOnTheScreenCircle(APlayerController* _PlayerController, const TArray<FVector>& _PointsArray,
                                           const FVector2D& _Origin, float _Radius,
                                           const FProjectionData& _ProjectionData);
    // The eight corners of the box.
    static TArray<FVector> GetMeshBoundingBox(const FAABBData& _Bounds);
    // The PlayerId of the nearest living, playing, visible target in the sight circle within
    // range of the owner, the first of equally near ones; -1 for none.
    static int32 GetPlasmaTargetId(const int32 _OwnerId, TArray<ADefaultPlayerState*> _PlayerStates,
                                   AActor* _OwnerActor, APlayerController* _LocalController,
                                   const FProjectionData& _ProjectionData);
    // One record per pawn of the owner's world that would be a plasma target, in pawn-list
    // order.
    static TArray<FPlayerInfoForHUD> GetPlayerInfosForHUD(AActor* _OwnerActor, APlayerController* _LocalController,
                                                          const FProjectionData& _ProjectionData);
    // The muzzle transform of a shot: at _Offset along the ship's right axis, turned to the
    // first thing the sight ray meets other than the shooter's own ship (or the ray's end).
    static FTransform GetLaserTransform(float _Offset, const FTransform& _SpawnTransform, UWorld* _ObjectWord,
                                        int32 _OwnerId);
    // Makes a projectile that left the arena hit the shield; always true.
    static bool Generate_Impact_Projectile(ABaseProjectile* _Projectile);
    // The first pawn of the actor's world whose player state has PlayerId _Id, or null.
    static APawn* ToolsGetPawnById(AActor* _Actor, const int32 _Id);

    static float FloatAddEqual(float _Value, float _Add) { return _Value + _Add; }
    static float FloatMinusEqual(float _Value, float _Minus) { return _Value - _Minus; }
    static int32 IntegerAddEqual(int32 _Value, int32 _Add) { return _Value + _Add; }
    static int32 IntegerMinusEqual(int32 _Value, int32 _Minus) { return _Value - _Minus; }
};
