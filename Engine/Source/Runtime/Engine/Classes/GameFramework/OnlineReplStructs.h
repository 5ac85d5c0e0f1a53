// A player's unique id of the online layer as it travels in replicated properties and in the
// login and join messages: its text form with a byte-size prefix. A received id is rebuilt
// through the default online subsystem's identity interface; without one the value is kept.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Templates/SharedPointer.h"
#include "UObject/ObjectMacros.h"

class FArchive;
class UObject;
class UPackageMap;

// A player's id in the online layer.
class FUniqueNetId
{
public:
    virtual ~FUniqueNetId() = default;
    virtual bool IsValid() const = 0;
    // Size of the id's raw form in bytes.
    virtual int32 GetSize() const = 0;
    virtual FString ToString() const = 0;
};

// The identity interface's construction of an id from its text form; null while no online
// subsystem has registered one.
typedef TSharedPtr<const FUniqueNetId> (*FCreateUniquePlayerIdFunction)(const FString& Text);
extern FCreateUniquePlayerIdFunction GCreateUniquePlayerId;

struct FUniqueNetIdRepl
{
    FUniqueNetIdRepl() = default;
    explicit FUniqueNetIdRepl(const TSharedPtr<const FUniqueNetId>& InUniqueNetId) : UniqueNetId(InUniqueNetId) {}

    bool IsValid() const { return UniqueNetId.IsValid() && UniqueNetId->IsValid(); }
    FString ToString() const { return IsValid() ? UniqueNetId->ToString() : FString(TEXT("INVALID")); }

    // int32 size, then (when above 0) the text form; reading rebuilds the id.
    bool Serialize(FArchive& Ar);
    // The same form; always succeeds.
    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);
    bool ExportTextItem(FString& ValueStr, const FUniqueNetIdRepl& DefaultValue, UObject* Parent, int32 PortFlags,
                        UObject* ExportRootScope) const;

    TSharedPtr<const FUniqueNetId> UniqueNetId;
};

VT_REFLECTED_STRUCT(FUniqueNetIdRepl)
