// How a text was made, so that it can be made again.
//
// A provenance is shared by every copy of its text and never copied. It records the
// registry revision it was built at; once translations are reloaded (the revision rises)
// a stale provenance rebuilds the shared display string in place on the next read.
// Localized and plain-string texts keep only their source: the registry rewrites their
// strings itself, so they are never stale.
#pragma once

#include "CoreTypes.h"
#include "Internationalization/Text.h"

class FTextProvenance
{
public:
    FTextProvenance();
    virtual ~FTextProvenance() = default;

    // The text built again; with bInvariant, from source strings and invariant data.
    virtual FText MakeText(bool bInvariant) const = 0;
    virtual bool IsStale() const;
    // The untranslated source string, or null when this kind keeps none.
    virtual FTextDisplayStringRef GetSourceStringRef() const { return FTextDisplayStringRef(); }

    // Records the current revision and, when stale, rewrites DisplayString in place.
    void Refresh(FString& DisplayString);

    int32 GetLocRevision() const { return LocRevision; }

protected:
    int32 LocRevision;
};

class FTextProvenance_Source final : public FTextProvenance
{
public:
    explicit FTextProvenance_Source(FTextDisplayStringRef InUntranslatedString)
        : UntranslatedString(std::move(InUntranslatedString))
    {
    }

    FText MakeText(bool bInvariant) const override;
    bool IsStale() const override { return false; }
    FTextDisplayStringRef GetSourceStringRef() const override { return UntranslatedString; }

private:
    FTextDisplayStringRef UntranslatedString;   // may be null
};

class FTextProvenance_NamedFormat final : public FTextProvenance
{
public:
    FTextProvenance_NamedFormat(const FText& InPattern, const FTextNamedArguments& InArguments)
        : Pattern(InPattern), Arguments(InArguments)
    {
    }
    FText MakeText(bool bInvariant) const override;

private:
    FText Pattern;
    FTextNamedArguments Arguments;
};

class FTextProvenance_OrderedFormat final : public FTextProvenance
{
public:
    FTextProvenance_OrderedFormat(const FText& InPattern, const FTextOrderedArguments& InArguments)
        : Pattern(InPattern), Arguments(InArguments)
    {
    }
    FText MakeText(bool bInvariant) const override;

private:
    FText Pattern;
    FTextOrderedArguments Arguments;
};

class FTextProvenance_ArgumentListFormat final : public FTextProvenance
{
public:
    FTextProvenance_ArgumentListFormat(const FText& InPattern, const TArray<FFormatTextArgument>& InArguments)
        : Pattern(InPattern), Arguments(InArguments)
    {
    }
    FText MakeText(bool bInvariant) const override;

private:
    FText Pattern;
    TArray<FFormatTextArgument> Arguments;
};
