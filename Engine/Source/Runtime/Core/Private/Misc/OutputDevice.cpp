#include "Misc/OutputDevice.h"

#include "Containers/String.h"
#include "UObject/NameTypes.h"

#include <cstdarg>

void FOutputDevice::Log(const TCHAR* Text)
{
    Serialize(Text, ELogVerbosity::Log, FName());
}

void FOutputDevice::Logf(const TCHAR* Format, ...)
{
    va_list Args;
    va_start(Args, Format);
    const FString Text = FString::PrintfV(Format, Args);
    va_end(Args);
    Serialize(*Text, ELogVerbosity::Log, FName());
}
