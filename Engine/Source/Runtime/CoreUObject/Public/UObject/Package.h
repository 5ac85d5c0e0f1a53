// UPackage: the object at the end of every outer chain.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Misc/Guid.h"
#include "UObject/NameTypes.h"
#include "UObject/ClassFlags.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class UMetaData;
struct FTileLevelInfo;

enum EPackageFlags : uint32
{
    PackageFlag_None = 0x00000000,
    // Package of compiled-in classes ("/Script/..."); it has no file.
    PackageFlag_CompiledIn = 0x00000010,
    PackageFlag_DropObjectGuids = 0x00000020,
    PackageFlag_NoImportLinking = 0x00010000,
    // The package holds a world (a map).
    PackageFlag_ContainsMap = 0x00020000,
    PackageFlag_HasLocalizableText = 0x00040000,
    PackageFlag_NoLazyLoad = 0x00080000,
    PackageFlag_PlayInEditor = 0x00100000,
    PackageFlag_NoTransactions = 0x00200000,
    PackageFlag_StoredCompressed = 0x02000000,
    PackageFlag_EditorDataStripped = 0x80000000,
};

class UPackage : public UObject
{
    VT_DECLARE_CLASS(UPackage, UObject, CLASS_Intrinsic, CASTCLASS_UPackage, "/Script/CoreUObject", "Engine")

public:
    explicit UPackage(const FObjectInitializer& ObjectInitializer);
    // Deletes the tile description.
    ~UPackage() override;

    // No metadata yet; a package other than the default object starts clean.
    virtual void PostInitProperties() override;
    // The inner objects, then the metadata object and the package's loader.
    virtual void FlagInnerObjects(uint32 Flags) override;

    // Packages are never assets themselves.
    virtual bool IsAsset() const override { return false; }
    virtual bool IsNameStableForNetworking() const override { return true; }

    FORCEINLINE uint32 GetPackageFlags() const { return PackageFlags; }
    FORCEINLINE void SetPackageFlags(uint32 NewFlags) { PackageFlags |= NewFlags; }
    FORCEINLINE void ClearPackageFlags(uint32 NewFlags) { PackageFlags &= ~NewFlags; }
    FORCEINLINE bool HasAnyPackageFlags(uint32 FlagsToCheck) const { return (PackageFlags & FlagsToCheck) != 0; }
    FORCEINLINE bool HasAllPackageFlags(uint32 FlagsToCheck) const { return (PackageFlags & FlagsToCheck) == FlagsToCheck; }

    FORCEINLINE const FGuid& GetGuid() const { return Guid; }
    FORCEINLINE void SetGuid(const FGuid& NewGuid) { Guid = NewGuid; }
    FORCEINLINE bool IsDirty() const { return bDirty; }
    FORCEINLINE void SetDirtyFlag(bool bIsDirty) { bDirty = bIsDirty; }

    // Sets bDirty (recording the package for undo when a transaction buffer exists); nothing
    // for the transient package.
    void SetModified(bool bModified);
    // True once every object is loaded; a package with no file on disk counts as loaded.
    bool IsCompletelyLoaded();
    // Loads the package's file unless the package is completely loaded.
    void LoadCompletely();

    bool bDirty = false;
    bool bCompletelyLoaded = false;
    bool bLoadingCompletely = false;
    FName FolderName;
    float SecondsToLoad = 0.0f;
    FGuid Guid;
    TArray<int32> ChunkIdList;
    // Two values kept for engine code outside the object system.
    int32 EngineReserved[2] = {0, 0};
    uint32 PackageFlags = 0;
    FName FileName;
    int64 FileSize = 0;
    // The package's metadata object, or null.
    UMetaData* MetaData = nullptr;
    // World tile description of a level package, or null; owned by the package.
    FTileLevelInfo* TileInfo = nullptr;
};

// False for a null package. Otherwise loads the package completely and tells whether no
// asset other than Asset lies inside it.
bool HasNoOtherAssets(UPackage* Package, UObject* Asset);
