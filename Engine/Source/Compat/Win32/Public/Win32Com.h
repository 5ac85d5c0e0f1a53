// The COM base the engine's Windows layer calls, over Linux: IUnknown, interface and class
// identifiers, per-thread initialisation and object creation.
//
// There is no system class registry. A compat layer that provides a creatable class
// (text services, the taskbar list, ...) registers a creator for its class identifier with
// Win32Compat::RegisterComClass, normally from a static initialiser; CoCreateInstance of any
// other class answers REGDB_E_CLASSNOTREG, as on a machine where that component is missing.
#pragma once

#include "Win32Guid.h"

typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef WCHAR* LPOLESTR;
typedef WCHAR* BSTR;

#ifndef STDMETHODCALLTYPE
#define STDMETHODCALLTYPE
#endif

constexpr HRESULT S_FALSE                = 1;
constexpr HRESULT E_NOTIMPL              = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE          = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER              = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_UNEXPECTED           = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY          = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_ACCESSDENIED         = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT CLASS_E_NOAGGREGATION  = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT REGDB_E_CLASSNOTREG    = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED    = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT RPC_E_CHANGED_MODE     = static_cast<HRESULT>(0x80010106u);

constexpr bool SUCCEEDED(HRESULT Result) { return Result >= 0; }
constexpr bool FAILED(HRESULT Result) { return Result < 0; }

inline bool operator==(const GUID& A, const GUID& B)
{
    if (A.Data1 != B.Data1 || A.Data2 != B.Data2 || A.Data3 != B.Data3)
    {
        return false;
    }
    for (int Index = 0; Index < 8; ++Index)
    {
        if (A.Data4[Index] != B.Data4[Index])
        {
            return false;
        }
    }
    return true;
}
inline bool operator!=(const GUID& A, const GUID& B) { return !(A == B); }
inline bool IsEqualGUID(REFGUID A, REFGUID B) { return A == B; }
inline bool IsEqualIID(REFIID A, REFIID B) { return A == B; }

// {00000000-0000-0000-C000-000000000046}
constexpr IID IID_IUnknown = { 0x00000000, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };

struct IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    // Objects are destroyed through Release, never through a base pointer.
    ~IUnknown() = default;
};

// Class contexts of CoCreateInstance; every registered class is in-process.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_ALL           = 0x17;

constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_MULTITHREADED     = 0x0;

// Per-thread initialisation count: the first call on a thread answers S_OK, later ones
// S_FALSE; each successful call needs one CoUninitialize.
HRESULT CoInitialize(LPVOID Reserved);
HRESULT CoInitializeEx(LPVOID Reserved, DWORD CoInit);
void CoUninitialize();

// Creates an object of a registered class and answers the requested interface of it.
// CO_E_NOTINITIALIZED when the calling thread has not initialised COM, CLASS_E_NOAGGREGATION
// for a non-null Outer, REGDB_E_CLASSNOTREG for an unknown class; *Object is null on failure.
HRESULT CoCreateInstance(REFCLSID Clsid, IUnknown* Outer, DWORD ClassContext, REFIID Riid, LPVOID* Object);

// OLE initialisation (COM plus drag and drop and the clipboard), counted like CoInitialize.
HRESULT OleInitialize(LPVOID Reserved);
void OleUninitialize();

// Writes the identifier in registry form with braces ("{XXXXXXXX-XXXX-...}") and its
// terminator; answers the characters written including the terminator, 0 when Max is
// below 39.
int StringFromGUID2(REFGUID Guid, LPOLESTR Buffer, int Max);

// Length-prefixed strings; SysFreeString accepts null.
BSTR SysAllocString(const WCHAR* Text);
void SysFreeString(BSTR Text);
unsigned int SysStringLen(BSTR Text);

namespace Win32Compat
{
    // Creates a new object of a class and answers Riid of it (the creator owns the first
    // reference it hands out).
    typedef HRESULT (*FComClassCreator)(REFIID Riid, void** Object);

    // Makes a class creatable by CoCreateInstance; a second registration of the same
    // class replaces the first. Null Creator removes the class (tests use it to simulate
    // a missing component).
    void RegisterComClass(REFCLSID Clsid, FComClassCreator Creator);

    // The calling thread's COM initialisation count (tests).
    int GetComInitCount();
}
