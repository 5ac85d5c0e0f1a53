// A reference to an object by its path text, valid before the object is loaded.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"

class FArchive;
class FOutputDevice;
class UObject;

// Raised with the path of every reference a persistent archive reads.
typedef FSingleDelegate<void(const FString&)> FStringAssetReferenceLoaded;
// Asked for the path to write in place of a reference's own when a persistent archive saves.
typedef FSingleDelegate<FString(const FString&)> FStringAssetReferenceSaved;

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

    // The object when it is in memory (a redirector gives its destination), else null; null
    // while object searches are forbidden.
    UObject* FindTarget() const;

    // Appends the path, or "None" for the empty reference. Always true.
    bool ExportTextItem(FString& ValueStr, const FStringAssetReference& DefaultValue, UObject* Parent, int32 PortFlags,
                        UObject* ExportRootScope) const;
    // Reads a path, "None", or a class name followed by the path between apostrophes; moves
    // Buffer past what was read. False when no path could be read (Buffer stays).
    bool ImportTextItem(const TCHAR*& Buffer, int32 PortFlags, UObject* Parent, FOutputDevice* ErrorText);

    // The path as an FString. Persistent archives report a loaded path to the loaded event
    // and write the path the saved event gives in place of the own one.
    void SerializePath(FArchive& Ar);

    // Paths compare ignoring case.
    friend bool operator==(const FStringAssetReference& X, const FStringAssetReference& Y);
    friend bool operator!=(const FStringAssetReference& X, const FStringAssetReference& Y) { return !(X == Y); }
};

// The object the reference names, loading its package when needed; null for the empty
// reference and for a path that does not load.
UObject* LoadReferencedObject(const FStringAssetReference& Reference);

FStringAssetReferenceLoaded& GetOnStringAssetReferenceLoaded();
FStringAssetReferenceSaved& GetOnStringAssetReferenceSaved();
