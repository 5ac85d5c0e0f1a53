/*
 * Holds an object reference as a path string rather than a pointer, so the target can be found or
 * loaded later. Building one from text or from an object fills the path, and "None" in any letter
 * case gives an empty path. FindTarget looks only among loaded objects, while LoadReferencedObject
 * may load. Both follow a redirector to its destination. Text import and export, and archive
 * serialization, round-trip the path. The two event accessors let other code rewrite paths on
 * persistent saves and learn of paths read on persistent loads.
 */
#include "UObject/StringAssetReference.h"

#include "Serialization/Archive.h"
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/PropertyBase.h"
#include "UObject/UObjectGlobals.h"

FStringAssetReference::FStringAssetReference(const FString& PathString)
{
    // "None" in any letter case leaves AssetPath empty, which matches what ExportTextItem writes
    // for an invalid reference.
    if (!PathString.Equals(FString(TEXT("None")), ESearchCase::IgnoreCase))
    {
        AssetPath = PathString;
    }
}

FStringAssetReference::FStringAssetReference(const UObject* Object)
{
    if (Object != nullptr)
    {
        AssetPath = Object->GetPathName();
    }
}

UObject* FStringAssetReference::FindTarget() const
{
    // Searching is fatal while the collector runs; a reference then simply finds nothing.
    if (!IsValid() || GCollectorActive)
    {
        return nullptr;
    }
    UObject* Object = StaticFindObject(UObject::StaticClass(), nullptr, *AssetPath);
    if (UObjectRedirector* Redirector = Cast<UObjectRedirector>(Object))
    {
        // A redirector left where an asset used to be hands back the object it points to, not
        // itself.
        return Redirector->DestinationObject;
    }
    return Object;
}

bool FStringAssetReference::ExportTextItem(FString& ValueStr, const FStringAssetReference&, UObject*, int32, UObject*) const
{
    // An invalid reference writes None, which ImportTextItem and the constructor read back as an
    // empty path.
    ValueStr += IsValid() ? AssetPath : FString(TEXT("None"));
    return true;
}

bool FStringAssetReference::ImportTextItem(const TCHAR*& Buffer, int32, UObject*, FOutputDevice*)
{
    // Cleared first, so every failed import leaves an empty reference.
    Reset();
    FString Token;
    const TCHAR* Cursor = ReadToken(Buffer, Token, true);
    // The token reader hands back a lone punctuation character without moving: that is no path.
    if (Cursor == nullptr || Cursor == Buffer)
    {
        return false;
    }
    if (Token.Equals(FString(TEXT("None")), ESearchCase::IgnoreCase))
    {
        Buffer = Cursor;
        return true;
    }
    // For text like SomeClass'/Pkg/Obj', the first token is the class name and the apostrophe
    // opens the quoted path. Only the quoted part is kept.
    if (*Cursor == TCHAR('\''))
    {
        // A class name, an apostrophe, the path, an apostrophe.
        Token.Empty();
        const TCHAR* PathStart = Cursor + 1;
        Cursor = ReadToken(PathStart, Token, true);
        // A missing closing apostrophe fails the import and leaves Buffer where it was.
        if (Cursor == nullptr || Cursor == PathStart || *Cursor != TCHAR('\''))
        {
            return false;
        }
        ++Cursor;
    }
    AssetPath = Token;
    Buffer = Cursor;
    return true;
}

void FStringAssetReference::SerializePath(FArchive& Ar)
{
    if (Ar.IsSaving() && Ar.IsPersistent() && GetOnStringAssetReferenceSaved().IsBound())
    {
        // The reference itself keeps its path; only the stored text is replaced.
        FString Saved = GetOnStringAssetReferenceSaved().Execute(AssetPath);
        Ar << Saved;
        return;
    }
    Ar << AssetPath;
    // The load event fires only for a valid path read without error from a persistent archive.
    if (Ar.IsLoading() && Ar.IsPersistent() && !Ar.HasError() && IsValid())
    {
        GetOnStringAssetReferenceLoaded().ExecuteIfBound(AssetPath);
    }
}

bool operator==(const FStringAssetReference& X, const FStringAssetReference& Y)
{
    // Paths that differ only in letter case compare equal.
    return X.AssetPath.Equals(Y.AssetPath, ESearchCase::IgnoreCase);
}

UObject* LoadReferencedObject(const FStringAssetReference& Reference)
{
    if (!Reference.IsValid())
    {
        return nullptr;
    }
    UObject* Object = StaticLoadObject(nullptr, nullptr, *Reference.AssetPath, nullptr, 0, nullptr, true);
    // Any class matches, so a moved asset's redirector is what the search meets first.
    if (UObjectRedirector* Redirector = Cast<UObjectRedirector>(Object))
    {
        return Redirector->DestinationObject;
    }
    return Object;
}

FStringAssetReferenceLoaded& GetOnStringAssetReferenceLoaded()
{
    // Created on the first call and shared by every caller for the rest of the program.
    static FStringAssetReferenceLoaded Event;
    return Event;
}

FStringAssetReferenceSaved& GetOnStringAssetReferenceSaved()
{
    static FStringAssetReferenceSaved Event;
    return Event;
}
