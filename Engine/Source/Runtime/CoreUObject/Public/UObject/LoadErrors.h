// Active redirects (renamed classes, subobjects and structures read from configuration)
// and the load-error reports of the package loader.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "Internationalization/Text.h"
#include "Logging/MessageLog.h"
#include "Templates/SharedPointer.h"
#include "UObject/NameTypes.h"
#include "UObject/WeakObjectPtr.h"

class FArchive;
class UObject;

// Fills the redirect maps from section "/Script/Engine.Engine" of IniFile on the first call
// made while the configuration cache exists; later calls do nothing.
void BuildActiveRedirects(const FString& IniFile);
// Empties the maps so that the next BuildActiveRedirects reads the configuration again.
void ResetActiveRedirectsForTesting();
// The old class names renamed to ClassName (case ignored); with bIncludeInstanceOnly the
// instance-only renames too.
TArray<FName> FindOldClassNames(const FString& ClassName, bool bIncludeInstanceOnly);
// The new name of a renamed subobject, or NAME_None.
FName FindRenamedSubobject(FName OldSubobjectName);
// The new name of a renamed structure, or NAME_None.
FName GetActiveStructRedirect(FName OldStructName);

// Reports a package linker failure to the "LoadErrors" message log.
void ReportLinkerError(FArchive* Ar, const TCHAR* Filename, const FText& Error, const FText& Summary, UObject* Object,
                       uint32 LoadFlags);
// Adds what is being loaded (the import being created, the object being read and the
// property being serialized) to Log as an information message.
void AddLoadErrorContext(FArchive* Ar, FMessageLog& Log);

// A localized text of namespace "Linker".
FText LinkerText(const TCHAR* Key, const TCHAR* Source);
// Fills a load-error pattern whose apostrophes are plain text: the formatter takes an
// apostrophe before a brace as a quote, which would leave quoted placeholders unfilled.
FText FormatLiteralApostrophes(const FText& Pattern, const FTextNamedArguments& Arguments);

namespace EMessageTokenKind
{
    // Kinds of the object-system tokens, beside the kinds of Core.
    constexpr Type AssetName = static_cast<Type>(7);
}

// A token naming an asset by its object path.
class FAssetPathToken : public FMessageToken
{
public:
    static TSharedPtr<FAssetPathToken> Create(const FString& InAssetPath, const FText& InText = FText());

    FAssetPathToken(const FString& InAssetPath, const FText& InText);

    virtual EMessageTokenKind::Type GetKind() const override { return EMessageTokenKind::AssetName; }
    const FString& GetAssetPath() const { return AssetPath; }

private:
    FString AssetPath;
};

// A token referring to an object (weakly).
class FObjectToken : public FMessageToken
{
public:
    // Shows InText; when it is empty, the name the object-name provider gives (when bound
    // and enabled), else the object's name, else "<None>".
    static TSharedPtr<FObjectToken> Create(const UObject* InObject, const FText& InText = FText());

    FObjectToken(const UObject* InObject, const FText& InText);

    virtual EMessageTokenKind::Type GetKind() const override { return EMessageTokenKind::ObjectReference; }
    const FWeakObjectPtr& GetObject() const { return Object; }

    // Gives the display text of an object token made without a text.
    static FSingleDelegate<FText(const UObject*)> DefaultObjectNameProvider;
    static bool bObjectNameProviderEnabled;

private:
    FWeakObjectPtr Object;
};
