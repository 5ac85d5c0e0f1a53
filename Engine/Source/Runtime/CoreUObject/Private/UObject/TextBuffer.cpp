// The text-buffer object, the string collector and the default-properties feedback device.
#include "UObject/TextBuffer.h"

#include "Misc/LogRedirector.h"
#include "Serialization/Archive.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"
#include "Windows/ConsoleWindowDevice.h"

UTextBuffer::UTextBuffer(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
}

UTextBuffer::~UTextBuffer()
{
    Text.Empty();
}

// Appends non-empty text exactly as given; verbosity and category are dropped and no line
// terminator is added, so successive writes run together.
void UTextBuffer::Write(const TCHAR* InText, ELogVerbosity::Type Verbosity, const FName& Category)
{
    (void)Verbosity;
    (void)Category;
    if (InText != nullptr && *InText != 0)
    {
        Text.Append(InText);
    }
}

// Position, Top and Text follow the base object's data, and loading reads them back in this same
// order, so reordering these lines breaks data saved earlier.
void UTextBuffer::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    Ar << Position;
    Ar << Top;
    Ar << Text;
}

VT_IMPLEMENT_INTRINSIC_CLASS(UTextBuffer, UObject)

FStringCollectorDevice::FStringCollectorDevice(const TCHAR* InitialText)
{
    if (InitialText != nullptr && *InitialText != 0)
    {
        Collected = InitialText;
    }
}

void FStringCollectorDevice::Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category)
{
    (void)Verbosity;
    (void)Category;
    if (Text != nullptr && *Text != 0)
    {
        Collected.Append(Text);
    }
    // The terminator is appended even when Text was null or empty, so a blank write still yields a
    // line break.
    if (bEmitLineTerminator)
    {
        Append(FString(TEXT("\r\n")));
    }
}

FString& FStringCollectorDevice::Append(const FString& Other)
{
    if (Other.Len() > 0)
    {
        Collected.Append(Other);
    }
    return Collected;
}

// Function-local static, built on the first call and shared by every caller after that.
FDefaultPropertiesFeedback& FDefaultPropertiesFeedback::Get()
{
    static FDefaultPropertiesFeedback Instance;
    return Instance;
}

void FDefaultPropertiesFeedback::Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category)
{
    // Only errors and warnings are kept. With bTreatWarningsAsErrors a warning is promoted, so it
    // is stored in Errors and is also passed on as an error to the console and the global log
    // below.
    if (Verbosity == ELogVerbosity::Error || Verbosity == ELogVerbosity::Warning)
    {
        if (bTreatWarningsAsErrors && Verbosity == ELogVerbosity::Warning)
        {
            Verbosity = ELogVerbosity::Error;
        }
        FString Entry;
        if (Context != nullptr)
        {
            Entry = Context->GetContextText();
            Entry += TEXT(" : ");
        }
        Entry += FormatLogLinePrefix(Verbosity, Category, Text, ELogTimes::None);
        (Verbosity == ELogVerbosity::Error ? Errors : Warnings).Add(Entry);
    }
    if (GConsoleLogDevice != nullptr)
    {
        GConsoleLogDevice->Write(Text, Verbosity, Category);
    }
    // If this device is attached to the global log, that log already delivers to it, and
    // forwarding would send the line back here.
    FLogRedirector* GlobalLog = GetGlobalLog();
    if (!GlobalLog->HasDevice(this))
    {
        GlobalLog->Write(Text, Verbosity, Category);
    }
}
