// A reference to an object by its path text, valid before the object is loaded.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

class UObject;

struct FStringAssetReference
{
    // The referenced object's path name; empty: no reference.
    FString AssetPath;

    FStringAssetReference() = default;
    // "None" in any case gives the empty reference.
    FStringAssetReference(const FString& PathString);
    FStringAssetReference(const TCHAR* PathString) : FStringAssetReference(FString(PathString)) {}
    // The object's path name; null gives the empty reference.
    FStringAssetReference(const UObject* Object);

    const FString& ToString() const { return AssetPath; }
    bool IsValid() const { return AssetPath.Len() > 0; }
    void Reset() { AssetPath.Empty(); }

    // The object when it is in memory, else null.
    UObject* FindTarget() const;

    // Paths compare ignoring case.
    friend bool operator==(const FStringAssetReference& X, const FStringAssetReference& Y);
    friend bool operator!=(const FStringAssetReference& X, const FStringAssetReference& Y) { return !(X == Y); }
};
