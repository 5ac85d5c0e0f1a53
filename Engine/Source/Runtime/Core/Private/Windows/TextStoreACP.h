// The text store a text entry context offers the text services framework, and the sink
// through which the framework reports keyboard-profile changes.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "GenericPlatform/TextEntrySystem.h"
#include "Templates/SharedPointer.h"
#include "TextServices.h"

class FWindowsTextInputMethodSystem;

// One store per added context. Reference counts are plain: everything runs on the game thread.
class FTextStoreACP final : public ITextStoreACP, public ITfContextOwnerCompositionSink
{
public:
    // Element of Attributes: an attribute identifier paired with its value and a flag telling
    // whether that attribute has been asked for.
    struct FAttribute
    {
        bool bRequested = false;
        GUID Attribute = {};
        // Zero-initialised, which leaves the VARIANT at VT_EMPTY until a value is stored.
        VARIANT Value = {};
    };

    // Takes a shared reference to the entry context, so the context stays alive for as long as the
    // store holds Context.
    explicit FTextStoreACP(const TSharedPtr<ITextEntryContext>& InContext);

    // IUnknown (shared by both interfaces)
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Object) override;
    // Both base interfaces share this one count, so a reference taken through either interface
    // keeps the whole object alive.
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // ITextStoreACP
    HRESULT STDMETHODCALLTYPE AdviseSink(REFIID Riid, IUnknown* Sink, DWORD Mask) override;
    HRESULT STDMETHODCALLTYPE UnadviseSink(IUnknown* Sink) override;
    HRESULT STDMETHODCALLTYPE RequestLock(DWORD LockFlags, HRESULT* OutLockResult) override;
    HRESULT STDMETHODCALLTYPE GetStatus(TS_STATUS* OutStatus) override;
    HRESULT STDMETHODCALLTYPE QueryInsert(LONG TestStart, LONG TestEnd, ULONG Count, LONG* OutStart, LONG* OutEnd) override;
    HRESULT STDMETHODCALLTYPE GetSelection(ULONG Index, ULONG Count, TS_SELECTION_ACP* OutSelections, ULONG* OutFetched) override;
    HRESULT STDMETHODCALLTYPE SetSelection(ULONG Count, const TS_SELECTION_ACP* Selections) override;
    HRESULT STDMETHODCALLTYPE GetText(LONG Start, LONG End, WCHAR* OutText, ULONG TextSize, ULONG* OutTextCopied,
        TS_RUNINFO* OutRuns, ULONG RunSize, ULONG* OutRunCount, LONG* OutNext) override;
    HRESULT STDMETHODCALLTYPE SetText(DWORD Flags, LONG Start, LONG End, const WCHAR* Text, ULONG Count,
        TS_TEXTCHANGE* OutChange) override;
    HRESULT STDMETHODCALLTYPE GetFormattedText(LONG Start, LONG End, IDataObject** OutDataObject) override;
    HRESULT STDMETHODCALLTYPE GetEmbedded(LONG Position, REFGUID Service, REFIID Riid, IUnknown** OutObject) override;
    HRESULT STDMETHODCALLTYPE QueryInsertEmbedded(const GUID* Service, const void* Format, BOOL* OutInsertable) override;
    HRESULT STDMETHODCALLTYPE InsertEmbedded(DWORD Flags, LONG Start, LONG End, IDataObject* DataObject,
        TS_TEXTCHANGE* OutChange) override;
    HRESULT STDMETHODCALLTYPE InsertTextAtSelection(DWORD Flags, const WCHAR* Text, ULONG Count, LONG* OutStart,
        LONG* OutEnd, TS_TEXTCHANGE* OutChange) override;
    HRESULT STDMETHODCALLTYPE InsertEmbeddedAtSelection(DWORD Flags, IDataObject* DataObject, LONG* OutStart,
        LONG* OutEnd, TS_TEXTCHANGE* OutChange) override;
    HRESULT STDMETHODCALLTYPE RequestSupportedAttrs(DWORD Flags, ULONG FilterCount, const TS_ATTRID* FilterAttributes) override;
    HRESULT STDMETHODCALLTYPE RequestAttrsAtPosition(LONG Position, ULONG FilterCount, const TS_ATTRID* FilterAttributes,
        DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE RequestAttrsTransitioningAtPosition(LONG Position, ULONG FilterCount,
        const TS_ATTRID* FilterAttributes, DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE FindNextAttrTransition(LONG Start, LONG Halt, ULONG FilterCount,
        const TS_ATTRID* FilterAttributes, DWORD Flags, LONG* OutNext, BOOL* OutFound, LONG* OutFoundOffset) override;
    HRESULT STDMETHODCALLTYPE RetrieveRequestedAttrs(ULONG Count, TS_ATTRVAL* OutValues, ULONG* OutFetched) override;
    HRESULT STDMETHODCALLTYPE GetEndACP(LONG* OutEnd) override;
    HRESULT STDMETHODCALLTYPE GetActiveView(TsViewCookie* OutView) override;
    HRESULT STDMETHODCALLTYPE GetACPFromPoint(TsViewCookie View, const POINT* Point, DWORD Flags, LONG* OutPosition) override;
    HRESULT STDMETHODCALLTYPE GetTextExt(TsViewCookie View, LONG Start, LONG End, RECT* OutRect, BOOL* OutClipped) override;
    HRESULT STDMETHODCALLTYPE GetScreenExt(TsViewCookie View, RECT* OutRect) override;
    HRESULT STDMETHODCALLTYPE GetWnd(TsViewCookie View, HWND* OutWindow) override;

    // ITfContextOwnerCompositionSink
    HRESULT STDMETHODCALLTYPE OnStartComposition(ITfCompositionView* View, BOOL* OutOk) override;
    HRESULT STDMETHODCALLTYPE OnUpdateComposition(ITfCompositionView* View, ITfRange* NewRange) override;
    HRESULT STDMETHODCALLTYPE OnEndComposition(ITfCompositionView* View) override;

    // TS_LF_READWRITE includes the TS_LF_READ bit, so a read-write lock passes both tests while a
    // read-only lock passes only this one; comparing against the whole mask means HasReadWriteLock
    // needs every bit of TS_LF_READWRITE set.
    bool HasReadLock() const { return (LockState & TS_LF_READ) == TS_LF_READ; }
    bool HasReadWriteLock() const { return (LockState & TS_LF_READWRITE) == TS_LF_READWRITE; }

    ITextStoreACPSink* GetSink() const { return Sink; }
    ITfCompositionView* GetCompositionView() const { return CompositionView; }

    // Starts at one for the reference held by whoever constructs the store.
    int32 RefCount = 1;
    TSharedPtr<ITextEntryContext> Context;
    TArray<FAttribute> Attributes;
    // Holds TS_LF_* lock flags; zero means no lock is held, and then both tests above fail.
    int32 LockState = 0;
    bool bPendingWriteLock = false;
    // A single sink pointer, so only one advise sink is held at a time; SinkMask keeps the TS_AS_*
    // flags that came with it.
    ITextStoreACPSink* Sink = nullptr;
    DWORD SinkMask = 0;
    ITfCompositionView* CompositionView = nullptr;
    ITfDocumentMgr* DocumentMgr = nullptr;
    ITfContext* TsfContext = nullptr;
    ITfContextOwnerCompositionServices* CompositionServices = nullptr;
    TfEditCookie EditCookie = 0;

private:
    // Private, so code outside the class can neither delete a store directly nor create one on the
    // stack; its lifetime runs through the reference count.
    ~FTextStoreACP();
    bool IsInText(LONG Position) const;
};

// Tells the owning system which keyboard profile became active.
class FProfileActivationSink final : public ITfInputProcessorProfileActivationSink, public ITfActiveLanguageProfileNotifySink
{
public:
    // Holds the owner by reference, so the owning system must outlive every callback this sink
    // receives.
    explicit FProfileActivationSink(FWindowsTextInputMethodSystem& InOwner) : Owner(InOwner) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // Keyboard-profile activation from ITfInputProcessorProfileActivationSink, carrying the
    // profile type, language and keyboard layout.
    HRESULT STDMETHODCALLTYPE OnActivated(DWORD ProfileType, LANGID LangId, REFCLSID Clsid, REFGUID Category,
        REFGUID Profile, HKL Layout, DWORD Flags) override;
    // Language-profile notification from ITfActiveLanguageProfileNotifySink, naming the text
    // service by CLSID and profile GUID with an activated flag.
    HRESULT STDMETHODCALLTYPE OnActivated(REFCLSID Clsid, REFGUID Profile, BOOL Activated) override;

    // Cookies for the two advise registrations, one per sink interface; both start at -1 before
    // any registration is stored.
    int32 ActivationCookie = -1;
    int32 LanguageCookie = -1;

private:
    FWindowsTextInputMethodSystem& Owner;
    // Starts at one for the creator's reference, like the store's count.
    int32 RefCount = 1;
};
