// The startup package list read from the engine configuration.
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigFile.h"
#include "UObject/StartupPackages.h"

#include <gtest/gtest.h>

#include <vector>

TEST(StartupPackages, ListsConfiguredPackagesAfterTheHashPackages)
{
    // An in-memory cache that is swapped into GConfig below, so ListStartupPackages sees only the
    // entries added here.
    FConfigCacheIni Cache(EConfigCacheKind::InMemory);
    const FString IniFile = TEXT("StartupPackagesTestEngine.ini");
    Cache.Add(IniFile, FConfigFile());
    FIniSection* Section = Cache.FindSection(TEXT("Engine.StartupPackages"), true, false, IniFile);
    // Package entries go in with an unrelated key between them; the results keep their insertion
    // order Zeta, Alpha, Mid and leave out the other key.
    Section->Add(FName(TEXT("Package")), FString(TEXT("/Game/Startup/Zeta")));
    Section->Add(FName(TEXT("bSerializeStartupPackagesFromMemory")), FString(TEXT("True")));
    Section->Add(FName(TEXT("Package")), FString(TEXT("/Game/Startup/Alpha")));
    Section->Add(FName(TEXT("Package")), FString(TEXT("/Game/Startup/Mid")));
    FIniSection* Other = Cache.FindSection(TEXT("Engine.Other"), true, false, IniFile);
    // The same key in another section, which must not appear in any result.
    Other->Add(FName(TEXT("Package")), FString(TEXT("/Game/NotStartup")));
    FConfigCacheIni* const Saved = GConfig;
    GConfig = &Cache;

    struct FCase
    {
        const TCHAR* File;
        bool bCreatingHashes;
        std::vector<const TCHAR*> Expected;
    };
    // With bCreatingHashes set, the two hash packages come first; a file with no configuration
    // yields only those two, or nothing at all.
    const FCase Cases[] = {
        {TEXT("StartupPackagesTestEngine.ini"), false,
         {TEXT("/Game/Startup/Zeta"), TEXT("/Game/Startup/Alpha"), TEXT("/Game/Startup/Mid")}},
        {TEXT("StartupPackagesTestEngine.ini"), true,
         {TEXT("Startup_LOC"), TEXT("Startup"), TEXT("/Game/Startup/Zeta"), TEXT("/Game/Startup/Alpha"),
          TEXT("/Game/Startup/Mid")}},
        {TEXT("StartupPackagesTestMissing.ini"), true, {TEXT("Startup_LOC"), TEXT("Startup")}},
        {TEXT("StartupPackagesTestMissing.ini"), false, {}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(int(&Case - Cases));
        TArray<FString> Names;
        ListStartupPackages(Names, FString(Case.File), Case.bCreatingHashes);
        ASSERT_EQ(Names.Num(), int32(Case.Expected.size()));
        for (int32 Index = 0; Index < Names.Num(); ++Index)
        {
            EXPECT_EQ(Names[Index], FString(Case.Expected[size_t(Index)]));
        }
    }
    // Restores the process-wide configuration before the real LoadStartupPackages runs against it.
    GConfig = Saved;

    EXPECT_TRUE(LoadStartupPackages());
}
