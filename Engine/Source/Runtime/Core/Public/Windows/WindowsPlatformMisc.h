#pragma once

#include "GenericPlatform/GenericPlatformMisc.h"
#include "Containers/Array.h"

struct HKEY__;

struct FWindowsPlatformMisc : public FGenericPlatformMisc
{
    // The debugger output of this platform is standard error.
    static void WriteToDebugger(const TCHAR* Text);
    // Physical processor cores, or logical processors with "usehyperthreading"; at least 1.
    // Counted on first use and kept.
    static int32 NumberOfCores();
    // The system's text for an error code (the last error when Code is 0), cut at its first
    // line break, in Buffer of BufferCount characters; empty when the system has none.
    // Returns Buffer.
    static const TCHAR* GetSystemErrorText(TCHAR* Buffer, int32 BufferCount, int32 Code);

    // Reads a string value (ValueName null: the key's default value) of a registry key below
    // a root key, trying the 32-bit view and then the 64-bit one. The text stops at its first
    // zero character. False when neither view yields the value.
    static bool ReadRegistryString(HKEY__* RootKey, const TCHAR* SubKey, const TCHAR* ValueName, FString& OutValue);
    // Values stored per company (StoreId) and section, under the current user's
    // "Software\<StoreId>\<Section>" key; '/' in StoreId or Section nests keys.
    static bool ReadStoredValue(const FString& StoreId, const FString& SectionName, const FString& KeyName, FString& OutValue);
    // Logs the system's error text and answers false when the value cannot be written.
    static bool SetStoredValue(const FString& StoreId, const FString& SectionName, const FString& KeyName, const FString& Value);
    // The hardware address of the first network adapter that has one (loopback skipped);
    // empty when there is none.
    static TArray<uint8> GetFirstAdapterMacAddress();
};
