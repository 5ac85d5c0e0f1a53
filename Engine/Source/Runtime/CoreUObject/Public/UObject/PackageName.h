// Long package names ("/Game/Maps/Entry") and the table of roots that maps them to content
// folders on disk: conversions both ways, validation, finding package files, and the text
// helpers that split object paths and export text paths. Everything is stateless apart from
// the root table (built on first use, extended by MountContentRoot) and the script package
// name map.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Delegates/MulticastDelegate.h"
#include "Internationalization/Text.h"
#include "UObject/NameTypes.h"

struct FGuid;

// Raised by MountContentRoot with (root, content directory as given).
typedef FMulticastDelegate<void(const FString&, const FString&)> FOnContentRootMounted;

struct FPackageName
{
    // Package file extensions, tried in this order.
    static const TCHAR* AssetPackageExtension(); // ".vasset"
    static const TCHAR* MapPackageExtension();   // ".vmap"

    // A path of at least 4 characters, starting but not ending with '/', free of illegal
    // characters and beginning with a valid root. OutReason (optional) says why not.
    static bool ValidateLongPackageName(const FString& Name, bool bIncludeReadOnlyRoots, FText* OutReason = nullptr);
    // True when Name has any character a long package name may not contain.
    static bool FindIllegalNameCharacters(const FString& Name, FText* OutReason = nullptr);
    // Appends the engine and game roots, the mounted roots and, with bIncludeReadOnlyRoots,
    // the script and temporary roots.
    static void GetValidPackageRoots(TArray<FString>& OutRoots, bool bIncludeReadOnlyRoots);

    // File name (or long name) to long package name without checking the result.
    static FString ConvertFilenameToPackagePath(const FString& FileName);
    // False when the converted name still holds '.', '\\' or ':'.
    static bool TryFilenameToLongPackageName(const FString& FileName, FString& OutLongName);
    // As the Try form; a name that cannot convert is a fatal error.
    static FString FilenameToLongPackageName(const FString& FileName);
    // Content directory of the first root that begins Name + the rest of Name + Extension;
    // a name under no root is a fatal error.
    static FString LongPackageNameToFilename(const FString& LongName, const FString& Extension = FString());

    // Whether the package file of Name exists (script packages never do). ExpectedGuid is
    // not compared here.
    static bool DoesPackageExist(const FString& Name, const FGuid* ExpectedGuid = nullptr, FString* OutFileName = nullptr);
    // BaseFileName + the first package extension naming an existing file.
    static bool FindPackageFileByExtensions(const FString& BaseFileName, FString& OutFileName);
    // A long name is checked directly; a short name is searched for under every writable root.
    static bool SearchForPackageOnDisk(const FString& Name, FString* OutLongName = nullptr, FString* OutFileName = nullptr,
        bool bUseCache = true);
    // Appends every package file under Directory; true when any was added.
    static bool FindPackageFilesInDirectory(TArray<FString>& OutFileNames, const FString& Directory);

    // Text after the last '/', or the whole name.
    static FString PackageAssetName(const FString& LongName);
    // Text before the last '/', or the whole name.
    static FString PackagePathOf(const FString& LongName);
    static FString ShortPackageName(const FString& LongName);
    static FName ShortPackageName(FName LongName);
    // "Engine" -> "/Script/Engine"; names holding '/' are returned unchanged.
    static FString ToLongScriptPackageName(const FString& Name);
    // "Class'/Game/Pkg.Obj'" -> class "Class", object path "/Game/Pkg.Obj".
    static bool SplitExportTextPath(const FString& ExportTextPath, FString* OutClassName, FString* OutObjectPath);
    static FString ObjectPathFromExportText(const FString& ExportTextPath);
    // Text after the first ':', else after the first '.', else the whole path.
    static FString ObjectNameFromPath(const FString& ObjectPath);
    // Text before the first '.', or the whole path.
    static FString PackageNameFromObjectPath(const FString& ObjectPath);

    // Maps Root to ContentDir ahead of every earlier root and makes Root a valid root.
    static void MountContentRoot(const FString& Root, const FString& ContentDir);
    static FOnContentRootMounted& OnContentRootMounted();

    // Fills the script package name map from the module manager's module names.
    static void MapModuleScriptPackages();
    // Module short name -> long script package name.
    static const TMap<FName, FString>& GetScriptPackageNames();
};
