// The Win32 registry functions the engine calls, kept in one key/value file of our own.
//
// The file is "Registry.txt" under the user's config folder: $VT_USER_ROOT when set (tests
// and CI re-root every user folder with it), else $XDG_CONFIG_HOME, else ~/.config. Every
// call reads the file afresh and every change rewrites it through a temporary file and a
// rename, under one process-wide lock, so a crash never leaves half a file behind.
//
// As on Windows, key paths and value names ignore letter case; the 32-bit and 64-bit views
// are one and the same store.
#pragma once

#include "Win32Kernel.h"
#include "Win32File.h"

struct HKEY__;
typedef HKEY__* HKEY;
typedef HKEY*   PHKEY;
typedef DWORD   REGSAM;
typedef BYTE*   LPBYTE;
typedef const BYTE* LPCBYTE;
typedef WCHAR*  LPWSTR;

#define HKEY_CLASSES_ROOT  (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER  (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))

constexpr REGSAM KEY_QUERY_VALUE   = 0x0001;
constexpr REGSAM KEY_SET_VALUE     = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_WOW64_64KEY   = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY   = 0x0200;
constexpr REGSAM KEY_READ          = 0x20019;
constexpr REGSAM KEY_WRITE         = 0x20006;

constexpr DWORD REG_NONE   = 0;
constexpr DWORD REG_SZ     = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD  = 4;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY     = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr DWORD ERROR_MORE_DATA = 234;

// Opens an existing key below an open or predefined key; ERROR_FILE_NOT_FOUND when absent.
LONG RegOpenKeyExW(HKEY Key, LPCWSTR SubKey, DWORD Options, REGSAM Desired, PHKEY Result);
// Opens the key, creating it and every missing parent first.
LONG RegCreateKeyExW(HKEY Key, LPCWSTR SubKey, DWORD Reserved, LPWSTR Class, DWORD Options, REGSAM Desired,
    LPSECURITY_ATTRIBUTES SecurityAttributes, PHKEY Result, LPDWORD Disposition);
// Null or empty Name is the key's default value. With Data null only Type and the size in
// *DataSize are reported; a buffer too small gives ERROR_MORE_DATA and the needed size.
LONG RegQueryValueExW(HKEY Key, LPCWSTR Name, LPDWORD Reserved, LPDWORD Type, LPBYTE Data, LPDWORD DataSize);
LONG RegSetValueExW(HKEY Key, LPCWSTR Name, DWORD Reserved, DWORD Type, LPCBYTE Data, DWORD DataSize);
LONG RegDeleteValueW(HKEY Key, LPCWSTR Name);
LONG RegCloseKey(HKEY Key);

constexpr DWORD ERROR_NO_MORE_ITEMS = 259;

// Reads the value at Index of the key (in the order the values were set): its name into
// Name (*NameSize characters with the terminator in, characters without it out), its type
// and its data (as RegQueryValueExW). ERROR_NO_MORE_ITEMS past the last value,
// ERROR_MORE_DATA when the name or the data do not fit.
LONG RegEnumValueW(HKEY Key, DWORD Index, LPWSTR Name, LPDWORD NameSize, LPDWORD Reserved, LPDWORD Type, LPBYTE Data,
    LPDWORD DataSize);
