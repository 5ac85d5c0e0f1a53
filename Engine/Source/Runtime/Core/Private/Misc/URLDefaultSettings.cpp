/*
 * Fills the global default URL parts from the engine ini's URL section. The port comes from a
 * Port= command-line switch when one is present and from the ini otherwise. Reset clears the
 * strings and the loaded flag but leaves Port as it was.
 */
#include "Misc/URLDefaultSettings.h"

#include "Misc/CharStringOps.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/Parser.h"

FURLDefaultSettings GURLDefaultSettings;

namespace
{
    // The key's value in the engine ini's "URL" section; empty when it (or the configuration
    // cache) is missing.
    FString ReadUrlSetting(const TCHAR* Key)
    {
        FString Value;
        if (GConfig)
        {
            GConfig->GetString(TEXT("URL"), Key, Value, GEngineIniPath);
        }
        return Value;
    }
}

void FURLDefaultSettings::Init()
{
    Protocol = ReadUrlSetting(TEXT("Protocol"));
    Name = ReadUrlSetting(TEXT("Name"));
    Host = ReadUrlSetting(TEXT("Host"));
    Portal = ReadUrlSetting(TEXT("Portal"));
    SaveExt = ReadUrlSetting(TEXT("SaveExt"));

    FString PortText;
    // The command-line value takes precedence over the ini value.
    if (!FParser::Value(FCommandLine::Get(), TEXT("Port="), PortText, true))
    {
        PortText = ReadUrlSetting(TEXT("Port"));
    }
    Port = FCharStringOps::Atoi(*PortText);
    bLoaded = true;
}

void FURLDefaultSettings::Reset()
{
    Protocol.Empty();
    Name.Empty();
    Host.Empty();
    Portal.Empty();
    SaveExt.Empty();
    bLoaded = false;
}
