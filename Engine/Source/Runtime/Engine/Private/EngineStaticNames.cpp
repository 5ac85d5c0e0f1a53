/*
 * Defines the engine's shared FName constants, grouped by namespace: session names and ports,
 * match states, collision profiles, default subobject names, a socket, curve channels, animation
 * groups and slots, console and HUD states, particle attributes, device keys, a module name and
 * miscellaneous keys. Each constant's identifier matches its text. Because they are
 * namespace-scope objects, they are built during dynamic initialization, so code running from
 * another file's static initializers cannot rely on them yet. Renaming an identifier changes
 * nothing at run time, but editing a string changes the name every user of that constant compares
 * against.
 */
#include "EngineStaticNames.h"

namespace EngineNames
{
    namespace Session
    {
        const FName Game(TEXT("Game"));
        const FName Party(TEXT("Party"));
        const FName GamePort(TEXT("GamePort"));
        const FName BeaconPort(TEXT("BeaconPort"));
    }
    namespace MatchState
    {
        const FName EnteringMap(TEXT("EnteringMap"));
        const FName WaitingToStart(TEXT("WaitingToStart"));
        const FName InProgress(TEXT("InProgress"));
        const FName WaitingPostMatch(TEXT("WaitingPostMatch"));
        const FName LeavingMap(TEXT("LeavingMap"));
        // BeginServerTravel compares the authority game mode's MatchState against this value and
        // ignores travel requests once a match is aborted.
        const FName Aborted(TEXT("Aborted"));
    }
    namespace CollisionProfile
    {
        const FName NoCollision(TEXT("NoCollision"));
        const FName BlockAll(TEXT("BlockAll"));
        const FName BlockAllDynamic(TEXT("BlockAllDynamic"));
        const FName Custom(TEXT("Custom"));
        const FName Pawn(TEXT("Pawn"));
        const FName PhysicsActor(TEXT("PhysicsActor"));
        const FName Vehicle(TEXT("Vehicle"));
        const FName DefaultProjectile(TEXT("DefaultProjectile"));
        const FName InvisibleWall(TEXT("InvisibleWall"));
    }
    namespace Subobject
    {
        const FName CollisionCylinder(TEXT("CollisionCylinder"));
        const FName CharMoveComp(TEXT("CharMoveComp"));
        const FName CharacterMesh0(TEXT("CharacterMesh0"));
        const FName CollisionComponent0(TEXT("CollisionComponent0"));
        const FName MeshComponent0(TEXT("MeshComponent0"));
        const FName MovementComponent0(TEXT("MovementComponent0"));
        const FName VehicleMesh(TEXT("VehicleMesh"));
        const FName MovementComp(TEXT("MovementComp"));
    }
    namespace Socket
    {
        const FName SpringEndpoint(TEXT("SpringEndpoint"));
    }
    namespace Curve
    {
        const FName R(TEXT("R"));
        const FName G(TEXT("G"));
        const FName B(TEXT("B"));
        const FName A(TEXT("A"));
        const FName X(TEXT("X"));
        const FName Y(TEXT("Y"));
        const FName Z(TEXT("Z"));
    }
    namespace Animation
    {
        const FName AnimationCurves(TEXT("AnimationCurves"));
        const FName AnimationTrackCurves(TEXT("AnimationTrackCurves"));
        const FName DefaultGroup(TEXT("DefaultGroup"));
        const FName DefaultSlot(TEXT("DefaultSlot"));
    }
    namespace Console
    {
        const FName Open(TEXT("Open"));
        const FName Typing(TEXT("Typing"));
    }
    namespace Hud
    {
        const FName Reset(TEXT("Reset"));
    }
    namespace ParticleAttribute
    {
        const FName Position(TEXT("Position"));
        const FName Velocity(TEXT("Velocity"));
        const FName Color(TEXT("Color"));
    }
    namespace Device
    {
        const FName DeviceType(TEXT("DeviceType"));
        const FName RHI(TEXT("RHI"));
        const FName TextureFormat(TEXT("TextureFormat"));
    }
    namespace Module
    {
        const FName AssetRegistry(TEXT("AssetRegistry"));
    }
    namespace Misc
    {
        // An unrelated mix of keys; as with the other groups, each FName is equal to any other
        // FName built from the same text, whichever constant produced it.
        const FName ConsoleVariable(TEXT("ConsoleVariable"));
        const FName World(TEXT("World"));
        const FName NavCollision_X(TEXT("NavCollision_X"));
        const FName DefaultGraphNode(TEXT("DefaultGraphNode"));
        const FName FStaticMeshStaticLightingMesh_IntersectLightRay(TEXT("FStaticMeshStaticLightingMesh_IntersectLightRay"));
        const FName LightmapRes(TEXT("LightmapRes"));
        const FName Num(TEXT("Num"));
        const FName Width(TEXT("Width"));
        const FName Height(TEXT("Height"));
        const FName Depth(TEXT("Depth"));
        const FName Format(TEXT("Format"));
        const FName Dim(TEXT("Dim"));
        const FName Size(TEXT("Size"));
        const FName Number(TEXT("Number"));
        const FName Name(TEXT("Name"));
        const FName Type(TEXT("Type"));
    }
}
