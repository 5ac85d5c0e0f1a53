// The reference graph is built breadth-first from the roots. Object mark 0x10 stands for "not
// yet serialized": every non-root object carries it while the graph is built, and it is
// cleared again on every object before the constructor returns.
#include "UObject/ArchiveTraceRoute.h"

#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/ObjectFlags.h"
#include "UObject/PropertyBase.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectMarks.h"

namespace
{
constexpr uint32 TraceRouteUnvisitedMark = 0x10;
}

// Builds the reference graph, gives each node its hop count to Target by walking incoming links
// backward, and then picks the root with the fewest hops. It follows decreasing hop counts from
// that root toward Target and fills Routes with one entry per object on that route. Routes stays
// empty for a null target or for one that already carries KeepFlags.
FArchiveTraceRoute::FArchiveTraceRoute(UObject* Target, TMap<UObject*, FTraceRouteLink>& Routes,
                                       bool bInIncludeTransients, uint32 KeepFlags)
    : bIncludeTransients(bInIncludeTransients), RequiredFlags(KeepFlags | RF_RootSet)
{
    if (Target == nullptr || Target->HasAnyFlags(EObjectFlags(KeepFlags)))
    {
        return;
    }

    // As a reference collector, this archive makes structures visit only their reference chains,
    // with the current property set (see UStruct::SerializeInstanceUntagged).
    SetIsObjectReferenceCollector(true);
    const int32 ObjectCount = GObjectTable.Num();
    // Sized for one node per object.
    ObjectGraph.Empty(ObjectCount);
    TArray<UObject*> WorkList;
    WorkList.Reserve(ObjectCount / 2);

    // Objects with RequiredFlags, meaning root-set objects or those with KeepFlags, become roots
    // and seed the work list; all others get the unvisited mark, so the first reference to one of
    // them queues it.
    for (FObjectIterator It(UObject::StaticClass()); It; ++It)
    {
        UObject* Object = *It;
        if (Object->HasAnyFlags(EObjectFlags(RequiredFlags)))
        {
            ClearObjectMarks(Object, TraceRouteUnvisitedMark);
            WorkList.Add(Object);
            FindOrAddNode(Object);
        }
        else
        {
            SetObjectMarks(Object, TraceRouteUnvisitedMark);
        }
    }

    BuildObjectGraph(WorkList);

    // The mark is cleared on every object, including those never reached.
    for (FObjectIterator It(UObject::StaticClass()); It; ++It)
    {
        ClearObjectMarks(*It, TraceRouteUnvisitedMark);
    }

    FTraceRouteNode* LinkStart = nullptr;
    FTraceRouteNode* LinkEnd = nullptr;
    // NotConnected is the hop count of a node that cannot reach the target; a smaller LowestDepth
    // means a closer link.
    int32 LowestDepth = FTraceRouteNode::NotConnected;
    if (FTraceRouteNode* const* TargetNode = ObjectGraph.Find(Target))
    {
        (*TargetNode)->HopsToTarget = 0;
        // Target has 0 hops, and each referrer then gets one more than its closest referenced
        // node. For example, A→B→Target gives B 1 and A 2.
        ComputeReferenceDepths(*TargetNode);
        // Each root is offered to FindCloserLink, which keeps the link that is closest so far.
        for (UObject* Root : WorkList)
        {
            FindCloserLink(ObjectGraph.FindRef(Root), LowestDepth, LinkStart, LinkEnd);
        }
    }
    // No root reaches the target, so Routes stays empty.
    if (LinkStart == nullptr)
    {
        return;
    }

    TArray<FTraceRouteNode*> Route;
    Route.Add(LinkStart);
    // A null LinkEnd means the chosen root refers to the target directly, and the route is that
    // root alone.
    if (LinkEnd != nullptr)
    {
        Route.Add(LinkEnd);
        // Each step moves to a referenced node with fewer hops, until FindCloserLink meets a
        // direct reference to the target and returns false.
        while (FindCloserLink(Route.Last(), LowestDepth, LinkStart, LinkEnd))
        {
            Route.Add(LinkEnd);
        }
    }

    // Each entry carries the properties through which its object refers to the next object of
    // the route (the last one to the target). A node's own ViaProperties also gather the links
    // of distances that were later improved on, so they can name a property off the route.
    for (int32 Index = 0; Index < Route.Num(); ++Index)
    {
        FTraceRouteNode* Node = Route[Index];
        UObject* Next = Index + 1 < Route.Num() ? Route[Index + 1]->Object : Target;
        const FTraceRouteLink* ToNext = Node->ReferencedObjects.Find(Next);
        Routes.Add(Node->Object, FTraceRouteLink(Node, ToNext ? ToNext->ViaProperties : Node->ViaProperties));
    }
}

FArchiveTraceRoute::~FArchiveTraceRoute()
{
    // The graph owns the nodes made by FindOrAddNode.
    for (auto& Pair : ObjectGraph)
    {
        delete Pair.Value;
    }
}

FTraceRouteNode* FArchiveTraceRoute::FindOrAddNode(UObject* Object)
{
    // FindOrAdd inserts an empty slot for a new object, which is filled here, so each object gets
    // a single node.
    FTraceRouteNode*& Node = ObjectGraph.FindOrAdd(Object);
    if (Node == nullptr)
    {
        Node = new FTraceRouteNode(Object);
    }
    return Node;
}

void FArchiveTraceRoute::BuildObjectGraph(TArray<UObject*>& WorkList)
{
    // The work list grows while it is walked: references found while serializing one object are
    // appended and serialized later, in breadth-first order.
    const int32 RootCount = WorkList.Num();
    for (int32 Index = 0; Index < WorkList.Num(); ++Index)
    {
        UObject* Object = WorkList[Index];
        CurrentReferencer = Object;
        ClearObjectMarks(Object, TraceRouteUnvisitedMark);
        if (Object->HasAnyFlags(RF_ClassDefaultObject))
        {
            Object->GetClass()->SerializeDefaultObject(Object, *this);
        }
        else
        {
            Object->Serialize(*this);
        }
        // SerializeObject queues an object only once, because it clears the object's mark when
        // queuing it.
        WorkList.Append(ObjectsToSerialize);
        ObjectsToSerialize.Empty();
    }
    CurrentReferencer = nullptr;
    // Only the roots stay in the list, because the constructor starts FindCloserLink from them.
    WorkList.RemoveAt(RootCount, WorkList.Num() - RootCount);
}

FArchive& FArchiveTraceRoute::SerializeObject(UObject*& Object)
{
    UObject* Referenced = Object;
    // Null references are ignored, and so are transient ones unless they were asked for, and any
    // reference seen outside BuildObjectGraph.
    if (Referenced == nullptr || (!bIncludeTransients && Referenced->HasAnyFlags(RF_Transient)) ||
        CurrentReferencer == nullptr)
    {
        return *this;
    }

    FTraceRouteNode* ReferencedNode = FindOrAddNode(Referenced);
    FTraceRouteNode* ReferencerNode = FindOrAddNode(CurrentReferencer);
    // A self reference adds no edge.
    if (Referenced != CurrentReferencer)
    {
        // Each edge is recorded in both directions, with every property it was seen through. Via
        // is null when the current property is absent or is not a UProperty.
        UProperty* Via = Cast<UProperty>(GetCurrentProperty());
        if (FTraceRouteLink* Link = ReferencerNode->ReferencedObjects.Find(Referenced))
        {
            Link->ViaProperties.Add(Via);
        }
        else
        {
            FTraceRouteLink& NewLink = ReferencerNode->ReferencedObjects.Add(Referenced, FTraceRouteLink());
            NewLink.Node = ReferencedNode;
            NewLink.ViaProperties.Add(Via);
        }
        if (FTraceRouteLink* Link = ReferencedNode->IncomingLinks.Find(CurrentReferencer))
        {
            Link->ViaProperties.Add(Via);
        }
        else
        {
            FTraceRouteLink& NewLink = ReferencedNode->IncomingLinks.Add(CurrentReferencer, FTraceRouteLink());
            NewLink.Node = ReferencerNode;
            NewLink.ViaProperties.Add(Via);
        }
    }

    // The mark is cleared before queuing, so a later reference does not queue the object again.
    if (HasAnyObjectMarks(Referenced, TraceRouteUnvisitedMark))
    {
        ClearObjectMarks(Referenced, TraceRouteUnvisitedMark);
        ObjectsToSerialize.Add(Referenced);
    }
    return *this;
}

// A recursive relaxation over incoming links, where Depth is the hop count handed out at this call
// level. A referrer takes Depth only if that lowers its count, and its ViaProperties gather the
// links of each such improvement. Only referrers still at this call's Depth are expanded, because
// a deeper call may have lowered them since.
void FArchiveTraceRoute::ComputeReferenceDepths(FTraceRouteNode* Node)
{
    ++Depth;
    TArray<FTraceRouteNode*> Improved;
    for (auto& Pair : Node->IncomingLinks)
    {
        FTraceRouteLink& Link = Pair.Value;
        if (Depth < Link.Node->HopsToTarget)
        {
            Link.Node->HopsToTarget = Depth;
            Link.Node->ViaProperties.Append(Link.ViaProperties);
            Improved.Add(Link.Node);
        }
    }
    // Roots receive a distance but are not expanded.
    for (FTraceRouteNode* Referencer : Improved)
    {
        if (Referencer->HopsToTarget == Depth && !Referencer->Object->HasAnyFlags(EObjectFlags(RequiredFlags)))
        {
            ComputeReferenceDepths(Referencer);
        }
    }
    --Depth;
}

// Scans Node's outgoing links for a node with fewer hops than LowestDepth, records the best one as
// LinkStart→LinkEnd, and returns true if one was found. If Node refers to Target directly, it
// returns false at once and records Node alone when Node is closer.
bool FArchiveTraceRoute::FindCloserLink(FTraceRouteNode* Node, int32& LowestDepth, FTraceRouteNode*& LinkStart,
                                        FTraceRouteNode*& LinkEnd)
{
    bool bFound = false;
    if (Node == nullptr)
    {
        return false;
    }
    for (auto& Pair : Node->ReferencedObjects)
    {
        const int32 Hops = Pair.Value.Node->HopsToTarget;
        if (Hops == FTraceRouteNode::NotConnected)
        {
            continue;
        }
        if (Hops == 0)
        {
            // Node refers to the target directly.
            if (Node->HopsToTarget < LowestDepth)
            {
                LinkStart = Node;
                LinkEnd = nullptr;
            }
            // Lowering LowestDepth below Node's own count stops a later root with the same or more
            // hops from replacing Node.
            LowestDepth = Node->HopsToTarget - 1;
            return false;
        }
        if (Hops < LowestDepth)
        {
            LowestDepth = Hops;
            LinkStart = Node;
            LinkEnd = Pair.Value.Node;
            bFound = true;
        }
    }
    return bFound;
}

// Runs a trace and turns its route into object-to-property pairs, always including Target with a
// null property. Each routed object adds the first non-null property of its record, and an object
// with none is left out.
TMap<UObject*, UProperty*> FArchiveTraceRoute::FindRootPath(UObject* Target, bool bIncludeTransients, uint32 KeepFlags)
{
    FObjectFlagsSaver SavedFlags;
    TMap<UObject*, FTraceRouteLink> Routes;
    TMap<UObject*, UProperty*> Result;
    {
        FArchiveTraceRoute Tracer(Target, Routes, bIncludeTransients, KeepFlags);
        // A target that itself carries KeepFlags counts as rooted and yields just the target
        // entry.
        if (Routes.Num() > 0 || (Target != nullptr && Target->HasAnyFlags(EObjectFlags(KeepFlags))))
        {
            TArray<const FTraceRouteLink*> Records;
            for (const auto& Pair : Routes)
            {
                Records.Add(&Pair.Value);
            }
            Result.Add(Target, nullptr);
            for (int32 Index = Records.Num() - 1; Index >= 0; --Index)
            {
                for (UProperty* Via : Records[Index]->ViaProperties)
                {
                    if (Via != nullptr)
                    {
                        Result.Add(Records[Index]->Node->Object, Via);
                        break;
                    }
                }
            }
        }
    }
    return Result;
}

// Writes one line per entry: three spaces, the full name, the reachability tags (a single space
// when there are none), the property's full name in parentheses when present, and CRLF. An empty
// route gives the not-rooted line instead.
FString FArchiveTraceRoute::FormatRootPath(const TMap<UObject*, UProperty*>& Route, UObject* Target)
{
    FString Output;
    for (const auto& Pair : Route)
    {
        UObject* Object = Pair.Key;
        FString Reachability;
        if (Object == Target)
        {
            Reachability += TEXT(" [target]");
        }
        if (Object->HasAnyFlags(RF_RootSet))
        {
            Reachability += TEXT(" (root)");
        }
        if (Object->HasAnyFlags(RF_Native))
        {
            Reachability += TEXT(" (native)");
        }
        if (Object->HasAnyFlags(RF_Standalone))
        {
            Reachability += TEXT(" (standalone)");
        }
        if (Reachability.IsEmpty())
        {
            Reachability = TEXT(" ");
        }
        const FString Source = Pair.Value != nullptr
            ? FString::Printf(TEXT("%s (%s)"), *Reachability, *Pair.Value->GetFullName())
            : Reachability;
        Output += FString::Printf(TEXT("   %s%s%s"), *Object->GetFullName(), *Source, TEXT("\r\n"));
    }
    if (Route.Num() == 0)
    {
        Output = TEXT("   (Object is not currently rooted)\r\n");
    }
    return Output;
}
