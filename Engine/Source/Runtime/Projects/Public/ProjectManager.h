// The project manager: holds the loaded project descriptor, loads the project's modules
// phase by phase, tells which plugins are enabled and edits project files. Game thread
// only; no locks.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Delegates/MulticastDelegate.h"
#include "Internationalization/Text.h"
#include "ModuleEntry.h"
#include "ProjectManifest.h"
#include "Templates/SharedPointer.h"
#include "UObject/NameTypes.h"

class FPluginSystem;

// The listing record of one project file.
struct FProjectSummary
{
    // The file name without folder and extension.
    FString Name;
    FString Description;
    FString Category;
    bool bIsSignedSample = false;
    bool bHasCodeModules = false;
    bool bOlderFileVersion = false;
    TArray<FName> TargetPlatforms;
};

typedef FMulticastDelegate<void()> FTargetPlatformsChangedEvent;

class FProjectSystem
{
public:
    // The singleton, created on first use and never destroyed.
    static FProjectSystem& Get();

    // Plugins is the plugin manager to ask for summaries; null means FPluginSystem::Get().
    explicit FProjectSystem(FPluginSystem* InPlugins = nullptr);
    virtual ~FProjectSystem() = default;

    FProjectSystem(const FProjectSystem&) = delete;
    FProjectSystem& operator=(const FProjectSystem&) = delete;

    // The project opened last, or null.
    virtual const FProjectManifest* GetLoadedProject() const;
    // Loads the file as the new loaded project; a failure is shown in a message box and
    // keeps the previous project.
    virtual bool OpenProjectFile(const FString& ProjectFile);
    // Loads the loaded project's modules of Phase; the first failure is shown in a message
    // box. True without a loaded project.
    virtual bool LoadProjectModules(EModuleLoadPhase Phase);
    virtual bool CheckProjectModulesUpToDate(TArray<FString>& OutIncompatibleFiles);
    // "AutoLoadProject.txt" in the engine's saved folder, built once.
    virtual const FString& GetAutoLoadProjectPath();
    // Writes a new project file naming the given Runtime modules.
    virtual bool CreateProjectFile(const FString& ProjectFile, const TArray<FString>& ModuleNames,
        const FString& EngineIdentifier, FText& OutFailReason);
    // Marks the file as a signed sample of Category.
    virtual bool MarkAsSampleProject(const FString& ProjectFile, const FString& Category, FText& OutFailReason);
    virtual bool SummarizeProject(const FString& ProjectFile, FProjectSummary& OutSummary);
    virtual bool SummarizeLoadedProject(FProjectSummary& OutSummary);
    // Adds or removes a target platform in a project file; the loaded project in memory is
    // not changed. Broadcasts the change when the file is the project file.
    virtual void SetProjectTargetPlatform(const FString& ProjectFile, FName PlatformName, bool bSupported);
    virtual void SetLoadedProjectTargetPlatform(FName PlatformName, bool bSupported);
    virtual void ClearProjectTargetPlatforms(const FString& ProjectFile);
    virtual void ClearLoadedProjectTargetPlatforms();
    virtual FTargetPlatformsChangedEvent& OnLoadedProjectTargetPlatformsChanged() { return TargetPlatformsChanged; }
    // Appends the names of the plugins enabled by default or by the project's references.
    virtual void ListEnabledPlugins(TArray<FString>& OutPluginNames);
    // True when a project plugin, or a plugin not enabled by default, is enabled.
    virtual bool HasNonDefaultPluginEnabled();
    // Switches a plugin for the loaded project and saves the project file.
    virtual bool EnablePluginForProject(const FString& PluginName, bool bEnabled, FText& OutFailReason);
    virtual bool NeedsRestart() const { return bNeedsRestart; }

    // Appends the plugins enabled without a project saying so: those enabled by default
    // and every project plugin.
    void ListDefaultEnabledPlugins(TArray<FString>& OutPluginNames);

private:
    FPluginSystem& GetPlugins() const;

    TSharedPtr<FProjectManifest> LoadedProject;
    FTargetPlatformsChangedEvent TargetPlatformsChanged;
    FString AutoLoadProjectPath;
    FPluginSystem* Plugins;
    bool bNeedsRestart = false;
};
