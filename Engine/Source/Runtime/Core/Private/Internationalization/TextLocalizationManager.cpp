/*
 * Chooses the culture that text localization starts in, then loads its translations.
 * GetRequestedStartupCultureName picks a requested name. ResolveStartupCultureName checks that
 * name against the cultures that have resources under the game and engine localization paths, and
 * falls back to "en" when none of its fallback cultures has any. FinishTextLocalizationStartup
 * runs these steps in a fixed order: it binds the registry's culture-switch handler before
 * switching culture, then reloads resources and marks the registry ready.
 */
#include "Internationalization/TextLocalizationManager.h"

#include "Internationalization/Culture.h"
#include "LocalizationResource.h"
#include "LocalizedTextRegistry.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/Parser.h"
#include "Misc/Paths.h"

// Precedence: a CULTUREFORCOOKING= value on the command line, then the Culture key in the
// Internationalization section of the engine config, then the system culture's name. The result is
// an empty string when none of these is available.
FString GetRequestedStartupCultureName()
{
    FString Requested;
    const TCHAR* CommandLine = FCommandLine::Get();
    if (FParser::Value(CommandLine, TEXT("CULTUREFORCOOKING="), Requested, true))
    {
        // When -firstinstall is also given, the forced culture is written to the engine config, so
        // later runs find it through the second step.
        if (FParser::Param(CommandLine, TEXT("firstinstall")) && GConfig != nullptr)
        {
            // Later runs keep the culture chosen at installation.
            GConfig->SetString(TEXT("Internationalization"), TEXT("Culture"), *Requested, GEngineIniPath);
        }
        return Requested;
    }
    if (GConfig != nullptr && GConfig->GetString(TEXT("Internationalization"), TEXT("Culture"), Requested, GEngineIniPath))
    {
        return Requested;
    }
    FCultureService* Service = FCultureService::Get();
    const FCulturePtr System = Service ? Service->GetSystemCulture() : FCulturePtr();
    return System.IsValid() ? System->GetName() : FString();
}

FString ResolveStartupCultureName(const FString& Requested, const TArray<FString>& LocalizationPaths)
{
    FCultureService* Service = FCultureService::Get();

    FString ValidName;
    if (Service != nullptr)
    {
        TArray<FCultureRef> WithResources;
        Service->ListCulturesWithResources(LocalizationPaths, WithResources, false);

        // The requested culture's fallback names are tried in order, and the first one whose
        // culture is among those with resources decides. A requested name that makes no culture
        // goes straight to the "en" fallback.
        if (const FCulturePtr RequestedCulture = Service->FindOrCreateCulture(Requested, false))
        {
            for (const FString& ParentName : RequestedCulture->GetFallbackNames())
            {
                const FCulturePtr Parent = Service->FindOrCreateCulture(ParentName, false);
                if (!Parent.IsValid())
                {
                    continue;
                }
                bool bHasResources = false;
                for (const FCultureRef& Culture : WithResources)
                {
                    // Cultures are compared by object identity, not by name.
                    bHasResources = bHasResources || Culture.Get() == Parent.Get();
                }
                if (bHasResources)
                {
                    ValidName = ParentName;
                    break;
                }
            }
        }
    }

    if (ValidName.IsEmpty())
    {
        VT_LOG(LogLocalization, Log,
               TEXT("The requested culture ('%s') has no localization data; falling back to 'en' for localization and internationalization data."),
               *Requested);
        return FString(TEXT("en"));
    }
    if (!ValidName.Equals(Requested, ESearchCase::IgnoreCase))
    {
        VT_LOG(LogLocalization, Log,
               TEXT("The requested culture ('%s') has no localization data; parent culture's ('%s') localization data will be used."),
               *Requested, *ValidName);
    }
    // The requested name is returned even when only a parent has data, so internationalization
    // keeps the requested culture.
    return Requested;
}

void FinishTextLocalizationStartup()
{
    // The switch below must reach the registry, which then reloads the engine's resources.
    FLocalizedTextRegistry::BindCultureSwitchHandler();
    const FString Requested = GetRequestedStartupCultureName();

    TArray<FString> LocalizationPaths;
    // Game paths come before engine paths in the list searched for resources.
    for (const FString& Path : FPathHelpers::GameLocalizationPaths())
    {
        LocalizationPaths.Add(Path);
    }
    for (const FString& Path : FPathHelpers::EngineLocalizationPaths())
    {
        LocalizationPaths.Add(Path);
    }
    const FString Target = ResolveStartupCultureName(Requested, LocalizationPaths);

    // A change of culture already reloads the engine's translations through the
    // registry's handler; the game's follow here.
    if (FCultureService* Service = FCultureService::Get())
    {
        Service->SwitchCulture(Target);
    }
    FLocalizedTextRegistry& Registry = FLocalizedTextRegistry::Get();
    Registry.ReloadResources(false, true);
    // The registry is marked ready only after the culture switch and the reload.
    Registry.SetReady();
}
