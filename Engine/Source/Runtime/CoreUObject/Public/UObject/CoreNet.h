// The package map: how object references travel in network bit streams. The networking
// layer derives the real map; the base transfers no objects.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ClassFlags.h"

class FArchive;
class UPackageMap;

// Identity of an object on the network.
struct FNetworkGUID
{
    uint32 Value = 0;

    bool IsValid() const { return Value != 0; }
    friend bool operator==(const FNetworkGUID& X, const FNetworkGUID& Y) { return X.Value == Y.Value; }
    friend bool operator!=(const FNetworkGUID& X, const FNetworkGUID& Y) { return X.Value != Y.Value; }
    // Its network form (the reflected "NetworkGUID" structure's net serializer).
    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);
};

class UPackageMap : public UObject
{
    VT_DECLARE_CLASS(UPackageMap, UObject, CLASS_Abstract | CLASS_Transient | CLASS_Intrinsic, 0,
                     "/Script/CoreUObject", "Engine")

public:
    explicit UPackageMap(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    // Writes an object reference by outer, GUID and name; the base writes nothing (false).
    virtual bool WriteObject(FArchive& Ar, UObject* InOuter, FNetworkGUID NetGUID, FString ObjectName);
    // Transfers an object reference of class Class; Object is read or written in place and
    // OutNetGUID (when given) receives its network identity. The base transfers nothing (false).
    virtual bool SerializeObject(FArchive& Ar, UClass* Class, UObject*& Object, FNetworkGUID* OutNetGUID = nullptr);
};
