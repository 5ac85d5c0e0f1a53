#include "Engine/EngineTypes.h"

#include "Components/PrimitiveComponent.h"
#include "GameFramework/Actor.h"
#include "UObject/CoreStructs.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"

#include <cstring>

FHitResult::FHitResult()
{
    // Zero bytes everywhere, including the weak pointers' index words: serial number 0 never
    // resolves, so the record refers to nothing.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    Time = 1.0f;
}

// The flag bits are not listed: a bit-field has no address of its own. Copies of the whole
// record (parameter blocks, arrays) go through the native copy.
VT_IMPLEMENT_STRUCT(FHitResult, "/Script/Engine", 0,
    VT_PROPERTY(Time, 0)
    VT_PROPERTY(Location, 0)
    VT_PROPERTY(Normal, 0)
    VT_PROPERTY(ImpactPoint, 0)
    VT_PROPERTY(ImpactNormal, 0)
    VT_PROPERTY(TraceStart, 0)
    VT_PROPERTY(TraceEnd, 0)
    VT_PROPERTY(PenetrationDepth, 0)
    VT_PROPERTY(Item, 0)
    VT_PROPERTY(Actor, 0)
    VT_PROPERTY(Component, 0)
    VT_PROPERTY(BoneName, 0)
    VT_PROPERTY(FaceIndex, 0))
