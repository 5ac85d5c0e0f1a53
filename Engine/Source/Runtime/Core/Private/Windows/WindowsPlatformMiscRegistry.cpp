/*
 * Reads and writes string values in the Windows registry and finds the link-layer address of a
 * network adapter. Stored values live under the current user's Software key, at a path built from
 * a store id and a section name; ReadStoredValue and SetStoredValue share that path builder, so a
 * written value is read back from the same key. Registry reads try the 32-bit view first and then
 * the 64-bit view. The adapter address comes from the interface list that getifaddrs returns.
 */
#include "Windows/WindowsPlatformMisc.h"

#include "Containers/String.h"
#include "Logging/LogMacros.h"
#include "Win32Registry.h"

#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

VT_DEFINE_LOG_CATEGORY_STATIC(LogWindows, Log, VeryVerbose)

namespace
{
    // Opens the key in the given view, asks for the value's size, then reads its bytes and copies
    // them out as characters; returns false when the key cannot be opened, a query fails or the
    // value is empty.
    bool ReadRegistryStringInView(HKEY RootKey, const TCHAR* SubKey, const TCHAR* ValueName, REGSAM View, FString& OutValue)
    {
        HKEY Key = nullptr;
        if (RegOpenKeyExW(RootKey, SubKey, 0, KEY_READ | View, &Key) != static_cast<LONG>(ERROR_SUCCESS))
        {
            return false;
        }
        bool bRead = false;
        DWORD Size = 0;
        // The first query passes no buffer and returns only the byte size; a zero size counts as
        // not read.
        if (RegQueryValueExW(Key, ValueName, nullptr, nullptr, nullptr, &Size) == static_cast<LONG>(ERROR_SUCCESS) && Size > 0)
        {
            TArray<uint8> Bytes;
            Bytes.AddZeroed(static_cast<int32>(Size));
            if (RegQueryValueExW(Key, ValueName, nullptr, nullptr, Bytes.GetData(), &Size) == static_cast<LONG>(ERROR_SUCCESS))
            {
                // The value's characters up to its first zero or its end.
                const int32 Units = static_cast<int32>(Size / sizeof(TCHAR));
                FString Text;
                // Units is the byte size divided by the character size, so a trailing odd byte is
                // dropped; 11 bytes with two-byte characters give 5 units.
                for (int32 Index = 0; Index < Units; ++Index)
                {
                    TCHAR Unit;
                    std::memcpy(&Unit, Bytes.GetData() + Index * sizeof(TCHAR), sizeof(TCHAR));
                    if (Unit == 0)
                    {
                        break;
                    }
                    Text.AppendChar(Unit);
                }
                OutValue = Text;
                bRead = true;
            }
        }
        // Reached on every path after a successful open, so the key is always closed.
        RegCloseKey(Key);
        return bRead;
    }

    // Joins Software, the store id and the section, adding a separator only where the path does
    // not already end in one, then turns each forward slash into a backslash; store "A/" with
    // section "C" gives Software\A\C, and store "A/B" with section "C" gives Software\A\B\C.
    FString StoredValueKeyPath(const FString& StoreId, const FString& SectionName)
    {
        FString Path = TEXT("Software");
        for (const FString* Part : { &StoreId, &SectionName })
        {
            if (!Path.EndsWith(TEXT("/")) && !Path.EndsWith(TEXT("\\")))
            {
                Path += TEXT("/");
            }
            Path += *Part;
        }
        Path.ReplaceInline(TEXT("/"), TEXT("\\"));
        return Path;
    }
}

bool FWindowsPlatformMisc::ReadRegistryString(HKEY__* RootKey, const TCHAR* SubKey, const TCHAR* ValueName, FString& OutValue)
{
    // The 64-bit view is read only when the 32-bit read fails, so a value present in both views
    // comes from the 32-bit one.
    return ReadRegistryStringInView(RootKey, SubKey, ValueName, KEY_WOW64_32KEY, OutValue)
        || ReadRegistryStringInView(RootKey, SubKey, ValueName, KEY_WOW64_64KEY, OutValue);
}

bool FWindowsPlatformMisc::ReadStoredValue(const FString& StoreId, const FString& SectionName, const FString& KeyName, FString& OutValue)
{
    return ReadRegistryString(HKEY_CURRENT_USER, *StoredValueKeyPath(StoreId, SectionName), *KeyName, OutValue);
}

bool FWindowsPlatformMisc::SetStoredValue(const FString& StoreId, const FString& SectionName, const FString& KeyName, const FString& Value)
{
    const FString KeyPath = StoredValueKeyPath(StoreId, SectionName);
    HKEY Key = nullptr;
    // Creates the key path, or opens it if it already exists, with write access.
    LONG Result = RegCreateKeyExW(HKEY_CURRENT_USER, *KeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &Key, nullptr);
    if (Result == static_cast<LONG>(ERROR_SUCCESS))
    {
        // REG_SZ with its terminating zero.
        const DWORD ByteCount = static_cast<DWORD>((Value.Len() + 1) * sizeof(TCHAR));
        Result = RegSetValueExW(Key, *KeyName, 0, REG_SZ, reinterpret_cast<const BYTE*>(*Value), ByteCount);
        RegCloseKey(Key);
    }
    // Result holds either the create failure or the set failure; both are logged the same way,
    // with the system text for that code.
    if (Result != static_cast<LONG>(ERROR_SUCCESS))
    {
        TCHAR ErrorText[1024];
        GetSystemErrorText(ErrorText, 1024, Result);
        VT_LOG(LogWindows, Error, TEXT("FWindowsPlatformMisc::SetStoredValue: ERROR: Could not store value for '%s'. Error Code %u: %s"),
            *KeyName, static_cast<uint32>(Result), ErrorText);
        return false;
    }
    return true;
}

// Returns the link-layer address of the first non-loopback packet entry whose address is non-empty
// and not all zero, in list order; the array is empty when the list cannot be read or no entry
// qualifies.
TArray<uint8> FWindowsPlatformMisc::GetFirstAdapterMacAddress()
{
    TArray<uint8> Result;
    ifaddrs* Addresses = nullptr;
    if (getifaddrs(&Addresses) != 0)
    {
        return Result;
    }
    for (const ifaddrs* Entry = Addresses; Entry; Entry = Entry->ifa_next)
    {
        // Only AF_PACKET entries carry a sockaddr_ll hardware address; entries with no address and
        // loopback interfaces are skipped.
        if (!Entry->ifa_addr || Entry->ifa_addr->sa_family != AF_PACKET || (Entry->ifa_flags & IFF_LOOPBACK))
        {
            continue;
        }
        const sockaddr_ll* Link = reinterpret_cast<const sockaddr_ll*>(Entry->ifa_addr);
        bool bAllZero = true;
        for (int32 Index = 0; Index < Link->sll_halen; ++Index)
        {
            bAllZero = bAllZero && Link->sll_addr[Index] == 0;
        }
        if (Link->sll_halen > 0 && !bAllZero)
        {
            for (int32 Index = 0; Index < Link->sll_halen; ++Index)
            {
                Result.Add(Link->sll_addr[Index]);
            }
            break;
        }
    }
    // Reached after the loop ends or breaks, so the list getifaddrs returned is freed on every
    // path that obtained one.
    freeifaddrs(Addresses);
    return Result;
}
