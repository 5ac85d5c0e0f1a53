/*
 * Keeps FNamedVersion entries keyed by FGuid in FNamedVersionSet, plus one process-wide set
 * reached through FNamedVersionRegistry. FNamedVersionRegistration objects add or count up an
 * entry when built and count it down, then remove it, when destroyed. A set serializes as an int32
 * count followed by the entries, in the current or legacy layout, and loading checks the count
 * against the bytes left. UnusedCustomVersionKey is answered by a fixed entry and is never stored.
 */
#include "Serialization/CustomVersion.h"

#include "Logging/LogMacros.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogCustomVersion, Log, VeryVerbose)

namespace
{
    // Smallest stored entry: key, version and an empty friendly name (current format), or
    // tag and version (legacy format).
    constexpr int64 MinCurrentEntryBytes = 16 + 4 + 4;
    constexpr int64 MinLegacyEntryBytes = 4 + 4;
    // Room reserved up front when the archive cannot say how much it holds.
    constexpr int32 MaxBlindReserve = 1024;
}

FArchive& operator<<(FArchive& Ar, FNamedVersion& Value)
{
    // Field order is the stored format.
    Ar << Value.Key << Value.Version << Value.FriendlyName;
    return Ar;
}

FNamedVersionSet::FNamedVersionSet(const FNamedVersionSet& Other)
{
    *this = Other;
}

FNamedVersionSet& FNamedVersionSet::operator=(const FNamedVersionSet& Other)
{
    if (this != &Other)
    {
        Versions.Empty(Other.Versions.Num());
        for (const FNamedVersion& Entry : Other.Versions)
        {
            Versions.Add(Entry);
        }
    }
    return *this;
}

const FNamedVersion& FNamedVersionSet::GetUnusedVersion()
{
    // Built on first use and shared by every lookup of the unused key.
    static const FNamedVersion Unused(UnusedCustomVersionKey, 0, FString(TEXT("Unused custom version")), 1);
    return Unused;
}

FNamedVersion* FNamedVersionSet::FindMutable(const FGuid& Key)
{
    // Linear search that returns the first matching key.
    for (FNamedVersion& Entry : Versions)
    {
        if (Entry.Key == Key)
        {
            return &Entry;
        }
    }
    return nullptr;
}

const FNamedVersion* FNamedVersionSet::GetVersion(const FGuid& Key) const
{
    if (Key == UnusedCustomVersionKey)
    {
        return &GetUnusedVersion();
    }
    return const_cast<FNamedVersionSet*>(this)->FindMutable(Key);
}

void FNamedVersionSet::SetVersion(const FGuid& Key, int32 Version, const FString& FriendlyName)
{
    if (Key == UnusedCustomVersionKey)
    {
        return;
    }
    // An existing key is updated in place and keeps its position.
    if (FNamedVersion* Existing = FindMutable(Key))
    {
        Existing->Version = Version;
        Existing->FriendlyName = FriendlyName;
        return;
    }
    Versions.Emplace(Key, Version, FriendlyName, 1);
}

void FNamedVersionSet::Serialize(FArchive& Ar, bool bLegacyFormat)
{
    if (!Ar.IsLoading())
    {
        int32 Count = Versions.Num();
        Ar << Count;
        Ar.CountMemory(Versions.GetAllocatedSize(), Versions.GetAllocatedSize());
        for (FNamedVersion& Entry : Versions)
        {
            Ar << Entry;
        }
        return;
    }

    int32 Count = 0;
    Ar << Count;
    if (Ar.HasError())
    {
        return;
    }
    // A negative value means the archive cannot tell its size.
    const int64 Remaining = Ar.GetRemainingBytes();
    const int64 MinEntryBytes = bLegacyFormat ? MinLegacyEntryBytes : MinCurrentEntryBytes;
    // With the current layout, Count 100 needs at least 2400 bytes, so 1000 remaining bytes fails.
    if (Count < 0 || (Remaining >= 0 && int64(Count) * MinEntryBytes > Remaining))
    {
        VT_LOG(LogCustomVersion, Warning, TEXT("%s: bad custom version count %d"), *Ar.GetDebugName(), Count);
        Ar.SetError();
        return;
    }

    // A count checked against a known size is reserved in full; with an unknown size, Count
    // 1000000 reserves only 1024.
    const int32 Reserve = Remaining >= 0 || Count <= MaxBlindReserve ? Count : MaxBlindReserve;
    if (bLegacyFormat)
    {
        // The legacy layout appends to the existing entries, while the current one replaces them.
        Versions.Reserve(Versions.Num() + Reserve);
    }
    else
    {
        Versions.Empty(Reserve);
    }
    Ar.CountMemory(Versions.GetAllocatedSize(), Versions.GetAllocatedSize());

    // Stops at the first error, keeping the entries already read.
    for (int32 Index = 0; Index < Count && !Ar.HasError(); ++Index)
    {
        if (bLegacyFormat)
        {
            uint32 Tag = 0;
            int32 Version = 0;
            Ar << Tag << Version;
            if (!Ar.HasError())
            {
                // The legacy tag fills the last FGuid part, with the other three parts zero.
                Versions.Emplace(FGuid(0, 0, 0, Tag), Version, FString::Printf(TEXT("Old enum-based tag: %u"), Tag), 1);
            }
        }
        else
        {
            FNamedVersion Entry;
            Ar << Entry;
            if (!Ar.HasError())
            {
                Versions.Add(static_cast<FNamedVersion&&>(Entry));
            }
        }
    }
}

FNamedVersionSet& FNamedVersionRegistry::GetMutable()
{
    // Built by the first registration, destroyed at exit after the registrations made
    // before it was complete.
    static FNamedVersionSet Registry;
    return Registry;
}

const FNamedVersionSet& FNamedVersionRegistry::GetAll()
{
    return GetMutable();
}

const FNamedVersion* FNamedVersionRegistry::Find(const FGuid& Key)
{
    return GetMutable().GetVersion(Key);
}

FNamedVersionRegistration::FNamedVersionRegistration(const FGuid& InKey, int32 Version, const TCHAR* FriendlyName)
    : Key(InKey)
{
    FNamedVersionSet& Registry = FNamedVersionRegistry::GetMutable();
    // Registering a key again raises its count, and the latest version and name win.
    if (FNamedVersion* Existing = Registry.FindMutable(Key))
    {
        ++Existing->RegistrationCount;
        Existing->Version = Version;
        Existing->FriendlyName = FriendlyName;
        return;
    }
    Registry.Versions.Emplace(Key, Version, FString(FriendlyName), 1);
}

FNamedVersionRegistration::~FNamedVersionRegistration()
{
    FNamedVersionSet& Registry = FNamedVersionRegistry::GetMutable();
    for (int32 Index = 0; Index < Registry.Versions.Num(); ++Index)
    {
        FNamedVersion& Entry = Registry.Versions[Index];
        if (Entry.Key == Key)
        {
            // Two registrations of one key give a count of 2; the first destructor leaves 1 and
            // the second removes the entry.
            if (--Entry.RegistrationCount == 0)
            {
                Registry.Versions.RemoveAt(Index);
            }
            return;
        }
    }
}
