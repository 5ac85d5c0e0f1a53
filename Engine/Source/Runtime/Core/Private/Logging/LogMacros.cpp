#include "Logging/LogMacros.h"

#include "Containers/String.h"
#include "Misc/FatalError.h"

#include <cstdarg>

void LogFatalf(const ANSICHAR* File, int32 Line, const FName& Category, const TCHAR* Format, ...)
{
    va_list Args;
    va_start(Args, Format);
    const FString Message = FString::PrintfV(Format, Args);
    va_end(Args);
    // The log's fatal line ends the process; the fatal error below is the guarantee that
    // nothing after a Fatal line runs whatever the log does.
    FMsg::Logf(File, Line, Category, ELogVerbosity::Fatal, TEXT("%s"), *Message);
    LowLevelFatalError(File, Line, TEXT("%s"), *Message);
}
