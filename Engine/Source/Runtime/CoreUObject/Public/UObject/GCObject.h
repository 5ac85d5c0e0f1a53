// Holders of object references that are not objects themselves. Every FGCObject registers
// with the single UGCObjectReferencer object, whose reference function asks each holder to
// report its references to the collector.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class FGCObject;
class FReferenceCollector;

class UGCObjectReferencer : public UObject
{
    VT_DECLARE_CLASS(UGCObjectReferencer, UObject, 0x10000008u, 0, "/Script/CoreUObject", "Engine")

public:
    explicit UGCObjectReferencer(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    // Adds the holder once.
    void AddObject(FGCObject* Object);
    // Removes every occurrence of the holder.
    void RemoveObject(FGCObject* Object);

    // Clears the global referencer unless this is the class default object.
    virtual void FinishDestroy() override;

    // Asks every registered holder, in list order, to report its references.
    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);

    const TArray<FGCObject*>& GetReferencedObjects() const { return ReferencedObjects; }

private:
    TArray<FGCObject*> ReferencedObjects;
};

class FGCObject
{
public:
    // The referencer instance, null until the first holder is made.
    static UGCObjectReferencer* GGCObjectReferencer;
    // Set once the exit purge has begun: holders made afterwards are not registered.
    static bool GReferencerShutdown;

    FGCObject() { StaticInit(); }
    FGCObject(const FGCObject&) { StaticInit(); }
    FGCObject& operator=(const FGCObject&) { return *this; }
    virtual ~FGCObject();

    // Reports every object reference the holder keeps (Collector.AddReferencedObject).
    virtual void ReportReferences(FReferenceCollector& Collector) = 0;

    // Makes the referencer (rooted, in the transient package) when it does not exist yet.
    static void EnsureReferencer();

private:
    void StaticInit();
};
