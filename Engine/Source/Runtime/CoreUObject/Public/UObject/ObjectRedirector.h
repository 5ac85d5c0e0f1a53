// UObjectRedirector: stands at the old place of an asset that was moved or renamed and names
// the object that replaced it. Package loading follows it to the destination.
#pragma once

#include "CoreTypes.h"
#include "UObject/ClassFlags.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class FArchive;

class UObjectRedirector : public UObject
{
    VT_DECLARE_CLASS(UObjectRedirector, UObject, CLASS_Intrinsic, 0, "/Script/CoreUObject", "Engine")

public:
    explicit UObjectRedirector(const FObjectInitializer& ObjectInitializer);

    // A redirector whose destination is missing, transient or inside the transient package is
    // made transient before a save (so is its destination).
    virtual void PreSave() override;
    // The UObject data, then DestinationObject as an object reference.
    virtual void Serialize(FArchive& Ar) override;
    // Redirectors exist for loading only; neither side of a network game needs them.
    virtual bool NeedsLoadForClient() const override { return false; }
    virtual bool NeedsLoadForServer() const override { return false; }
    // "DestinationObject" with the destination's full name (stopping at this redirector's
    // package with PORT_PackageRelative).
    virtual bool GetNativePropertyValues(TMap<FString, FString>& OutPropertyValues, uint32 ExportFlags = 0) const override;
    // Only "DestinationObject": the destination's class and path as Class'Path', or "None".
    virtual void CollectAssetRegistryTags(TArray<FAssetTag>& OutTags) const override;

    // The object that replaced the redirector's asset.
    UObject* DestinationObject = nullptr;
};
