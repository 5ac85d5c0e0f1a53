// The base record of every object: flags, index in the object table, class, name, outer.
#pragma once

#include "CoreTypes.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectFlags.h"

class UClass;
class UObject;
class UObjectBase;

void AddToHashes(UObjectBase* Object);
void RemoveFromHashes(UObjectBase* Object);
void SetNameAndOuter(UObjectBase* Object, FName NewName, UObject* NewOuter);

class UObjectBase
{
    friend class FObjectTable;
    friend void SetNameAndOuter(UObjectBase* Object, FName NewName, UObject* NewOuter);

protected:
    // Leaves every base field as it is: object allocation writes them (through the full
    // constructor below) before the class constructor runs.
    UObjectBase() {}

    // Registration form for reflection objects built before the object system runs: flags
    // set, no index, no class, name or outer, not hashed.
    explicit UObjectBase(EObjectFlags InObjectFlags);

public:
    // Sets the four fields, takes an index in the object table and enters the hashes.
    UObjectBase(UClass* InClass, EObjectFlags InObjectFlags, UObject* InOuter, FName InName);

    // Unhashes the object and gives back its index while the object system runs.
    virtual ~UObjectBase();

    // Dependency-registration hook; reflected structures override it.
    virtual void RegisterDependencies() {}

    // Completes a registration queued before the object system ran.
    virtual void CompleteRegistration(UClass* ClassOfClasses, const TCHAR* PackageName, const TCHAR* InName);

    // Queues the object for registration under PackageName.InName.
    void QueueRegistration(const TCHAR* PackageName, const TCHAR* InName);

    FORCEINLINE UClass* GetClass() const { return Class; }
    FORCEINLINE UObject* GetOuter() const { return Outer; }
    FORCEINLINE FName GetFName() const { return Name; }
    // Index in the object table; -1 while the object has none.
    FORCEINLINE int32 GetObjectIndex() const { return ObjectIndex; }
    FORCEINLINE EObjectFlags GetFlags() const { return EObjectFlags(ObjectFlags); }

protected:
    // Low-level writers for registration and construction; they touch no index or hash.
    FORCEINLINE void SetClassLowLevel(UClass* InClass) { Class = InClass; }
    FORCEINLINE void SetOuterLowLevel(UObject* InOuter) { Outer = InOuter; }
    FORCEINLINE void SetFlagsLowLevel(uint32 InFlags) { ObjectFlags = InFlags; }

    uint32 ObjectFlags;
    int32 ObjectIndex;
    UClass* Class;
    // In a union so that the parameterless constructor leaves the stored name untouched.
    union
    {
        FName Name;
    };
    UObject* Outer;
};

// The process-wide flags of the object system.
// True from start-up (InitObjectBase) until shut-down (ShutdownObjectBase).
bool UObjectInitialized();
// True from program start until the permanent range of the object table is closed.
extern bool GIsInitialLoad;
// True while the final purge at shut-down runs; the whole table counts as collected.
extern bool GFinalPurge;
