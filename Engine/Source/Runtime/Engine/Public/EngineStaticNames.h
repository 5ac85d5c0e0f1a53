// Names of the Engine module made while static initializers run: each finds or adds its
// text in the name table once, so later comparisons compare indices.
#pragma once

#include "CoreTypes.h"
#include "UObject/NameTypes.h"

namespace EngineNames
{
    // Online session names and the named ports of the session settings.
    namespace Session
    {
        extern const FName Game;
        extern const FName Party;
        extern const FName GamePort;
        extern const FName BeaconPort;
    }
    // The match-state machine of the game mode and game state.
    namespace MatchState
    {
        extern const FName EnteringMap;
        extern const FName WaitingToStart;
        extern const FName InProgress;
        extern const FName WaitingPostMatch;
        extern const FName LeavingMap;
        extern const FName Aborted;
    }
    // Collision profile names.
    namespace CollisionProfile
    {
        extern const FName NoCollision;
        extern const FName BlockAll;
        extern const FName BlockAllDynamic;
        extern const FName Custom;
        extern const FName Pawn;
        extern const FName PhysicsActor;
        extern const FName Vehicle;
        extern const FName DefaultProjectile;
        extern const FName InvisibleWall;
    }
    // Default subobject names of the character, the default pawn and the wheeled vehicle.
    namespace Subobject
    {
        extern const FName CollisionCylinder;
        extern const FName CharMoveComp;
        extern const FName CharacterMesh0;
        extern const FName CollisionComponent0;
        extern const FName MeshComponent0;
        extern const FName MovementComponent0;
        extern const FName VehicleMesh;
        extern const FName MovementComp;
    }
    // The spring arm's socket.
    namespace Socket
    {
        extern const FName SpringEndpoint;
    }
    // Curve names of the linear colour curve and the vector curve.
    namespace Curve
    {
        extern const FName R;
        extern const FName G;
        extern const FName B;
        extern const FName A;
        extern const FName X;
        extern const FName Y;
        extern const FName Z;
    }
    // Curve-name containers, the default slot group and the default slot.
    namespace Animation
    {
        extern const FName AnimationCurves;
        extern const FName AnimationTrackCurves;
        extern const FName DefaultGroup;
        extern const FName DefaultSlot;
    }
    // States of the in-game console.
    namespace Console
    {
        extern const FName Open;
        extern const FName Typing;
    }
    // The debug-display argument that empties the shown categories.
    namespace Hud
    {
        extern const FName Reset;
    }
    // Particle attribute names.
    namespace ParticleAttribute
    {
        extern const FName Position;
        extern const FName Velocity;
        extern const FName Color;
    }
    // The engine's description of the running device.
    namespace Device
    {
        extern const FName DeviceType;
        extern const FName RHI;
        extern const FName TextureFormat;
    }
    // Modules loaded by name.
    namespace Module
    {
        extern const FName AssetRegistry;
    }
    // Names of single source files: console variables, worlds, navigation collision, static-lighting ray tests, texture and parameter descriptions.
    namespace Misc
    {
        extern const FName ConsoleVariable;
        extern const FName World;
        extern const FName NavCollision_X;
        extern const FName DefaultGraphNode;
        extern const FName FStaticMeshStaticLightingMesh_IntersectLightRay;
        extern const FName LightmapRes;
        extern const FName Num;
        extern const FName Width;
        extern const FName Height;
        extern const FName Depth;
        extern const FName Format;
        extern const FName Dim;
        extern const FName Size;
        extern const FName Number;
        extern const FName Name;
        extern const FName Type;
    }
}
