/*
 * Serves a text-services text store over an ITextEntryContext, which owns the actual text,
 * selection and layout. A text service first advises a sink, then calls RequestLock; the store
 * sets LockState and calls the sink's OnLockGranted, and only during that callback do the read and
 * write methods pass their lock checks. Positions are character offsets from 0 to the context's
 * length. Composition start, update and end notifications are passed on to the context, and the
 * store keeps a reference to the active composition view. FProfileActivationSink forwards
 * input-profile activation changes to its Owner. Both classes count their own references and
 * delete themselves at zero.
 */
#include "TextStoreACP.h"

#include "GenericPlatform/GenericWindow.h"
#include "Windows/WindowsTextInputMethodSystem.h"

namespace
{
    // Releases once and nulls the pointer, so the destructor or a later call cannot release it
    // twice; does nothing on null.
    template <typename InterfaceType>
    void ReleaseAndClear(InterfaceType*& Pointer)
    {
        if (Pointer != nullptr)
        {
            Pointer->Release();
            Pointer = nullptr;
        }
    }

    // Gets the object's IUnknown so that two interface pointers can be compared: the same object
    // gives the same pointer. The caller owns the returned reference.
    IUnknown* QueryIdentity(IUnknown* Object)
    {
        void* Identity = nullptr;
        if (Object == nullptr || FAILED(Object->QueryInterface(IID_IUnknown, &Identity)))
        {
            return nullptr;
        }
        return static_cast<IUnknown*>(Identity);
    }

    // Casts truncate toward zero. For example, position (10.7, 20.2) and size (5.5, 3) give {10,
    // 20, 16, 23}.
    RECT ToRect(const float Position[2], const float Size[2])
    {
        RECT Rect;
        Rect.left = static_cast<LONG>(Position[0]);
        Rect.top = static_cast<LONG>(Position[1]);
        Rect.right = static_cast<LONG>(Position[0] + Size[0]);
        Rect.bottom = static_cast<LONG>(Position[1] + Size[1]);
        return Rect;
    }
}

FTextStoreACP::FTextStoreACP(const TSharedPtr<ITextEntryContext>& InContext)
    : Context(InContext)
{
}

// Releases every reference the store still holds.
FTextStoreACP::~FTextStoreACP()
{
    ReleaseAndClear(Sink);
    ReleaseAndClear(CompositionView);
    ReleaseAndClear(DocumentMgr);
    ReleaseAndClear(TsfContext);
    ReleaseAndClear(CompositionServices);
}

bool FTextStoreACP::IsInText(LONG Position) const
{
    // The end of the text is a valid position; for a length of 5, positions 0 to 5 pass.
    return Position >= 0 && Position <= Context->QueryLength();
}

HRESULT FTextStoreACP::QueryInterface(REFIID Riid, void** Object)
{
    if (Object == nullptr)
    {
        return E_INVALIDARG;
    }
    *Object = nullptr;
    // IUnknown is answered with the ITextStoreACP pointer, so the object's identity stays the same
    // across queries. Each success adds a reference that the caller must release.
    if (Riid == IID_IUnknown || Riid == IID_ITextStoreACP)
    {
        *Object = static_cast<ITextStoreACP*>(this);
    }
    else if (Riid == IID_ITfContextOwnerCompositionSink)
    {
        *Object = static_cast<ITfContextOwnerCompositionSink*>(this);
    }
    else
    {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG FTextStoreACP::AddRef()
{
    return static_cast<ULONG>(++RefCount);
}

ULONG FTextStoreACP::Release()
{
    const int32 Remaining = --RefCount;
    // At zero the object deletes itself, and the pointer must not be used again.
    if (Remaining == 0)
    {
        delete this;
    }
    return static_cast<ULONG>(Remaining);
}

// Keeps one sink at a time. Advising the same object again only updates the mask; a different
// object gets CONNECT_E_ADVISELIMIT.
HRESULT FTextStoreACP::AdviseSink(REFIID Riid, IUnknown* NewSink, DWORD Mask)
{
    if (NewSink == nullptr)
    {
        return E_UNEXPECTED;
    }
    if (Riid != IID_ITextStoreACPSink)
    {
        return E_INVALIDARG;
    }
    if (Sink != nullptr)
    {
        IUnknown* Existing = QueryIdentity(Sink);
        IUnknown* Offered = QueryIdentity(NewSink);
        HRESULT Result = CONNECT_E_ADVISELIMIT;
        if (Existing == nullptr || Offered == nullptr)
        {
            Result = E_UNEXPECTED;
        }
        else if (Existing == Offered)
        {
            SinkMask = Mask;
            Result = S_OK;
        }
        ReleaseAndClear(Existing);
        ReleaseAndClear(Offered);
        return Result;
    }
    void* Typed = nullptr;
    // The sink is held through its own query reference, which UnadviseSink or the destructor
    // releases.
    if (FAILED(NewSink->QueryInterface(IID_ITextStoreACPSink, &Typed)))
    {
        return E_UNEXPECTED;
    }
    Sink = static_cast<ITextStoreACPSink*>(Typed);
    SinkMask = Mask;
    return S_OK;
}

HRESULT FTextStoreACP::UnadviseSink(IUnknown* OldSink)
{
    if (OldSink == nullptr)
    {
        return E_INVALIDARG;
    }
    if (Sink == nullptr)
    {
        return CONNECT_E_NOCONNECTION;
    }
    IUnknown* Existing = QueryIdentity(Sink);
    IUnknown* Offered = QueryIdentity(OldSink);
    // Both identity references are released before the result is used, so no early return can leak
    // them.
    const bool bSame = Existing != nullptr && Existing == Offered;
    ReleaseAndClear(Existing);
    ReleaseAndClear(Offered);
    if (!bSame)
    {
        return CONNECT_E_NOCONNECTION;
    }
    ReleaseAndClear(Sink);
    SinkMask = 0;
    return S_OK;
}

// With no lock held, the lock is granted at once: LockState takes the requested bits without
// TS_LF_SYNC, and OnLockGranted runs, which is where the service calls the read and write methods.
HRESULT FTextStoreACP::RequestLock(DWORD LockFlags, HRESULT* OutLockResult)
{
    if (Sink == nullptr)
    {
        return E_FAIL;
    }
    if (OutLockResult == nullptr)
    {
        return E_INVALIDARG;
    }
    if (LockState == 0)
    {
        LockState = static_cast<int32>(LockFlags & ~TS_LF_SYNC);
        *OutLockResult = Sink->OnLockGranted(static_cast<DWORD>(LockState));
        // A write lock queued during the first grant is granted once that callback returns, and
        // again if another was queued meanwhile.
        while (bPendingWriteLock)
        {
            bPendingWriteLock = false;
            LockState = static_cast<int32>(TS_LF_READWRITE);
            Sink->OnLockGranted(TS_LF_READWRITE);
        }
        // Cleared after the callbacks, so calls made outside a grant fail with TS_E_NOLOCK.
        LockState = 0;
        return S_OK;
    }
    // This is a nested request made from inside OnLockGranted. Only an asynchronous upgrade from a
    // read-only lock to read-write is queued; any other nested request is refused.
    const bool bAsynchronous = (LockFlags & TS_LF_SYNC) == 0;
    const bool bWantsWrite = (LockFlags & TS_LF_READWRITE) == TS_LF_READWRITE;
    if (bAsynchronous && bWantsWrite && HasReadLock() && !HasReadWriteLock())
    {
        bPendingWriteLock = true;
        *OutLockResult = TS_S_ASYNC;
        return S_OK;
    }
    *OutLockResult = TS_E_SYNCHRONOUS;
    return E_FAIL;
}

HRESULT FTextStoreACP::GetStatus(TS_STATUS* OutStatus)
{
    if (OutStatus == nullptr)
    {
        return E_INVALIDARG;
    }
    // Read-only state is re-checked on each call; the static flag says the text has no hidden
    // parts.
    OutStatus->dwDynamicFlags = Context->QueryReadOnly() ? TS_SD_READONLY : 0;
    OutStatus->dwStaticFlags = TS_SS_NOHIDDENTEXT;
    return S_OK;
}

HRESULT FTextStoreACP::QueryInsert(LONG TestStart, LONG TestEnd, ULONG Count, LONG* OutStart, LONG* OutEnd)
{
    // The range is accepted unchanged when both ends lie in the text; Count is not used.
    if (!IsInText(TestStart) || !IsInText(TestEnd) || OutStart == nullptr || OutEnd == nullptr)
    {
        return E_INVALIDARG;
    }
    *OutStart = TestStart;
    *OutEnd = TestEnd;
    return S_OK;
}

HRESULT FTextStoreACP::GetSelection(ULONG Index, ULONG Count, TS_SELECTION_ACP* OutSelections, ULONG* OutFetched)
{
    if (!HasReadLock())
    {
        return TS_E_NOLOCK;
    }
    // Only the default selection is served, and one entry at most is returned.
    if (Index != TS_DEFAULT_SELECTION)
    {
        return TS_E_NOSELECTION;
    }
    if (OutFetched == nullptr || (Count != 0 && OutSelections == nullptr))
    {
        return E_INVALIDARG;
    }
    *OutFetched = 0;
    if (Count != 0)
    {
        int32 Begin = 0;
        int32 Length = 0;
        ECaretSide CaretSide = ECaretSide::End;
        Context->QuerySelection(Begin, Length, CaretSide);
        OutSelections[0].acpStart = Begin;
        // Begin and Length become start and end; for example, Begin 3 and Length 4 give 3 to 7.
        OutSelections[0].acpEnd = Begin + Length;
        OutSelections[0].style.ase = CaretSide == ECaretSide::Start ? TS_AE_START : TS_AE_END;
        OutSelections[0].style.fInterimChar = FALSE;
        *OutFetched = 1;
    }
    return S_OK;
}

HRESULT FTextStoreACP::SetSelection(ULONG Count, const TS_SELECTION_ACP* Selections)
{
    if (!HasReadWriteLock())
    {
        return TS_E_NOLOCK;
    }
    if (Count == 0)
    {
        return S_OK;
    }
    if (Selections == nullptr)
    {
        return E_INVALIDARG;
    }
    // Only the first selection is used, and the caret is always placed at its end.
    const TS_SELECTION_ACP& Selection = Selections[0];
    if (!IsInText(Selection.acpStart) || !IsInText(Selection.acpEnd))
    {
        return TS_E_INVALIDPOS;
    }
    Context->ApplySelection(Selection.acpStart, Selection.acpEnd - Selection.acpStart, ECaretSide::End);
    return S_OK;
}

HRESULT FTextStoreACP::GetText(LONG Start, LONG End, WCHAR* OutText, ULONG TextSize, ULONG* OutTextCopied,
    TS_RUNINFO* OutRuns, ULONG RunSize, ULONG* OutRunCount, LONG* OutNext)
{
    if (!HasReadLock())
    {
        return TS_E_NOLOCK;
    }
    // An End of -1 means the end of the text.
    if (!IsInText(Start) || (End != -1 && !IsInText(End)))
    {
        return TS_E_INVALIDPOS;
    }
    if (End == -1)
    {
        End = Context->QueryLength();
    }
    if (End < Start)
    {
        return TS_E_INVALIDPOS;
    }
    if (OutTextCopied != nullptr)
    {
        *OutTextCopied = 0;
    }
    if (OutText != nullptr && TextSize > 0)
    {
        FString Text;
        Context->ReadText(Start, End - Start, Text);
        ULONG Copied = 0;
        // Copies at most TextSize characters and adds no terminator; for example, range 2 to 10
        // with TextSize 5 copies 5.
        while (Copied < TextSize && Copied < static_cast<ULONG>(Text.Len()))
        {
            OutText[Copied] = (*Text)[Copied];
            ++Copied;
        }
        if (OutTextCopied != nullptr)
        {
            *OutTextCopied = Copied;
        }
    }
    if (OutRunCount != nullptr)
    {
        *OutRunCount = 0;
    }
    if (OutRuns != nullptr && RunSize > 0)
    {
        // The whole range is reported as one plain run of End - Start characters.
        OutRuns[0].uCount = static_cast<ULONG>(End - Start);
        OutRuns[0].type = TS_RT_PLAIN;
        if (OutRunCount != nullptr)
        {
            *OutRunCount = 1;
        }
    }
    if (OutNext != nullptr)
    {
        *OutNext = End;
    }
    return S_OK;
}

HRESULT FTextStoreACP::SetText(DWORD Flags, LONG Start, LONG End, const WCHAR* Text, ULONG Count, TS_TEXTCHANGE* OutChange)
{
    if (!HasReadWriteLock())
    {
        return TS_E_NOLOCK;
    }
    if (!IsInText(Start) || !IsInText(End))
    {
        return TS_E_INVALIDPOS;
    }
    TS_SELECTION_ACP Selection = {};
    Selection.acpStart = Start;
    Selection.acpEnd = End;
    Selection.style.ase = TS_AE_END;
    // The range is selected first and the text then replaces the selection, leaving the caret
    // after it. Flags are ignored, and because non-null out pointers are passed with flags 0,
    // OutChange must be non-null or E_INVALIDARG comes back.
    const HRESULT Selected = SetSelection(1, &Selection);
    if (FAILED(Selected))
    {
        return Selected;
    }
    LONG InsertedStart = 0;
    LONG InsertedEnd = 0;
    return InsertTextAtSelection(0, Text, Count, &InsertedStart, &InsertedEnd, OutChange);
}

HRESULT FTextStoreACP::GetFormattedText(LONG Start, LONG End, IDataObject** OutDataObject)
{
    // The same lock check as the other calls, then E_NOTIMPL.
    return HasReadLock() ? E_NOTIMPL : TS_E_NOLOCK;
}

HRESULT FTextStoreACP::GetEmbedded(LONG Position, REFGUID Service, REFIID Riid, IUnknown** OutObject)
{
    return HasReadLock() ? E_NOTIMPL : TS_E_NOLOCK;
}

HRESULT FTextStoreACP::QueryInsertEmbedded(const GUID* Service, const void* Format, BOOL* OutInsertable)
{
    return E_NOTIMPL;
}

HRESULT FTextStoreACP::InsertEmbedded(DWORD Flags, LONG Start, LONG End, IDataObject* DataObject, TS_TEXTCHANGE* OutChange)
{
    return HasReadWriteLock() ? E_NOTIMPL : TS_E_NOLOCK;
}

// Replaces the current selection with Text and moves the caret after it. The change record holds
// start, old end and new end; for example, a selection at 4 of length 2 replaced by 3 characters
// gives {4, 6, 7}.
HRESULT FTextStoreACP::InsertTextAtSelection(DWORD Flags, const WCHAR* Text, ULONG Count, LONG* OutStart, LONG* OutEnd,
    TS_TEXTCHANGE* OutChange)
{
    if (!HasReadWriteLock())
    {
        return TS_E_NOLOCK;
    }
    if (Count != 0 && Text == nullptr)
    {
        return E_INVALIDARG;
    }
    int32 Begin = 0;
    int32 Length = 0;
    ECaretSide CaretSide = ECaretSide::End;
    Context->QuerySelection(Begin, Length, CaretSide);
    const LONG InsertedLength = static_cast<LONG>(Count);
    // Query-only mode reports the range that would be replaced and writes nothing.
    if ((Flags & TS_IAS_QUERYONLY) != 0)
    {
        if (OutStart == nullptr || OutEnd == nullptr)
        {
            return E_INVALIDARG;
        }
        *OutStart = Begin;
        *OutEnd = Begin + Length;
        if (OutChange != nullptr)
        {
            *OutChange = { Begin, Begin + Length, Begin + InsertedLength };
        }
        return S_OK;
    }
    // Writes only when OutChange is given and either TS_IAS_NOQUERY is set or both position
    // pointers are present.
    if ((Flags == TS_IAS_NOQUERY || (OutStart != nullptr && OutEnd != nullptr)) && OutChange != nullptr)
    {
        Context->WriteText(Begin, Length, FString(static_cast<int32>(Count), Text));
        Context->ApplySelection(Begin + InsertedLength, 0, ECaretSide::End);
        *OutChange = { Begin, Begin + Length, Begin + InsertedLength };
        if (Flags != TS_IAS_NOQUERY)
        {
            *OutStart = Begin;
            *OutEnd = Begin + InsertedLength;
        }
        return S_OK;
    }
    return E_INVALIDARG;
}

HRESULT FTextStoreACP::InsertEmbeddedAtSelection(DWORD Flags, IDataObject* DataObject, LONG* OutStart, LONG* OutEnd,
    TS_TEXTCHANGE* OutChange)
{
    return HasReadLock() ? E_NOTIMPL : TS_E_NOLOCK;
}

HRESULT FTextStoreACP::RequestSupportedAttrs(DWORD Flags, ULONG FilterCount, const TS_ATTRID* FilterAttributes)
{
    // Marks each entry of Attributes that appears in the filter; Flags are ignored.
    for (FAttribute& Attribute : Attributes)
    {
        for (ULONG Index = 0; Index < FilterCount && FilterAttributes != nullptr; ++Index)
        {
            if (Attribute.Attribute == FilterAttributes[Index])
            {
                Attribute.bRequested = true;
            }
        }
    }
    return S_OK;
}

HRESULT FTextStoreACP::RequestAttrsAtPosition(LONG Position, ULONG FilterCount, const TS_ATTRID* FilterAttributes, DWORD Flags)
{
    // Position and Flags are ignored; this call is the same as RequestSupportedAttrs.
    return RequestSupportedAttrs(Flags, FilterCount, FilterAttributes);
}

HRESULT FTextStoreACP::RequestAttrsTransitioningAtPosition(LONG Position, ULONG FilterCount, const TS_ATTRID* FilterAttributes,
    DWORD Flags)
{
    return E_NOTIMPL;
}

HRESULT FTextStoreACP::FindNextAttrTransition(LONG Start, LONG Halt, ULONG FilterCount, const TS_ATTRID* FilterAttributes,
    DWORD Flags, LONG* OutNext, BOOL* OutFound, LONG* OutFoundOffset)
{
    return E_NOTIMPL;
}

HRESULT FTextStoreACP::RetrieveRequestedAttrs(ULONG Count, TS_ATTRVAL* OutValues, ULONG* OutFetched)
{
    // No attribute values are ever returned, whatever was requested.
    if (OutFetched != nullptr)
    {
        *OutFetched = 0;
    }
    return S_OK;
}

HRESULT FTextStoreACP::GetEndACP(LONG* OutEnd)
{
    if (!HasReadLock())
    {
        return TS_E_NOLOCK;
    }
    if (OutEnd == nullptr)
    {
        return E_INVALIDARG;
    }
    *OutEnd = Context->QueryLength();
    return S_OK;
}

HRESULT FTextStoreACP::GetActiveView(TsViewCookie* OutView)
{
    if (OutView == nullptr)
    {
        return E_INVALIDARG;
    }
    *OutView = 0;
    return S_OK;
}

HRESULT FTextStoreACP::GetACPFromPoint(TsViewCookie View, const POINT* Point, DWORD Flags, LONG* OutPosition)
{
    if (!HasReadLock())
    {
        return TS_E_NOLOCK;
    }
    if (Point == nullptr || OutPosition == nullptr)
    {
        return E_INVALIDARG;
    }
    *OutPosition = Context->IndexAtPoint(static_cast<float>(Point->x), static_cast<float>(Point->y));
    return S_OK;
}

HRESULT FTextStoreACP::GetTextExt(TsViewCookie View, LONG Start, LONG End, RECT* OutRect, BOOL* OutClipped)
{
    if (!HasReadLock())
    {
        return TS_E_NOLOCK;
    }
    // An empty range is rejected, and an End of -1 means the end of the text.
    if (Start == End || OutRect == nullptr || OutClipped == nullptr)
    {
        return E_INVALIDARG;
    }
    if (!IsInText(Start) || (End != -1 && !IsInText(End)))
    {
        return TS_E_INVALIDPOS;
    }
    if (End == -1)
    {
        End = Context->QueryLength();
    }
    float Position[2] = {};
    float Size[2] = {};
    const bool bClipped = Context->MeasureText(Start, End - Start, Position, Size);
    *OutRect = ToRect(Position, Size);
    *OutClipped = bClipped ? TRUE : FALSE;
    return S_OK;
}

HRESULT FTextStoreACP::GetScreenExt(TsViewCookie View, RECT* OutRect)
{
    if (View != 0 || OutRect == nullptr)
    {
        return E_INVALIDARG;
    }
    float Position[2] = {};
    float Size[2] = {};
    Context->MeasureScreen(Position, Size);
    *OutRect = ToRect(Position, Size);
    return S_OK;
}

HRESULT FTextStoreACP::GetWnd(TsViewCookie View, HWND* OutWindow)
{
    if (OutWindow == nullptr)
    {
        return E_INVALIDARG;
    }
    TSharedPtr<GenericWindow> Window = Context->OwnerWindow();
    *OutWindow = Window.IsValid() ? static_cast<HWND>(Window->GetNativeHandle()) : nullptr;
    return S_OK;
}

HRESULT FTextStoreACP::OnStartComposition(ITfCompositionView* View, BOOL* OutOk)
{
    if (OutOk == nullptr)
    {
        return E_INVALIDARG;
    }
    // One composition at a time: a second one is refused with OutOk set to FALSE, but the call
    // still returns S_OK.
    if (CompositionView != nullptr)
    {
        *OutOk = FALSE;
        return S_OK;
    }
    if (View != nullptr)
    {
        // The store keeps its own reference to the view, released in OnEndComposition or the
        // destructor.
        View->AddRef();
    }
    CompositionView = View;
    Context->CompositionStarted();
    *OutOk = TRUE;
    return S_OK;
}

HRESULT FTextStoreACP::OnUpdateComposition(ITfCompositionView* View, ITfRange* NewRange)
{
    if (View == nullptr || View != CompositionView)
    {
        return E_UNEXPECTED;
    }
    // Only the current composition's view is accepted; a null range is a successful no-op.
    if (NewRange == nullptr)
    {
        return S_OK;
    }
    void* Typed = nullptr;
    if (FAILED(NewRange->QueryInterface(IID_ITfRangeACP, &Typed)))
    {
        return E_FAIL;
    }
    ITfRangeACP* Range = static_cast<ITfRangeACP*>(Typed);
    LONG Start = 0;
    LONG Length = 0;
    // The range's start and length come from its ITfRangeACP interface, which is released before
    // the result is checked.
    const HRESULT Result = Range->GetExtent(&Start, &Length);
    Range->Release();
    if (FAILED(Result))
    {
        return E_FAIL;
    }
    Context->CompositionRangeChanged(Start, Length);
    return S_OK;
}

HRESULT FTextStoreACP::OnEndComposition(ITfCompositionView* View)
{
    if (View == nullptr || View != CompositionView)
    {
        return E_UNEXPECTED;
    }
    // The view reference is dropped before the context is told, so a new composition can start
    // from within CompositionEnded.
    ReleaseAndClear(CompositionView);
    Context->CompositionEnded();
    return S_OK;
}

HRESULT FProfileActivationSink::QueryInterface(REFIID Riid, void** Object)
{
    if (Object == nullptr)
    {
        return E_INVALIDARG;
    }
    *Object = nullptr;
    // IUnknown is answered with the profile-activation interface pointer, and each success adds a
    // reference.
    if (Riid == IID_IUnknown || Riid == IID_ITfInputProcessorProfileActivationSink)
    {
        *Object = static_cast<ITfInputProcessorProfileActivationSink*>(this);
    }
    else if (Riid == IID_ITfActiveLanguageProfileNotifySink)
    {
        *Object = static_cast<ITfActiveLanguageProfileNotifySink*>(this);
    }
    else
    {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG FProfileActivationSink::AddRef()
{
    return static_cast<ULONG>(++RefCount);
}

ULONG FProfileActivationSink::Release()
{
    // Deletes itself when the last reference is released.
    const int32 Remaining = --RefCount;
    if (Remaining == 0)
    {
        delete this;
    }
    return static_cast<ULONG>(Remaining);
}

HRESULT FProfileActivationSink::OnActivated(DWORD ProfileType, LANGID LangId, REFCLSID Clsid, REFGUID Category,
    REFGUID Profile, HKL Layout, DWORD Flags)
{
    // The owner is told whether TF_IPSINK_FLAG_ACTIVE is set; every other argument is ignored.
    Owner.OnProfileActivated((Flags & TF_IPSINK_FLAG_ACTIVE) != 0);
    return S_OK;
}

HRESULT FProfileActivationSink::OnActivated(REFCLSID Clsid, REFGUID Profile, BOOL Activated)
{
    // The owner is told whether Activated equals TRUE.
    Owner.OnProfileActivated(Activated == TRUE);
    return S_OK;
}
