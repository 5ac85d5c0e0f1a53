/*
 * Exercises the message-log types: severity words, token messages built from severity, text and
 * URL tokens, activation handlers, and how FMessageLog hands its queued messages to a backend.
 * FRecordingBackend captures every submission and counts the other backend calls. FProviderScope
 * binds FMessageLog::BackendProvider to return that backend, so each log built inside the scope
 * resolves to it; leaving the scope unbinds the provider again. Tests that build logs outside such
 * a scope see a separate FBasicMessageLog per log instead.
 */
#include "Logging/MessageLog.h"

#include <gtest/gtest.h>

namespace
{
    // Turns FText into FString so EXPECT_EQ compares and prints plain strings.
    FString Str(const FText& Text) { return Text.ToString(); }

    // Records what a log hands over.
    class FRecordingBackend : public IMessageLogBackend
    {
    public:
        virtual void SubmitMessage(const TSharedPtr<FTokenMessage>& Message) override { Submitted.Add(Message); }
        // One call counts as one batch however many messages it carries; messages are appended in
        // the order given, which the destruction test checks against the order of the Add calls.
        virtual void SubmitMessages(const TArray<TSharedPtr<FTokenMessage>>& Messages) override
        {
            ++BatchCalls;
            for (const TSharedPtr<FTokenMessage>& Message : Messages)
            {
                Submitted.Add(Message);
            }
        }
        // NewPage, Notify and Open share one counter, so a zero proves a log called none of them.
        virtual void NewPage(const FText&) override { ++OtherCalls; }
        virtual void Notify(const FText&, int32, int32) override { ++OtherCalls; }
        virtual void Open() override { ++OtherCalls; }
        // Ignores its argument and reports every message submitted so far.
        virtual int32 NumMessages(int32) override { return Submitted.Num(); }

        int32 BatchCalls = 0;
        int32 OtherCalls = 0;
        TArray<TSharedPtr<FTokenMessage>> Submitted;
    };

    struct FProviderScope
    {
        // The lambda captures the shared pointer by value, so the backend stays alive as long as
        // the provider is bound, whatever the test does with its own pointer.
        explicit FProviderScope(const TSharedPtr<IMessageLogBackend>& Backend)
        {
            FMessageLog::BackendProvider = FSingleDelegate<TSharedPtr<IMessageLogBackend>(const FName&)>::CreateLambda(
                [Backend](const FName&) { return Backend; });
        }
        // Resetting to an unbound delegate means logs created afterwards, including those of later
        // tests, no longer resolve to this backend.
        ~FProviderScope() { FMessageLog::BackendProvider = FSingleDelegate<TSharedPtr<IMessageLogBackend>(const FName&)>(); }
    };
}

// Severities 0 to 4 map to fixed words; values outside that range, above or below, map to empty
// text.
TEST(MessageLog, SeverityWords)
{
    struct FCase { int32 Severity; const TCHAR* Expected; };
    const FCase Cases[] = {
        { 0, TEXT("Critical Error") }, { 1, TEXT("Error") }, { 2, TEXT("Performance Warning") },
        { 3, TEXT("Warning") }, { 4, TEXT("Info") }, { 5, TEXT("") }, { -1, TEXT("") },
    };
    for (const FCase& C : Cases)
    {
        // The integer is cast to the enum so out-of-range values can be fed in; the raw value is
        // streamed as failure context.
        EXPECT_EQ(Str(FTokenMessage::SeverityText(static_cast<EMessageLogSeverity::Type>(C.Severity))), FString(C.Expected))
            << C.Severity;
    }
}

// Create puts a severity token first and adds a text token only for non-empty text; ComposeText
// joins the token texts with single spaces, so Error plus "Disk full" gives "Error Disk full".
TEST(MessageLog, CreateAndCompose)
{
    TSharedPtr<FTokenMessage> Info = FTokenMessage::Create(EMessageLogSeverity::Info, FText());
    ASSERT_EQ(Info->GetMessageTokens().Num(), 1);
    EXPECT_EQ(Info->GetMessageTokens()[0]->GetKind(), EMessageTokenKind::Severity);
    EXPECT_EQ(Str(Info->ComposeText()), FString(TEXT("Info")));

    TSharedPtr<FTokenMessage> Error = FTokenMessage::Create(EMessageLogSeverity::Error, FText::FromString(TEXT("Disk full")));
    ASSERT_EQ(Error->GetMessageTokens().Num(), 2);
    EXPECT_EQ(Error->GetMessageTokens()[0]->GetKind(), EMessageTokenKind::Severity);
    EXPECT_EQ(Error->GetMessageTokens()[1]->GetKind(), EMessageTokenKind::Text);
    EXPECT_EQ(Error->GetSeverity(), EMessageLogSeverity::Error);
    EXPECT_EQ(Str(Error->ComposeText()), FString(TEXT("Error Disk full")));

    // Chained appends return the same message; an empty text adds one trailing blank.
    TSharedPtr<FTokenMessage> Same = Error->AppendToken(FMessageTextToken::Create(FText::FromString(TEXT("on C:"))))
                                         ->AppendToken(FMessageTextToken::Create(FText()));
    EXPECT_EQ(Same.Get(), Error.Get());
    // "Error Disk full" + " on C:" + " " + an empty text yields the trailing blank: the empty
    // token still brings its separator.
    EXPECT_EQ(Str(Error->ComposeText()), FString(TEXT("Error Disk full on C: ")));

    // A severity token of another severity after the first: both words appear in token order.
    Error->AppendToken(FMessageSeverityToken::Create(EMessageLogSeverity::Warning));
    // The earlier trailing blank plus the separator before "Warning" produces the two spaces.
    EXPECT_EQ(Str(Error->ComposeText()), FString(TEXT("Error Disk full on C:  Warning")));

    // An unknown severity shows no word at all.
    TSharedPtr<FTokenMessage> Odd = FTokenMessage::Create(static_cast<EMessageLogSeverity::Type>(9), FText::FromString(TEXT("x")));
    // Severity 9 has an empty word, and unlike the empty text token above it adds no separator:
    // the result is "x", not " x".
    EXPECT_EQ(Str(Odd->ComposeText()), FString(TEXT("x")));
}

// A URL token without a display name shows the URL itself as culture-invariant text; a named one
// shows the name.
TEST(MessageLog, UrlTokens)
{
    TSharedPtr<FMessageUrlToken> Bare = FMessageUrlToken::Create(TEXT("http://example.org/a"));
    EXPECT_EQ(Str(Bare->GetDisplayText()), FString(TEXT("http://example.org/a")));
    EXPECT_TRUE(Bare->GetDisplayText().IsCultureInvariant());
    EXPECT_EQ(Bare->GetKind(), EMessageTokenKind::Url);

    TSharedPtr<FMessageUrlToken> Named = FMessageUrlToken::Create(TEXT("http://example.org/b"), FText::FromString(TEXT("Docs")));
    EXPECT_EQ(Str(Named->GetDisplayText()), FString(TEXT("Docs")));

    // Activation with no opener bound does nothing; with one bound it gets the URL.
    TSharedPtr<FMessageToken> AsToken(Named);
    // The handler is bound even when no opener is installed; executing it then must simply do
    // nothing.
    ASSERT_TRUE(Named->GetActivationHandler().IsBound());
    Named->GetActivationHandler().Execute(AsToken);

    TArray<FString> Opened;
    // OpenUrlHandler is static and shared by every URL token, so it is unbound again before any
    // assertion could return early and leave it set for later tests.
    FMessageUrlToken::OpenUrlHandler = FSingleDelegate<void(const FString&)>::CreateLambda([&Opened](const FString& Url) { Opened.Add(Url); });
    Named->GetActivationHandler().Execute(AsToken);
    // Each token's handler reports its own URL, so Opened holds b then a, in call order.
    Bare->GetActivationHandler().Execute(TSharedPtr<FMessageToken>(Bare));
    FMessageUrlToken::OpenUrlHandler = FSingleDelegate<void(const FString&)>();
    ASSERT_EQ(Opened.Num(), 2);
    EXPECT_EQ(Opened[0], FString(TEXT("http://example.org/b")));
    EXPECT_EQ(Opened[1], FString(TEXT("http://example.org/a")));
}

// A fresh text token has no handler; SetActivationHandler replaces the handler and returns the
// token for chaining.
TEST(MessageLog, SetActivationHandlerReplacesAndChains)
{
    TSharedPtr<FMessageTextToken> Token = FMessageTextToken::Create(FText::FromString(TEXT("t")));
    EXPECT_FALSE(Token->GetActivationHandler().IsBound());

    int32 Calls = 0;
    TSharedPtr<FMessageToken> Returned = Token->SetActivationHandler(
        FOnMessageTokenActivated::CreateLambda([&Calls](const TSharedPtr<FMessageToken>&) { ++Calls; }));
    EXPECT_EQ(Returned.Get(), Token.Get());
    // The returned pointer shares ownership with Token: Token and Returned make a count of 2, so
    // no separate owner was created.
    EXPECT_EQ(Returned.GetSharedReferenceCount(), 2);
    Token->GetActivationHandler().Execute(Returned);
    EXPECT_EQ(Calls, 1);

    // Setting an unbound delegate clears the previous handler.
    Token->SetActivationHandler(FOnMessageTokenActivated());
    EXPECT_FALSE(Token->GetActivationHandler().IsBound());
}

// A log with nothing added submits nothing when destroyed; one with messages queues them and sends
// them all in one SubmitMessages batch from its destructor.
TEST(MessageLog, LogSubmitsPendingMessagesOnDestruction)
{
    TSharedPtr<FRecordingBackend> Backend(new FRecordingBackend());
    FProviderScope Provider{ TSharedPtr<IMessageLogBackend>(Backend) };
    {
        FMessageLog Empty(FName(TEXT("LoadErrors")));
    }
    EXPECT_EQ(Backend->BatchCalls, 0);
    EXPECT_EQ(Backend->Submitted.Num(), 0);

    {
        FMessageLog Log(FName(TEXT("LoadErrors")));
        // GetBackend returns exactly the provider's backend, compared through the interface
        // pointer.
        EXPECT_EQ(Log.GetBackend().Get(), static_cast<IMessageLogBackend*>(Backend.Get()));
        Log.AddError(FText::FromString(TEXT("one")));
        // AddWarning returns the queued message, so a token appended afterwards is still part of
        // what gets submitted.
        Log.AddWarning(FText::FromString(TEXT("two")))->AppendToken(FMessageTextToken::Create(FText::FromString(TEXT("more"))));
        Log.AddInfo(FText::FromString(TEXT("three")));
        // Nothing reaches the backend before the log goes out of scope.
        EXPECT_EQ(Backend->Submitted.Num(), 0);
    }
    EXPECT_EQ(Backend->BatchCalls, 1);
    EXPECT_EQ(Backend->OtherCalls, 0);
    ASSERT_EQ(Backend->Submitted.Num(), 3);
    EXPECT_EQ(Str(Backend->Submitted[0]->ComposeText()), FString(TEXT("Error one")));
    EXPECT_EQ(Str(Backend->Submitted[1]->ComposeText()), FString(TEXT("Warning two more")));
    EXPECT_EQ(Str(Backend->Submitted[2]->ComposeText()), FString(TEXT("Info three")));
    EXPECT_EQ(Backend->Submitted[2]->GetSeverity(), EMessageLogSeverity::Info);
}

// Without a provider each log gets its own FBasicMessageLog that remembers the log name; the
// static_cast relies on that being the backend type.
TEST(MessageLog, BasicBackendPerLogKeepsNothing)
{
    FMessageLog First(FName(TEXT("LoadErrors")));
    FMessageLog Second(FName(TEXT("PIE")));
    FBasicMessageLog* A = static_cast<FBasicMessageLog*>(First.GetBackend().Get());
    FBasicMessageLog* B = static_cast<FBasicMessageLog*>(Second.GetBackend().Get());
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    EXPECT_NE(A, B);
    EXPECT_EQ(A->GetLogName(), FName(TEXT("LoadErrors")));
    EXPECT_EQ(B->GetLogName(), FName(TEXT("PIE")));

    // Every operation runs, including a critical error, which must not end the process.
    TSharedPtr<FTokenMessage> Critical = FTokenMessage::Create(EMessageLogSeverity::CritError, FText::FromString(TEXT("boom")));
    // A critical-severity message goes through the basic backend like any other.
    A->SubmitMessage(Critical);
    A->NewPage(FText::FromString(TEXT("Page")));
    A->Notify(FText::FromString(TEXT("note")), 1, 0);
    A->Open();
    // The basic backend keeps nothing, so its count stays 0 after the submission above.
    EXPECT_EQ(A->NumMessages(0), 0);
    // This message is submitted to the basic backend when First is destroyed at the end of the
    // test.
    First.AddError(FText::FromString(TEXT("kept nowhere")));
}
