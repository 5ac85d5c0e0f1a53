// Output devices that collect text: the text-buffer object (saved with its text), the plain
// string collector, and the feedback device of class default properties and subobjects.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "HAL/OutputDevices.h"
#include "Misc/OutputDevice.h"
#include "UObject/ClassFlags.h"
#include "UObject/Object.h"

class FArchive;

// An object that is also an output device: every line written to it is appended to Text,
// and Text is stored with the object.
class UTextBuffer : public UObject, public FOutputDevice
{
public:
    VT_DECLARE_CLASS(UTextBuffer, UObject, CLASS_Intrinsic, 0, "/Script/CoreUObject", "Engine")

    explicit UTextBuffer(const FObjectInitializer& ObjectInitializer);
    virtual ~UTextBuffer() override;

    // Appends the text as it is: no line terminator; verbosity and category are ignored.
    virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override;

    // The object part, then Position, Top and Text in the archive's byte order.
    virtual void Serialize(FArchive& Ar) override;

    const FString& GetText() const { return Text; }

    // Device settings; the buffer reads neither.
    bool bDeviceOption = false;
    bool bEmitLineTerminator = true;

    // Stored with the object; not interpreted here.
    int32 Position = 0;
    int32 Top = 0;

    FString Text;
};

// Collects every line written to it in a string, optionally ending each with "\r\n".
class FStringCollectorDevice : public FOutputDevice
{
public:
    // Starts with a copy of the text (empty for null).
    explicit FStringCollectorDevice(const TCHAR* InitialText = nullptr);

    // Appends non-empty text, then "\r\n" (through Append) when bEmitLineTerminator is on.
    virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override;

    // Appends the other string's characters; returns the collected string.
    virtual FString& Append(const FString& Other);

    const FString& GetCollected() const { return Collected; }
    FString& GetCollected() { return Collected; }

    bool bDeviceOption = false;
    bool bEmitLineTerminator = false;

private:
    FString Collected;
};

// The feedback device used while class default properties and default subobjects are set
// up: Error and Warning lines are kept (warnings become errors by default) with the context
// text in front, and every line goes on to the console device and the global log.
class FDefaultPropertiesFeedback : public FFeedbackDevice
{
public:
    FDefaultPropertiesFeedback() { bTreatWarningsAsErrors = true; }

    // The process-wide instance, made on first call and destroyed at exit.
    static FDefaultPropertiesFeedback& Get();

    virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override;
    virtual void SetContext(IFeedbackContextSource* InContext) override { Context = InContext; }
    IFeedbackContextSource* GetContext() const { return Context; }

private:
    IFeedbackContextSource* Context = nullptr;
};
