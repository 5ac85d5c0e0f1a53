// Plugins are discovered once, in the constructor: a folder holding a descriptor is a
// plugin and is not searched further; a folder without one is searched level by level.
// Enabling runs once and its result is kept, so a missing required plugin fails every
// later module load without showing its message a second time.
#include "PluginManager.h"

#include "CoreGlobals.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/PlatformFileStack.h"
#include "Misc/CharStringOps.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigFile.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/CoreDelegates.h"
#include "Misc/MessageDialog.h"
#include "Misc/Paths.h"
#include "Misc/ProgressScope.h"
#include "Logging/LogMacros.h"
#include "ProjectManager.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogPluginManager, Log, VeryVerbose);

namespace
{
    // The binaries folder name of this platform inside a plugin.
    const TCHAR* const PluginBinariesPlatform = TEXT("Win32");

    FText PluginManagerText(const TCHAR* Key, const TCHAR* Source)
    {
        return FText::CreateLocalizedText(Source, TEXT("PluginManager"), Key);
    }

    // Apostrophes are doubled so that the formatter prints them and still fills the
    // arguments between them.
    FText PluginModuleFailureText(EModuleLoadOutcome Outcome, const FString& PluginName, FName ModuleName)
    {
        FText Pattern;
        // Outcomes without their own case fall to the generic message. In each message, {0} is the
        // plugin name and {1} the module name.
        switch (Outcome)
        {
        case EModuleLoadOutcome::NotFound:
            Pattern = PluginManagerText(TEXT("PluginModuleNotFound"),
                TEXT("Plugin ''{0}'' failed to load because module ''{1}'' could not be found.  Please ensure the plugin is properly installed, otherwise consider disabling the plugin for this project."));
            break;
        case EModuleLoadOutcome::Incompatible:
            Pattern = PluginManagerText(TEXT("PluginModuleIncompatible"),
                TEXT("Plugin ''{0}'' failed to load because module ''{1}'' does not appear to be compatible with the current version of the engine.  The plugin may need to be recompiled."));
            break;
        case EModuleLoadOutcome::OsLoadFailed:
            Pattern = PluginManagerText(TEXT("PluginModuleCouldntBeLoaded"),
                TEXT("Plugin ''{0}'' failed to load because module ''{1}'' could not be loaded.  There may be an operating system error or the module may not be properly set up."));
            break;
        case EModuleLoadOutcome::InitializerFailed:
            Pattern = PluginManagerText(TEXT("PluginModuleFailedToInitialize"),
                TEXT("Plugin ''{0}'' failed to load because module ''{1}'' could not be initialized successfully after it was loaded."));
            break;
        default:
            Pattern = PluginManagerText(TEXT("PluginGenericLoadFailure"),
                TEXT("Plugin ''{0}'' failed to load because module ''{1}'' could not be loaded for an unspecified reason.  This plugin's functionality will not be available.  Please report this error."));
            break;
        }
        return FText::Format(Pattern, FText::FromString(PluginName), FText::FromName(ModuleName));
    }

    FString WithTrailingSlash(const FString& Folder)
    {
        // Either separator counts, so "Plugins/Foo" becomes "Plugins/Foo/" while a folder already
        // ending in a backslash is returned unchanged.
        if (Folder.EndsWith(TEXT("/")) || Folder.EndsWith(TEXT("\\")))
        {
            return Folder;
        }
        return Folder + TEXT("/");
    }

    FString BinariesFolder(const FDiscoveredPlugin& Plugin)
    {
        // The binaries folder sits beside the descriptor; for example, ".../Foo/Foo.vplugin" gives
        // ".../Foo/Binaries/Win32".
        return FPathHelpers::Combine(FPathHelpers::GetPath(Plugin.FileName), TEXT("Binaries"), PluginBinariesPlatform);
    }

    class FSubfolderCollector : public IDirectoryVisitor
    {
    public:
        TArray<FString> Folders;

        bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override
        {
            if (bIsDirectory)
            {
                Folders.Add(FilenameOrDirectory);
            }
            // Returning true keeps the visit going, so every directory entry is seen.
            return true;
        }
    };

    // Stops at the first file matching the pattern (letter case significant).
    class FManifestFileFinder : public IDirectoryVisitor
    {
    public:
        explicit FManifestFileFinder(const FString& InPattern) : Pattern(InPattern) {}

        FString Found;

        bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override
        {
            if (!bIsDirectory && FCharStringOps::MatchWildcard(*Pattern, FilenameOrDirectory))
            {
                Found = FilenameOrDirectory;
                // Returning false ends the visit at the first match. When several descriptors sit
                // in one folder, the visit order decides which one is used.
                return false;
            }
            return true;
        }

    private:
        FString Pattern;
    };

    class FPakFileCollector : public IDirectoryVisitor
    {
    public:
        TArray<FString> PakFiles;

        bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override
        {
            if (!bIsDirectory)
            {
                const FString Path(FilenameOrDirectory);
                // Directories are ignored, and the .pak extension is matched without regard to
                // letter case.
                if (Path.MatchesPattern(TEXT("*.pak"), ESearchCase::IgnoreCase))
                {
                    PakFiles.Add(Path);
                }
            }
            return true;
        }
    };

    bool IsGameNamed()
    {
        const FString GameName(GProcessGameName);
        // A game name of "None", in any letter case, counts as having no game.
        return !GameName.IsEmpty() && !GameName.Equals(TEXT("None"), ESearchCase::IgnoreCase);
    }
}

FPluginSystem& FPluginSystem::Get()
{
    // Created on first call and never deleted. The project plugin folder is searched only when the
    // process has a game name.
    static FPluginSystem* Singleton = new FPluginSystem(FPathHelpers::EnginePluginsDir(),
        IsGameNamed() ? FPathHelpers::GamePluginsDir() : FString(), FPathHelpers::GeneratedConfigDir());
    return *Singleton;
}

FPluginSystem::FPluginSystem(const FString& EnginePluginsFolder, const FString& ProjectPluginsFolder,
    const FString& InGeneratedConfigFolder, FProjectSystem* InProjects)
    : GeneratedConfigFolder(InGeneratedConfigFolder)
    , Projects(InProjects)
{
    TArray<TSharedPtr<FDiscoveredPlugin>> Found;
    // Engine plugins are scanned before project plugins. So engine entries come first in
    // AllPlugins, and FindPlugin returns the engine plugin when both share a name.
    ScanPluginFolder(EnginePluginsFolder, EPluginOrigin::Engine, Found);
    if (!ProjectPluginsFolder.IsEmpty())
    {
        ScanPluginFolder(ProjectPluginsFolder, EPluginOrigin::Project, Found);
    }
    AllPlugins = std::move(Found);

    for (const TSharedPtr<FDiscoveredPlugin>& Plugin : AllPlugins)
    {
        // Every discovered plugin's binaries folder is registered with the module manager, flagged
        // as project-owned when it came from the project folder.
        FModuleManager::Get().AddModuleDirectory(BinariesFolder(*Plugin), Plugin->Origin == EPluginOrigin::Project);
    }
}

FPluginSystem::~FPluginSystem()
{
    // MountPointRegistrar is the heap copy that SetMountPointRegistrar made.
    delete MountPointRegistrar;
}

FProjectSystem& FPluginSystem::GetProjects() const
{
    // Without an injected project system, the global singleton is used.
    return Projects != nullptr ? *Projects : FProjectSystem::Get();
}

void FPluginSystem::ScanPluginFolder(const FString& Folder, EPluginOrigin Origin, TArray<TSharedPtr<FDiscoveredPlugin>>& OutPlugins)
{
    IPlatformFile& PlatformFile = FPlatformFileStack::Get().GetTop();

    FSubfolderCollector Subfolders;
    // Only directories reported by the visit are considered, so descriptor files lying directly in
    // Folder are not picked up as plugins.
    PlatformFile.VisitDirectory(*Folder, Subfolders);

    for (const FString& Subfolder : Subfolders.Folders)
    {
        const FString FolderWithSlash = WithTrailingSlash(Subfolder);
        // The preferred descriptor is named after its folder, for example Plugins/Foo/Foo.vplugin.
        FString Descriptor = FolderWithSlash + FPathHelpers::GetCleanFilename(Subfolder) + TEXT(".vplugin");
        if (!PlatformFile.IsFile(*Descriptor))
        {
            // Otherwise the first matching .vplugin file in the folder is used, with letter case
            // significant; Found stays empty when there is none.
            FManifestFileFinder Finder(FolderWithSlash + TEXT("*.vplugin"));
            PlatformFile.VisitDirectory(*Subfolder, Finder);
            Descriptor = Finder.Found;
        }

        if (Descriptor.IsEmpty())
        {
            // A folder without a descriptor is searched one level deeper. A folder with one is
            // never searched further, even if its descriptor then fails to load.
            ScanPluginFolder(Subfolder, Origin, OutPlugins);
            continue;
        }

        FPluginManifest Manifest;
        FText FailReason;
        if (!Manifest.Load(Descriptor, FailReason))
        {
            // A descriptor that fails to load drops the plugin, and its FailReason is not reported
            // anywhere.
            continue;
        }

        TSharedPtr<FDiscoveredPlugin> Plugin = MakeShared<FDiscoveredPlugin>();
        // The plugin name comes from the descriptor's base filename, not from the folder name.
        Plugin->Name = FPathHelpers::GetBaseFilename(Descriptor);
        Plugin->FileName = Descriptor;
        Plugin->Manifest = Manifest;
        Plugin->Origin = Origin;

        if (FPathHelpers::IsProjectFilePathSet()
            && Descriptor.StartsWith(FPathHelpers::GetPath(FPathHelpers::GetProjectFilePath()), ESearchCase::IgnoreCase))
        {
            // Plugins whose descriptor path starts with the project file's folder (ignoring case)
            // also have their binaries folder registered here, at scan time.
            FModuleManager::Get().AddModuleDirectory(BinariesFolder(*Plugin), Origin == EPluginOrigin::Project);
        }
        OutPlugins.Add(Plugin);
    }
}

TSharedPtr<FDiscoveredPlugin> FPluginSystem::FindPlugin(const FString& Name) const
{
    for (const TSharedPtr<FDiscoveredPlugin>& Plugin : AllPlugins)
    {
        // The first case-insensitive match wins; a null pointer is returned when nothing matches.
        if (Plugin->Name.Equals(Name, ESearchCase::IgnoreCase))
        {
            return Plugin;
        }
    }
    return TSharedPtr<FDiscoveredPlugin>();
}

void FPluginSystem::SetMountPointRegistrar(const FMountPointRegistrar& Registrar)
{
    // Deleting first would destroy the source when the caller passes back the stored registrar, so
    // that case returns early.
    if (&Registrar == MountPointRegistrar)
    {
        return;
    }
    delete MountPointRegistrar;
    // Only a registrar with a binding is kept; passing an unbound one clears the stored copy.
    MountPointRegistrar = Registrar.GetBinding() != nullptr ? new FMountPointRegistrar(Registrar) : nullptr;
}

void FPluginSystem::GeneratePluginConfig(const FDiscoveredPlugin& Plugin)
{
    const FString PluginConfigFolder = FPathHelpers::Combine(FPathHelpers::GetPath(Plugin.FileName), TEXT("Config/"));
    FConfigFile PluginConfig;
    // Builds the plugin's ini, named after the plugin, by layering the engine config folder and
    // the plugin's own Config folder.
    FConfigCacheIni::LoadIniFileInto(PluginConfig, *Plugin.Name, FPathHelpers::EngineConfigDir(), PluginConfigFolder, true, nullptr);
    // A plugin without any config sections produces no generated file.
    if (PluginConfig.Num() == 0)
    {
        return;
    }

    // The destination is the generated config folder, then a fixed subfolder, then the plugin name
    // with .ini.
    const FString Destination = FString::Printf(TEXT("%s%s/%s.ini"), *GeneratedConfigFolder, TEXT("VidadovEdOzizuv"), *Plugin.Name);
    FConfigFile Generated;
    for (const auto& Section : PluginConfig)
    {
        Generated.Add(Section.Key, Section.Value);
    }
    Generated.bDirty = true;

    // When the global config exists, the file is registered there, so later lookups by this path
    // find it. Otherwise the local copy is written.
    FConfigFile* Stored = GConfig != nullptr ? &GConfig->Add(Destination, std::move(Generated)) : &Generated;
    // A write failure only logs a warning and does not fail enabling.
    if (!Stored->WriteToFile(Destination))
    {
        VT_LOG(LogPluginManager, Warning, TEXT("Could not write the configuration of plugin %s to %s"), *Plugin.Name, *Destination);
    }
}

bool FPluginSystem::EnablePlugins()
{
    if (bConfigured)
    {
        return bAllRequiredFound;
    }
    // The flag is set before any work, so a failed first run is never retried; later calls just
    // return the stored result.
    bConfigured = true;

    FProjectSystem& ProjectSystem = GetProjects();
    if (const FProjectManifest* Project = ProjectSystem.GetLoadedProject())
    {
        for (const FPluginReference& Reference : Project->Plugins)
        {
            // Only references marked enabled are required. The first missing one shows a dialog
            // and returns before bAllRequiredFound is set to true, so no plugin gets marked
            // enabled.
            if (Reference.bEnabled && !FindPlugin(Reference.Name).IsValid())
            {
                const FText Caption = PluginManagerText(TEXT("PluginMissingCaption"), TEXT("Plugin missing"));
                // A non-empty description is placed after a blank line beneath the main message.
                const FText Description = Reference.Description.IsEmpty()
                    ? FText::GetEmptyText()
                    : FText::FromString(FString::Printf(TEXT("\n\n%s"), *Reference.Description));
                const FText Message = FText::Format(
                    PluginManagerText(TEXT("PluginMissingError"), TEXT("This project requires the {0} plugin. {1}")),
                    FText::FromString(Reference.Name), Description);
                FMessageDialog::Open(EMessageDialogKind::Ok, Message, &Caption);
                return false;
            }
        }
    }
    bAllRequiredFound = true;

    TArray<FString> EnabledNames;
    // The enabled names come from the project system: default plugins, adjusted by the project's
    // references for this platform.
    ProjectSystem.ListEnabledPlugins(EnabledNames);
    for (const TSharedPtr<FDiscoveredPlugin>& Plugin : AllPlugins)
    {
        for (const FString& Name : EnabledNames)
        {
            if (Name.Equals(Plugin->Name, ESearchCase::IgnoreCase))
            {
                Plugin->bEnabled = true;
                break;
            }
        }
    }

    // Mounts are rebuilt from scratch on this single enabling run.
    ContentMounts.Empty();
    for (const TSharedPtr<FDiscoveredPlugin>& Plugin : AllPlugins)
    {
        if (!Plugin->bEnabled)
        {
            continue;
        }
        if (Plugin->Manifest.bCanContainContent)
        {
            FPluginContentMount Mount;
            Mount.Name = Plugin->Name;
            // A plugin named Foo gets the content root "/Foo/", mapped to the Content folder
            // beside its descriptor.
            Mount.RootPath = FString::Printf(TEXT("/%s/"), *Plugin->Name);
            Mount.ContentPath = FPathHelpers::Combine(FPathHelpers::GetPath(Plugin->FileName), TEXT("Content"));
            ContentMounts.Add(Mount);

            FConfigFile* EngineIni = GConfig != nullptr ? GConfig->Find(GEngineIniPath, false) : nullptr;
            if (EngineIni != nullptr)
            {
                if (FIniSection* CoreSystem = EngineIni->FindSection(TEXT("Core.System")))
                {
                    // The content path is also added, without duplicates, to the Paths key of the
                    // engine ini's Core.System section when that section exists.
                    CoreSystem->AddUnique(FName(TEXT("Paths")), Mount.ContentPath);
                }
            }
        }
        // Config is generated for every enabled plugin, whether or not it can hold content.
        GeneratePluginConfig(*Plugin);
    }

    // Nothing is mounted unless a bound registrar was set before this first run. Since enabling
    // runs only once, mounts are not repeated for a registrar set later.
    if (ContentMounts.Num() > 0 && MountPointRegistrar != nullptr && MountPointRegistrar->IsBound())
    {
        IPlatformFile& PlatformFile = FPlatformFileStack::Get().GetTop();
        for (const FPluginContentMount& Mount : ContentMounts)
        {
            MountPointRegistrar->Execute(Mount.RootPath, Mount.ContentPath);

            FPakFileCollector Paks;
            const FString PakFolder = FPathHelpers::Combine(Mount.ContentPath, TEXT("Paks"), TEXT("VidadovEdOzizuv"));
            // Pak files are collected from the whole tree under the mount's Paks folder, and each
            // one is passed to the global pak-mount delegate when it is bound.
            PlatformFile.VisitDirectoryTree(*PakFolder, Paks);
            for (const FString& PakFile : Paks.PakFiles)
            {
                if (GMountPakDelegate.IsBound())
                {
                    GMountPakDelegate.Execute(PakFile, 0);
                }
            }
        }
    }
    return bAllRequiredFound;
}

bool FPluginSystem::LoadEnabledPluginModules(EModuleLoadPhase Phase)
{
    // The first call enables plugins; if a required plugin is missing, every phase fails from then
    // on.
    if (!EnablePlugins())
    {
        return false;
    }

    // At least one unit is declared, so a system with no plugins still has a non-zero progress
    // total.
    FProgressScope SlowTask(float(AllPlugins.Num() > 0 ? AllPlugins.Num() : 1));
    for (const TSharedPtr<FDiscoveredPlugin>& Plugin : AllPlugins)
    {
        // Disabled plugins also take a step, so progress matches AllPlugins.Num().
        SlowTask.EnterStep();
        if (!Plugin->bEnabled)
        {
            continue;
        }
        TMap<FName, EModuleLoadOutcome> Failures;
        FModuleEntry::LoadModulesOfPhase(Phase, Plugin->Manifest.Modules, Failures);
        // Only the first failure of the first failing plugin is shown, and plugins after it are
        // not loaded in this phase.
        for (const auto& Failure : Failures)
        {
            FMessageDialog::Open(EMessageDialogKind::Ok, PluginModuleFailureText(Failure.Value, Plugin->Name, Failure.Key));
            return false;
        }
    }
    return true;
}

bool FPluginSystem::CheckPluginModulesUpToDate(TArray<FString>& OutIncompatibleFiles)
{
    if (!EnablePlugins())
    {
        return false;
    }
    bool bUpToDate = true;
    // Unlike loading, every enabled plugin is checked, so OutIncompatibleFiles lists all stale
    // modules.
    for (const TSharedPtr<FDiscoveredPlugin>& Plugin : AllPlugins)
    {
        if (Plugin->bEnabled
            && !FModuleEntry::CheckModulesUpToDate(Plugin->Manifest.Modules, Plugin->Origin == EPluginOrigin::Project, OutIncompatibleFiles))
        {
            bUpToDate = false;
        }
    }
    return bUpToDate;
}

TArray<FPluginSummary> FPluginSystem::SummarizePlugins()
{
    IPlatformFile& PlatformFile = FPlatformFileStack::Get().GetTop();
    TArray<FPluginSummary> Summaries;
    for (const TSharedPtr<FDiscoveredPlugin>& Plugin : AllPlugins)
    {
        const FPluginManifest& Manifest = Plugin->Manifest;
        FPluginSummary Summary;
        Summary.Name = Plugin->Name;
        Summary.FriendlyName = Manifest.FriendlyName;
        Summary.Version = Manifest.Version;
        Summary.VersionName = Manifest.VersionName;
        Summary.Description = Manifest.Description;
        Summary.CreatedBy = Manifest.CreatedBy;
        Summary.CreatedByURL = Manifest.CreatedByURL;
        Summary.Category = Manifest.Category;
        Summary.DocsURL = Manifest.DocsURL;
        Summary.PluginFolder = FPathHelpers::GetPath(Plugin->FileName);
        Summary.bEnabled = Plugin->bEnabled;
        Summary.bEnabledByDefault = Manifest.bEnabledByDefault;
        Summary.bFromEngine = Plugin->Origin == EPluginOrigin::Engine;
        // IconFile is set only when Resources/Icon128.png exists in the plugin folder; otherwise
        // it keeps its default.
        const FString IconFile = WithTrailingSlash(Summary.PluginFolder) + TEXT("Resources/Icon128.png");
        if (PlatformFile.IsFile(*IconFile))
        {
            Summary.IconFile = IconFile;
        }
        Summary.bIsBetaVersion = Manifest.bIsBetaVersion;
        Summary.bCanContainContent = Manifest.bCanContainContent;
        // The summary carries its own copy of the module list.
        Summary.Modules = Manifest.Modules;
        Summaries.Add(Summary);
    }
    return Summaries;
}
