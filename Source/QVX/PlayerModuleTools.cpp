/*
 * Screen-space and aiming helpers that the scripts call as static functions. Projected points go
 * through FixProjectedPointWithScale before any comparison with the sight circle.
 * IsTargetCandidate applies the same filter (alive, playing, in the circle, in range) for both the
 * plasma target pick and the HUD list, and IsHidden runs the costlier visibility trace only
 * afterwards. GetLaserTransform aims shots with a forward trace. The two VT_IMPLEMENT_STRUCT
 * blocks and VT_IMPLEMENT_CLASS at the end register the structs' fields and every function with
 * the reflection system.
 */
#include "PlayerModuleTools.h"

#include "BaseProjectile.h"
#include "DefaultPlayerState.h"
#include "SaveOptionsFile.h"

#include "CollisionQueryParams.h"
#include "Components/SceneComponent.h"
#include "Engine/World.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "HAL/ConsoleManager.h"
#include "UObject/Function.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"

namespace
{
    // Object types that hide a target from the owner: WorldStatic, WorldDynamic, PhysicsBody,
    // Vehicle and Destructible. Pawns do not.
    constexpr int32 VisibilityObjectTypes = 0xE3;
    // Object types the laser's sight ray meets: the same and pawns.
    constexpr int32 LaserObjectTypes = 0xE7;

    // Half the viewport size in pixels, for example 1920 x 1080 gives (960, 540); this is the
    // sight circle's centre.
    FVector2D ViewportCentre(const APlayerController* Controller)
    {
        int32 SizeX = 0;
        int32 SizeY = 0;
        Controller->GetViewportSize(SizeX, SizeY);
        return FVector2D(float(SizeX) * 0.5f, float(SizeY) * 0.5f);
    }

    // Whether the first blocking object between the owner and Target hides it.
    bool IsHidden(UWorld* World, AActor* Owner, const FVector& From, const FVector& Target)
    {
        // Any hit of the queried types counts as hiding the target, whatever it is; the owner is
        // ignored so its own hull never blocks.
        FCollisionObjectQueryParams ObjectParams;
        ObjectParams.ObjectTypesToQuery = VisibilityObjectTypes;
        FHitResult Hit;
        return World->LineTraceSingleForObjects(Hit, From, Target, FCollisionQueryParams(NAME_None, false, Owner),
                                                ObjectParams);
    }

    // A living, playing player other than the asker whose ship is on the sight circle and
    // within range of From; the visibility ray is left to the caller.
    bool IsTargetCandidate(const ADefaultPlayerState* State, int32 AskingId, const FVector& From,
                           APlayerController* Controller, const FVector2D& Centre,
                           const FProjectionData& ProjectionData)
    {
        // The cheap rejections come first, so self, dead and spectating players never reach screen
        // projection.
        if (State == nullptr || State->PlayerId == AskingId || State->m_IsDead || State->m_IsSpectate)
        {
            return false;
        }
        // The ship's eight box corners decide whether the ship touches the circle, so a large ship
        // counts even when its centre lies outside the circle.
        if (!UPlayerModuleTools::PointsAreOnTheScreenCircle(Controller,
                                                            UPlayerModuleTools::GetMeshBoundingBox(State->m_MeshBounds),
                                                            Centre, UPlayerModuleTools::SightRadius, ProjectionData))
        {
            return false;
        }
        // Range uses the replicated m_Position, not the pawn's location; a target at exactly 40000
        // units (1.6e9 squared) still qualifies.
        return (State->m_Position - From).SizeSquared() <= UPlayerModuleTools::MaxTargetDistanceSquared;
    }
}

FVector2D UPlayerModuleTools::FixProjectedPointWithScale(const FVector2D& _ProjectedPoint,
                                                         const FProjectionData& _ProjectionData)
{
    // The console variable is looked up on every call; without it the quality counts as 100, so
    // Factor is 1.
    const IConsoleVariable* const Quality = FConsoleManager::Get().FindVariable(TEXT("sg.ResolutionQuality"));
    const float QualityValue = Quality != nullptr ? Quality->GetFloatValue() : 100.0f;
    const float Factor = QualityValue > 50.0f ? 1.0f : 2.0f;

    // Squared diagonals are compared, not the diagonals themselves.
    float Correction = 0.0f;
    // The correction applies only in full screen, and it needs both sizes non-zero to avoid
    // dividing by zero. Example: viewport 1920 x 1080 (4852800 squared) against resolution 1280 x
    // 720 (2156800) gives a ratio of 2.25 and a correction of 1.25. The point is then scaled by
    // 2.25, the square of the 1.5 diagonal ratio.
    if (USaveOptionsFile::ReadOptionFile(false).m_fullscreen)
    {
        const float ResolutionSquared = _ProjectionData.m_Resolution.SizeSquared();
        const float ViewportSquared = _ProjectionData.m_ViewportSize.SizeSquared();
        if (ResolutionSquared > 0.0f && ViewportSquared > 0.0f)
        {
            Correction = ViewportSquared / ResolutionSquared - 1.0f;
            // A viewport smaller than the resolution would give a negative correction, which is
            // clamped so it never shrinks the point below Factor.
            if (Correction < 0.0f)
            {
                Correction = 0.0f;
            }
        }
    }
    return _ProjectedPoint * (Factor + Correction);
}

FVector2D UPlayerModuleTools::FixeWidgetPosition(const FVector2D& _DesiredPosition, const FVector2D& _ViewportSize,
                                                 const FVector2D& _CanvasSize)
{
    // A headless viewport has no size; there is nothing to scale by.
    if (_ViewportSize.X == 0.0f || _ViewportSize.Y == 0.0f)
    {
        return _DesiredPosition;
    }
    // Each axis is scaled on its own; for example (960, 540) from a 1920 x 1080 viewport onto a
    // 1280 x 720 canvas becomes (640, 360).
    return FVector2D(_DesiredPosition.X * _CanvasSize.X / _ViewportSize.X,
                     _DesiredPosition.Y * _CanvasSize.Y / _ViewportSize.Y);
}

bool UPlayerModuleTools::PointsAreOnTheScreenCircle(APlayerController* _PlayerController,
                                                    const TArray<FVector>& _PointsArray, const FVector2D& _Origin,
                                                    float _Radius, const FProjectionData& _ProjectionData)
{
    if (_PlayerController == nullptr || _PointsArray.Num() == 0)
    {
        return false;
    }
    const float RadiusSquared = _Radius * _Radius;
    bool bAnyKept = false;
    FVector2D Min(0.0f, 0.0f);
    FVector2D Max(0.0f, 0.0f);
    for (const FVector& Point : _PointsArray)
    {
        FVector2D Projected;
        // At the first point that cannot be projected the loop stops, and later points are ignored
        // even if they are on screen.
        if (!_PlayerController->ProjectWorldLocationToScreen(Point, Projected))
        {
            break;
        }
        const FVector2D Corrected = FixProjectedPointWithScale(Projected, _ProjectionData);
        // Strictly inside only: with radius 100 at (960, 540), a point at (1060, 540) gives 10000,
        // which is not greater than 10000, so it misses.
        if (RadiusSquared > (Corrected - _Origin).SizeSquared())
        {
            return true;
        }
        // The first projected point seeds both Min and Max, so the rectangle never includes the
        // zero initial values.
        if (!bAnyKept)
        {
            Min = Corrected;
            Max = Corrected;
            bAnyKept = true;
        }
        else
        {
            Min = FVector2D(FMath::Min(Min.X, Corrected.X), FMath::Min(Min.Y, Corrected.Y));
            Max = FVector2D(FMath::Max(Max.X, Corrected.X), FMath::Max(Max.Y, Corrected.Y));
        }
    }
    // The fallback catches a ship that surrounds the circle's centre while all its corners lie
    // outside the circle. If no point projected, the result is false.
    return bAnyKept && Min.X <= _Origin.X && _Origin.X < Max.X && Min.Y <= _Origin.Y && _Origin.Y < Max.Y;
}

TArray<FVector> UPlayerModuleTools::GetMeshBoundingBox(const FAABBData& _Bounds)
{
    // The eight sign triples cover every combination of plus and minus extent, one per corner;
    // callers only need the set, not the order.
    static constexpr float Signs[8][3] = {
        {1, 1, 1}, {1, -1, -1}, {1, -1, 1}, {1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {-1, -1, -1},
    };
    const FVector& O = _Bounds.m_Origin;
    const FVector& E = _Bounds.m_BoxExtent;
    TArray<FVector> Corners;
    Corners.Reserve(8);
    for (const auto& Sign : Signs)
    {
        Corners.Add(FVector(O.X + Sign[0] * E.X, O.Y + Sign[1] * E.Y, O.Z + Sign[2] * E.Z));
    }
    return Corners;
}

int32 UPlayerModuleTools::GetPlasmaTargetId(const int32 _OwnerId, TArray<ADefaultPlayerState*> _PlayerStates,
                                            AActor* _OwnerActor, APlayerController* _LocalController,
                                            const FProjectionData& _ProjectionData)
{
    // Without a world there is nothing to trace against, so the function gives -1 just as when no
    // target is found.
    UWorld* const World = _OwnerActor != nullptr ? _OwnerActor->GetWorld() : nullptr;
    if (_LocalController == nullptr || World == nullptr)
    {
        return -1;
    }
    const FVector From = _OwnerActor->K2_GetActorLocation();
    const FVector2D Centre = ViewportCentre(_LocalController);

    int32 BestId = -1;
    float BestDistanceSquared = 0.0f;
    for (ADefaultPlayerState* State : _PlayerStates)
    {
        if (!IsTargetCandidate(State, _OwnerId, From, _LocalController, Centre, _ProjectionData))
        {
            continue;
        }
        const float DistanceSquared = (State->m_Position - From).SizeSquared();
        // Ties and farther candidates are skipped before the trace, so the visibility ray is cast
        // only for a candidate that would become the new best. Equal distances keep the earlier
        // state in _PlayerStates.
        if (BestId != -1 && DistanceSquared >= BestDistanceSquared)
        {
            continue;
        }
        // A hidden nearer target does not replace the best one, so a farther visible target can
        // still win.
        if (!IsHidden(World, _OwnerActor, From, State->m_Position))
        {
            BestId = State->PlayerId;
            BestDistanceSquared = DistanceSquared;
        }
    }
    return BestId;
}

TArray<FPlayerInfoForHUD> UPlayerModuleTools::GetPlayerInfosForHUD(AActor* _OwnerActor,
                                                                   APlayerController* _LocalController,
                                                                   const FProjectionData& _ProjectionData)
{
    TArray<FPlayerInfoForHUD> Infos;
    UWorld* const World = _OwnerActor != nullptr ? _OwnerActor->GetWorld() : nullptr;
    const APawn* const OwnerPawn = Cast<APawn>(_OwnerActor);
    // The asking id comes from the owner's own player state, so the owner must be a pawn that has
    // one.
    if (_LocalController == nullptr || World == nullptr || OwnerPawn == nullptr || OwnerPawn->PlayerState == nullptr)
    {
        return Infos;
    }
    const int32 AskingId = OwnerPawn->PlayerState->PlayerId;
    const FVector From = _OwnerActor->K2_GetActorLocation();
    const FVector2D Centre = ViewportCentre(_LocalController);

    // Weak entries whose pawn is gone yield null, and IsTargetCandidate rejects the null state
    // that results.
    for (const TWeakObjectPtr<APawn>& Entry : World->PawnRefs)
    {
        APawn* const Pawn = Entry.Get();
        const ADefaultPlayerState* const State =
            Pawn != nullptr ? Cast<ADefaultPlayerState>(Pawn->PlayerState) : nullptr;
        // Short-circuiting matters: IsHidden dereferences State, and it runs only once the
        // candidate test has shown State is non-null.
        if (!IsTargetCandidate(State, AskingId, From, _LocalController, Centre, _ProjectionData) ||
            IsHidden(World, _OwnerActor, From, State->m_Position))
        {
            continue;
        }
        FPlayerInfoForHUD Info;
        Info.PlayerName = State->PlayerName;
        Info.PlayerId = State->PlayerId;
        // Location and distance use the pawn's actor location, while the candidate test used the
        // state's m_Position.
        Info.Location = Pawn->K2_GetActorLocation();
        Info.DistanceSquared = (Info.Location - From).SizeSquared();
        FVector2D Projected;
        // If projection fails, LocationProjected keeps its (0, 0) default and the record is still
        // added.
        if (_LocalController->ProjectWorldLocationToScreen(Info.Location, Projected))
        {
            Info.LocationProjected = FixProjectedPointWithScale(Projected, _ProjectionData);
        }
        Infos.Add(Info);
    }
    return Infos;
}

FTransform UPlayerModuleTools::GetLaserTransform(float _Offset, const FTransform& _SpawnTransform,
                                                 UWorld* _ObjectWord, int32 _OwnerId)
{
    const FQuat Rotation = _SpawnTransform.GetRotation();
    const FVector Location = _SpawnTransform.GetTranslation();
    const FVector Forward = Rotation.RotateVector(FVector(1.0f, 0.0f, 0.0f));
    const FVector Right = Rotation.RotateVector(FVector(0.0f, 1.0f, 0.0f));
    const FVector Up = Rotation.RotateVector(FVector(0.0f, 0.0f, 1.0f));

    // The muzzle sits beside the ship, while the sight ray starts above it. The shot is therefore
    // aimed from the muzzle at the point the sight found, so side muzzles converge on it.
    const FVector Muzzle = Location + Right * _Offset;
    const FVector SightStart = Location + Up * LaserSightHeight;
    const FVector SightEnd = SightStart + Forward * LaserSightLength;

    FVector AimPoint = SightEnd;
    if (_ObjectWord != nullptr)
    {
        FCollisionObjectQueryParams ObjectParams;
        ObjectParams.ObjectTypesToQuery = LaserObjectTypes;
        TArray<FHitResult> Hits;
        // Default query params ignore no actor, so the shooter's own ship can appear in Hits and
        // is skipped below.
        _ObjectWord->LineTraceMultiForObjects(Hits, SightStart, SightEnd, FCollisionQueryParams(), ObjectParams);
        for (const FHitResult& Hit : Hits)
        {
            // Ships without a player and the shooter's own ship never stop the sight.
            if (const APawn* const Pawn = Cast<APawn>(Hit.Actor.Get()))
            {
                if (Pawn->PlayerState == nullptr || Pawn->PlayerState->PlayerId == _OwnerId)
                {
                    continue;
                }
            }
            AimPoint = Hit.Location;
            break;
        }
    }
    // Roll is dropped so the shot keeps the aim's pitch and yaw without banking. With no hit, the
    // aim point is 50000 ahead and 200 up from the ship.
    const FRotator Aim = (AimPoint - Muzzle).ToOrientationRotator();
    return FTransform(FRotator(Aim.Pitch, Aim.Yaw, 0.0f).Quaternion(), Muzzle, FVector(1.0f, 1.0f, 1.0f));
}

bool UPlayerModuleTools::Generate_Impact_Projectile(ABaseProjectile* _Projectile)
{
    if (_Projectile == nullptr)
    {
        return true;
    }
    const USceneComponent* const Root = _Projectile->GetRootComponent();
    // Without a root component the location is the origin, which is never beyond the shield
    // distance, so no impact spawns.
    const FVector Location = Root != nullptr ? Root->ComponentToWorld.GetTranslation() : FVector(0.0f, 0.0f, 0.0f);
    if (Location.SizeSquared() > ShieldDistanceSquared)
    {
        _Projectile->Spawn_Impact_On_Shield(Location);
    }
    return true;
}

APawn* UPlayerModuleTools::ToolsGetPawnById(AActor* _Actor, const int32 _Id)
{
    UWorld* const World = _Actor != nullptr ? _Actor->GetWorld() : nullptr;
    if (World == nullptr)
    {
        return nullptr;
    }
    // The first pawn in list order with a matching PlayerId wins, and pawns without a player state
    // are passed over.
    for (const TWeakObjectPtr<APawn>& Entry : World->PawnRefs)
    {
        APawn* const Pawn = Entry.Get();
        if (Pawn != nullptr && Pawn->PlayerState != nullptr && Pawn->PlayerState->PlayerId == _Id)
        {
            return Pawn;
        }
    }
    return nullptr;
}

// Registers each field by name so scripts can read and edit it; the names listed must match the
// struct members.
VT_IMPLEMENT_STRUCT(FProjectionData, "/Script/QVX", 0,
    VT_PROPERTY(m_ViewportSize, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(m_Resolution, CPF_Edit | CPF_BlueprintVisible))

VT_IMPLEMENT_STRUCT(FPlayerInfoForHUD, "/Script/QVX", 0,
    VT_PROPERTY(PlayerName, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(Location, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(LocationProjected, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(PlayerId, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(DistanceSquared, CPF_Edit | CPF_BlueprintVisible))

namespace
{
    constexpr uint32 FinalCall = 0x00000001u;
    constexpr uint32 BlueprintCallable = 0x04000000u;
    // The flag set shared by every function registered below, marking it as a native, public,
    // static function callable from scripts.
    constexpr uint32 StaticCallable = FinalCall | BlueprintCallable | FUNC_Native | FUNC_Public | FUNC_Static;
}

// Each VT_FUNCTION lists the C++ parameter names in declaration order, as the scripts will see
// them.
VT_IMPLEMENT_CLASS(UPlayerModuleTools, UObject,
    VT_FUNCTION(FixProjectedPointWithScale, StaticCallable, "_ProjectedPoint", "_ProjectionData")
    VT_FUNCTION(FixeWidgetPosition, StaticCallable, "_DesiredPosition", "_ViewportSize", "_CanvasSize")
    VT_FUNCTION(PointsAreOnTheScreenCircle, StaticCallable, "_PlayerController", "_PointsArray", "_Origin", "_Radius",
                "_ProjectionData")
    VT_FUNCTION(GetMeshBoundingBox, StaticCallable, "_Bounds")
    VT_FUNCTION(GetPlasmaTargetId, StaticCallable, "_OwnerId", "_PlayerStates", "_OwnerActor", "_LocalController",
                "_ProjectionData")
    VT_FUNCTION(GetPlayerInfosForHUD, StaticCallable, "_OwnerActor", "_LocalController", "_ProjectionData")
    VT_FUNCTION(GetLaserTransform, StaticCallable, "_Offset", "_SpawnTransform", "_ObjectWord", "_OwnerId")
    VT_FUNCTION(Generate_Impact_Projectile, StaticCallable, "_Projectile")
    VT_FUNCTION(ToolsGetPawnById, StaticCallable, "_Actor", "_Id")
    VT_FUNCTION(FloatAddEqual, StaticCallable, "_Value", "_Add")
    VT_FUNCTION(FloatMinusEqual, StaticCallable, "_Value", "_Minus")
    VT_FUNCTION(IntegerAddEqual, StaticCallable, "_Value", "_Add")
    VT_FUNCTION(IntegerMinusEqual, StaticCallable, "_Value", "_Minus"))
