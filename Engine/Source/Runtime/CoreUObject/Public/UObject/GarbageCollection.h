// Garbage collection: the reference collector interface that add-referenced-objects
// functions report to, and the walker that interprets a class's reference token stream
// (FGCTokenStream, Class.h) against one object.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Misc/FatalError.h"
#include "UObject/Class.h"
#include "UObject/PropertyContainer.h"
#include "UObject/ScriptStruct.h"

class UObject;
class UProperty;

// ---------------------------------------------------------------------------------------
// Reference collector

// Receives the references that add-referenced-objects functions report. A holder reports a
// reference by the address of its pointer, so the collector may clear it.
class FReferenceCollector
{
public:
    virtual ~FReferenceCollector() = default;

    // True when references to archetypes (class default objects) are not to be followed.
    virtual bool IsIgnoringArchetypeRef() const = 0;
    // True when transient references are not to be reported.
    virtual bool IsIgnoringTransient() const = 0;
    // Whether handled references to pending-kill objects may be cleared.
    virtual void AllowEliminatingReferences(bool bAllow) { (void)bAllow; }
    // The property whose value is being reported (null when none).
    virtual void SetSerializedProperty(UProperty* Property) { (void)Property; }
    virtual UProperty* GetSerializedProperty() const { return nullptr; }
    // Handles one reference; Object may be set to null by the collector.
    virtual void HandleObjectReference(UObject*& Object, const UObject* ReferencingObject,
                                       const UProperty* ReferencingProperty) = 0;

    template <class T>
    void AddReferencedObject(T*& Object, const UObject* ReferencingObject = nullptr,
                             const UProperty* ReferencingProperty = nullptr)
    {
        HandleObjectReference(*reinterpret_cast<UObject**>(&Object), ReferencingObject, ReferencingProperty);
    }
    template <class T>
    void AddReferencedObject(const T*& Object, const UObject* ReferencingObject = nullptr,
                             const UProperty* ReferencingProperty = nullptr)
    {
        HandleObjectReference(*reinterpret_cast<UObject**>(const_cast<T**>(&Object)), ReferencingObject,
                              ReferencingProperty);
    }
    template <class T>
    void AddReferencedObjects(TArray<T*>& Objects, const UObject* ReferencingObject = nullptr,
                              const UProperty* ReferencingProperty = nullptr)
    {
        for (int32 Index = 0; Index < Objects.Num(); ++Index)
        {
            AddReferencedObject(Objects[Index], ReferencingObject, ReferencingProperty);
        }
    }
};

// ---------------------------------------------------------------------------------------
// Token stream walker

// One loop level of the walk: the data the tokens are relative to, the element stride, the
// remaining element count and the index of the loop's first token.
struct FGCStackEntry
{
    uint8* Data = nullptr;
    int32 Stride = 0;
    int32 Count = 0;
    int32 LoopStartIndex = 0;
};

// Deepest supported nesting of struct arrays and fixed arrays (plus the object level).
static constexpr int32 GCStackSize = 128;

namespace VtGarbageCollection
{
// Number of operand words after a token of the given kind (function operands take two).
inline int32 TokenOperandWords(uint32 Kind)
{
    switch (Kind)
    {
    case GCRT_ArrayStruct:
    case GCRT_FixedArray:
    case GCRT_AddStructReferencedObjects:
    case GCRT_AddReferencedObjects:
        return 2;
    default:
        return 0;
    }
}

// Index of the last token of the element tokens [FirstIndex, EndIndex) of a struct array;
// nested struct arrays are passed over by their skip information.
inline int32 FindLastElementToken(const FGCTokenStream& Stream, int32 FirstIndex, int32 EndIndex)
{
    int32 Last = FirstIndex;
    int32 Index = FirstIndex;
    while (Index < EndIndex)
    {
        Last = Index;
        const uint32 Kind = FGCReferenceInfo(Stream[Index]).Type;
        if (Kind == GCRT_ArrayStruct)
        {
            // Index + 2 holds the skip information; the nested block ends at the skip target,
            // and its last token is the outer element's last token when it ends the element.
            const int32 SkipTarget = Index + 2 + int32(Stream[Index + 2] >> 8);
            if (SkipTarget >= EndIndex)
            {
                return FindLastElementToken(Stream, Index + 3, SkipTarget);
            }
            Index = SkipTarget;
            continue;
        }
        Index += 1 + TokenOperandWords(Kind);
    }
    return Last;
}
} // namespace VtGarbageCollection

// Walks Stream against Object. The visitor receives every pointer the stream describes:
//   void HandleTokenReference(UObject*& Reference, UObject* ReferencingObject, bool bPersistent)
// (bPersistent for kind 2: the reference must never be cleared). Add-referenced-objects
// functions (struct and class) are called with Collector.
template <class TVisitor>
void WalkReferenceTokenStream(UObject* Object, const FGCTokenStream& Stream, TVisitor& Visitor,
                              FReferenceCollector& Collector)
{
    if (Stream.IsEmpty())
    {
        return;
    }
    FGCStackEntry Stack[GCStackSize];
    int32 Top = 0;
    Stack[0].Data = reinterpret_cast<uint8*>(Object);
    Stack[0].Stride = 0;
    Stack[0].Count = 0;
    Stack[0].LoopStartIndex = 0;

    int32 TokenIndex = 0;
    uint32 PendingReturns = 0;
    for (;;)
    {
        while (PendingReturns > 0)
        {
            if (Top == 0)
            {
                VT_FATAL_ERROR(TEXT("Reference token stream returns past its object level"));
            }
            FGCStackEntry& Entry = Stack[Top];
            --Entry.Count;
            if (Entry.Count > 0)
            {
                Entry.Data += Entry.Stride;
                TokenIndex = Entry.LoopStartIndex;
                PendingReturns = 0;
                break;
            }
            --Top;
            --PendingReturns;
        }

        const FGCReferenceInfo Info(Stream[TokenIndex]);
        uint8* const Data = Stack[Top].Data + Info.Offset;
        switch (Info.Type)
        {
        case GCRT_Object:
        case GCRT_PersistentObject:
            Visitor.HandleTokenReference(*reinterpret_cast<UObject**>(Data), Object,
                                         Info.Type == GCRT_PersistentObject);
            PendingReturns = Info.ReturnCount;
            TokenIndex += 1;
            break;
        case GCRT_ArrayObject:
        {
            TArray<UObject*>& Array = *reinterpret_cast<TArray<UObject*>*>(Data);
            for (int32 Index = 0; Index < Array.Num(); ++Index)
            {
                Visitor.HandleTokenReference(Array[Index], Object, false);
            }
            PendingReturns = Info.ReturnCount;
            TokenIndex += 1;
            break;
        }
        case GCRT_ArrayStruct:
        {
            if (Top + 1 >= GCStackSize)
            {
                VT_FATAL_ERROR(TEXT("Reference token stream nests deeper than %d levels"), GCStackSize - 1);
            }
            FScriptArray& Array = *reinterpret_cast<FScriptArray*>(Data);
            const uint32 SkipWord = Stream[TokenIndex + 2];
            FGCStackEntry& Entry = Stack[++Top];
            Entry.Data = static_cast<uint8*>(Array.GetData());
            Entry.Stride = int32(Stream[TokenIndex + 1]);
            Entry.Count = Array.Num();
            Entry.LoopStartIndex = TokenIndex + 3;
            if (Entry.Count <= 0)
            {
                const int32 SkipTarget = TokenIndex + 2 + int32(SkipWord >> 8);
                const int32 LastToken = VtGarbageCollection::FindLastElementToken(Stream, TokenIndex + 3, SkipTarget);
                const uint32 InnerReturnCount = SkipWord & 0xFF;
                // Count 1 so the first return pops the new entry without looping.
                Entry.Count = 1;
                PendingReturns = (FGCReferenceInfo(Stream[LastToken]).ReturnCount - InnerReturnCount) & 0xFF;
                TokenIndex = SkipTarget;
            }
            else
            {
                TokenIndex = Entry.LoopStartIndex;
                PendingReturns = 0;
            }
            break;
        }
        case GCRT_FixedArray:
        {
            if (Top + 1 >= GCStackSize)
            {
                VT_FATAL_ERROR(TEXT("Reference token stream nests deeper than %d levels"), GCStackSize - 1);
            }
            uint8* const OuterData = Stack[Top].Data;
            FGCStackEntry& Entry = Stack[++Top];
            Entry.Data = OuterData;
            Entry.Stride = int32(Stream[TokenIndex + 1]);
            Entry.Count = int32(Stream[TokenIndex + 2]);
            Entry.LoopStartIndex = TokenIndex + 3;
            TokenIndex = Entry.LoopStartIndex;
            PendingReturns = 0;
            break;
        }
        case GCRT_AddStructReferencedObjects:
        {
            const FStructReferencedObjectsFunction Function =
                reinterpret_cast<FStructReferencedObjectsFunction>(Stream.ReadPointer(TokenIndex + 1));
            Function(Data, Collector);
            PendingReturns = Info.ReturnCount;
            TokenIndex += 3;
            break;
        }
        case GCRT_AddReferencedObjects:
        {
            const ClassAddReferencedObjectsType Function =
                reinterpret_cast<ClassAddReferencedObjectsType>(Stream.ReadPointer(TokenIndex + 1));
            Function(Object, Collector);
            PendingReturns = Info.ReturnCount;
            TokenIndex += 3;
            break;
        }
        case GCRT_EndOfStream:
            return;
        default:
            VT_FATAL_ERROR(TEXT("Unknown token"));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Collector entry points

#include "Delegates/MulticastDelegate.h"

// Set while worker tasks mark objects.
extern bool GParallelMarkingActive;
// Unreachable objects have begun destruction and wait for the purge.
extern bool GPurgeRequired;
// An incremental purge has started and not finished.
extern bool GPurgeInProgress;
// The first purge phase (finish-destroy) is complete.
extern bool GPurgePhaseOneDone;

// Marks the objects reachable from the roots (objects with RF_RootSet, or with any of
// KeepFlags and not pending kill), begin-destroys every other object after the permanent
// range and, with bPerformFullPurge, destroys them at once. A purge left half done by an
// earlier call is finished first.
void CollectGarbage(uint32 KeepFlags, bool bPerformFullPurge = true);

// Finishes and destroys the objects of the last collection; with bUseTimeLimit stops once
// TimeLimit seconds have passed and goes on at the next call.
void PurgeGarbageIncrementally(bool bUseTimeLimit, float TimeLimit = 0.002f);

// True while unreachable objects wait for the purge.
bool IsPurgePending();

// Runs the reachability analysis only: every object after the permanent range that is not
// reached from the roots keeps RF_Unreachable. bForceSingleThreaded marks on the calling
// thread whatever the threading settings say.
void PerformReachabilityAnalysis(uint32 KeepFlags, bool bForceSingleThreaded = false);

// Whether the next analysis runs on the calling thread alone: no threading, fewer than two
// cores, no task graph, or "AllowParallelGC" at 0.
bool ShouldCollectSingleThreaded();

// Broadcast at the start and at the very end of CollectGarbage.
typedef FMulticastDelegate<void()> FOnGarbageCollect;
FOnGarbageCollect& GetPreGarbageCollectEvent();
FOnGarbageCollect& GetPostGarbageCollectEvent();

// The final purge at exit: every object but the reflected fields goes, then the rest.
void PurgeAllObjectsAtExit();
