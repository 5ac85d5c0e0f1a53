// User data attached to an asset or a component, and the interface of the objects that
// carry a list of it. Each carrier keeps at most one entry per class of data.
#pragma once

#include "Containers/Array.h"
#include "UObject/ClassFlags.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class UClass;

// The base of every kind of user data; subclasses add the payload.
class UAssetUserData : public UObject
{
    VT_DECLARE_CLASS(UAssetUserData, UObject, CLASS_Abstract | CLASS_DefaultToInstanced, 0, "/Script/Engine", "Engine")
public:
    explicit UAssetUserData(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};

// Implemented by objects that carry user data. The list lives in the implementing object
// as a reflected property, so that the collector sees its entries.
class IInterface_AssetUserData
{
public:
    virtual ~IInterface_AssetUserData() = default;

    // Replaces the entry of the data's class, if any, by the data (appended last); nothing
    // for null.
    virtual void AttachUserData(UAssetUserData* InUserData) = 0;
    // The first non-null entry of that class; null for a class that is not user data.
    virtual UAssetUserData* FindUserDataOfClass(UClass* InUserDataClass) = 0;
    // Removes the first entry of that class, keeping the order of the rest; nothing when
    // there is none.
    virtual void DropUserDataOfClass(UClass* InUserDataClass) = 0;
};

// The operations of IInterface_AssetUserData over a carrier's list, so that every carrier
// behaves the same; a carrier's overrides forward to these.
namespace AssetUserDataList
{
    void Attach(TArray<UAssetUserData*>& List, UAssetUserData* InUserData);
    UAssetUserData* FindOfClass(const TArray<UAssetUserData*>& List, UClass* InUserDataClass);
    void DropOfClass(TArray<UAssetUserData*>& List, UClass* InUserDataClass);
}
