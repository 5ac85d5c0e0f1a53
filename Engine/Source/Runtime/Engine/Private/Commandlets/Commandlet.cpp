/*
 * Gives commandlets a base entry point that does nothing and returns 0, defines a smoke-test
 * commandlet that runs the automation harness's smoke suite, and registers both classes with the
 * reflection tables.
 */
#include "Commandlets/Commandlet.h"
#include "Commandlets/SmokeTestCommandlet.h"

#include "GenericPlatform/GenericPlatformMisc.h"
#include "Misc/AutomationTest.h"
#include "UObject/ReflectionTraits.h"

int32 UCommandlet::Main(const FString& Params)
{
    return 0;
}

void UCommandlet::CreateCustomEngine(const FString& Params)
{
}

USmokeTestCommandlet::USmokeTestCommandlet(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    // The smoke test runs with IsClient and IsEditor off and sends its log to the console.
    IsClient = false;
    IsEditor = false;
    LogToConsole = true;
}

int32 USmokeTestCommandlet::Main(const FString& Params)
{
    // Requests exit before the suite runs; the returned code is 0 when RunSmokeSuite reports
    // success and 1 otherwise.
    GExitRequested = true;
    return FAutomationTestHarness::Get().RunSmokeSuite() ? 0 : 1;
}

VT_IMPLEMENT_CLASS(UCommandlet, UObject,
    VT_PROPERTY(HelpDescription, 0)
    VT_PROPERTY(HelpUsage, 0)
    VT_PROPERTY(HelpWebLink, 0)
    VT_PROPERTY(HelpParamNames, 0)
    VT_PROPERTY(HelpParamDescriptions, 0)
    VT_PROPERTY(IsServer, 0)
    VT_PROPERTY(IsClient, 0)
    VT_PROPERTY(IsEditor, 0)
    VT_PROPERTY(LogToConsole, 0)
    VT_PROPERTY(ShowErrorCount, 0))
VT_IMPLEMENT_CLASS(USmokeTestCommandlet, UObject)
