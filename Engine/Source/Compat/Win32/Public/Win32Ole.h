// OLE drag and drop as the engine uses it: the drop-target and data-object interfaces, the
// formats and media they exchange, and the per-window drop-target registration. There is
// no system drag source; Win32Compat::SimulateDrag (Win32UserTest.h) plays one.
#pragma once

#include "Win32Com.h"
#include "Win32User.h"

typedef WORD CLIPFORMAT;

struct DVTARGETDEVICE;
struct IEnumFORMATETC;
struct IEnumSTATDATA;
struct IAdviseSink;

constexpr DWORD DVASPECT_CONTENT = 1;

constexpr DWORD TYMED_NULL    = 0;
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr DWORD TYMED_FILE    = 2;

constexpr DWORD DROPEFFECT_NONE   = 0;
constexpr DWORD DROPEFFECT_COPY   = 1;
constexpr DWORD DROPEFFECT_MOVE   = 2;
constexpr DWORD DROPEFFECT_LINK   = 4;
constexpr DWORD DROPEFFECT_SCROLL = 0x80000000;

constexpr HRESULT DV_E_FORMATETC               = static_cast<HRESULT>(0x80040064u);
constexpr HRESULT DV_E_TYMED                   = static_cast<HRESULT>(0x80040069u);
constexpr HRESULT DRAGDROP_E_NOTREGISTERED     = static_cast<HRESULT>(0x80040100u);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101u);
constexpr HRESULT DRAGDROP_E_INVALIDHWND       = static_cast<HRESULT>(0x80040102u);

struct POINTL
{
    LONG x;
    LONG y;
};

struct FORMATETC
{
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};

struct STGMEDIUM
{
    DWORD tymed;
    union
    {
        HGLOBAL hGlobal;
        LPOLESTR lpszFileName;
    };
    IUnknown* pUnkForRelease;
};

// The CF_HDROP block: pFiles is the byte offset of the name list (names ended by a zero,
// the list by an empty name), wide characters when fWide is set.
struct DROPFILES
{
    DWORD pFiles;
    POINT pt;
    BOOL fNC;
    BOOL fWide;
};

// {0000010E-0000-0000-C000-000000000046}
constexpr IID IID_IDataObject = { 0x0000010E, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
// {00000122-0000-0000-C000-000000000046}
constexpr IID IID_IDropTarget = { 0x00000122, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };

struct IDataObject : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetData(FORMATETC* Format, STGMEDIUM* Medium) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* Format, STGMEDIUM* Medium) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* Format) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* FormatIn, FORMATETC* FormatOut) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetData(FORMATETC* Format, STGMEDIUM* Medium, BOOL bRelease) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Enumerator) = 0;
    virtual HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* Format, DWORD Advise, IAdviseSink* Sink, DWORD* Connection) = 0;
    virtual HRESULT STDMETHODCALLTYPE DUnadvise(DWORD Connection) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** Enumerator) = 0;

protected:
    ~IDataObject() = default;
};

struct IDropTarget : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* DataObject, DWORD KeyState, POINTL Point, DWORD* Effect) = 0;
    virtual HRESULT STDMETHODCALLTYPE DragOver(DWORD KeyState, POINTL Point, DWORD* Effect) = 0;
    virtual HRESULT STDMETHODCALLTYPE DragLeave() = 0;
    virtual HRESULT STDMETHODCALLTYPE Drop(IDataObject* DataObject, DWORD KeyState, POINTL Point, DWORD* Effect) = 0;

protected:
    ~IDropTarget() = default;
};
typedef IDropTarget* LPDROPTARGET;

// Keeps a reference to Target (AddRef) until RevokeDragDrop. DRAGDROP_E_INVALIDHWND for a
// window that does not exist, DRAGDROP_E_ALREADYREGISTERED for a second registration.
HRESULT RegisterDragDrop(HWND Window, LPDROPTARGET Target);
// Releases the target; DRAGDROP_E_NOTREGISTERED when none is registered. A target still
// registered when its window is destroyed is released then.
HRESULT RevokeDragDrop(HWND Window);
// Frees the medium's global block (or releases pUnkForRelease when set) and clears it.
void ReleaseStgMedium(STGMEDIUM* Medium);
