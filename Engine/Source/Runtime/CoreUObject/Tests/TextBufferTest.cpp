// Text-collecting devices: the text-buffer object and its stored form, the string collector
// and the default-properties feedback device.
#include "HAL/OutputDevices.h"
#include "Misc/LogRedirector.h"
#include "Serialization/MemoryArchive.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/TextBuffer.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace
{
// Starts the object system only when it is not yet up, registering the queued classes before the
// static init; compiled-in registrations are processed on every call, so each test can call this
// first whatever order the tests run in.
void EnsureObjectSystem()
{
    if (!UObjectInitialized())
    {
        RegisterQueuedClasses();
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
}

// Each call returns a new buffer in the transient package, so no test sees text written by
// another.
UTextBuffer* MakeTextBuffer()
{
    EnsureObjectSystem();
    return NewObject<UTextBuffer>(GetTransientPackageObject(), UTextBuffer::StaticClass());
}

// A writer error fails the current test, but the bytes written so far are still returned.
TArray<uint8> Save(UTextBuffer* Buffer, bool bByteSwapping)
{
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Writer.SetByteSwapping(bByteSwapping);
    Buffer->Serialize(Writer);
    EXPECT_FALSE(Writer.HasError());
    return Bytes;
}

// Bytes must be read with the same byte-swapping flag they were saved with; otherwise every
// multi-byte field comes back with its bytes reversed.
void Load(UTextBuffer* Buffer, TArray<uint8>& Bytes, bool bByteSwapping)
{
    FMemoryReader Reader(Bytes);
    Reader.SetByteSwapping(bByteSwapping);
    Buffer->Serialize(Reader);
    EXPECT_FALSE(Reader.HasError());
}

// Installs a line buffer in the global log for the scope. Lines held back earlier (the log
// holds lines while it has no device) are dropped first.
class FScopedLogCapture
{
public:
    FScopedLogCapture()
    {
        // Another test may have left a worker thread as the log's master; this thread's lines
        // would then wait for that thread's next flush.
        GetGlobalLog()->SetCurrentThreadAsMaster();
        GetGlobalLog()->FlushThreadedLines();
        // The device is added only after the flush, so it sees just the lines written while this
        // object lives.
        GetGlobalLog()->AddDevice(&Lines);
    }
    // Removing the device here keeps the global log from holding the address of Lines after the
    // scope ends.
    ~FScopedLogCapture() { GetGlobalLog()->RemoveDevice(&Lines); }

    FLineBufferDevice Lines;
};

// Supplies a fixed context text; a feedback device with this context set prefixes its stored
// entries with it, as in "Default__Lamp : Error: in context".
class FFixedContext : public IFeedbackContextSource
{
public:
    virtual FString GetContextText() const override { return TEXT("Default__Lamp"); }
};
} // namespace

TEST(TextBufferTest, RegisteredAsIntrinsicObjectClass)
{
    EnsureObjectSystem();
    UClass* Class = UTextBuffer::StaticClass();
    // StaticClass must hand back the same class object on every call.
    EXPECT_EQ(Class, UTextBuffer::StaticClass());
    EXPECT_EQ(Class->GetName(), FString(TEXT("TextBuffer")));
    EXPECT_EQ(Class->GetOuter()->GetName(), FString(TEXT("/Script/CoreUObject")));
    EXPECT_EQ(Class->GetSuperClass(), UObject::StaticClass());
    EXPECT_EQ(Class->ClassWithin, UObject::StaticClass());
    EXPECT_TRUE(Class->HasAnyClassFlags(CLASS_Intrinsic));
    EXPECT_TRUE(Class->HasAnyClassFlags(CLASS_Native));
    // Zero cast bits means the class claims no fast-cast identity of its own.
    EXPECT_EQ(Class->CastBits, uint64(0));
}

TEST(TextBufferTest, WritesAppendVerbatimAndEmptyTextChangesNothing)
{
    UTextBuffer* Buffer = MakeTextBuffer();
    EXPECT_TRUE(Buffer->GetText().IsEmpty());
    // Writing through the base reference makes the test go through the virtual override rather
    // than a helper on the buffer.
    FOutputDevice& Device = *Buffer;
    Device.Write(TEXT("first"), ELogVerbosity::Error, FName(TEXT("LogTemp")));
    // Neither an empty string nor a null pointer may change the text, and verbosity and category
    // never show up in it: the result has no prefix and no added line end.
    Device.Write(TEXT(""), ELogVerbosity::Log, FName());
    Device.Write(nullptr, ELogVerbosity::Log, FName());
    Device.Write(TEXT(" second\n"), ELogVerbosity::Warning, FName());
    EXPECT_EQ(Buffer->GetText(), FString(TEXT("first second\n")));
}

TEST(TextBufferTest, SaveAndLoadKeepTextAndPositionsInBothByteOrders)
{
    // Both byte orders run through the same checks; the trace labels which order failed.
    for (bool bByteSwapping : {false, true})
    {
        SCOPED_TRACE(bByteSwapping ? "swapped" : "native");
        UTextBuffer* Source = MakeTextBuffer();
        // Position has four distinct bytes, so a byte-order mix-up shows; the negative Top checks
        // that the sign survives the round trip.
        Source->Position = 0x01020304;
        Source->Top = -7;
        FOutputDevice& Device = *Source;
        // CR, LF and tab must come back unchanged.
        Device.Write(TEXT("line one\r\n"), ELogVerbosity::Log, FName());
        Device.Write(TEXT("line two\n\ttabbed"), ELogVerbosity::Log, FName());

        TArray<uint8> Bytes = Save(Source, bByteSwapping);
        UTextBuffer* Loaded = MakeTextBuffer();
        Load(Loaded, Bytes, bByteSwapping);

        EXPECT_EQ(Loaded->Text, Source->Text);
        EXPECT_EQ(Loaded->Position, 0x01020304);
        EXPECT_EQ(Loaded->Top, -7);
    }
}

TEST(TextBufferTest, StoredFieldsFollowTheArchiveByteOrder)
{
    // With an empty text the stream ends with Position, Top and a zero string length.
    UTextBuffer* Buffer = MakeTextBuffer();
    Buffer->Position = 0x01020304;
    Buffer->Top = 0x0A0B0C0D;

    TArray<uint8> Native = Save(Buffer, false);
    TArray<uint8> Swapped = Save(Buffer, true);
    ASSERT_GE(Native.Num(), 12);
    ASSERT_EQ(Native.Num(), Swapped.Num());

    const int32 At = Native.Num() - 12;
    // Native is expected in Little order, so the test assumes a host that writes the least
    // significant byte first when not swapping.
    const uint8 Little[8] = {0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A};
    const uint8 Big[8] = {0x01, 0x02, 0x03, 0x04, 0x0A, 0x0B, 0x0C, 0x0D};
    for (int32 Index = 0; Index < 8; ++Index)
    {
        EXPECT_EQ(Native[At + Index], Little[Index]) << Index;
        EXPECT_EQ(Swapped[At + Index], Big[Index]) << Index;
    }
    // These last four bytes are the empty string's length, which must be zero in either order.
    for (int32 Index = At + 8; Index < Native.Num(); ++Index)
    {
        EXPECT_EQ(Native[Index], 0);
    }
}

TEST(TextBufferTest, TruncatedStreamFailsWithoutReadingPastTheEnd)
{
    UTextBuffer* Source = MakeTextBuffer();
    FOutputDevice& Device = *Source;
    Device.Write(TEXT("some stored text"), ELogVerbosity::Log, FName());
    TArray<uint8> Bytes = Save(Source, false);
    // Dropping the last five bytes cuts into the stored string, so the reader runs out of data
    // before the length it has just read.
    Bytes.SetNum(Bytes.Num() - 5);

    UTextBuffer* Loaded = MakeTextBuffer();
    FMemoryReader Reader(Bytes);
    Loaded->Serialize(Reader);
    EXPECT_TRUE(Reader.HasError());
    // A partly read string must not pass for the stored text.
    EXPECT_NE(Loaded->Text, Source->Text);
}

TEST(StringCollectorDeviceTest, CollectsWritesWithOptionalLineTerminators)
{
    struct FCase
    {
        const TCHAR* Initial;
        bool bTerminator;
        std::initializer_list<const TCHAR*> Writes;
        const TCHAR* Expected;
    };
    const FCase Cases[] = {
        {nullptr, false, {}, TEXT("")},
        {TEXT(""), false, {}, TEXT("")},
        {TEXT("start:"), false, {TEXT("a"), TEXT(""), TEXT("b")}, TEXT("start:ab")},
        {nullptr, true, {TEXT("a"), TEXT("b")}, TEXT("a\r\nb\r\n")},
        // An empty line still gets its terminator.
        {TEXT("x"), true, {TEXT("")}, TEXT("x\r\n")},
    };
    for (const FCase& Case : Cases)
    {
        // The case index in the trace is the pointer distance from the start of the table.
        SCOPED_TRACE(int32(&Case - Cases));
        // Cases 0 and 1 show that a null initial string behaves like an empty one.
        FStringCollectorDevice Device(Case.Initial);
        // Both options start off; the terminator is switched on only after construction.
        EXPECT_FALSE(Device.bDeviceOption);
        EXPECT_FALSE(Device.bEmitLineTerminator);
        // With the terminator on, each write gets "\r\n" appended, even an empty one; with it off
        // an empty write adds nothing, as "start:ab" shows.
        Device.bEmitLineTerminator = Case.bTerminator;
        for (const TCHAR* Text : Case.Writes)
        {
            Device.Write(Text, ELogVerbosity::Warning, FName(TEXT("LogTemp")));
        }
        EXPECT_EQ(Device.GetCollected(), FString(Case.Expected));
    }
}

TEST(StringCollectorDeviceTest, AppendIsVirtualAndReturnsTheCollectedString)
{
    // A device that counts appends sees the terminator go through Append.
    class FCountingDevice : public FStringCollectorDevice
    {
    public:
        virtual FString& Append(const FString& Other) override
        {
            ++Appends;
            // Forwarding to the base keeps collecting while the override counts.
            return FStringCollectorDevice::Append(Other);
        }
        int32 Appends = 0;
    };
    FCountingDevice Device;
    Device.bEmitLineTerminator = true;
    Device.Write(TEXT("line"), ELogVerbosity::Log, FName());
    // One write with the terminator on must cause exactly one Append call.
    EXPECT_EQ(Device.Appends, 1);
    FString& Collected = Device.Append(FString(TEXT("more")));
    // Append returns the collected string itself, not a copy.
    EXPECT_EQ(&Collected, &Device.GetCollected());
    EXPECT_EQ(Collected, FString(TEXT("line\r\nmore")));
    // Appending an empty string leaves the collected text unchanged.
    Device.Append(FString());
    EXPECT_EQ(Device.GetCollected(), FString(TEXT("line\r\nmore")));
}

TEST(DefaultPropertiesFeedbackTest, StoresErrorsAndWarningsAndForwardsEveryLine)
{
    struct FCase
    {
        // A Warning with bTreatWarningsAsErrors is stored as an error ("LogTemp:Error: bad value")
        // and forwarded at Error; Log, Display and Verbose are forwarded unchanged and never
        // stored.
        ELogVerbosity::Type Verbosity;
        bool bTreatWarningsAsErrors;
        const TCHAR* ExpectedError;
        const TCHAR* ExpectedWarning;
        ELogVerbosity::Type Forwarded;
    };
    const FCase Cases[] = {
        {ELogVerbosity::Warning, true, TEXT("LogTemp:Error: bad value"), nullptr, ELogVerbosity::Error},
        {ELogVerbosity::Warning, false, nullptr, TEXT("LogTemp:Warning: bad value"), ELogVerbosity::Warning},
        {ELogVerbosity::Error, false, TEXT("LogTemp:Error: bad value"), nullptr, ELogVerbosity::Error},
        {ELogVerbosity::Log, true, nullptr, nullptr, ELogVerbosity::Log},
        {ELogVerbosity::Display, true, nullptr, nullptr, ELogVerbosity::Display},
        {ELogVerbosity::Verbose, true, nullptr, nullptr, ELogVerbosity::Verbose},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(int32(Case.Verbosity));
        FDefaultPropertiesFeedback Feedback;
        Feedback.bTreatWarningsAsErrors = Case.bTreatWarningsAsErrors;
        // The capture is made after the feedback is set up and right before the write, so the
        // forwarded line is the only line it receives.
        FScopedLogCapture Capture;
        Feedback.Write(TEXT("bad value"), Case.Verbosity, FName(TEXT("LogTemp")));

        ASSERT_EQ(Feedback.Errors.Num(), Case.ExpectedError ? 1 : 0);
        ASSERT_EQ(Feedback.Warnings.Num(), Case.ExpectedWarning ? 1 : 0);
        if (Case.ExpectedError)
        {
            EXPECT_EQ(Feedback.Errors[0], FString(Case.ExpectedError));
        }
        if (Case.ExpectedWarning)
        {
            EXPECT_EQ(Feedback.Warnings[0], FString(Case.ExpectedWarning));
        }
        const TArray<FBufferedLogLine>& Lines = Capture.Lines.GetLines();
        // The forwarded line keeps the bare text and the category; only the stored entry carries
        // the "Category:Error:" prefix.
        ASSERT_EQ(Lines.Num(), 1);
        EXPECT_EQ(Lines[0].Text, FString(TEXT("bad value")));
        EXPECT_EQ(Lines[0].Verbosity, Case.Forwarded);
        EXPECT_EQ(Lines[0].Category, FName(TEXT("LogTemp")));
    }
}

TEST(DefaultPropertiesFeedbackTest, ContextTextPrefixesStoredEntries)
{
    FDefaultPropertiesFeedback Feedback;
    FFixedContext Context;
    // With no category the stored entry has no category part, just "Error: plain".
    Feedback.Write(TEXT("plain"), ELogVerbosity::Error, FName());
    Feedback.SetContext(&Context);
    Feedback.Write(TEXT("in context"), ELogVerbosity::Warning, FName());
    // Context is declared after Feedback and is destroyed before it, so the pointer is cleared
    // before then.
    Feedback.SetContext(nullptr);

    ASSERT_EQ(Feedback.Errors.Num(), 2);
    EXPECT_EQ(Feedback.Errors[0], FString(TEXT("Error: plain")));
    EXPECT_EQ(Feedback.Errors[1], FString(TEXT("Default__Lamp : Error: in context")));
    EXPECT_EQ(Feedback.Warnings.Num(), 0);
}

TEST(DefaultPropertiesFeedbackTest, NotForwardedToAGlobalLogThatHoldsIt)
{
    FDefaultPropertiesFeedback Feedback;
    FScopedLogCapture Capture;
    // Once the global log holds the feedback, forwarding its own lines back to the log would hand
    // them to it a second time.
    GetGlobalLog()->AddDevice(&Feedback);
    Feedback.Write(TEXT("direct"), ELogVerbosity::Error, FName());
    // A line written straight to the feedback is stored but not forwarded.
    EXPECT_EQ(Capture.Lines.GetLines().Num(), 0);
    EXPECT_EQ(Feedback.Errors.Num(), 1);

    // A line reaching it through the log is kept once and not sent back.
    GetGlobalLog()->Write(TEXT("through the log"), ELogVerbosity::Warning, FName());
    // The feedback is removed before the checks, and before it is destroyed, so the log keeps no
    // pointer to it.
    GetGlobalLog()->RemoveDevice(&Feedback);
    // The log itself delivered the warning to the capture; the feedback stored it (counted as an
    // error here) and did not send it again.
    EXPECT_EQ(Capture.Lines.GetLines().Num(), 1);
    EXPECT_EQ(Feedback.Errors.Num(), 2);
}

TEST(DefaultPropertiesFeedbackTest, ProcessInstanceTreatsWarningsAsErrors)
{
    // Get returns one process-wide instance, which later tests share.
    FDefaultPropertiesFeedback& Instance = FDefaultPropertiesFeedback::Get();
    EXPECT_EQ(&Instance, &FDefaultPropertiesFeedback::Get());
    EXPECT_TRUE(Instance.bTreatWarningsAsErrors);
    EXPECT_EQ(Instance.GetContext(), nullptr);

    // Other code may already have stored entries in the shared instance, so only the growth is
    // checked.
    const int32 ErrorsBefore = Instance.Errors.Num();
    const int32 WarningsBefore = Instance.Warnings.Num();
    Instance.Write(TEXT("CDO Constructor (Lamp): Failed to find /Game/Missing.Missing\n"), ELogVerbosity::Warning, FName());
    ASSERT_EQ(Instance.Errors.Num(), ErrorsBefore + 1);
    EXPECT_EQ(Instance.Warnings.Num(), WarningsBefore);
    // The trailing newline is kept in the stored entry.
    EXPECT_EQ(Instance.Errors.Last(), FString(TEXT("Error: CDO Constructor (Lamp): Failed to find /Game/Missing.Missing\n")));
    // The added error is trimmed off so the shared instance is left as it was found.
    Instance.Errors.SetNum(ErrorsBefore);
}
