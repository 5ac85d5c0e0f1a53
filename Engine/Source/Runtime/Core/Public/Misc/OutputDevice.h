// A sink for log lines. The log redirector and the concrete devices derive from it.
#pragma once

#include "CoreTypes.h"
#include "Logging/LogVerbosity.h"

class FOutputDevice
{
public:
    virtual ~FOutputDevice() = default;

    // Writes one line of text with its verbosity and category.
    virtual void Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) = 0;
    virtual void Flush() {}
    // Releases what the device holds; called once before the device is deleted.
    virtual void TearDown() {}

    // Writes the text as one plain log line without a category.
    void Log(const TCHAR* Text);
    // Formats with the engine's printf rules (%s takes a TCHAR string) and writes one line.
    void Logf(const TCHAR* Format, ...);
};
