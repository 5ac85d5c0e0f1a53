/*
 * Records which packages followed which object redirectors, records which asset path strings were
 * loaded from which package files, and rewrites asset path strings as they are saved.
 * StartRedirectCollector reads the command line and hooks the global recorder to the loader's
 * delegates. Fix-up mode binds the redirector-followed event and the two string-asset-reference
 * delegates; cook mode binds only the latter two. Followed redirections go into FollowedRedirects
 * without duplicates, compared case-insensitively on all four fields. A non-empty OnlyPackageFile
 * limits recording to redirectors stored in that one package.
 */
#include "UObject/RedirectCollector.h"

#include "UObject/Class.h"
#include "UObject/Linker.h"
#include "UObject/Object.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/StringAssetReference.h"

// The delegates are bound to this instance by raw pointer, so it has to stay alive for as long as
// they can fire.
FRedirectRecorder GRedirectCollector;

namespace
{
// The long package name of a package file; the file name itself when it names no package.
FString LongNameOfFile(const FString& Filename)
{
    FString LongName;
    // An empty name skips the conversion and comes back empty, so a redirector without a linker
    // yields an empty file name here.
    if (!Filename.IsEmpty() && FPackageName::TryFilenameToLongPackageName(Filename, LongName))
    {
        return LongName;
    }
    return Filename;
}

// The package whose import is being created, or whose linker is being made, or empty.
FString CurrentlyLoadingPackageName()
{
    // The linker serializing an import takes precedence over one still being created.
    ULinkerLoad* Linker = GSerializedImportLinker != nullptr ? GSerializedImportLinker : GetLinkerBeingCreated();
    if (Linker != nullptr && Linker->LinkerRoot != nullptr)
    {
        return Linker->LinkerRoot->GetName();
    }
    return FString();
}
} // namespace

// AddUnique relies on this, so two records that differ only in letter case are stored once.
bool operator==(const FRedirection& A, const FRedirection& B)
{
    return A.PackageFilename.Equals(B.PackageFilename, ESearchCase::IgnoreCase)
           && A.RedirectorName.Equals(B.RedirectorName, ESearchCase::IgnoreCase)
           && A.RedirectorPackageFilename.Equals(B.RedirectorPackageFilename, ESearchCase::IgnoreCase)
           && A.ToObject.Equals(B.ToObject, ESearchCase::IgnoreCase);
}

void FRedirectRecorder::RecordFollowedRedirector(const FString& PackageFile, UObject* Redirector)
{
    if (Redirector == nullptr)
    {
        return;
    }
    ULinkerLoad* RedirectorLinker = Redirector->GetLinker();
    const FString RedirectorFile = RedirectorLinker != nullptr ? RedirectorLinker->Filename : FString();
    // The filter compares long package names. A redirector with no linker gives an empty name,
    // which never matches a non-empty filter, so it is skipped.
    if (!OnlyPackageFile.IsEmpty() && !OnlyPackageFile.Equals(LongNameOfFile(RedirectorFile), ESearchCase::IgnoreCase))
    {
        return;
    }

    const UObjectRedirector* AsRedirector = Cast<UObjectRedirector>(Redirector);
    // Anything that is not a UObjectRedirector, or one with no destination, is recorded as
    // pointing at "None".
    UObject* Destination = AsRedirector != nullptr ? AsRedirector->DestinationObject : nullptr;
    FRedirection Record;
    Record.PackageFilename = PackageFile;
    Record.RedirectorName = Redirector->GetFullName();
    Record.RedirectorPackageFilename = RedirectorFile;
    Record.ToObject = Destination != nullptr ? Destination->GetFullName() : FString(TEXT("None"));
    FollowedRedirects.AddUnique(Record);

    // The package that started this load refers to the redirector too.
    const FString LoadingPackage = CurrentlyLoadingPackageName();
    if (!LoadingPackage.IsEmpty())
    {
        // Only the referring package changes. When the loading package is the same as PackageFile,
        // apart from case, AddUnique drops this second record.
        Record.PackageFilename = LoadingPackage;
        FollowedRedirects.AddUnique(Record);
    }
}

void FRedirectRecorder::RecordLoadedAssetPath(const FString& Text)
{
    ULinkerLoad* Linker = GSerializedObject != nullptr ? GSerializedObject->GetLinker() : nullptr;
    // The path is paired with the file of the linker of the object being serialized. When no
    // object is being serialized, or it has no linker, the file is empty.
    LoadedAssetPaths.Add(Text, Linker != nullptr ? Linker->Filename : FString());
}

FString FRedirectRecorder::RemapSavedAssetPath(const FString& Text)
{
    // Paths with no entry in the remap are saved unchanged.
    if (const FString* Remapped = SavedAssetPathRemap.Find(Text))
    {
        return *Remapped;
    }
    return Text;
}

void FRedirectRecorder::ConnectForFixup()
{
    // The guard keeps repeated calls from binding the same raw handler to the multicast event
    // twice.
    if (!bFollowingRedirectors)
    {
        GetOnRedirectorFollowed().AddRaw(this, &FRedirectRecorder::RecordFollowedRedirector);
        bFollowingRedirectors = true;
    }
    // Fix-up also needs every binding that cook mode makes.
    ConnectForCook();
}

void FRedirectRecorder::ConnectForCook()
{
    // Assignment replaces whatever single-cast handler was bound before.
    GetOnStringAssetReferenceLoaded() =
        FStringAssetReferenceLoaded::CreateRaw(this, &FRedirectRecorder::RecordLoadedAssetPath);
    GetOnStringAssetReferenceSaved() =
        FStringAssetReferenceSaved::CreateRaw(this, &FRedirectRecorder::RemapSavedAssetPath);
}

void StartRedirectCollector(const TCHAR* CommandLine)
{
    // A null command line is treated as empty, so nothing is connected.
    const FString Line = CommandLine != nullptr ? FString(CommandLine) : FString();
    // Both checks are case-insensitive substring matches. Fix-up is tested first, so a line naming
    // both modes gets fix-up, which includes the cook bindings.
    if (Line.Contains(TEXT("fixupredirects"), ESearchCase::IgnoreCase))
    {
        GRedirectCollector.ConnectForFixup();
    }
    else if (Line.Contains(TEXT("cookcommandlet"), ESearchCase::IgnoreCase)
             || Line.Contains(TEXT("run=cook"), ESearchCase::IgnoreCase))
    {
        GRedirectCollector.ConnectForCook();
    }
}
