/*
 * Implements the package object: its dirty state, whether its file is completely loaded, its
 * metadata and the tile info it owns. SetModified records the package in the global transaction
 * buffer before bDirty changes, unless the package lies in the transient package or is flagged for
 * play-in-editor or no transactions. HasNoOtherAssets first loads the package completely, then
 * scans loaded objects for another asset inside it.
 */
#include "UObject/Package.h"
#include "UObject/Linker.h"
#include "UObject/MetaData.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/PackageName.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/TileLevelInfo.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectRegistration.h"

UPackage::UPackage(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
}

UPackage::~UPackage()
{
    // The package owns TileInfo and deletes it when it is destroyed.
    delete TileInfo;
    TileInfo = nullptr;
}

void UPackage::PostInitProperties()
{
    UObject::PostInitProperties();
    MetaData = nullptr;
    if (!HasAnyFlags(RF_ClassDefaultObject))
    {
        // Only real packages start clean; the class default object keeps its bDirty value.
        bDirty = false;
    }
}

void UPackage::FlagInnerObjects(uint32 Flags)
{
    UObject::FlagInnerObjects(Flags);
    if (MetaData != nullptr)
    {
        // Flags set on the package also reach its metadata and its linker.
        MetaData->SetFlags(EObjectFlags(Flags));
    }
    if (ULinkerLoad* Linker = GetLinker())
    {
        Linker->SetFlags(EObjectFlags(Flags));
    }
}

void UPackage::SetModified(bool bModified)
{
    UPackage* Outermost = GetOutermost();
    if (Outermost == GetTransientPackageObject())
    {
        // Packages inside the transient package return here, before both the transaction record
        // and the bDirty change.
        return;
    }
    if (GTransactionBuffer != nullptr && Outermost != nullptr
        && !Outermost->HasAnyPackageFlags(PackageFlag_PlayInEditor | PackageFlag_NoTransactions))
    {
        SetFlags(RF_Transactional);
        GTransactionBuffer->SaveObject(this);
    }
    bDirty = bModified;
}

bool UPackage::IsCompletelyLoaded()
{
    // A package with no file on disk counts as completely loaded, so LoadCompletely never tries to
    // load it.
    if (!bCompletelyLoaded && !FPackageName::DoesPackageExist(GetName()))
    {
        bCompletelyLoaded = true;
    }
    return bCompletelyLoaded;
}

void UPackage::LoadCompletely()
{
    if (IsCompletelyLoaded())
    {
        return;
    }
    // Saving and restoring the flag keeps nested calls correct: an inner call puts back true
    // instead of clearing the outer call's state.
    const bool bWasLoadingCompletely = bLoadingCompletely;
    bLoadingCompletely = true;
    LoadPackage(nullptr, *GetName(), 0);
    bLoadingCompletely = bWasLoadingCompletely;
}

bool HasNoOtherAssets(UPackage* Package, UObject* Asset)
{
    // A null package reports false, not true.
    if (Package == nullptr)
    {
        return false;
    }
    if (!Package->IsCompletelyLoaded())
    {
        Package->LoadCompletely();
    }
    // Class default objects are excluded. The first object other than Asset that lies inside the
    // package and is an asset ends the scan with false.
    for (FObjectIterator It(UObject::StaticClass(), false, RF_ClassDefaultObject); It; ++It)
    {
        UObject* Object = *It;
        if (Object != Asset && Object->IsInOuter(Package) && Object->IsAsset())
        {
            return false;
        }
    }
    return true;
}

// Package references are reported through UStruct::AddReferencedObjects, and MetaData is
// registered as an object reference.
VT_IMPLEMENT_INTRINSIC_CLASS(UPackage, UObject,
    Class->InstanceReferenceReporter = &UStruct::AddReferencedObjects;
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UPackage, MetaData), FName(TEXT("MetaData")));)
