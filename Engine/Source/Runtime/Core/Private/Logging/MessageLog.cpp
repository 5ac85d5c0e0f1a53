/*
 * Builds log messages out of display tokens and forwards them in batches to a back end.
 * FTokenMessage::Create starts each message with a severity token and an optional text token,
 * callers may append text or URL tokens, and ComposeText joins their display texts with spaces.
 * FMessageLog picks its back end once, from BackendProvider when bound or else an
 * FBasicMessageLog, queues what AddMessage and its helpers create, and submits the whole queue
 * from its destructor. The basic back end maps severity to a log verbosity and passes the composed
 * line to DropLogLine, which discards it.
 */
#include "Logging/MessageLog.h"

#include "Logging/LogVerbosity.h"
#include "Misc/DoNothing.h"

#include <utility>

// When unbound, activating a URL token does nothing; the check runs at each activation, so binding
// later still reaches tokens made earlier.
FSingleDelegate<void(const FString&)> FMessageUrlToken::OpenUrlHandler;
// Consulted once in each FMessageLog constructor, so binding or rebinding it affects only logs
// created afterwards.
FSingleDelegate<TSharedPtr<IMessageLogBackend>(const FName&)> FMessageLog::BackendProvider;

namespace
{
    // The handler of every link token; the URL is the token's own copy.
    void OpenMessageUrl(const TSharedPtr<FMessageToken>& Token, FString Url)
    {
        if (FMessageUrlToken::OpenUrlHandler.IsBound())
        {
            FMessageUrlToken::OpenUrlHandler.Execute(Url);
        }
    }

    // Where the basic back end sends the lines it builds: they are dropped.
    void DropLogLine(const FName& Category, ELogVerbosity::Type Verbosity, const FText& Text)
    {
        // ToString runs on every call, so the formatting done by the callers still happens even
        // though the line goes nowhere.
        DoNothing(__FILE__, __LINE__, Category, Verbosity, Text.ToString());
    }
}

TSharedPtr<FMessageToken> FMessageToken::SetActivationHandler(FOnMessageTokenActivated InHandler)
{
    // Replaces any handler already set, including the URL opener that a link token installs in its
    // constructor.
    ActivationHandler = InHandler;
    // Returning AsShared() lets calls chain; it relies on every token being made by a Create
    // factory that wraps it in a TSharedPtr first.
    return AsShared();
}

FMessageSeverityToken::FMessageSeverityToken(EMessageLogSeverity::Type InSeverity)
    : Severity(InSeverity)
{
    DisplayText = FTokenMessage::SeverityText(InSeverity);
}

TSharedPtr<FMessageSeverityToken> FMessageSeverityToken::Create(EMessageLogSeverity::Type InSeverity)
{
    return TSharedPtr<FMessageSeverityToken>(new FMessageSeverityToken(InSeverity));
}

FMessageTextToken::FMessageTextToken(const FText& InText)
{
    DisplayText = InText;
}

TSharedPtr<FMessageTextToken> FMessageTextToken::Create(const FText& InText)
{
    return TSharedPtr<FMessageTextToken>(new FMessageTextToken(InText));
}

FMessageUrlToken::FMessageUrlToken(const FString& InUrl, const FText& InText)
    : Url(InUrl)
{
    // With empty text the link shows its own URL.
    DisplayText = InText.IsEmpty() ? FText::FromString(InUrl) : InText;
    // Url is already set by the initializer list, so the delegate is bound with the final address.
    ActivationHandler = FOnMessageTokenActivated::CreateStatic(&OpenMessageUrl, Url);
}

TSharedPtr<FMessageUrlToken> FMessageUrlToken::Create(const FString& InUrl, const FText& InText)
{
    return TSharedPtr<FMessageUrlToken>(new FMessageUrlToken(InUrl, InText));
}

TSharedPtr<FTokenMessage> FTokenMessage::Create(EMessageLogSeverity::Type InSeverity, const FText& InText)
{
    TSharedPtr<FTokenMessage> Message(new FTokenMessage());
    Message->Severity = InSeverity;
    // Each message therefore begins with a severity token matching its Severity, followed by the
    // text token only when the text is not empty.
    Message->AppendToken(FMessageSeverityToken::Create(InSeverity));
    if (!InText.IsEmpty())
    {
        Message->AppendToken(FMessageTextToken::Create(InText));
    }
    return Message;
}

TSharedPtr<FTokenMessage> FTokenMessage::AppendToken(const TSharedPtr<FMessageToken>& InToken)
{
    MessageTokens.Add(InToken);
    return AsShared();
}

FText FTokenMessage::SeverityText(EMessageLogSeverity::Type InSeverity)
{
    switch (InSeverity)
    {
    case EMessageLogSeverity::CritError:
        return VT_LOCTEXT("Core.MessageLog", "CritError", "Critical Error");
    case EMessageLogSeverity::Error:
        return VT_LOCTEXT("Core.MessageLog", "Error", "Error");
    case EMessageLogSeverity::PerfWarning:
        return VT_LOCTEXT("Core.MessageLog", "PerfWarning", "Performance Warning");
    case EMessageLogSeverity::Warning:
        return VT_LOCTEXT("Core.MessageLog", "Warning", "Warning");
    case EMessageLogSeverity::Info:
        return VT_LOCTEXT("Core.MessageLog", "Info", "Info");
    default:
        return FText();
    }
}

FText FTokenMessage::ComposeText() const
{
    FText Result;
    bool bLeadWithSeverity = true;
    // The severity word is prefixed only when the first token is not already a severity token of
    // the same level, so messages from Create do not show it twice. Example: Create(Error, "File
    // missing") holds [Error, "File missing"] and composes to "Error File missing".
    if (MessageTokens.Num() > 0 && MessageTokens[0]->GetKind() == EMessageTokenKind::Severity)
    {
        const FMessageSeverityToken& First = static_cast<const FMessageSeverityToken&>(*MessageTokens[0]);
        bLeadWithSeverity = First.GetSeverity() != Severity;
    }
    if (bLeadWithSeverity)
    {
        Result = SeverityText(Severity);
    }

    for (const TSharedPtr<FMessageToken>& Token : MessageTokens)
    {
        // The first non-empty piece is taken as is so the result has no leading space; every later
        // token is joined with one space, even when its text is empty.
        if (Result.IsEmpty())
        {
            Result = Token->GetDisplayText();
        }
        else
        {
            Result = FText::Format(VT_LOCTEXT("Core.MessageLog", "AggregateMessageTokenFormatter", "{0} {1}"), Result,
                                   Token->GetDisplayText());
        }
    }
    return Result;
}

void FBasicMessageLog::SubmitMessage(const TSharedPtr<FTokenMessage>& Message)
{
    // Info and any value not listed stay at Log verbosity; CritError maps to Fatal.
    ELogVerbosity::Type Verbosity = ELogVerbosity::Log;
    switch (Message->GetSeverity())
    {
    case EMessageLogSeverity::CritError:
        Verbosity = ELogVerbosity::Fatal;
        break;
    case EMessageLogSeverity::Error:
        Verbosity = ELogVerbosity::Error;
        break;
    case EMessageLogSeverity::PerfWarning:
    case EMessageLogSeverity::Warning:
        Verbosity = ELogVerbosity::Warning;
        break;
    default:
        break;
    }
    DropLogLine(LogName, Verbosity, Message->ComposeText());
}

void FBasicMessageLog::SubmitMessages(const TArray<TSharedPtr<FTokenMessage>>& Messages)
{
    for (const TSharedPtr<FTokenMessage>& Message : Messages)
    {
        SubmitMessage(Message);
    }
}

void FBasicMessageLog::NewPage(const FText& Title)
{
    FTextNamedArguments Arguments;
    Arguments.Add(FString(TEXT("PageTitle")), FTextFormatArgument(Title));
    DropLogLine(LogName, ELogVerbosity::Log,
                FText::Format(VT_LOCTEXT("MessageLog", "BasicMessageLog_NewPage", "New Page: {PageTitle}"), Arguments));
}

void FBasicMessageLog::Notify(const FText& Message, int32 Severity, int32 bForce)
{
    FTextNamedArguments Arguments;
    Arguments.Add(FString(TEXT("Message")), FTextFormatArgument(Message));
    DropLogLine(LogName, ELogVerbosity::Log,
                FText::Format(VT_LOCTEXT("MessageLog", "BasicMessageLog_Notify", "Notify: {Message}"), Arguments));
}

void FBasicMessageLog::Open()
{
    DropLogLine(LogName, ELogVerbosity::Log, VT_LOCTEXT("MessageLog", "BasicMessageLog_Open", "Open Log"));
}

FMessageLog::FMessageLog(const FName& InLogName)
{
    if (BackendProvider.IsBound())
    {
        // The provider may return a null pointer; the destructor's IsValid check then drops the
        // queued messages instead of submitting them.
        Backend = BackendProvider.Execute(InLogName);
    }
    else
    {
        Backend = TSharedPtr<IMessageLogBackend>(TSharedPtr<FBasicMessageLog>(new FBasicMessageLog(InLogName)));
    }
}

FMessageLog::~FMessageLog()
{
    // Queued messages reach the back end only here, as one batch; an empty queue submits nothing.
    if (Messages.Num() > 0 && Backend.IsValid())
    {
        Backend->SubmitMessages(Messages);
        Messages.Empty();
    }
}

TSharedPtr<FTokenMessage> FMessageLog::AddMessage(EMessageLogSeverity::Type InSeverity, const FText& InText)
{
    // The same shared message is queued and returned, so tokens appended through the returned
    // pointer before the log is destroyed are part of what gets submitted.
    TSharedPtr<FTokenMessage> Message = FTokenMessage::Create(InSeverity, InText);
    Messages.Add(Message);
    return Message;
}

TSharedPtr<FTokenMessage> FMessageLog::AddError(const FText& InText)
{
    return AddMessage(EMessageLogSeverity::Error, InText);
}

TSharedPtr<FTokenMessage> FMessageLog::AddWarning(const FText& InText)
{
    return AddMessage(EMessageLogSeverity::Warning, InText);
}

TSharedPtr<FTokenMessage> FMessageLog::AddInfo(const FText& InText)
{
    return AddMessage(EMessageLogSeverity::Info, InText);
}
