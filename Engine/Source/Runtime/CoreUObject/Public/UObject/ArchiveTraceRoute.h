// Explains why an object is alive: the shortest chain of references from a root to it.
//
// Every object reachable from the roots (objects carrying RF_RootSet or one of the caller's
// keep flags) is serialized once with an object-reference-collecting archive, breadth-first,
// recording for each reference the referencer, the referenced object and the property it was
// seen through. Distances to the target are then relaxed backwards over the incoming links,
// and the route is walked forward from the closest root. Tracing restores every object flag
// and clears every object mark it set.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "UObject/ObjectArchives.h"

class UObject;
class UProperty;
struct FTraceRouteNode;

// One edge, stored as the value of a map keyed by the object at the other end.
struct FTraceRouteLink
{
    FTraceRouteNode* Node = nullptr;
    // One entry per sighting; null for a reference seen outside any property.
    TArray<UProperty*> ViaProperties;

    FTraceRouteLink() = default;
    FTraceRouteLink(FTraceRouteNode* InNode, const TArray<UProperty*>& InViaProperties)
        : Node(InNode), ViaProperties(InViaProperties)
    {
    }
};

struct FTraceRouteNode
{
    static constexpr int32 NotConnected = 0x7FFFFFFF;

    UObject* Object = nullptr;
    // Objects that refer to this one; the link's node is the referencer.
    TMap<UObject*, FTraceRouteLink> IncomingLinks;
    // Objects this one refers to; the link's node is the referenced object.
    TMap<UObject*, FTraceRouteLink> ReferencedObjects;
    // References between this object and the target; NotConnected when there is no path.
    int32 HopsToTarget = NotConnected;
    bool bVisited = false;
    // Properties of the links through which this node got its distance.
    TArray<UProperty*> ViaProperties;

    explicit FTraceRouteNode(UObject* InObject) : Object(InObject) {}
};

class FArchiveTraceRoute : public FArchiveUObject
{
public:
    // The route that keeps Target alive: Target -> null first, then each object of the route
    // from the one nearest the target to the root, with the property it refers on through.
    // Objects with any of KeepFlags (or RF_RootSet) are roots.
    static TMap<UObject*, UProperty*> FindRootPath(UObject* Target, bool bIncludeTransients, uint32 KeepFlags);
    // One line per route entry ("   <full name><markers>[ (<property full name>)]\r\n").
    static FString FormatRootPath(const TMap<UObject*, UProperty*>& Route, UObject* Target);

    FArchive& SerializeObject(UObject*& Object) override;
    FString GetDebugName() const override { return TEXT("FArchiveTraceRoute"); }

private:
    FArchiveTraceRoute(UObject* Target, TMap<UObject*, FTraceRouteLink>& Routes, bool bIncludeTransients,
                       uint32 KeepFlags);
    ~FArchiveTraceRoute() override;
    FArchiveTraceRoute(const FArchiveTraceRoute&) = delete;
    FArchiveTraceRoute& operator=(const FArchiveTraceRoute&) = delete;

    FTraceRouteNode* FindOrAddNode(UObject* Object);
    void BuildObjectGraph(TArray<UObject*>& WorkList);
    void ComputeReferenceDepths(FTraceRouteNode* Node);
    bool FindCloserLink(FTraceRouteNode* Node, int32& LowestDepth, FTraceRouteNode*& LinkStart,
                        FTraceRouteNode*& LinkEnd);

    TMap<UObject*, FTraceRouteNode*> ObjectGraph;
    UObject* CurrentReferencer = nullptr;
    TArray<UObject*> ObjectsToSerialize;
    int32 Depth = 0;
    bool bIncludeTransients = false;
    uint32 RequiredFlags = 0;
};
