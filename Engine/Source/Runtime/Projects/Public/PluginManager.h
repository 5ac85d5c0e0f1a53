// The plugin manager: finds the engine's and the project's plugins, enables those the
// project wants, makes their content and configuration visible and loads their modules
// phase by phase. Game thread only; no locks.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "ModuleEntry.h"
#include "PluginManifest.h"
#include "Templates/SharedPointer.h"

class FProjectSystem;

// Where a plugin was found.
enum class EPluginOrigin : int32
{
    Engine = 0,
    Project = 1,
};

struct FDiscoveredPlugin
{
    // The descriptor file's name without folder and extension.
    FString Name;
    // Full path of the descriptor file.
    FString FileName;
    FPluginManifest Manifest;
    EPluginOrigin Origin = EPluginOrigin::Engine;
    bool bEnabled = false;
};

// The content folder of an enabled plugin that may hold content.
struct FPluginContentMount
{
    FString Name;
    // "/<Name>/".
    FString RootPath;
    // The descriptor's folder joined with "Content".
    FString ContentPath;
};

// The listing record of one discovered plugin.
struct FPluginSummary
{
    FString Name;
    FString FriendlyName;
    int32 Version = 0;
    FString VersionName;
    FString Description;
    FString CreatedBy;
    FString CreatedByURL;
    FString Category;
    FString DocsURL;
    FString PluginFolder;
    bool bEnabled = false;
    bool bEnabledByDefault = false;
    bool bFromEngine = false;
    // "Resources/Icon128.png" in the plugin folder when that file exists, else empty.
    FString IconFile;
    bool bIsBetaVersion = false;
    bool bCanContainContent = false;
    TArray<FModuleEntry> Modules;
};

// Registers a package mount point: (root path, content folder).
typedef FSingleDelegate<void(const FString&, const FString&)> FMountPointRegistrar;

class FPluginSystem
{
public:
    // The singleton over the engine's and (when a game is named) the game's plugin
    // folders; discovery runs on the first call.
    static FPluginSystem& Get();

    // Discovers the plugins below EnginePluginsFolder, then below ProjectPluginsFolder
    // unless it is empty. Generated plugin ini files go below GeneratedConfigFolder.
    // Projects is the project manager to ask; null means FProjectSystem::Get().
    FPluginSystem(const FString& EnginePluginsFolder, const FString& ProjectPluginsFolder,
        const FString& InGeneratedConfigFolder, FProjectSystem* InProjects = nullptr);
    virtual ~FPluginSystem();

    FPluginSystem(const FPluginSystem&) = delete;
    FPluginSystem& operator=(const FPluginSystem&) = delete;

    // Enables the plugins (once), then loads the enabled plugins' modules of Phase. The
    // first failing module is shown in a message box and ends the load with false.
    virtual bool LoadEnabledPluginModules(EModuleLoadPhase Phase);
    // Keeps a copy of a bound Registrar; an unbound one clears the stored registrar.
    virtual void SetMountPointRegistrar(const FMountPointRegistrar& Registrar);
    // Runs once per manager: checks that every plugin the project requires exists, enables
    // the wanted plugins, records content mounts, generates their ini files, registers
    // mount points and mounts their paks. Later calls return the first result.
    virtual bool EnablePlugins();
    // Appends the file names of out-of-date modules of enabled plugins; true when none.
    virtual bool CheckPluginModulesUpToDate(TArray<FString>& OutIncompatibleFiles);
    // One summary per discovered plugin, in discovery order.
    virtual TArray<FPluginSummary> SummarizePlugins();
    virtual const TArray<FPluginContentMount>& GetContentMounts() const { return ContentMounts; }

    // The first discovered plugin named Name (ignoring case), or empty.
    TSharedPtr<FDiscoveredPlugin> FindPlugin(const FString& Name) const;

    // Engine plugins first, then project plugins, each in discovery order.
    const TArray<TSharedPtr<FDiscoveredPlugin>>& GetPlugins() const { return AllPlugins; }

private:
    void ScanPluginFolder(const FString& Folder, EPluginOrigin Origin, TArray<TSharedPtr<FDiscoveredPlugin>>& OutPlugins);
    void GeneratePluginConfig(const FDiscoveredPlugin& Plugin);
    FProjectSystem& GetProjects() const;

    TArray<TSharedPtr<FDiscoveredPlugin>> AllPlugins;
    TArray<FPluginContentMount> ContentMounts;
    FMountPointRegistrar* MountPointRegistrar = nullptr;
    FString GeneratedConfigFolder;
    FProjectSystem* Projects;
    bool bConfigured = false;
    bool bAllRequiredFound = false;
};
