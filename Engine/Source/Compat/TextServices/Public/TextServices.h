// The text services framework, over Linux: the COM interfaces an application uses to take
// part in it (thread manager, profiles, document managers, contexts, the application's text
// store) and a framework of our own behind CLSID_TF_ThreadMgr and
// CLSID_TF_InputProcessorProfiles. There is no system text service; the Win32Compat hooks
// below play one: they switch the active keyboard profile and compose text in the focused
// context's text store through the store's own interface.
#pragma once

#include "Win32Com.h"
#include "Win32User.h"

struct IDataObject;
struct ITfContext;
struct ITfRange;

typedef DWORD TfClientId;
typedef DWORD TfEditCookie;
typedef DWORD TsViewCookie;
typedef GUID TS_ATTRID;
typedef WORD LANGID;

// A value of an attribute; this framework never hands attribute values out.
struct VARIANT
{
    WORD vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union
    {
        LONGLONG llVal;
        LONG lVal;
        void* byref;
    };
};

enum TsActiveSelEnd
{
    TS_AE_NONE = 0,
    TS_AE_START = 1,
    TS_AE_END = 2,
};

enum TsRunType
{
    TS_RT_PLAIN = 0,
    TS_RT_HIDDEN = 1,
    TS_RT_OPAQUE = 2,
};

enum TsLayoutCode
{
    TS_LC_CREATE = 0,
    TS_LC_CHANGE = 1,
    TS_LC_DESTROY = 2,
};

struct TS_STATUS
{
    DWORD dwDynamicFlags;
    DWORD dwStaticFlags;
};

struct TS_TEXTCHANGE
{
    LONG acpStart;
    LONG acpOldEnd;
    LONG acpNewEnd;
};

struct TS_SELECTIONSTYLE
{
    TsActiveSelEnd ase;
    BOOL fInterimChar;
};

struct TS_SELECTION_ACP
{
    LONG acpStart;
    LONG acpEnd;
    TS_SELECTIONSTYLE style;
};

struct TS_RUNINFO
{
    ULONG uCount;
    TsRunType type;
};

struct TS_ATTRVAL
{
    TS_ATTRID idAttr;
    DWORD dwOverlapId;
    VARIANT varValue;
};

struct TF_INPUTPROCESSORPROFILE
{
    DWORD dwProfileType;
    LANGID langid;
    CLSID clsid;
    GUID guidProfile;
    GUID catid;
    HKL hklSubstitute;
    DWORD dwCaps;
    HKL hkl;
    DWORD dwFlags;
};

// Lock flags of RequestLock and OnLockGranted.
constexpr DWORD TS_LF_SYNC      = 0x1;
constexpr DWORD TS_LF_READ      = 0x2;
constexpr DWORD TS_LF_READWRITE = 0x6;

constexpr DWORD TS_SD_READONLY     = 0x1;
constexpr DWORD TS_SS_NOHIDDENTEXT = 0x8;

constexpr DWORD TS_IAS_NOQUERY   = 0x1;
constexpr DWORD TS_IAS_QUERYONLY = 0x2;

constexpr ULONG TS_DEFAULT_SELECTION = static_cast<ULONG>(-1);
constexpr DWORD TS_AS_ALL_SINKS = 0x1F;

constexpr HRESULT TS_S_ASYNC        = static_cast<HRESULT>(0x00040300u);
constexpr HRESULT TS_E_INVALIDPOS   = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT TS_E_NOLOCK       = static_cast<HRESULT>(0x80040201u);
constexpr HRESULT TS_E_NOSELECTION  = static_cast<HRESULT>(0x80040205u);
constexpr HRESULT TS_E_SYNCHRONOUS  = static_cast<HRESULT>(0x80040208u);
constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT CONNECT_E_ADVISELIMIT  = static_cast<HRESULT>(0x80040201u);

constexpr DWORD TF_POPF_ALL = 0x1;
constexpr DWORD TF_IPSINK_FLAG_ACTIVE = 0x1;
constexpr DWORD TF_PROFILETYPE_INPUTPROCESSOR = 0x1;
constexpr DWORD TF_PROFILETYPE_KEYBOARDLAYOUT = 0x2;
constexpr DWORD TF_INVALID_COOKIE = 0xFFFFFFFFu;

// {34745C63-B2F0-4784-8B67-5E12C8701A31}
constexpr GUID GUID_TFCAT_TIP_KEYBOARD = { 0x34745C63, 0xB2F0, 0x4784, { 0x8B, 0x67, 0x5E, 0x12, 0xC8, 0x70, 0x1A, 0x31 } };

// Identifiers of this layer's interfaces and classes.
constexpr CLSID CLSID_TF_ThreadMgr = { 0x7A5E0001, 0x5654, 0x4E54, { 0x54, 0x53, 0x46, 0x00, 0x00, 0x00, 0x00, 0x01 } };
constexpr CLSID CLSID_TF_InputProcessorProfiles = { 0x7A5E0001, 0x5654, 0x4E54, { 0x54, 0x53, 0x46, 0x00, 0x00, 0x00, 0x00, 0x02 } };
constexpr IID IID_ITfThreadMgr = { 0x7A5E0002, 0x5654, 0x4E54, { 0x54, 0x53, 0x46, 0x00, 0x00, 0x00, 0x00, 0x01 } };
constexpr IID IID_ITfSource = { 0x7A5E0002, 0x5654, 0x4E54, { 0x54, 0x53, 0x46, 0x00, 0x00, 0x00, 0x00, 0x02 } };
constexpr IID IID_ITfDocumentMgr = { 0x7A5E0002, 0x5654, 0x4E54, { 0x54, 0x53, 0x46, 0x00, 0x00, 0x00, 0x00, 0x03 } };
constexpr IID IID_ITfContext = { 0x7A5E0002, 0x5654, 0x4E54, { 0x54, 0x53, 0x46, 0x00, 0x00, 0x00, 0x00, 0x04 } };
constexpr IID IID_ITfContextOwnerCompositionServices = { 0x7A5E0002, 0x5654, 0x4E54, { 0x54, 0x53, 0x46, 0x00, 0x00, 0x00, 0x00, 0x05 } };
constexpr IID IID_ITfContextOwnerCompositionSink = { 0x7A5E0002, 0x5654, 0x4E54, { 0x54, 0x53, 0x46, 0x00, 0x00, 0x00, 0x00, 0x06 } };
constexpr IID IID_ITfCompositionView = { 0x7A5E0002, 0x5654, 0x4E54, { 0x54, 0x53, 0x46, 0x00, 0x00, 0x00, 0x00, 0x07 } };
constexpr IID IID_ITfRange = { 0x7A5E0002, 0x5654, 0x4E54, { 0x54, 0x53, 0x46, 0x00, 0x00, 0x00, 0x00, 0x08 } };
constexpr IID IID_ITfRangeACP = { 0x7A5E0002, 0x5654, 0x4E54, { 0x54, 0x53, 0x46, 0x00, 0x00, 0x00, 0x00, 0x09 } };
constexpr IID IID_ITfInputProcessorProfiles = { 0x7A5E0002, 0x5654, 0x4E54, { 0x54, 0x53, 0x46, 0x00, 0x00, 0x00, 0x00, 0x0A } };
constexpr IID IID_ITfInputProcessorProfileMgr = { 0x7A5E0002, 0x5654, 0x4E54, { 0x54, 0x53, 0x46, 0x00, 0x00, 0x00, 0x00, 0x0B } };
constexpr IID IID_ITfInputProcessorProfileActivationSink = { 0x7A5E0002, 0x5654, 0x4E54, { 0x54, 0x53, 0x46, 0x00, 0x00, 0x00, 0x00, 0x0C } };
constexpr IID IID_ITfActiveLanguageProfileNotifySink = { 0x7A5E0002, 0x5654, 0x4E54, { 0x54, 0x53, 0x46, 0x00, 0x00, 0x00, 0x00, 0x0D } };
constexpr IID IID_ITextStoreACP = { 0x7A5E0002, 0x5654, 0x4E54, { 0x54, 0x53, 0x46, 0x00, 0x00, 0x00, 0x00, 0x0E } };
constexpr IID IID_ITextStoreACPSink = { 0x7A5E0002, 0x5654, 0x4E54, { 0x54, 0x53, 0x46, 0x00, 0x00, 0x00, 0x00, 0x0F } };

struct ITfRange : IUnknown
{
};

struct ITfRangeACP : ITfRange
{
    virtual HRESULT STDMETHODCALLTYPE GetExtent(LONG* OutStart, LONG* OutLength) = 0;
};

struct ITfCompositionView : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetOwnerClsid(CLSID* OutClsid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRange(ITfRange** OutRange) = 0;
};

struct ITfContext : IUnknown
{
};

struct ITfContextOwnerCompositionServices : IUnknown
{
    // Null ends every composition of the context.
    virtual HRESULT STDMETHODCALLTYPE TerminateComposition(ITfCompositionView* View) = 0;
};

struct ITfContextOwnerCompositionSink : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE OnStartComposition(ITfCompositionView* View, BOOL* OutOk) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnUpdateComposition(ITfCompositionView* View, ITfRange* NewRange) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnEndComposition(ITfCompositionView* View) = 0;
};

struct ITfDocumentMgr : IUnknown
{
    // Punk is the application's text store (ITextStoreACP) or null.
    virtual HRESULT STDMETHODCALLTYPE CreateContext(TfClientId ClientId, DWORD Flags, IUnknown* Punk,
        ITfContext** OutContext, TfEditCookie* OutEditCookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE Push(ITfContext* Context) = 0;
    virtual HRESULT STDMETHODCALLTYPE Pop(DWORD Flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTop(ITfContext** OutContext) = 0;
};

struct ITfThreadMgr : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Activate(TfClientId* OutClientId) = 0;
    virtual HRESULT STDMETHODCALLTYPE Deactivate() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDocumentMgr(ITfDocumentMgr** OutDocumentMgr) = 0;
    // S_OK with null when no document manager has the focus.
    virtual HRESULT STDMETHODCALLTYPE GetFocus(ITfDocumentMgr** OutDocumentMgr) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFocus(ITfDocumentMgr* DocumentMgr) = 0;
    // The document manager takes the focus whenever the window gets the keyboard focus;
    // OutPrevious (optional) receives the previous association.
    virtual HRESULT STDMETHODCALLTYPE AssociateFocus(HWND Window, ITfDocumentMgr* NewDocumentMgr,
        ITfDocumentMgr** OutPrevious) = 0;
};

struct ITfSource : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE AdviseSink(REFIID Riid, IUnknown* Sink, DWORD* OutCookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnadviseSink(DWORD Cookie) = 0;
};

struct ITfInputProcessorProfiles : IUnknown
{
};

struct ITfInputProcessorProfileMgr : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetActiveProfile(REFGUID Category, TF_INPUTPROCESSORPROFILE* OutProfile) = 0;
};

struct ITfInputProcessorProfileActivationSink : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE OnActivated(DWORD ProfileType, LANGID LangId, REFCLSID Clsid, REFGUID Category,
        REFGUID Profile, HKL Layout, DWORD Flags) = 0;
};

struct ITfActiveLanguageProfileNotifySink : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE OnActivated(REFCLSID Clsid, REFGUID Profile, BOOL Activated) = 0;
};

struct ITextStoreACPSink : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE OnTextChange(DWORD Flags, const TS_TEXTCHANGE* Change) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnSelectionChange() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLayoutChange(TsLayoutCode Code, TsViewCookie View) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD Flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnAttrsChange(LONG Start, LONG End, ULONG AttributeCount, const TS_ATTRID* Attributes) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLockGranted(DWORD LockFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnStartEditTransaction() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnEndEditTransaction() = 0;
};

struct ITextStoreACP : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE AdviseSink(REFIID Riid, IUnknown* Sink, DWORD Mask) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnadviseSink(IUnknown* Sink) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestLock(DWORD LockFlags, HRESULT* OutLockResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStatus(TS_STATUS* OutStatus) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryInsert(LONG TestStart, LONG TestEnd, ULONG Count, LONG* OutStart, LONG* OutEnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSelection(ULONG Index, ULONG Count, TS_SELECTION_ACP* OutSelections, ULONG* OutFetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSelection(ULONG Count, const TS_SELECTION_ACP* Selections) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetText(LONG Start, LONG End, WCHAR* OutText, ULONG TextSize, ULONG* OutTextCopied,
        TS_RUNINFO* OutRuns, ULONG RunSize, ULONG* OutRunCount, LONG* OutNext) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetText(DWORD Flags, LONG Start, LONG End, const WCHAR* Text, ULONG Count,
        TS_TEXTCHANGE* OutChange) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFormattedText(LONG Start, LONG End, IDataObject** OutDataObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEmbedded(LONG Position, REFGUID Service, REFIID Riid, IUnknown** OutObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryInsertEmbedded(const GUID* Service, const void* Format, BOOL* OutInsertable) = 0;
    virtual HRESULT STDMETHODCALLTYPE InsertEmbedded(DWORD Flags, LONG Start, LONG End, IDataObject* DataObject,
        TS_TEXTCHANGE* OutChange) = 0;
    virtual HRESULT STDMETHODCALLTYPE InsertTextAtSelection(DWORD Flags, const WCHAR* Text, ULONG Count, LONG* OutStart,
        LONG* OutEnd, TS_TEXTCHANGE* OutChange) = 0;
    virtual HRESULT STDMETHODCALLTYPE InsertEmbeddedAtSelection(DWORD Flags, IDataObject* DataObject, LONG* OutStart,
        LONG* OutEnd, TS_TEXTCHANGE* OutChange) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestSupportedAttrs(DWORD Flags, ULONG FilterCount, const TS_ATTRID* FilterAttributes) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestAttrsAtPosition(LONG Position, ULONG FilterCount, const TS_ATTRID* FilterAttributes,
        DWORD Flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestAttrsTransitioningAtPosition(LONG Position, ULONG FilterCount,
        const TS_ATTRID* FilterAttributes, DWORD Flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindNextAttrTransition(LONG Start, LONG Halt, ULONG FilterCount,
        const TS_ATTRID* FilterAttributes, DWORD Flags, LONG* OutNext, BOOL* OutFound, LONG* OutFoundOffset) = 0;
    virtual HRESULT STDMETHODCALLTYPE RetrieveRequestedAttrs(ULONG Count, TS_ATTRVAL* OutValues, ULONG* OutFetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEndACP(LONG* OutEnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetActiveView(TsViewCookie* OutView) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetACPFromPoint(TsViewCookie View, const POINT* Point, DWORD Flags, LONG* OutPosition) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTextExt(TsViewCookie View, LONG Start, LONG End, RECT* OutRect, BOOL* OutClipped) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScreenExt(TsViewCookie View, RECT* OutRect) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWnd(TsViewCookie View, HWND* OutWindow) = 0;
};

namespace Win32Compat
{
    // Makes a profile the active keyboard profile and tells every advised activation and
    // language sink of the active thread manager (bActive false reports a deactivation).
    void TsfActivateProfile(DWORD ProfileType, HKL Layout, bool bActive);

    // The document manager with the focus of the active thread manager (no reference
    // added), null when there is none.
    ITfDocumentMgr* TsfGetFocusedDocumentMgr();
    // The document manager associated with a window, null when there is none.
    ITfDocumentMgr* TsfGetAssociatedDocumentMgr(HWND Window);

    // Compose in the text store of the top context of the focused document manager, the
    // way a text service does. Start opens a composition at the selection; Update replaces
    // the composed range with Text (inserted at the selection under a read/write lock) and
    // reports the new range; End closes the composition. Each answers false when there is no
    // store, the store refuses the lock or the edit, or (Update, End) no composition runs.
    bool TsfStartComposition();
    bool TsfUpdateComposition(LPCWSTR Text);
    bool TsfEndComposition();
    // Number of TerminateComposition calls the framework received.
    int TsfGetTerminateCount();

    // What the stores of the framework's contexts reported to their sinks: counts and the
    // last values.
    struct FTsfSinkLog
    {
        int TextChanges;
        int SelectionChanges;
        int LayoutChanges;
        TS_TEXTCHANGE LastTextChange;
        TsLayoutCode LastLayoutCode;
    };
    FTsfSinkLog TsfGetSinkLog();

    // Forgets the active profile, the logs and the active thread manager, and registers the
    // framework's classes again (after a test removed one with RegisterComClass).
    void TsfReset();
}
