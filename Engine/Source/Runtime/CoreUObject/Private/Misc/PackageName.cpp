/*
 * Maps long package names such as /Game/Maps/A to files on disk and back through two ordered
 * tables of root and content-directory pairs, kept in a singleton that is built on first use.
 * Name-to-file lookups take the first table entry whose root prefixes the name. File-to-name
 * conversion rewrites content-directory prefixes into roots. MountContentRoot puts new pairs at
 * the front of both tables, so a mounted root is matched before the built-in ones, and it also
 * adds the root to those that validation accepts. The rest validates names, finds package files by
 * extension, splits object paths and export-text paths, and records a script package name for each
 * linked module.
 */
#include "UObject/PackageName.h"

#include "CoreGlobals.h"
#include "HAL/FileManager.h"
#include "Misc/DateTime.h"
#include "Misc/FatalError.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"

namespace
{
    // The order gives meaning to each index: AssetPackageExtension returns entry 0 and
    // MapPackageExtension entry 1. FindPackageFileByExtensions tries .vasset before .vmap.
    const TCHAR* const PackageExtensions[] = {TEXT(".vasset"), TEXT(".vmap")};

    // Characters a long package name may not hold, in reporting order.
    const TCHAR* const IllegalNameCharacters[] = {
        TEXT("\\"), TEXT(":"), TEXT("*"), TEXT("?"), TEXT("\""), TEXT("<"), TEXT(">"), TEXT("|"), TEXT("'"), TEXT(" "),
        TEXT(","), TEXT("."), TEXT("&"), TEXT("!"), TEXT("\n"), TEXT("\r"), TEXT("\t"), TEXT("@"), TEXT("#")};

    // A name of three characters, such as "/Ab", is refused before any other check runs.
    constexpr int32 MinLongPackageNameLength = 4;

    struct FRootContentPair
    {
        FString Root;
        FString ContentDir;
    };

    FString WithTrailingSlash(FString Path)
    {
        if (!Path.EndsWith(TEXT("/")) && !Path.EndsWith(TEXT("\\")))
        {
            Path += TEXT("/");
        }
        return Path;
    }

    // A root string always ends with '/', so a bare "/Game" matches no root. The content
    // directories come from FPathHelpers when the singleton is built.
    struct FPackageRoots
    {
        FString EngineRoot = TEXT("/Engine/");
        FString GameRoot = TEXT("/Game/");
        FString ScriptRoot = TEXT("/Script/");
        FString TempRoot = TEXT("/Temp/");
        TArray<FString> MountedRoots;
        FString EngineContentDir;
        // ShortContentDir and ShortShaderDir appear only in ContentDirToRoots. Files under them
        // convert to /Game/ or /Engine/ names, but no long name maps back to them.
        FString ShortContentDir = TEXT("../../Content/");
        FString EngineShaderDir;
        FString ShortShaderDir = TEXT("../../Shaders/");
        FString GameContentDir;
        FString GameScriptDir;
        FString GameSavedDir;
        FString RebasedGameContentDir;
        FString RebasedGameScriptDir;
        FString RebasedGameSavedDir;
        // Both searched first to last; mounted roots go to the front.
        TArray<FRootContentPair> RootToContentDirs;
        TArray<FRootContentPair> ContentDirToRoots;

        FPackageRoots()
        {
            EngineContentDir = FPathHelpers::EngineContentDir();
            EngineShaderDir = FPathHelpers::EngineDir() + TEXT("Shaders/");
            GameContentDir = FPathHelpers::GameContentDir();
            GameScriptDir = FPathHelpers::GameDir() + TEXT("Script/");
            GameSavedDir = FPathHelpers::GameSavedDir();
            // With GProcessGameName "Demo", this is "../../../Demo/", so the rebased content
            // directory becomes "../../../Demo/Content/".
            const FString RebasedGameDir = FString::Printf(TEXT("../../../%s/"), GProcessGameName);
            RebasedGameContentDir = RebasedGameDir + TEXT("Content/");
            RebasedGameScriptDir = RebasedGameDir + TEXT("Script/");
            RebasedGameSavedDir = WithTrailingSlash(RebasedGameDir) + TEXT("Saved/");

            // FindRootPairFor takes the first pair with a matching root, so a /Engine/ name
            // resolves to EngineContentDir and never to the shader directory. Likewise /Game/
            // resolves to GameContentDir ahead of the rebased directory.
            RootToContentDirs.Add({EngineRoot, EngineContentDir});
            RootToContentDirs.Add({EngineRoot, EngineShaderDir});
            RootToContentDirs.Add({GameRoot, GameContentDir});
            RootToContentDirs.Add({ScriptRoot, GameScriptDir});
            RootToContentDirs.Add({TempRoot, GameSavedDir});
            RootToContentDirs.Add({GameRoot, RebasedGameContentDir});
            RootToContentDirs.Add({ScriptRoot, RebasedGameScriptDir});
            RootToContentDirs.Add({TempRoot, RebasedGameSavedDir});

            // Every pair here is tried in turn when converting a filename.
            ContentDirToRoots.Add({EngineRoot, EngineContentDir});
            ContentDirToRoots.Add({GameRoot, ShortContentDir});
            ContentDirToRoots.Add({EngineRoot, EngineShaderDir});
            ContentDirToRoots.Add({EngineRoot, ShortShaderDir});
            ContentDirToRoots.Add({GameRoot, GameContentDir});
            ContentDirToRoots.Add({ScriptRoot, GameScriptDir});
            ContentDirToRoots.Add({TempRoot, GameSavedDir});
            ContentDirToRoots.Add({GameRoot, RebasedGameContentDir});
            ContentDirToRoots.Add({ScriptRoot, RebasedGameScriptDir});
            ContentDirToRoots.Add({TempRoot, RebasedGameSavedDir});
        }

        // A function-local static, so the paths are read on first call rather than during static
        // initialisation. C++ makes that first construction happen only once, even if several
        // threads call at the same moment.
        static FPackageRoots& Get()
        {
            static FPackageRoots Roots;
            return Roots;
        }
    };

    bool IsPackageFile(const FString& FileName)
    {
        for (const TCHAR* Extension : PackageExtensions)
        {
            if (FileName.EndsWith(Extension))
            {
                return true;
            }
        }
        return false;
    }

    TMap<FName, FString>& ScriptPackageNameMap()
    {
        static TMap<FName, FString> Map;
        return Map;
    }

    // The characters among '.', '\\' and ':' that Name holds, in that order.
    FString InvalidConversionCharacters(const FString& Name)
    {
        FString Found;
        for (const TCHAR* Character : {TEXT("."), TEXT("\\"), TEXT(":")})
        {
            if (Name.Contains(Character, ESearchCase::CaseSensitive))
            {
                Found += Character;
            }
        }
        return Found;
    }

    // The prefix match ignores case, and the first match wins. Mounted roots sit at the front of
    // the table, so they shadow built-in roots that share their prefix.
    const FRootContentPair* FindRootPairFor(const FString& LongName)
    {
        for (const FRootContentPair& Pair : FPackageRoots::Get().RootToContentDirs)
        {
            if (LongName.StartsWith(Pair.Root, ESearchCase::IgnoreCase))
            {
                return &Pair;
            }
        }
        return nullptr;
    }
}

const TCHAR* FPackageName::AssetPackageExtension()
{
    return PackageExtensions[0];
}

const TCHAR* FPackageName::MapPackageExtension()
{
    return PackageExtensions[1];
}

// The checks run in a fixed order: length, leading slash, trailing slash, illegal characters,
// root. The first one that fails returns false and fills OutReason. For example, "/Game/A B" fails
// on the space, and "/Foo/Bar" fails at the root check unless /Foo/ is mounted.
bool FPackageName::ValidateLongPackageName(const FString& Name, bool bIncludeReadOnlyRoots, FText* OutReason)
{
    if (Name.Len() < MinLongPackageNameLength)
    {
        if (OutReason != nullptr)
        {
            FTextOrderedArguments Arguments;
            Arguments.Add(FTextFormatArgument(MinLongPackageNameLength));
            *OutReason = FText::Format(VT_LOCTEXT("Core", "LongPackageNames_PathTooShort",
                                           "Path should be no less than {0} characters long."),
                Arguments);
        }
        return false;
    }
    if (!Name.StartsWith(TEXT("/"), ESearchCase::CaseSensitive))
    {
        if (OutReason != nullptr)
        {
            *OutReason = VT_LOCTEXT("Core", "LongPackageNames_PathWithNoStartingSlash", "Path should start with a '/'");
        }
        return false;
    }
    if (Name.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
    {
        if (OutReason != nullptr)
        {
            *OutReason = VT_LOCTEXT("Core", "LongPackageNames_PathWithTrailingSlash", "Path may not end with a '/'");
        }
        return false;
    }
    if (FindIllegalNameCharacters(Name, OutReason))
    {
        return false;
    }

    TArray<FString> Roots;
    // /Script/ and /Temp/ count as valid roots only when bIncludeReadOnlyRoots is set.
    GetValidPackageRoots(Roots, bIncludeReadOnlyRoots);
    for (const FString& Root : Roots)
    {
        if (Name.StartsWith(Root, ESearchCase::IgnoreCase))
        {
            return true;
        }
    }
    if (OutReason != nullptr)
    {
        if (Roots.Num() == 0)
        {
            *OutReason = VT_LOCTEXT("Core", "LongPackageNames_NoValidRoots", "No valid roots exist!");
        }
        else
        {
            // Roots A, B and C give "'A', 'B', or 'C'". A single root gives "'A'".
            FString RootList;
            if (Roots.Num() == 1)
            {
                RootList = FString::Printf(TEXT("'%s'"), *Roots[0]);
            }
            else
            {
                for (int32 Index = 0; Index < Roots.Num() - 1; ++Index)
                {
                    RootList += FString::Printf(TEXT("'%s', "), *Roots[Index]);
                }
                RootList += FString::Printf(TEXT("or '%s'"), *Roots.Last());
            }
            FTextOrderedArguments Arguments;
            Arguments.Add(FTextFormatArgument(FText::FromString(RootList)));
            *OutReason = FText::Format(VT_LOCTEXT("Core", "LongPackageNames_InvalidRoot",
                                           "Path does not start with a valid root. Path must begin with: {0}"),
                Arguments);
        }
    }
    return false;
}

// Each illegal character is listed once, in table order, however often it appears. For "a.b c",
// Found is " ." because the space comes before '.' in the table.
bool FPackageName::FindIllegalNameCharacters(const FString& Name, FText* OutReason)
{
    FString Found;
    for (const TCHAR* Character : IllegalNameCharacters)
    {
        if (Name.Contains(Character, ESearchCase::IgnoreCase))
        {
            Found += Character;
        }
    }
    if (Found.IsEmpty())
    {
        return false;
    }
    if (OutReason != nullptr)
    {
        FTextNamedArguments Arguments;
        Arguments.Add(TEXT("IllegalNameCharacters"), FTextFormatArgument(FText::FromString(Found)));
        *OutReason = FText::Format(VT_LOCTEXT("Core", "NameContainsInvalidCharacters",
                                       "Name may not contain the following characters: {IllegalNameCharacters}"),
            Arguments);
    }
    return true;
}

// Appends to OutRoots without clearing it, in this order: Engine, Game, each mounted root in mount
// order, then Script and Temp.
void FPackageName::GetValidPackageRoots(TArray<FString>& OutRoots, bool bIncludeReadOnlyRoots)
{
    const FPackageRoots& Roots = FPackageRoots::Get();
    OutRoots.Add(Roots.EngineRoot);
    OutRoots.Add(Roots.GameRoot);
    for (const FString& Root : Roots.MountedRoots)
    {
        OutRoots.Add(Root);
    }
    if (bIncludeReadOnlyRoots)
    {
        OutRoots.Add(Roots.ScriptRoot);
        OutRoots.Add(Roots.TempRoot);
    }
}

// Backslashes become '/'. A name that already starts with a known root is kept as it is; anything
// else is made relative by the file manager. The extension is cut only when the last dot follows
// the last slash, so "../../Content/Maps/A.vmap" becomes "../../Content/Maps/A" and then
// "/Game/Maps/A". A dot in a folder name is kept.
FString FPackageName::ConvertFilenameToPackagePath(const FString& FileName)
{
    const FPackageRoots& Roots = FPackageRoots::Get();
    FString Result = FileName;
    Result.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);

    bool bIsLongName = false;
    for (const FRootContentPair& Pair : Roots.RootToContentDirs)
    {
        if (Result.StartsWith(Pair.Root, ESearchCase::IgnoreCase))
        {
            bIsLongName = true;
            break;
        }
    }
    if (!bIsLongName)
    {
        Result = IFileManager::Get().ToRelativePath(*Result);
    }

    const int32 LastSlash = Result.FindLastChar('/');
    const int32 LastDot = Result.FindLastChar('.');
    if (LastDot != INDEX_NONE && LastDot > LastSlash)
    {
        Result = Result.Left(LastDot);
    }

    // The loop goes on after a match, and each pair's content directory is compared against the
    // result as it stands at that point.
    for (const FRootContentPair& Pair : Roots.ContentDirToRoots)
    {
        if (Result.StartsWith(Pair.ContentDir, ESearchCase::IgnoreCase))
        {
            Result = Pair.Root + Result.Mid(Pair.ContentDir.Len());
        }
    }
    return Result;
}

// Fails when the converted result still holds '.', '\\' or ':', for example a dot in a folder
// name.
bool FPackageName::TryFilenameToLongPackageName(const FString& FileName, FString& OutLongName)
{
    const FString Result = ConvertFilenameToPackagePath(FileName);
    if (!InvalidConversionCharacters(Result).IsEmpty())
    {
        return false;
    }
    OutLongName = Result;
    return true;
}

// Uses the same conversion as TryFilenameToLongPackageName, but illegal leftovers end in a fatal
// error instead of returning false.
FString FPackageName::FilenameToLongPackageName(const FString& FileName)
{
    const FString Result = ConvertFilenameToPackagePath(FileName);
    const FString Invalid = InvalidConversionCharacters(Result);
    if (!Invalid.IsEmpty())
    {
        VT_FATAL_ERROR(TEXT("FilenameToLongPackageName failed to convert '%s'. Attempt result was '%s', but the path contains illegal characters '%s'"),
            *FileName, *Result, *Invalid);
    }
    return Result;
}

// With "/Game/Maps/A", the root "/Game/" is replaced by its content directory, giving
// GameContentDir + "Maps/A" + Extension. A name under no root is fatal.
FString FPackageName::LongPackageNameToFilename(const FString& LongName, const FString& Extension)
{
    const FRootContentPair* Pair = FindRootPairFor(LongName);
    if (Pair == nullptr)
    {
        VT_FATAL_ERROR(TEXT("LongPackageNameToFilename failed to convert '%s'. Path does not map to any roots."), *LongName);
    }
    return Pair->ContentDir + LongName.Mid(Pair->Root.Len()) + Extension;
}

// Accepts either a filename or a long name. ExpectedGuid is ignored. /Script/ names always report
// false, because they are matched before any file lookup.
bool FPackageName::DoesPackageExist(const FString& Name, const FGuid* ExpectedGuid, FString* OutFileName)
{
    (void)ExpectedGuid;
    FString LongName;
    if (!TryFilenameToLongPackageName(Name, LongName))
    {
        return false;
    }
    if (LongName.StartsWith(FPackageRoots::Get().ScriptRoot, ESearchCase::IgnoreCase))
    {
        return false;
    }
    if (!ValidateLongPackageName(LongName, true))
    {
        return false;
    }
    FString FileName;
    // LongPackageNameToFilename is called without an extension here, and the candidate extensions
    // are then tried on the result.
    if (!FindPackageFileByExtensions(LongPackageNameToFilename(LongName), FileName))
    {
        return false;
    }
    if (OutFileName != nullptr)
    {
        *OutFileName = FileName;
    }
    return true;
}

bool FPackageName::FindPackageFileByExtensions(const FString& BaseFileName, FString& OutFileName)
{
    for (const TCHAR* Extension : PackageExtensions)
    {
        const FString Candidate = BaseFileName + Extension;
        // A file counts as present when its modified time has nonzero ticks, so a file whose time
        // reads as zero is treated as missing.
        if (IFileManager::Get().GetModifiedTime(*Candidate).GetTicks() != 0)
        {
            OutFileName = Candidate;
            return true;
        }
    }
    return false;
}

// A name that contains '/' is checked directly, and OutLongName receives Name as given, not the
// converted form. A short name is searched recursively under each writable root's directory, with
// ".*" added when it has no dot, and the first package file that converts wins. bUseCache is
// ignored.
bool FPackageName::SearchForPackageOnDisk(const FString& Name, FString* OutLongName, FString* OutFileName, bool bUseCache)
{
    (void)bUseCache;
    if (Name.Contains(TEXT("/"), ESearchCase::CaseSensitive))
    {
        FString FileName;
        if (!DoesPackageExist(Name, nullptr, &FileName))
        {
            return false;
        }
        if (OutLongName != nullptr)
        {
            *OutLongName = Name;
        }
        if (OutFileName != nullptr)
        {
            *OutFileName = FileName;
        }
        return true;
    }

    TArray<FString> Roots;
    GetValidPackageRoots(Roots, false);
    const FString Pattern = Name.Contains(TEXT("."), ESearchCase::CaseSensitive) ? Name : Name + TEXT(".*");
    for (const FString& Root : Roots)
    {
        // LongPackageNameToFilename("/Game/") yields the root's content directory, and a mounted
        // root yields its mounted directory.
        const FString Directory = LongPackageNameToFilename(Root);
        TArray<FString> Found;
        IFileManager::Get().FindNamesRecursive(Found, *Directory, *Pattern, true, false);
        for (const FString& FileName : Found)
        {
            FString LongName;
            if (IsPackageFile(FileName) && TryFilenameToLongPackageName(FileName, LongName))
            {
                if (OutLongName != nullptr)
                {
                    *OutLongName = LongName;
                }
                if (OutFileName != nullptr)
                {
                    *OutFileName = FileName;
                    // Only the returned filename is standardised; the long name is left untouched.
                    FPathHelpers::MakeStandardFilename(*OutFileName);
                }
                return true;
            }
        }
    }
    return false;
}

// Appends to OutFileNames and keeps what was already there. Returns true only if this call added
// at least one package file.
bool FPackageName::FindPackageFilesInDirectory(TArray<FString>& OutFileNames, const FString& Directory)
{
    TArray<FString> Found;
    IFileManager::Get().FindNamesRecursive(Found, *Directory, TEXT("*.*"), true, false);
    const int32 OldNum = OutFileNames.Num();
    for (const FString& FileName : Found)
    {
        if (IsPackageFile(FileName))
        {
            OutFileNames.Add(FileName);
        }
    }
    return OutFileNames.Num() > OldNum;
}

// "/Game/Maps/A" gives "A". A name without a slash comes back unchanged.
FString FPackageName::PackageAssetName(const FString& LongName)
{
    const int32 Slash = LongName.FindLastChar('/');
    return Slash != INDEX_NONE ? LongName.Mid(Slash + 1) : LongName;
}

// "/Game/Maps/A" gives "/Game/Maps". With no slash, the whole name is returned.
FString FPackageName::PackagePathOf(const FString& LongName)
{
    const int32 Slash = LongName.FindLastChar('/');
    return Slash != INDEX_NONE ? LongName.Left(Slash) : LongName;
}

// Gives the same result as PackageAssetName.
FString FPackageName::ShortPackageName(const FString& LongName)
{
    const int32 Slash = LongName.FindLastChar('/');
    return Slash != INDEX_NONE ? LongName.Mid(Slash + 1) : LongName;
}

FName FPackageName::ShortPackageName(FName LongName)
{
    return FName(*ShortPackageName(LongName.ToString()));
}

// "Engine" becomes "/Script/Engine". Any name that already holds a slash is returned as it is.
FString FPackageName::ToLongScriptPackageName(const FString& Name)
{
    if (Name.Contains(TEXT("/"), ESearchCase::CaseSensitive))
    {
        return Name;
    }
    return FString::Printf(TEXT("/Script/%s"), *Name);
}

// Splits at the first quote and needs a quote at the very end. "Class'/Game/A.A'" gives class
// "Class" and path "/Game/A.A". "Class'" returns false, since nothing follows the quote.
bool FPackageName::SplitExportTextPath(const FString& ExportTextPath, FString* OutClassName, FString* OutObjectPath)
{
    const int32 Quote = ExportTextPath.FindChar('\'');
    if (Quote == INDEX_NONE)
    {
        return false;
    }
    FString ObjectPath = ExportTextPath.Mid(Quote + 1);
    if (!ObjectPath.EndsWith(TEXT("'"), ESearchCase::CaseSensitive))
    {
        return false;
    }
    ObjectPath = ObjectPath.Left(ObjectPath.Len() - 1);
    if (OutClassName != nullptr)
    {
        *OutClassName = ExportTextPath.Left(Quote);
    }
    if (OutObjectPath != nullptr)
    {
        *OutObjectPath = ObjectPath;
    }
    return true;
}

// Text that does not split is returned unchanged.
FString FPackageName::ObjectPathFromExportText(const FString& ExportTextPath)
{
    FString ObjectPath;
    return SplitExportTextPath(ExportTextPath, nullptr, &ObjectPath) ? ObjectPath : ExportTextPath;
}

// A ':' is preferred to a '.'. "/Game/A.A:Sub" gives "Sub", and "/Game/A.A" gives "A". In each
// case the first occurrence is used.
FString FPackageName::ObjectNameFromPath(const FString& ObjectPath)
{
    int32 Separator = ObjectPath.FindChar(':');
    if (Separator == INDEX_NONE)
    {
        Separator = ObjectPath.FindChar('.');
    }
    return Separator != INDEX_NONE ? ObjectPath.Mid(Separator + 1) : ObjectPath;
}

// "/Game/A.A:Sub" gives "/Game/A".
FString FPackageName::PackageNameFromObjectPath(const FString& ObjectPath)
{
    const int32 Dot = ObjectPath.FindChar('.');
    return Dot != INDEX_NONE ? ObjectPath.Left(Dot) : ObjectPath;
}

// The directory is made relative and slash-terminated before it is inserted at index 0 of both
// tables, so the latest mount is matched first. Mounting a root twice adds it twice. Listeners
// receive ContentDir as passed in, not the relative form.
void FPackageName::MountContentRoot(const FString& Root, const FString& ContentDir)
{
    FPackageRoots& Roots = FPackageRoots::Get();
    FString RelativeDir = IFileManager::Get().ToRelativePath(*ContentDir);
    if (!RelativeDir.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
    {
        RelativeDir += TEXT("/");
    }
    Roots.RootToContentDirs.Insert({Root, RelativeDir}, 0);
    Roots.ContentDirToRoots.Insert({Root, RelativeDir}, 0);
    Roots.MountedRoots.Add(Root);
    OnContentRootMounted().Broadcast(Root, ContentDir);
}

FOnContentRootMounted& FPackageName::OnContentRootMounted()
{
    static FOnContentRootMounted Event;
    return Event;
}

// Every linked module matched by "*" maps to "/Script/<Module>".
void FPackageName::MapModuleScriptPackages()
{
    TArray<FName> ModuleNames;
    FModuleManager::Get().ListLinkedModules(TEXT("*"), ModuleNames);
    TMap<FName, FString>& Map = ScriptPackageNameMap();
    for (const FName& Module : ModuleNames)
    {
        Map.Add(Module, ToLongScriptPackageName(Module.ToString()));
    }
}

// The map stays empty until MapModuleScriptPackages has run.
const TMap<FName, FString>& FPackageName::GetScriptPackageNames()
{
    return ScriptPackageNameMap();
}
