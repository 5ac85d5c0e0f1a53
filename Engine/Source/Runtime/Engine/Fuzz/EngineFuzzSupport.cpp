/*
 * Implements the start-up helpers the engine fuzzers share. Each one checks what already runs, so
 * calling it twice does no harm, and the error device stays in place for the whole process.
 */
#include "EngineFuzzSupport.h"

#include "Containers/StringConv.h"
#include "HAL/OutputDevices.h"
#include "Misc/CommandLine.h"
#include "Misc/FatalError.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
class FAbortingErrorDevice : public FErrorDevice
{
public:
    VT_NORETURN virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override
    {
        (void)Verbosity;
        (void)Category;
        // The length is counted up to the terminator, and the text is converted to UTF-8 because
        // %s takes narrow text.
        const FWideToUtf8 Message(Text, int32(std::char_traits<TCHAR>::length(Text)), 1);
        std::fprintf(stderr, "fatal error during a fuzz input: %s\n", Message.Get());
        // Flushed first, since abort may end the process without flushing stdio buffers.
        std::fflush(stderr);
        std::abort();
    }
};
FAbortingErrorDevice GAbortingErrorDevice;
} // namespace

void InitFuzzCommandLine()
{
    if (!FCommandLine::IsInitialized())
    {
        FCommandLine::Set(TEXT(""));
    }
}

void InstallAbortingErrorDevice()
{
    GErrorDevice = &GAbortingErrorDevice;
}

void StartFuzzObjectSystem()
{
    if (!UObjectInitialized())
    {
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
}
