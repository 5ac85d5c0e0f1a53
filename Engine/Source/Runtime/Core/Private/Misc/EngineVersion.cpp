/*
 * Holds an engine version as major, minor and patch numbers plus a changelist and a branch, and
 * turns it into text or compares two versions. SelectNewest finds which of two versions is newer
 * and which part decided it, and IsCompatible builds on that result.
 */
#include "Misc/EngineVersion.h"

const FEngineVersion GCurrentEngineVersion(4, 7, 3, 2479750, TEXT("++depot+VT4-Releases+4.7"));

FEngineVersion::FEngineVersion(uint16 InMajor, uint16 InMinor, uint16 InPatch, uint32 InChangelist, const FString& InBranch)
{
    Assign(InMajor, InMinor, InPatch, InChangelist, InBranch);
}

void FEngineVersion::Assign(uint16 InMajor, uint16 InMinor, uint16 InPatch, uint32 InChangelist, const FString& InBranch)
{
    Major = InMajor;
    Minor = InMinor;
    Patch = InPatch;
    Changelist = InChangelist;
    Branch = InBranch;
}

// Each part up to LastPart is appended, with the enum taken as ordered Major, Minor, Patch,
// Changelist, Branch. For 4.7.3 with LastPart Patch the text is "4.7.3", and Branch adds "+" and
// the branch only when the branch is not empty.
FString FEngineVersion::ToString(EEngineVersionPart::Type LastPart) const
{
    FString Result = FString::Printf(TEXT("%u"), uint32(Major));
    if (LastPart >= EEngineVersionPart::Minor)
    {
        Result += FString::Printf(TEXT(".%u"), uint32(Minor));
    }
    if (LastPart >= EEngineVersionPart::Patch)
    {
        Result += FString::Printf(TEXT(".%u"), uint32(Patch));
    }
    if (LastPart >= EEngineVersionPart::Changelist)
    {
        Result += FString::Printf(TEXT("-%u"), ChangelistNumber());
    }
    if (LastPart >= EEngineVersionPart::Branch && !Branch.IsEmpty())
    {
        Result += FString::Printf(TEXT("+%s"), *Branch);
    }
    return Result;
}

ENewerVersion FEngineVersion::SelectNewest(const FEngineVersion& First, const FEngineVersion& Second,
    EEngineVersionPart::Type* OutDecidingPart)
{
    EEngineVersionPart::Type LocalPart = EEngineVersionPart::Major;
    // Binds to the caller's slot when one is given and to a local otherwise, so later writes need
    // no null test; on Same it keeps its earlier value.
    EEngineVersionPart::Type& DecidingPart = OutDecidingPart ? *OutDecidingPart : LocalPart;

    const uint32 FirstNumbers[] = {First.Major, First.Minor, First.Patch};
    const uint32 SecondNumbers[] = {Second.Major, Second.Minor, Second.Patch};
    const EEngineVersionPart::Type Parts[] = {EEngineVersionPart::Major, EEngineVersionPart::Minor, EEngineVersionPart::Patch};
    // Compares major, minor and patch in that order and stops at the first that differs: 4.7.3
    // against 4.8.0 sets Minor and returns Second.
    for (int32 Index = 0; Index < 3; ++Index)
    {
        if (FirstNumbers[Index] != SecondNumbers[Index])
        {
            DecidingPart = Parts[Index];
            return FirstNumbers[Index] > SecondNumbers[Index] ? ENewerVersion::First : ENewerVersion::Second;
        }
    }
    // Changelists of a licensee build and of an engine build count from different bases.
    if (First.IsLicenseeVersion() == Second.IsLicenseeVersion() && First.ChangelistNumber() != Second.ChangelistNumber())
    {
        DecidingPart = EEngineVersionPart::Changelist;
        return First.ChangelistNumber() > Second.ChangelistNumber() ? ENewerVersion::First : ENewerVersion::Second;
    }
    // Also reached when the two licensee kinds differ, whatever the changelists are.
    return ENewerVersion::Same;
}

bool FEngineVersion::IsCompatible(const FEngineVersion& Other) const
{
    if (!HasChangelist() || !Other.HasChangelist())
    {
        return true;
    }
    EEngineVersionPart::Type DecidingPart = EEngineVersionPart::Major;
    const ENewerVersion Newest = SelectNewest(*this, Other, &DecidingPart);
    if (Newest != ENewerVersion::Second)
    {
        return true;
    }
    // Only an Other that is newer by major or minor is incompatible: against 4.7.3, 4.7.5 is
    // decided by Patch and passes, while 4.8.0 is decided by Minor and fails.
    return DecidingPart != EEngineVersionPart::Major && DecidingPart != EEngineVersionPart::Minor;
}
