// The engine's version record and the version of the running engine.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

namespace EEngineVersionPart
{
    enum Type : uint8
    {
        Major = 0,
        Minor = 1,
        Patch = 2,
        Changelist = 3,
        Branch = 4,
    };
}

enum class ENewerVersion : uint8
{
    Same = 0,
    First = 1,
    Second = 2,
};

struct FEngineVersion
{
    // The top bit of Changelist marks a licensee build.
    static constexpr uint32 LicenseeBit = 0x80000000u;

    uint16 Major = 0;
    uint16 Minor = 0;
    uint16 Patch = 0;
    uint32 Changelist = 0;
    FString Branch;

    FEngineVersion() = default;
    FEngineVersion(uint16 InMajor, uint16 InMinor, uint16 InPatch, uint32 InChangelist, const FString& InBranch);

    void Assign(uint16 InMajor, uint16 InMinor, uint16 InPatch, uint32 InChangelist, const FString& InBranch);

    // The changelist without the licensee bit.
    uint32 ChangelistNumber() const { return Changelist & ~LicenseeBit; }
    bool IsLicenseeVersion() const { return (Changelist & LicenseeBit) != 0; }
    bool HasChangelist() const { return ChangelistNumber() != 0; }

    // "Major.Minor.Patch-Changelist+Branch" up to LastPart; an empty branch adds nothing.
    FString ToString(EEngineVersionPart::Type LastPart = EEngineVersionPart::Branch) const;

    // Which of the two is newer, comparing major, minor and patch, then the changelists when
    // both carry the same licensee bit. OutDecidingPart is written only when they differ.
    static ENewerVersion SelectNewest(const FEngineVersion& First, const FEngineVersion& Second,
        EEngineVersionPart::Type* OutDecidingPart = nullptr);

    // Whether data written by Other can be used by this version: always when either has no
    // changelist; otherwise unless Other is newer in its major or minor number.
    bool IsCompatible(const FEngineVersion& Other) const;
};

// The version of the running engine; never changed after static initialisation.
extern const FEngineVersion GCurrentEngineVersion;
