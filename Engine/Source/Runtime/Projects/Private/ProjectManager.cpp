/*
 * Manages the loaded project manifest and edits project files on disk. OpenProjectFile stores a
 * manifest that the module, summary, target-platform and plugin methods then read or change.
 * Methods that take a path instead load, change and save a separate copy, broadcasting
 * TargetPlatformsChanged only when that path is the loaded project. The enabled-plugin list starts
 * from the plugin system's defaults and is then adjusted by each project reference valid on this
 * platform.
 */
#include "ProjectManager.h"

#include "Misc/Checksums.h"
#include "Misc/MessageDialog.h"
#include "Misc/Paths.h"
#include "PluginManager.h"

namespace
{
    // The platform name that platform lists of plugin references are matched against.
    const TCHAR* const ProjectPlatformName = TEXT("Win32");

    FText ProjectManagerText(const TCHAR* Key, const TCHAR* Source)
    {
        return FText::CreateLocalizedText(Source, TEXT("ProjectManager"), Key);
    }

    // The message for the first module that failed to load. Apostrophes are doubled so that
    // the formatter prints them and still fills the argument between them.
    FText ModuleLoadFailureText(EModuleLoadOutcome Outcome, FName ModuleName)
    {
        FText Pattern;
        // Outcomes without their own case fall to the generic message.
        switch (Outcome)
        {
        case EModuleLoadOutcome::NotFound:
            Pattern = ProjectManagerText(TEXT("PrimaryGameModuleNotFound"),
                TEXT("The game module ''{0}'' could not be found. Please ensure that this module exists and that it is compiled."));
            break;
        case EModuleLoadOutcome::Incompatible:
            Pattern = ProjectManagerText(TEXT("PrimaryGameModuleIncompatible"),
                TEXT("The game module ''{0}'' does not appear to be up to date. This may happen after updating the engine. Please recompile this module and try again."));
            break;
        case EModuleLoadOutcome::OsLoadFailed:
            Pattern = ProjectManagerText(TEXT("PrimaryGameModuleCouldntBeLoaded"),
                TEXT("The game module ''{0}'' could not be loaded. There may be an operating system error or the module may not be properly set up."));
            break;
        case EModuleLoadOutcome::InitializerFailed:
            Pattern = ProjectManagerText(TEXT("PrimaryGameModuleFailedToInitialize"),
                TEXT("The game module ''{0}'' could not be successfully initialized after it was loaded."));
            break;
        default:
            Pattern = ProjectManagerText(TEXT("PrimaryGameModuleGenericLoadFailure"),
                TEXT("The game module ''{0}'' failed to load for an unspecified reason.  Please report this error."));
            break;
        }
        return FText::Format(Pattern, FText::FromName(ModuleName));
    }

    bool ContainsIgnoreCase(const TArray<FString>& List, const FString& Name)
    {
        for (const FString& Entry : List)
        {
            if (Entry.Equals(Name, ESearchCase::IgnoreCase))
            {
                return true;
            }
        }
        return false;
    }

    void AddUniqueIgnoreCase(TArray<FString>& List, const FString& Name)
    {
        if (!ContainsIgnoreCase(List, Name))
        {
            List.Add(Name);
        }
    }

    // A reference counts as enabled on this platform when its flag is set and its platform
    // lists admit the platform.
    bool IsReferenceEnabledHere(const FPluginReference& Reference)
    {
        if (!Reference.bEnabled)
        {
            return false;
        }
        const FString Platform(ProjectPlatformName);
        // An empty whitelist admits every platform. The blacklist is checked either way, so a
        // platform on both lists is excluded.
        if (Reference.WhitelistPlatforms.Num() > 0 && !ContainsIgnoreCase(Reference.WhitelistPlatforms, Platform))
        {
            return false;
        }
        return !ContainsIgnoreCase(Reference.BlacklistPlatforms, Platform);
    }

    void FillProjectSummary(const FProjectManifest& Manifest, const FString& ProjectFile, FProjectSummary& OutSummary)
    {
        OutSummary.Name = FPathHelpers::GetBaseFilename(ProjectFile);
        OutSummary.Description = Manifest.Description;
        OutSummary.Category = Manifest.Category;
        OutSummary.bHasCodeModules = Manifest.Modules.Num() > 0;
        // A project counts as a signed sample when the case-insensitive hash of its file name
        // equals the stored TarnwellSampleNameHash, which MarkAsSampleProject writes.
        OutSummary.bIsSignedSample =
            FChecksums::StringHashIgnoreCase(*FPathHelpers::GetCleanFilename(ProjectFile)) == Manifest.TarnwellSampleNameHash;
        // Files whose format version is below 3 are reported as older.
        OutSummary.bOlderFileVersion = Manifest.FileVersion < 3;
        OutSummary.TargetPlatforms = Manifest.TargetPlatforms;
    }

    void SetTargetPlatform(FProjectManifest& Manifest, FName PlatformName, bool bSupported)
    {
        if (bSupported)
        {
            // Adding is skipped when the platform is already present, so the list holds no
            // duplicates.
            if (!Manifest.TargetPlatforms.Contains(PlatformName))
            {
                Manifest.TargetPlatforms.Add(PlatformName);
            }
        }
        else
        {
            Manifest.TargetPlatforms.Remove(PlatformName);
        }
    }

    bool IsProjectFile(const FString& ProjectFile)
    {
        const FString Loaded = FPathHelpers::ConvertRelativePathToFull(FPathHelpers::GetProjectFilePath());
        // Both paths are made absolute and compared ignoring case, so relative and absolute
        // spellings of the loaded project match.
        return Loaded.Equals(FPathHelpers::ConvertRelativePathToFull(ProjectFile), ESearchCase::IgnoreCase);
    }
}

FProjectSystem& FProjectSystem::Get()
{
    // Created on first call and never deleted.
    static FProjectSystem* Singleton = new FProjectSystem();
    return *Singleton;
}

FProjectSystem::FProjectSystem(FPluginSystem* InPlugins)
    : Plugins(InPlugins)
{
}

FPluginSystem& FProjectSystem::GetPlugins() const
{
    // Without an injected plugin system, the global singleton is used.
    return Plugins != nullptr ? *Plugins : FPluginSystem::Get();
}

const FProjectManifest* FProjectSystem::GetLoadedProject() const
{
    return LoadedProject.Get();
}

bool FProjectSystem::OpenProjectFile(const FString& ProjectFile)
{
    TSharedPtr<FProjectManifest> Manifest = MakeShared<FProjectManifest>();
    FText FailReason;
    // LoadedProject is replaced only after a successful load. On failure, the previous project
    // stays and the reason is shown in a dialog.
    if (!Manifest->Load(ProjectFile, FailReason))
    {
        FMessageDialog::Open(EMessageDialogKind::Ok, FailReason);
        return false;
    }
    LoadedProject = Manifest;
    return true;
}

bool FProjectSystem::LoadProjectModules(EModuleLoadPhase Phase)
{
    if (!LoadedProject.IsValid())
    {
        // With no project loaded there are no project modules, so this counts as success.
        return true;
    }
    TMap<FName, EModuleLoadOutcome> Failures;
    FModuleEntry::LoadModulesOfPhase(Phase, LoadedProject->Modules, Failures);
    // Only the first failure the map yields is shown before returning false.
    for (const auto& Failure : Failures)
    {
        FMessageDialog::Open(EMessageDialogKind::Ok, ModuleLoadFailureText(Failure.Value, Failure.Key));
        return false;
    }
    return true;
}

bool FProjectSystem::CheckProjectModulesUpToDate(TArray<FString>& OutIncompatibleFiles)
{
    if (!LoadedProject.IsValid())
    {
        return true;
    }
    return FModuleEntry::CheckModulesUpToDate(LoadedProject->Modules, true, OutIncompatibleFiles);
}

const FString& FProjectSystem::GetAutoLoadProjectPath()
{
    if (AutoLoadProjectPath.IsEmpty())
    {
        // The path is built on first call and cached, so later calls return the same string.
        AutoLoadProjectPath = FPathHelpers::Combine(FPathHelpers::EngineSavedDir(), TEXT("AutoLoadProject.txt"));
    }
    return AutoLoadProjectPath;
}

bool FProjectSystem::CreateProjectFile(const FString& ProjectFile, const TArray<FString>& ModuleNames,
    const FString& EngineIdentifier, FText& OutFailReason)
{
    FProjectManifest Manifest;
    Manifest.EngineAssociation = EngineIdentifier;
    for (const FString& ModuleName : ModuleNames)
    {
        // Only the name is set; type and loading phase keep FModuleEntry's defaults.
        FModuleEntry Entry;
        Entry.Name = FName(*ModuleName);
        Manifest.Modules.Add(Entry);
    }
    return Manifest.Save(ProjectFile, OutFailReason);
}

bool FProjectSystem::MarkAsSampleProject(const FString& ProjectFile, const FString& Category, FText& OutFailReason)
{
    FProjectManifest Manifest;
    if (!Manifest.Load(ProjectFile, OutFailReason))
    {
        return false;
    }
    // Stores the hash that FillProjectSummary later compares to mark the project as a signed
    // sample.
    Manifest.TarnwellSampleNameHash = FChecksums::StringHashIgnoreCase(*FPathHelpers::GetCleanFilename(ProjectFile));
    Manifest.Category = Category;
    return Manifest.Save(ProjectFile, OutFailReason);
}

bool FProjectSystem::SummarizeProject(const FString& ProjectFile, FProjectSummary& OutSummary)
{
    FProjectManifest Manifest;
    FText FailReason;
    if (!Manifest.Load(ProjectFile, FailReason))
    {
        return false;
    }
    FillProjectSummary(Manifest, ProjectFile, OutSummary);
    return true;
}

bool FProjectSystem::SummarizeLoadedProject(FProjectSummary& OutSummary)
{
    if (!LoadedProject.IsValid())
    {
        return false;
    }
    FillProjectSummary(*LoadedProject, FPathHelpers::GetProjectFilePath(), OutSummary);
    return true;
}

void FProjectSystem::SetProjectTargetPlatform(const FString& ProjectFile, FName PlatformName, bool bSupported)
{
    FProjectManifest Manifest;
    FText FailReason;
    if (!Manifest.Load(ProjectFile, FailReason))
    {
        return;
    }
    SetTargetPlatform(Manifest, PlatformName, bSupported);
    // The save result is ignored, and the in-memory LoadedProject is not changed by this
    // path-based edit.
    Manifest.Save(ProjectFile, FailReason);
    if (IsProjectFile(ProjectFile))
    {
        TargetPlatformsChanged.Broadcast();
    }
}

void FProjectSystem::SetLoadedProjectTargetPlatform(FName PlatformName, bool bSupported)
{
    if (!LoadedProject.IsValid())
    {
        return;
    }
    // The in-memory manifest changes first and is then saved to the project file path. Listeners
    // are notified even if the save fails.
    SetTargetPlatform(*LoadedProject, PlatformName, bSupported);
    FText FailReason;
    LoadedProject->Save(FPathHelpers::GetProjectFilePath(), FailReason);
    TargetPlatformsChanged.Broadcast();
}

void FProjectSystem::ClearProjectTargetPlatforms(const FString& ProjectFile)
{
    FProjectManifest Manifest;
    FText FailReason;
    if (!Manifest.Load(ProjectFile, FailReason))
    {
        return;
    }
    Manifest.TargetPlatforms.Empty();
    Manifest.Save(ProjectFile, FailReason);
    if (IsProjectFile(ProjectFile))
    {
        TargetPlatformsChanged.Broadcast();
    }
}

void FProjectSystem::ClearLoadedProjectTargetPlatforms()
{
    if (!LoadedProject.IsValid())
    {
        return;
    }
    // The in-memory list is cleared, then saved, and listeners are notified whatever the save
    // result.
    LoadedProject->TargetPlatforms.Empty();
    FText FailReason;
    LoadedProject->Save(FPathHelpers::GetProjectFilePath(), FailReason);
    TargetPlatformsChanged.Broadcast();
}

void FProjectSystem::ListDefaultEnabledPlugins(TArray<FString>& OutPluginNames)
{
    for (const FPluginSummary& Summary : GetPlugins().SummarizePlugins())
    {
        // Engine plugins count only when they are enabled by default, while every plugin from the
        // project folder counts.
        if (Summary.bEnabledByDefault || !Summary.bFromEngine)
        {
            AddUniqueIgnoreCase(OutPluginNames, Summary.Name);
        }
    }
}

void FProjectSystem::ListEnabledPlugins(TArray<FString>& OutPluginNames)
{
    ListDefaultEnabledPlugins(OutPluginNames);
    if (!LoadedProject.IsValid())
    {
        return;
    }
    for (const FPluginReference& Reference : LoadedProject->Plugins)
    {
        // References are applied in order after the defaults. An enabled one adds its name, and
        // any other removes every case-insensitive match, so a later reference to the same plugin
        // overrides an earlier one.
        if (IsReferenceEnabledHere(Reference))
        {
            AddUniqueIgnoreCase(OutPluginNames, Reference.Name);
        }
        else
        {
            OutPluginNames.RemoveAll([&Reference](const FString& Name) { return Name.Equals(Reference.Name, ESearchCase::IgnoreCase); });
        }
    }
}

bool FProjectSystem::HasNonDefaultPluginEnabled()
{
    TArray<FString> EnabledNames;
    ListEnabledPlugins(EnabledNames);
    for (const FPluginSummary& Summary : GetPlugins().SummarizePlugins())
    {
        // Returns true when an enabled plugin comes from the project, or is an engine plugin that
        // is not on by default.
        if ((!Summary.bFromEngine || !Summary.bEnabledByDefault) && ContainsIgnoreCase(EnabledNames, Summary.Name))
        {
            return true;
        }
    }
    return false;
}

bool FProjectSystem::EnablePluginForProject(const FString& PluginName, bool bEnabled, FText& OutFailReason)
{
    if (!LoadedProject.IsValid())
    {
        // No project file is written when nothing is loaded.
        OutFailReason = ProjectManagerText(TEXT("NoProjectLoaded"), TEXT("No project is currently loaded"));
        return false;
    }

    TArray<FPluginReference>& References = LoadedProject->Plugins;
    int32 Index = INDEX_NONE;
    for (int32 Candidate = 0; Candidate < References.Num(); ++Candidate)
    {
        if (References[Candidate].Name.Equals(PluginName, ESearchCase::IgnoreCase))
        {
            Index = Candidate;
            break;
        }
    }
    if (Index == INDEX_NONE)
    {
        // A new reference is appended with empty platform lists.
        Index = References.Add(FPluginReference(PluginName, bEnabled));
    }
    else
    {
        References[Index].bEnabled = bEnabled;
    }

    // A reference without platform lists that only repeats the default is dropped.
    if (References[Index].WhitelistPlatforms.Num() == 0 && References[Index].BlacklistPlatforms.Num() == 0)
    {
        TArray<FString> DefaultNames;
        ListDefaultEnabledPlugins(DefaultNames);
        // For example, enabling an engine plugin that is on by default compares true with true, so
        // the reference is removed. Disabling that plugin keeps a reference with Enabled false.
        if (bEnabled == ContainsIgnoreCase(DefaultNames, PluginName))
        {
            References.RemoveAt(Index);
        }
    }

    // A failed save returns false with the reference change still in memory. bNeedsRestart is set
    // only after a successful save.
    if (!LoadedProject->Save(FPathHelpers::GetProjectFilePath(), OutFailReason))
    {
        return false;
    }
    bNeedsRestart = true;
    return true;
}
