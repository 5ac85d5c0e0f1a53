// Building the configuration types from their layered ini files and keeping the generated
// files up to date.
//
// Every layer is a local file: nothing is fetched from a remote copy, so a file exists
// exactly when the file manager reports a size for it.
#include "Misc/ConfigHierarchy.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CommandLine.h"
#include "Misc/MessageDialog.h"
#include "Misc/Parser.h"
#include "Misc/Paths.h"
#include "Misc/RemoteConfigIni.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Internationalization/Text.h"

FString GEngineIniPath;
FString GGameIniPath;
FString GInputIniPath;
FString GCompatIniPath;
FString GGlowvaneIniPath;
FString GScalabilityIniPath;
FString GGameUserSettingsIniPath;

namespace
{
    // The platform layers' default, and the folder of the generated files.
    const TCHAR* const DefaultIniPlatformName = TEXT("Windows");
    const TCHAR* const GeneratedIniPlatformName = TEXT("VidadovEdOzizuv");

    // The answer "yes to all" or "no to all" to the outdated-file question, once given.
    enum class EOutdatedIniAnswer : uint8
    {
        NotGiven,
        YesToAll,
        NoToAll,
    };
    EOutdatedIniAnswer GOutdatedIniAnswer = EOutdatedIniAnswer::NotGiven;

    bool IniFileExists(const FString& Path)
    {
        return IFileManager::Get().GetFileSize(*Path) >= 0;
    }

    // Reads a local file into File: merged over its contents, or read by itself replacing
    // its sections.
    void LoadIniTextInto(const FString& Path, FConfigFile& File, bool bMerge)
    {
        if (bMerge)
        {
            File.CombineFile(Path);
        }
        else
        {
            File.ReadFile(Path);
        }
    }

    bool CommandLineHasSwitch(const TCHAR* Switch)
    {
        return FCommandLine::IsInitialized() && FParser::Param(FCommandLine::Get(), Switch);
    }

    // Asks whether an outdated generated file may get the keys new in the defaults.
    bool ShouldUpdateOutdatedIni(const FString& GeneratedPath)
    {
        if (GOutdatedIniAnswer != EOutdatedIniAnswer::NotGiven)
        {
            return GOutdatedIniAnswer == EOutdatedIniAnswer::YesToAll;
        }
        const FText Message = FText::Format(
            FText::CreateLocalizedText(TEXT("Your ini ({0}) file is outdated. Do you want to automatically update it saving the previous version? Not doing so might cause crashes!"),
                TEXT("Core"), TEXT("IniFileOutOfDate")),
            FText::FromString(GeneratedPath));
        const EMessageDialogAnswer::Type Answer = FMessageDialog::Open(EMessageDialogKind::YesNoYesAllNoAll, Message);
        if (Answer == EMessageDialogAnswer::YesAll)
        {
            GOutdatedIniAnswer = EOutdatedIniAnswer::YesToAll;
        }
        else if (Answer == EMessageDialogAnswer::NoAll)
        {
            GOutdatedIniAnswer = EOutdatedIniAnswer::NoToAll;
        }
        return Answer == EMessageDialogAnswer::Yes || Answer == EMessageDialogAnswer::YesAll;
    }

    void AddMissingEntriesAndMarkDirty(FConfigFile& File)
    {
        if (File.SourceCopy)
        {
            AddMissingEntries(File, *File.SourceCopy);
        }
        File.bDirty = true;
    }
}

void BuildIniHierarchy(const TCHAR* BaseName, const TCHAR* PlatformName, const FString& EngineConfigDir,
    const FString& GameConfigDir, TArray<FIniSourceFile>& OutHierarchy, bool bRequireDefaultIni)
{
    const TCHAR* Platform = PlatformName ? PlatformName : DefaultIniPlatformName;

    OutHierarchy.Add(FIniSourceFile(FString::Printf(TEXT("%sBase.ini"), *EngineConfigDir), true));
    OutHierarchy.Add(FIniSourceFile(FString::Printf(TEXT("%sBase%s.ini"), *EngineConfigDir, BaseName), false));
    OutHierarchy.Add(FIniSourceFile(FString::Printf(TEXT("%sNotForLicensees/Base%s.ini"), *EngineConfigDir, BaseName), false));

    // A "NoRedist" base file must never reach a hierarchy: remove it, and its folder when
    // that is left empty.
    IFileManager& FileManager = IFileManager::Get();
    FileManager.Delete(*FString::Printf(TEXT("%sNoRedist/Base%s.ini"), *EngineConfigDir, BaseName), false, true, true);
    FileManager.RemoveDirectory(*FString::Printf(TEXT("%sNoRedist"), *EngineConfigDir), false, false);

    OutHierarchy.Add(FIniSourceFile(FString::Printf(TEXT("%sDefault%s.ini"), *GameConfigDir, BaseName), bRequireDefaultIni));
    OutHierarchy.Add(FIniSourceFile(FString::Printf(TEXT("%sNotForLicensees/Default%s.ini"), *GameConfigDir, BaseName), false));
    OutHierarchy.Add(FIniSourceFile(FString::Printf(TEXT("%sNoRedist/Default%s.ini"), *GameConfigDir, BaseName), false));
    if (*Platform)
    {
        OutHierarchy.Add(FIniSourceFile(FString::Printf(TEXT("%s%s/%s%s.ini"), *EngineConfigDir, Platform, Platform, BaseName), false));
        OutHierarchy.Add(FIniSourceFile(FString::Printf(TEXT("%s%s/%s%s.ini"), *GameConfigDir, Platform, Platform, BaseName), false));
    }
    const FString UserLayer = FString::Printf(TEXT("Vantor Engine/Engine/Config/User%s.ini"), BaseName);
    OutHierarchy.Add(FIniSourceFile(FPathHelpers::Combine(FPlatformProcess::GetUserLocalAppDataDir(), UserLayer), false));
    OutHierarchy.Add(FIniSourceFile(FPathHelpers::Combine(FPlatformProcess::GetUserDocumentsDir(), UserLayer), false));
    OutHierarchy.Add(FIniSourceFile(FString::Printf(TEXT("%s/User%s.ini"), *GameConfigDir, BaseName), false));
}

FString GetGeneratedIniName(const TCHAR* BaseName, const TCHAR* PlatformName, const FString& GeneratedConfigDir)
{
    FString Result;
    if (!FParser::Value(FCommandLine::Get(), *FString::Printf(TEXT("%sINI="), BaseName), Result))
    {
        const TCHAR* Platform = PlatformName ? PlatformName : GeneratedIniPlatformName;
        Result = FString::Printf(TEXT("%s%s/%s.ini"), *GeneratedConfigDir, Platform, BaseName);
    }
    FPathHelpers::MakeStandardFilename(Result);
    return Result;
}

bool MergeIniHierarchy(const TArray<FIniSourceFile>& Hierarchy, FConfigFile& OutFile)
{
    // The required files are merged whether or not any optional layer exists: the engine's
    // base file alone still gives a configuration, and its absence is a failure.
    for (int32 Index = 0; Index < Hierarchy.Num(); ++Index)
    {
        const FIniSourceFile& Source = Hierarchy[Index];
        if (!IniFileExists(Source.Path))
        {
            if (Source.bRequired)
            {
                return false;
            }
            continue;
        }
        LoadIniTextInto(Source.Path, OutFile, Index != 0);
    }
    if (&OutFile.SourceHierarchy != &Hierarchy)
    {
        OutFile.SourceHierarchy = Hierarchy;
    }
    return true;
}

namespace
{
    // LoadSingleIniFile, recording in OutSnapshot what the file held.
    void LoadSingleIniFileTakingSnapshot(const FString& Path, FConfigFile& OutFile, FIniFileSnapshot& OutSnapshot)
    {
        OutSnapshot = FIniFileSnapshot();
        if (!IniFileExists(Path))
        {
            // Not there as a file: a read would have failed.
            OutSnapshot.bTaken = true;
            return;
        }
        OutFile.ReadFile(Path, OutSnapshot);
    }
}

void LoadSingleIniFile(const FString& Path, FConfigFile& OutFile)
{
    if (!IniFileExists(Path))
    {
        return;
    }
    LoadIniTextInto(Path, OutFile, false);
}

void AddMissingEntries(FConfigFile& File, const FConfigFile& Other)
{
    for (const auto& OtherSectionPair : Other)
    {
        if (!File.FindSection(OtherSectionPair.Key))
        {
            File.Add(OtherSectionPair.Key, FIniSection());
            File.bDirty = true;
        }
        FIniSection& Section = *File.FindSection(OtherSectionPair.Key);
        for (const auto& Entry : OtherSectionPair.Value)
        {
            if (Section.Find(Entry.Key))
            {
                continue;
            }
            TArray<FString> Values;
            OtherSectionPair.Value.FindAllInOrder(Entry.Key, Values);
            for (const FString& Value : Values)
            {
                Section.Add(Entry.Key, Value);
            }
            File.bDirty = true;
        }
    }
}

namespace
{
    // RefreshGeneratedIni; OutGenerated, when given, records what the generated file held
    // when it was read (left untaken when it was not read from disk).
    bool RefreshGeneratedIniTakingSnapshot(FConfigFile& File, const FString& GeneratedPath, const TArray<FIniSourceFile>& Hierarchy,
        bool bUpdateGeneratedFile, FIniFileSnapshot* OutGenerated)
    {
        if (!File.SourceCopy)
        {
            File.SetSourceCopy(new FConfigFile());
        }
        bool bResult = MergeIniHierarchy(Hierarchy, *File.SourceCopy);
        if (!bResult)
        {
            return false;
        }

        if (!UsesLocalIni(GeneratedPath, nullptr))
        {
            // The remote copy of the generated file takes its place.
            ReadIniContents(GeneratedPath, *GeneratedPath, File, true, false);
        }
        else if (OutGenerated != nullptr)
        {
            LoadSingleIniFileTakingSnapshot(GeneratedPath, File, *OutGenerated);
        }
        else
        {
            LoadSingleIniFile(GeneratedPath, File);
        }

        if (!bUpdateGeneratedFile)
        {
            AddMissingEntriesAndMarkDirty(File);
            return bResult;
        }

        if (File.FindSection(TEXT("IniVersion")) || File.FindSection(TEXT("Engine.Engine")) || CommandLineHasSwitch(TEXT("REGENERATEINIS")))
        {
            // The saved file predates the current layout: rebuild it from the defaults; the
            // user's values are dropped.
            bResult = MergeIniHierarchy(Hierarchy, File);
            FConfigFile* Rebuilt = new FConfigFile(File);
            Rebuilt->SetSourceCopy(nullptr);
            File.SetSourceCopy(Rebuilt);
            File.bDirty = true;
        }
        else if (CommandLineHasSwitch(TEXT("NOAUTOINIUPDATE")))
        {
            if (ShouldUpdateOutdatedIni(GeneratedPath))
            {
                AddMissingEntriesAndMarkDirty(File);
            }
        }
        else
        {
            AddMissingEntriesAndMarkDirty(File);
        }
        return bResult;
    }
}

bool RefreshGeneratedIni(FConfigFile& File, const FString& GeneratedPath, const TArray<FIniSourceFile>& Hierarchy,
    bool bUpdateGeneratedFile)
{
    return RefreshGeneratedIniTakingSnapshot(File, GeneratedPath, Hierarchy, bUpdateGeneratedFile, nullptr);
}

bool FConfigCacheIni::LoadGlobalIni(FString& OutPath, const TCHAR* BaseName, const TCHAR* PlatformName, bool bForceReload,
    bool bRequireDefaultIni, bool bUpdateGeneratedFile, const FString& GeneratedConfigDir)
{
    OutPath = GetGeneratedIniName(BaseName, PlatformName, GeneratedConfigDir);
    if (!GConfig)
    {
        return false;
    }
    if (!bForceReload && GConfig->FindLoadedFile(OutPath))
    {
        return true;
    }

    // A remote file is built only after its remote read is over: the first call starts the
    // read and declines; the wait of the first look-up builds it.
    FRemoteIniStore* RemoteStore = FRemoteIniStore::Get();
    if (RemoteStore->NeedsRead(OutPath))
    {
        RemoteStore->StartRead(OutPath, BaseName);
    }
    if (const FRemoteIniRecord* Record = RemoteStore->FindRecord(OutPath))
    {
        if (!Record->bProcessed || !RemoteStore->IsReadDone(OutPath))
        {
            return false;
        }
    }

    FConfigFile& File = GConfig->Add(OutPath, FConfigFile());
    BuildIniHierarchy(BaseName, PlatformName, FPathHelpers::EngineConfigDir(), FPathHelpers::GameConfigDir(), File.SourceHierarchy,
        bRequireDefaultIni);
    File.SetSourceCopy(new FConfigFile());
    // What the generated file held when it was read; it saves reading the file again for
    // the write below as long as nothing has been written since.
    FIniFileSnapshot GeneratedOnDisk;
    const bool bResult = RefreshGeneratedIniTakingSnapshot(File, OutPath, File.SourceHierarchy, bUpdateGeneratedFile, &GeneratedOnDisk);
    File.BaseName = FName(BaseName);
    if (!bUpdateGeneratedFile)
    {
        return bResult;
    }
    const bool bBackupLeftAlone = File.ApplySourceChangesLeavingDisk(File.GetSourceBackupPath());
    if (!bResult)
    {
        return false;
    }
    if (!UsesLocalIni(OutPath, nullptr))
    {
        CopyLocalIni(OutPath);
    }
    if (bBackupLeftAlone && RemoteStore->FindRecord(OutPath) == nullptr)
    {
        File.WriteToFile(OutPath, true, FString(), GeneratedOnDisk);
    }
    else
    {
        File.WriteToFile(OutPath, true);
    }
    return true;
}

void FConfigCacheIni::LoadIniFileInto(FConfigFile& File, const TCHAR* IniName, const FString& EngineConfigDir,
    const FString& GameConfigDir, bool bIsBaseIniName, const TCHAR* PlatformName)
{
    if (bIsBaseIniName)
    {
        BuildIniHierarchy(IniName, PlatformName, EngineConfigDir, GameConfigDir, File.SourceHierarchy, false);
        File.SetSourceCopy(new FConfigFile());
        RefreshGeneratedIni(File, GetGeneratedIniName(IniName, PlatformName, FPathHelpers::GeneratedConfigDir()), File.SourceHierarchy,
            true);
    }
    else
    {
        LoadSingleIniFile(FString::Printf(TEXT("%s/%s.ini"), *GameConfigDir, IniName), File);
    }
    File.BaseName = FName(IniName);
}

void InitConfigSystem()
{
    GConfig = new FConfigCacheIni(EConfigCacheKind::OnDisk);

    struct FGlobalIni
    {
        const TCHAR* BaseName;
        FString* Path;
    };
    const FGlobalIni GlobalInis[] = {
        { TEXT("Engine"), &GEngineIniPath },
        { TEXT("Game"), &GGameIniPath },
        { TEXT("Input"), &GInputIniPath },
        { TEXT("Compat"), &GCompatIniPath },
        { TEXT("Glowvane"), &GGlowvaneIniPath },
        { TEXT("Scalability"), &GScalabilityIniPath },
        { TEXT("GameUserSettings"), &GGameUserSettingsIniPath },
    };
    const FString GeneratedConfigDir = FPathHelpers::GeneratedConfigDir();
    for (const FGlobalIni& Ini : GlobalInis)
    {
        // A type whose hierarchy fails stays cached without its defaults; start-up goes on.
        FConfigCacheIni::LoadGlobalIni(*Ini.Path, Ini.BaseName, nullptr, false, false, true, GeneratedConfigDir);
    }
    GConfig->SetReadyForUse(true);
}
