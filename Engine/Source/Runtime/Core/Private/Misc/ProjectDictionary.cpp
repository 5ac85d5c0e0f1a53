/*
 * Maps project names to descriptor paths. Refresh clears both collections, reads every
 * *.vprojectdirs list file in the base directory, and resolves each line that is neither empty nor
 * starts with ';' against the base directory as a project root. It then searches each immediate
 * subdirectory of every root for *.vproject files and keys each file by its base filename. The
 * constructor runs Refresh once, and GetDefault builds a single shared instance from the platform
 * root directory. FindProjectPath looks the lowercased name up and returns the stored path made
 * relative to the caller's directory.
 */
#include "Misc/ProjectDictionary.h"

#include "GenericPlatform/GenericPlatformMisc.h"
#include "HAL/FileManager.h"
#include "Misc/FileContents.h"
#include "Misc/Paths.h"

FProjectDictionary::FProjectDictionary(const FString& InBaseDirectory)
    : BaseDirectory(InBaseDirectory)
{
    Refresh();
}

FProjectDictionary& FProjectDictionary::GetDefault()
{
    // A function-local static, built on the first call and reused after that.
    static FProjectDictionary Default(FGenericPlatformMisc::RootDirectory());
    return Default;
}

void FProjectDictionary::Refresh()
{
    ProjectRoots.Empty();
    Projects.Empty();

    IFileManager& FileManager = IFileManager::Get();
    TArray<FString> ListFiles;
    FileManager.FindNames(ListFiles, *FPathHelpers::Combine(BaseDirectory, TEXT("*.vprojectdirs")), true, false);
    for (const FString& ListFile : ListFiles)
    {
        TArray<FString> Lines;
        if (!FFileContents::LoadAnsiLines(*FPathHelpers::Combine(BaseDirectory, ListFile), nullptr, Lines))
        {
            continue;
        }
        for (FString& Line : Lines)
        {
            const FString Entry = Line.Trim();
            if (Entry.Len() == 0 || Entry.StartsWith(TEXT(";")))
            {
                continue;
            }
            FString Root = FPathHelpers::ConvertRelativePathToFull(BaseDirectory, Entry);
            FPathHelpers::NormalizeDirectoryName(Root);
            // Roots are compared after full-path conversion and normalization, so two spellings of
            // one directory are scanned once.
            if (!ProjectRoots.Contains(Root))
            {
                ProjectRoots.Add(Root);
            }
        }
    }

    for (const FString& Root : ProjectRoots)
    {
        TArray<FString> SubDirectories;
        // Only directories directly under a root are searched; descriptors lying in the root
        // itself or deeper are not found.
        FileManager.FindNames(SubDirectories, *FPathHelpers::Combine(Root, TEXT("*")), false, true);
        for (const FString& SubDirectory : SubDirectories)
        {
            const FString Folder = FPathHelpers::Combine(Root, SubDirectory);
            TArray<FString> Descriptors;
            FileManager.FindNames(Descriptors, *FPathHelpers::Combine(Folder, TEXT("*.vproject")), true, false);
            for (const FString& Descriptor : Descriptors)
            {
                Projects.Add(FPathHelpers::GetBaseFilename(Descriptor, true), FPathHelpers::Combine(Folder, Descriptor));
            }
        }
    }
}

FString FProjectDictionary::FindProjectPath(const FString& GameName, const FString& InBaseDirectory) const
{
    const FString* Found = Projects.Find(GameName.ToLower());
    if (!Found)
    {
        // An unknown name yields an empty path, not an error.
        return FString();
    }
    FString Path = *Found;
    FPathHelpers::MakePathRelativeTo(Path, InBaseDirectory);
    return Path;
}
