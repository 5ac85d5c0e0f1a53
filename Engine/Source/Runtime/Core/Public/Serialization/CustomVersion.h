// Custom versions: modules version their own data formats by GUID key.
//
// The registry holds the version of every format the running program writes; it is filled
// by FNamedVersionRegistration objects during static construction and emptied again during
// static destruction, so it needs no lock. An archive keeps its own FNamedVersionSet:
// loading archives start from a copy of the registry (or the set stored in a package),
// saving archives record the formats they declare.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Misc/Guid.h"
#include "Serialization/Archive.h"

// The key that stands for "no custom version": always answers version 0.
inline constexpr FGuid UnusedCustomVersionKey(0, 0, 0, 0xF99D40C1u);

struct FNamedVersion
{
    FGuid Key;
    int32 Version = 0;
    FString FriendlyName;
    // Live registrations of the key; meaningful only in the registry.
    int32 RegistrationCount = 0;

    FNamedVersion() = default;
    FNamedVersion(const FGuid& InKey, int32 InVersion, const FString& InFriendlyName, int32 InCount = 1)
        : Key(InKey), Version(InVersion), FriendlyName(InFriendlyName), RegistrationCount(InCount)
    {
    }

    // Key, version and friendly name; the registration count is not stored.
    friend FArchive& operator<<(FArchive& Ar, FNamedVersion& Value);
};

class FNamedVersionSet
{
public:
    FNamedVersionSet() = default;
    FNamedVersionSet(const FNamedVersionSet& Other);
    FNamedVersionSet& operator=(const FNamedVersionSet& Other);

    // The entry of Key, or null; the unused key gives the process-wide unused entry.
    const FNamedVersion* GetVersion(const FGuid& Key) const;
    // Updates the entry of Key or appends one with count 1; the unused key is ignored.
    void SetVersion(const FGuid& Key, int32 Version, const FString& FriendlyName);
    void Empty() { Versions.Empty(); }

    FORCEINLINE const TArray<FNamedVersion>& GetAllVersions() const { return Versions; }
    FORCEINLINE int32 Num() const { return Versions.Num(); }

    // Current format: int32 count, then key, version and friendly name per entry.
    // Legacy format (load only): int32 count, then uint32 tag and int32 version per entry.
    // Saving always writes the current format.
    void Serialize(FArchive& Ar, bool bLegacyFormat = false);

    // The entry that answers every query for the unused key.
    static const FNamedVersion& GetUnusedVersion();

private:
    friend class FNamedVersionRegistry;
    friend class FNamedVersionRegistration;

    FNamedVersion* FindMutable(const FGuid& Key);

    TArray<FNamedVersion> Versions;
};

// The versions the running program writes.
class FNamedVersionRegistry
{
public:
    static const FNamedVersionSet& GetAll();
    // The registered entry of Key, or null; the unused key gives the unused entry.
    static const FNamedVersion* Find(const FGuid& Key);

private:
    friend class FNamedVersionRegistration;
    static FNamedVersionSet& GetMutable();
};

// A static object per registering module: registers the key on construction and releases
// it on destruction. Registering a key again raises its count and replaces its version and
// friendly name; the entry leaves the registry when its last registration goes.
class FNamedVersionRegistration
{
public:
    FNamedVersionRegistration(const FGuid& InKey, int32 Version, const TCHAR* FriendlyName);
    ~FNamedVersionRegistration();
    FNamedVersionRegistration(const FNamedVersionRegistration&) = delete;
    FNamedVersionRegistration& operator=(const FNamedVersionRegistration&) = delete;

private:
    FGuid Key;
};
