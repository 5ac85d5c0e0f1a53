/*
 * Provides a per-thread COM initialisation count, a process-wide table of class creators searched
 * by CoCreateInstance, GUID formatting and length-prefixed BSTR strings. RegisterComClass adds,
 * replaces or, given a null creator, removes an entry under ClassLock. CoCreateInstance copies the
 * creator out under that lock and calls it after the lock is released. Creating an object needs
 * CoInitialize or CoInitializeEx on the calling thread first, and aggregation is refused.
 */
#include "Win32Com.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace
{
    struct FRegisteredClass
    {
        CLSID Clsid;
        Win32Compat::FComClassCreator Creator;
    };

    // Classes register from static initialisers, so the table is built on first use.
    std::mutex& ClassLock()
    {
        static std::mutex Lock;
        return Lock;
    }

    std::vector<FRegisteredClass>& Classes()
    {
        static std::vector<FRegisteredClass> Table;
        return Table;
    }

    // Per-thread counts. OleInitialize also adds one COM count, which OleUninitialize gives back.
    thread_local int GComInitCount = 0;
    thread_local int GOleInitCount = 0;

    // The header sits just before the characters, so a BSTR points at its text, and the length is
    // found by stepping back sizeof(FBstrHeader).
    struct FBstrHeader
    {
        unsigned int ByteLength;
    };
}

HRESULT CoInitialize(LPVOID Reserved)
{
    return CoInitializeEx(Reserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(LPVOID Reserved, DWORD CoInit)
{
    // The first call on a thread answers S_OK and later calls answer S_FALSE, though every call
    // counts; Reserved and CoInit are not used.
    return GComInitCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // Extra calls leave the count at zero rather than making it negative.
    if (GComInitCount > 0)
    {
        --GComInitCount;
    }
}

HRESULT CoCreateInstance(REFCLSID Clsid, IUnknown* Outer, DWORD ClassContext, REFIID Riid, LPVOID* Object)
{
    if (Object == nullptr)
    {
        return E_POINTER;
    }
    *Object = nullptr;
    if (GComInitCount == 0)
    {
        return CO_E_NOTINITIALIZED;
    }
    if (Outer != nullptr)
    {
        return CLASS_E_NOAGGREGATION;
    }
    Win32Compat::FComClassCreator Creator = nullptr;
    {
        std::lock_guard<std::mutex> Guard(ClassLock());
        for (const FRegisteredClass& Entry : Classes())
        {
            if (Entry.Clsid == Clsid)
            {
                Creator = Entry.Creator;
                break;
            }
        }
    }
    if (Creator == nullptr)
    {
        return REGDB_E_CLASSNOTREG;
    }
    // The creator runs outside ClassLock, so a creator may register classes without deadlocking.
    const HRESULT Result = Creator(Riid, Object);
    // Object is nulled on failure, so callers never see a pointer from a failed creation.
    if (FAILED(Result))
    {
        *Object = nullptr;
    }
    return Result;
}

HRESULT OleInitialize(LPVOID Reserved)
{
    const HRESULT ComResult = CoInitialize(Reserved);
    if (FAILED(ComResult))
    {
        return ComResult;
    }
    return GOleInitCount++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize()
{
    // Only an outstanding OLE count gives back the COM count that OleInitialize took.
    if (GOleInitCount > 0)
    {
        --GOleInitCount;
        CoUninitialize();
    }
}

int StringFromGUID2(REFGUID Guid, LPOLESTR Buffer, int Max)
{
    // 38 characters: two braces, 32 hex digits and four dashes. Max must also hold the terminator,
    // and the return value of 39 includes it.
    constexpr int Length = 38;
    if (Buffer == nullptr || Max < Length + 1)
    {
        return 0;
    }
    static const char Digits[] = "0123456789ABCDEF";
    int Out = 0;
    // Writes Count hex digits, most significant first; for example, 0xB2F0 with Count 4 gives
    // B2F0.
    auto PutHex = [&](unsigned long long Value, int Count)
    {
        for (int Shift = (Count - 1) * 4; Shift >= 0; Shift -= 4)
        {
            Buffer[Out++] = static_cast<WCHAR>(Digits[(Value >> Shift) & 0xF]);
        }
    };
    Buffer[Out++] = u'{';
    PutHex(Guid.Data1, 8);
    Buffer[Out++] = u'-';
    PutHex(Guid.Data2, 4);
    Buffer[Out++] = u'-';
    PutHex(Guid.Data3, 4);
    Buffer[Out++] = u'-';
    // The first two bytes of Data4 form the fourth group, and the remaining six form the last.
    PutHex(Guid.Data4[0], 2);
    PutHex(Guid.Data4[1], 2);
    Buffer[Out++] = u'-';
    for (int Index = 2; Index < 8; ++Index)
    {
        PutHex(Guid.Data4[Index], 2);
    }
    Buffer[Out++] = u'}';
    Buffer[Out++] = 0;
    return Out;
}

BSTR SysAllocString(const WCHAR* Text)
{
    if (Text == nullptr)
    {
        return nullptr;
    }
    size_t Length = 0;
    while (Text[Length] != 0)
    {
        ++Length;
    }
    // One block holds the header, the text and its terminator; ByteLength leaves out the
    // terminator. For "ab", ByteLength is 2 * sizeof(WCHAR), and SysStringLen divides it back to
    // 2.
    char* Block = static_cast<char*>(::operator new(sizeof(FBstrHeader) + (Length + 1) * sizeof(WCHAR)));
    reinterpret_cast<FBstrHeader*>(Block)->ByteLength = static_cast<unsigned int>(Length * sizeof(WCHAR));
    WCHAR* Chars = reinterpret_cast<WCHAR*>(Block + sizeof(FBstrHeader));
    std::memcpy(Chars, Text, (Length + 1) * sizeof(WCHAR));
    return Chars;
}

// Takes only pointers made by SysAllocString, since it frees from the header before the text.
void SysFreeString(BSTR Text)
{
    if (Text != nullptr)
    {
        ::operator delete(reinterpret_cast<char*>(Text) - sizeof(FBstrHeader));
    }
}

unsigned int SysStringLen(BSTR Text)
{
    if (Text == nullptr)
    {
        return 0;
    }
    return reinterpret_cast<const FBstrHeader*>(reinterpret_cast<const char*>(Text) - sizeof(FBstrHeader))->ByteLength / sizeof(WCHAR);
}

namespace Win32Compat
{
    // Entries are unique per CLSID: a match is replaced, or removed when Creator is null. A null
    // creator for an unknown CLSID changes nothing.
    void RegisterComClass(REFCLSID Clsid, FComClassCreator Creator)
    {
        std::lock_guard<std::mutex> Guard(ClassLock());
        std::vector<FRegisteredClass>& Table = Classes();
        for (size_t Index = 0; Index < Table.size(); ++Index)
        {
            if (Table[Index].Clsid == Clsid)
            {
                if (Creator == nullptr)
                {
                    Table.erase(Table.begin() + static_cast<std::ptrdiff_t>(Index));
                }
                else
                {
                    Table[Index].Creator = Creator;
                }
                return;
            }
        }
        if (Creator != nullptr)
        {
            Table.push_back({ Clsid, Creator });
        }
    }

    // The count of the calling thread only.
    int GetComInitCount()
    {
        return GComInitCount;
    }
}
