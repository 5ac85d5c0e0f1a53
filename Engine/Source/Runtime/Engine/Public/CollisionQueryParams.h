// What a world collision query asks: the trace channel, the query's parameters (a tag naming
// the query, complex or simple collision, actors to ignore), how it responds per channel,
// which object types it looks for and the shape it sweeps or overlaps. Also the channel,
// response and enable-state types every collision shape and component carries.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Math/Vector.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectMacros.h"

class AActor;
class UPrimitiveComponent;

// Collision channels: every shape has one object type (a channel) and a response to each of
// the 32 usable channels. Bit c of a channel set stands for channel c.
enum ECollisionChannel : uint8
{
    ECC_WorldStatic = 0,
    ECC_WorldDynamic = 1,
    ECC_Pawn = 2,
    ECC_Visibility = 3,
    ECC_Camera = 4,
    ECC_PhysicsBody = 5,
    ECC_Vehicle = 6,
    ECC_Destructible = 7,
    ECC_EngineTraceChannel1 = 8,
    ECC_EngineTraceChannel2 = 9,
    ECC_EngineTraceChannel3 = 10,
    ECC_EngineTraceChannel4 = 11,
    ECC_EngineTraceChannel5 = 12,
    ECC_EngineTraceChannel6 = 13,
    ECC_GameTraceChannel1 = 14,
    ECC_GameTraceChannel2 = 15,
    ECC_GameTraceChannel3 = 16,
    ECC_GameTraceChannel4 = 17,
    ECC_GameTraceChannel5 = 18,
    ECC_GameTraceChannel6 = 19,
    ECC_GameTraceChannel7 = 20,
    ECC_GameTraceChannel8 = 21,
    ECC_GameTraceChannel9 = 22,
    ECC_GameTraceChannel10 = 23,
    ECC_GameTraceChannel11 = 24,
    ECC_GameTraceChannel12 = 25,
    ECC_GameTraceChannel13 = 26,
    ECC_GameTraceChannel14 = 27,
    ECC_GameTraceChannel15 = 28,
    ECC_GameTraceChannel16 = 29,
    ECC_GameTraceChannel17 = 30,
    ECC_GameTraceChannel18 = 31,
    // A querier that overlaps everything.
    ECC_OverlapAll_Deprecated = 32,
    ECC_MAX = 33,
};
VT_REFLECTED_ENUM(ECollisionChannel)

// Whether a component takes part in collision queries and physics.
namespace ECollisionEnabled
{
    enum Type : uint8
    {
        NoCollision = 0,
        QueryOnly = 1,
        QueryAndPhysics = 2,
    };
}
// Reflected under the namespace's name.
template <>
struct VtReflection::TReflectedEnum<ECollisionEnabled::Type>
{
    static constexpr const TCHAR* Name = TEXT("ECollisionEnabled");
};

// How a shape answers a channel. The order matters: combining two sides takes the smaller.
enum ECollisionResponse : uint8
{
    ECR_Ignore = 0,
    ECR_Overlap = 1,
    ECR_Block = 2,
    ECR_MAX = 3,
};
VT_REFLECTED_ENUM(ECollisionResponse)

// One response per usable channel. A default-constructed container is a copy of the shared
// default container (every channel Block until the profile table changes it).
struct FCollisionResponseContainer
{
    static constexpr int32 NumChannels = 32;

    ECollisionResponse EnumArray[NumChannels];

    FCollisionResponseContainer();
    explicit FCollisionResponseContainer(ECollisionResponse DefaultResponse);

    // Ignored for a channel of 32 or more; true when the response changed.
    bool SetResponse(ECollisionChannel Channel, ECollisionResponse NewResponse);
    bool SetAllChannels(ECollisionResponse NewResponse);
    // Ignore for a channel of 32 or more.
    ECollisionResponse GetResponse(ECollisionChannel Channel) const
    {
        return int32(Channel) < NumChannels ? EnumArray[Channel] : ECR_Ignore;
    }
    // Every channel the smaller of the two responses.
    static FCollisionResponseContainer CreateMinContainer(const FCollisionResponseContainer& A,
                                                          const FCollisionResponseContainer& B);

    bool operator==(const FCollisionResponseContainer& Other) const;
    bool operator!=(const FCollisionResponseContainer& Other) const { return !(*this == Other); }

    // The shared default container.
    static const FCollisionResponseContainer& GetDefaultResponseContainer();
    // Rewritten by the profile table when it loads.
    static void SetDefaultResponseContainer(const FCollisionResponseContainer& NewDefault);
};

struct FCollisionQueryParams
{
    // Names the query (for diagnostics and trace drawing).
    FName TraceTag;
    // Trace against complex (per-triangle) collision instead of the simple shapes.
    bool bTraceComplex = false;
    // Also query the asynchronous physics scene.
    bool bTraceAsyncScene = false;
    // Fill the hits' physical material.
    bool bReturnPhysicalMaterial = false;
    // Actors whose components the query skips.
    TArray<const AActor*> IgnoredActors;
    // Components the query skips.
    TArray<const UPrimitiveComponent*> IgnoredComponents;

    FCollisionQueryParams() = default;
    FCollisionQueryParams(FName InTraceTag, bool bInTraceComplex, const AActor* InIgnoreActor = nullptr)
        : TraceTag(InTraceTag), bTraceComplex(bInTraceComplex)
    {
        AddIgnoredActor(InIgnoreActor);
    }
    void AddIgnoredActor(const AActor* Actor)
    {
        if (Actor != nullptr)
        {
            IgnoredActors.AddUnique(Actor);
        }
    }
    template <class TActorPtr>
    void AddIgnoredActors(const TArray<TActorPtr>& Actors)
    {
        for (const TActorPtr& Actor : Actors)
        {
            AddIgnoredActor(Actor.Get());
        }
    }
    void AddIgnoredComponent(const UPrimitiveComponent* Component)
    {
        if (Component != nullptr)
        {
            IgnoredComponents.AddUnique(Component);
        }
    }
    bool IsIgnoredComponent(const UPrimitiveComponent* Component) const
    {
        return Component != nullptr && IgnoredComponents.Contains(Component);
    }
    bool IsIgnoredActor(const AActor* Actor) const { return Actor != nullptr && IgnoredActors.Contains(Actor); }
};

// Per-channel responses of a query; the default is the shared default container.
struct FCollisionResponseParams
{
    FCollisionResponseContainer CollisionResponse;

    FCollisionResponseParams() = default;
    explicit FCollisionResponseParams(const FCollisionResponseContainer& InResponses) : CollisionResponse(InResponses) {}
    explicit FCollisionResponseParams(ECollisionResponse DefaultResponse) : CollisionResponse(DefaultResponse) {}
};

// The object types a query looks for, as a channel set; empty means a channel query.
struct FCollisionObjectQueryParams
{
    int32 ObjectTypesToQuery = 0;

    FCollisionObjectQueryParams() = default;
    explicit FCollisionObjectQueryParams(ECollisionChannel QueryChannel) { AddObjectTypesToQuery(QueryChannel); }
    void AddObjectTypesToQuery(ECollisionChannel QueryChannel)
    {
        if (int32(QueryChannel) < FCollisionResponseContainer::NumChannels)
        {
            ObjectTypesToQuery |= int32(uint32(1) << QueryChannel);
        }
    }
    bool IsValid() const { return ObjectTypesToQuery != 0; }
};

// The shape of a sweep or overlap query.
namespace ECollisionShape
{
    enum Type : uint8
    {
        Line = 0,
        Box = 1,
        Sphere = 2,
        Capsule = 3,
    };
}

struct FCollisionShape
{
    ECollisionShape::Type ShapeType = ECollisionShape::Line;
    // Box: half extents; sphere: X is the radius; capsule: X radius, Y half height.
    FVector Extent = FVector(0.f, 0.f, 0.f);

    static FCollisionShape MakeBox(const FVector& HalfExtent)
    {
        FCollisionShape Shape;
        Shape.ShapeType = ECollisionShape::Box;
        Shape.Extent = HalfExtent;
        return Shape;
    }
    static FCollisionShape MakeSphere(float Radius)
    {
        FCollisionShape Shape;
        Shape.ShapeType = ECollisionShape::Sphere;
        Shape.Extent = FVector(Radius, 0.f, 0.f);
        return Shape;
    }
    static FCollisionShape MakeCapsule(float Radius, float HalfHeight)
    {
        FCollisionShape Shape;
        Shape.ShapeType = ECollisionShape::Capsule;
        Shape.Extent = FVector(Radius, HalfHeight, 0.f);
        return Shape;
    }
    // A line, a box whose half extents are all at most 1e-4, or a sphere or capsule of radius
    // at most 1e-4: traced as a ray.
    bool IsNearlyZero() const;
};
