/*
 * Turns a descriptor file on disk into a JSON object and builds localized failure texts for
 * descriptor readers; every text is created in the namespace the caller passes, so one set of keys
 * serves project and plugin descriptors.
 */
#include "DescriptorFile.h"

#include "Json.h"
#include "Misc/FileContents.h"

// The apostrophes around arguments are doubled so that the formatter prints them and
// still fills the argument between them.
TSharedPtr<FJsonRecord> LoadDescriptorRecord(const FString& FileName, const TCHAR* TextNamespace, FText& OutFailReason)
{
    FString Contents;
    // On a load failure the function returns before any parsing is attempted.
    if (!FFileContents::LoadString(Contents, *FileName))
    {
        OutFailReason = FText::Format(FText::CreateLocalizedText(TEXT("Failed to open descriptor file ''{0}''"),
                                          TextNamespace, TEXT("FailedToLoadDescriptorFile")),
            FText::FromString(FileName));
        return TSharedPtr<FJsonRecord>();
    }
    auto Reader = FJsonStringPullReader::Create(Contents);
    TSharedPtr<FJsonRecord> Record;
    // A parse that reports success but yields no object is also treated as a failure; the reader's
    // own error message fills the text.
    if (!FJsonTreeBuilder::ReadObject(Reader, Record) || !Record.IsValid())
    {
        OutFailReason = FText::Format(
            FText::CreateLocalizedText(TEXT("Failed to read file. {0}"), TextNamespace, TEXT("FailedToReadDescriptorFile")),
            FText::FromString(Reader->GetErrorMessage()));
        return TSharedPtr<FJsonRecord>();
    }
    return Record;
}

// Version comes from the caller but the upper bound in the message is the constant 3; for example
// Version 5 gives "newer version (5) ... (max version: 3)".
FText DescriptorVersionTooLargeText(const TCHAR* TextNamespace, int32 Version)
{
    return FText::Format(
        FText::CreateLocalizedText(
            TEXT("File appears to be in a newer version ({0}) of the file format that we can load (max version: {1})."),
            TextNamespace, TEXT("ProjectFileVersionTooLarge")),
        FText::FromString(FString::Printf(TEXT("%d"), Version)), FText::FromString(FString::Printf(TEXT("%d"), 3)));
}

// No argument is filled in, so the text is returned without a formatting step.
FText DescriptorInvalidVersionText(const TCHAR* TextNamespace)
{
    return FText::CreateLocalizedText(
        TEXT("File does not have a valid 'FileVersion' number."), TextNamespace, TEXT("InvalidProjectFileVersion"));
}
