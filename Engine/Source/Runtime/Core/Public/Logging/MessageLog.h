// Tokenized messages and named message logs.
//
// A message is a severity and an ordered list of tokens (severity word, texts, links).
// An FMessageLog collects messages and hands them all to its back end when it goes out of
// scope. Messages, tokens and back ends are owned through single-thread shared pointers
// and belong to the thread that made them.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "Internationalization/Text.h"
#include "Templates/SharedPointer.h"
#include "UObject/NameTypes.h"

namespace EMessageLogSeverity
{
    enum Type : int32
    {
        CritError = 0,
        Error = 1,
        PerfWarning = 2,
        Warning = 3,
        Info = 4,
    };
}

namespace EMessageTokenKind
{
    enum Type : int32
    {
        Url = 1,
        ObjectReference = 4,
        Severity = 5,
        Text = 6,
    };
}

class FMessageToken;
class FTokenMessage;

// Data a caller may attach to a message.
class IMessageAttachment
{
public:
    virtual ~IMessageAttachment() = default;
};
typedef FSingleDelegate<void(const TSharedPtr<FMessageToken>&)> FOnMessageTokenActivated;

class FMessageToken : public TSharedFromThis<FMessageToken>
{
public:
    virtual ~FMessageToken() = default;

    virtual EMessageTokenKind::Type GetKind() const = 0;
    virtual const FText& GetDisplayText() const { return DisplayText; }
    virtual const FOnMessageTokenActivated& GetActivationHandler() const { return ActivationHandler; }
    // Replaces the handler with a copy of InHandler (unbound leaves none) and returns this
    // token, so calls can be chained.
    virtual TSharedPtr<FMessageToken> SetActivationHandler(FOnMessageTokenActivated InHandler);

protected:
    FMessageToken() = default;

    FOnMessageTokenActivated ActivationHandler;
    FText DisplayText;
};

class FMessageSeverityToken : public FMessageToken
{
public:
    static TSharedPtr<FMessageSeverityToken> Create(EMessageLogSeverity::Type InSeverity);

    virtual EMessageTokenKind::Type GetKind() const override { return EMessageTokenKind::Severity; }
    EMessageLogSeverity::Type GetSeverity() const { return Severity; }

private:
    explicit FMessageSeverityToken(EMessageLogSeverity::Type InSeverity);

    EMessageLogSeverity::Type Severity;
};

class FMessageTextToken : public FMessageToken
{
public:
    static TSharedPtr<FMessageTextToken> Create(const FText& InText);

    virtual EMessageTokenKind::Type GetKind() const override { return EMessageTokenKind::Text; }

private:
    explicit FMessageTextToken(const FText& InText);
};

// A link; activating it opens the URL through OpenUrlHandler when that is bound.
class FMessageUrlToken : public FMessageToken
{
public:
    // Shows InText, or the URL itself when InText is empty.
    static TSharedPtr<FMessageUrlToken> Create(const FString& InUrl, const FText& InText = FText());

    FMessageUrlToken(const FString& InUrl, const FText& InText);

    virtual EMessageTokenKind::Type GetKind() const override { return EMessageTokenKind::Url; }
    const FString& GetUrl() const { return Url; }

    // Called with the URL of an activated link; nothing binds it by default.
    static FSingleDelegate<void(const FString&)> OpenUrlHandler;

private:
    FString Url;
};

class FTokenMessage : public TSharedFromThis<FTokenMessage>
{
public:
    // A message of InSeverity with a severity token and, when InText is not empty, a text
    // token.
    static TSharedPtr<FTokenMessage> Create(EMessageLogSeverity::Type InSeverity, const FText& InText = FText());

    // Appends a token and returns this message, so calls can be chained.
    TSharedPtr<FTokenMessage> AppendToken(const TSharedPtr<FMessageToken>& InToken);

    // The tokens' display texts joined by blanks, led by the severity word unless the first
    // token already shows the message's severity.
    FText ComposeText() const;

    // The localized word of a severity; the empty text outside 0..4. Made anew on each call.
    static FText SeverityText(EMessageLogSeverity::Type InSeverity);

    EMessageLogSeverity::Type GetSeverity() const { return Severity; }
    const TArray<TSharedPtr<FMessageToken>>& GetMessageTokens() const { return MessageTokens; }

    // A value the caller may attach; no operation here reads it.
    TSharedPtr<IMessageAttachment> Attachment;
    int32 UserData = 0;

private:
    FTokenMessage() = default;

    TArray<TSharedPtr<FMessageToken>> MessageTokens;
    EMessageLogSeverity::Type Severity = EMessageLogSeverity::Info;
};

// Receives the messages of a log.
class IMessageLogBackend
{
public:
    virtual ~IMessageLogBackend() = default;

    virtual void SubmitMessage(const TSharedPtr<FTokenMessage>& Message) = 0;
    virtual void SubmitMessages(const TArray<TSharedPtr<FTokenMessage>>& Messages) = 0;
    virtual void NewPage(const FText& Title) = 0;
    virtual void Notify(const FText& Message, int32 Severity, int32 bForce) = 0;
    virtual void Open() = 0;
    // How many messages of at least the given severity the back end keeps.
    virtual int32 NumMessages(int32 Severity) = 0;
};

// The back end of a log when no provider is bound: it builds each line it would log and
// drops it, keeping nothing.
class FBasicMessageLog : public IMessageLogBackend, public TSharedFromThis<FBasicMessageLog>
{
public:
    explicit FBasicMessageLog(const FName& InLogName) : LogName(InLogName) {}

    virtual void SubmitMessage(const TSharedPtr<FTokenMessage>& Message) override;
    virtual void SubmitMessages(const TArray<TSharedPtr<FTokenMessage>>& Messages) override;
    virtual void NewPage(const FText& Title) override;
    virtual void Notify(const FText& Message, int32 Severity, int32 bForce) override;
    virtual void Open() override;
    virtual int32 NumMessages(int32 Severity) override { return 0; }

    const FName& GetLogName() const { return LogName; }

private:
    FName LogName;
};

// A short-lived handle on a named log: messages added to it reach the back end, in order,
// when the handle is destroyed.
class FMessageLog
{
public:
    explicit FMessageLog(const FName& InLogName);
    ~FMessageLog();
    FMessageLog(const FMessageLog&) = delete;
    FMessageLog& operator=(const FMessageLog&) = delete;

    TSharedPtr<FTokenMessage> AddError(const FText& InText = FText());
    TSharedPtr<FTokenMessage> AddWarning(const FText& InText = FText());
    TSharedPtr<FTokenMessage> AddInfo(const FText& InText = FText());

    const TArray<TSharedPtr<FTokenMessage>>& GetPendingMessages() const { return Messages; }
    const TSharedPtr<IMessageLogBackend>& GetBackend() const { return Backend; }

    // Gives the back end of a log by name; when unbound every log gets an FBasicMessageLog.
    static FSingleDelegate<TSharedPtr<IMessageLogBackend>(const FName&)> BackendProvider;

private:
    TSharedPtr<FTokenMessage> AddMessage(EMessageLogSeverity::Type InSeverity, const FText& InText);

    TArray<TSharedPtr<FTokenMessage>> Messages;
    TSharedPtr<IMessageLogBackend> Backend;
};
