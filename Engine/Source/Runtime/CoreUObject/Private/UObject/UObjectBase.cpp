/*
 * Defines the object system's startup flags and the lowest object layer. The full constructor
 * registers an object in the global table and the name hashes, and the destructor undoes both
 * while the system is running. The flags-only constructor registers nothing, so its index stays
 * INDEX_NONE and the destructor skips the table.
 */
#include "UObject/UObjectBase.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectHash.h"
#include "CoreGlobals.h"

bool GObjectSystemInitialized = false;
bool GIsInitialLoad = true;
bool GFinalPurge = false;

bool UObjectInitialized()
{
    return GObjectSystemInitialized;
}

UObjectBase::UObjectBase(EObjectFlags InObjectFlags)
    : ObjectFlags(uint32(InObjectFlags))
    , ObjectIndex(INDEX_NONE)
    , Class(nullptr)
    , Name()
    , Outer(nullptr)
{
}

UObjectBase::UObjectBase(UClass* InClass, EObjectFlags InObjectFlags, UObject* InOuter, FName InName)
    : ObjectFlags(uint32(InObjectFlags))
    , ObjectIndex(INDEX_NONE)
    , Class(InClass)
    , Name(InName)
    , Outer(InOuter)
{
    GObjectTable.AllocateIndex(this);
    AddToHashes(this);
}

UObjectBase::~UObjectBase()
{
    // After shut-down, or while a fatal error is handled, the tables are left alone.
    if (UObjectInitialized() && Class != nullptr && !GIsCriticalError)
    {
        SetNameAndOuter(this, FName(), nullptr);
        if (ObjectIndex != INDEX_NONE)
        {
            GObjectTable.FreeIndex(this);
        }
    }
}
