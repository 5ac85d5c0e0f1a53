/*
 * Opens a web address with the platform's handler from a static function that script can call. Any
 * string not starting with the http or https scheme, in any letter case, is refused with a
 * warning, and a launch that reports an error is logged.
 */
#include "Hyperlink.h"

#include "HAL/PlatformProcess.h"
#include "Logging/LogMacros.h"
#include "UObject/Function.h"
#include "UObject/ReflectionTraits.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogHyperlink, Log, VeryVerbose)

void UHyperlink::OpenLink(FString _internetLink)
{
    const bool bWebAddress = _internetLink.StartsWith(TEXT("http://"), ESearchCase::IgnoreCase) ||
                             _internetLink.StartsWith(TEXT("https://"), ESearchCase::IgnoreCase);
    if (!bWebAddress)
    {
        VT_LOG(LogHyperlink, Warning, TEXT("Not opening \"%s\": only http and https addresses are opened"),
               *_internetLink);
        return;
    }
    FString Error;
    // LaunchURL reports failure only through Error, so an empty Error means no failure was
    // reported.
    FPlatformProcess::LaunchURL(*_internetLink, nullptr, &Error);
    if (!Error.IsEmpty())
    {
        VT_LOG(LogHyperlink, Warning, TEXT("Opening \"%s\" failed: %s"), *_internetLink, *Error);
    }
}

namespace
{
    constexpr uint32 FinalCall = 0x00000001u;
    constexpr uint32 BlueprintCallable = 0x04000000u;
    // Static, so script calls OpenLink without a UHyperlink instance.
    constexpr uint32 StaticCallable = FinalCall | BlueprintCallable | FUNC_Native | FUNC_Public | FUNC_Static;
}

VT_IMPLEMENT_CLASS(UHyperlink, UObject,
    VT_FUNCTION(OpenLink, StaticCallable, "_internetLink"))
