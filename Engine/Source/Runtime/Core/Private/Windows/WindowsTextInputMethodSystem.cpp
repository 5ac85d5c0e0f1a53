/*
 * Routes Windows input-method text to the engine's text-entry contexts through either the Text
 * Services Framework or the older IMM interface, whichever Initialize and later profile changes
 * record in CurrentApi. Each added context gets its own TSF text store and document manager, kept
 * in Contexts under the context's raw pointer. Focusing a context ties its window to that store's
 * document manager and to the shared IMM context, and unfocusing ties every prepared window back
 * to the default document manager. ProcessImmMessage turns IMM composition messages into calls on
 * the active context, following the composition range kept in its record. ActiveContext is held
 * weakly and pinned on each use.
 */
#include "Windows/WindowsTextInputMethodSystem.h"

#include "GenericPlatform/GenericWindow.h"
#include "TextStoreACP.h"
#include "Win32System.h"

namespace
{
    // Releases one COM reference and nulls the pointer, so a second call, or a call on null, does
    // nothing.
    template <typename InterfaceType>
    void ReleaseAndClear(InterfaceType*& Pointer)
    {
        if (Pointer != nullptr)
        {
            Pointer->Release();
            Pointer = nullptr;
        }
    }

    // Returns null for an empty window pointer.
    HWND HandleOf(const TSharedPtr<GenericWindow>& Window)
    {
        return Window.IsValid() ? static_cast<HWND>(Window->GetNativeHandle()) : nullptr;
    }

    bool IsImeLayout(HKL Layout)
    {
        // A nonzero length for the layout's IME file name marks a layout backed by an IMM input
        // method.
        return ImmGetIMEFileNameW(Layout, nullptr, 0) != 0;
    }

    // Reports the widget's own changes to the framework through its text store's sink.
    class FTextEntryChangeSink final : public ITextEntryChangeSink
    {
    public:
        // The AddRef keeps the store alive as long as this sink, even after RemoveContext drops
        // the record's reference.
        explicit FTextEntryChangeSink(FTextStoreACP* InStore)
            : Store(InStore)
        {
            Store->AddRef();
        }

        ~FTextEntryChangeSink() override
        {
            Store->Release();
        }

        void NotifyLayout(ELayoutChangeKind Kind) override
        {
            // If TSF has advised no sink, the notification is dropped.
            if (ITextStoreACPSink* Sink = Store->GetSink())
            {
                // Created and Destroyed map to their TSF codes; every other kind reports a change.
                const TsLayoutCode Code = Kind == ELayoutChangeKind::Created ? TS_LC_CREATE
                    : Kind == ELayoutChangeKind::Destroyed ? TS_LC_DESTROY : TS_LC_CHANGE;
                Sink->OnLayoutChange(Code, 0);
            }
        }

        void NotifySelection() override
        {
            if (ITextStoreACPSink* Sink = Store->GetSink())
            {
                Sink->OnSelectionChange();
            }
        }

        void NotifyText(int32 Begin, int32 OldLength, int32 NewLength) override
        {
            if (ITextStoreACPSink* Sink = Store->GetSink())
            {
                // The fields are start, old end and new end: replacing 2 characters at 5 with 4
                // characters reports 5, 7 and 9.
                const TS_TEXTCHANGE Change = { Begin, Begin + OldLength, Begin + NewLength };
                Sink->OnTextChange(0, &Change);
            }
        }

        void CancelComposition() override
        {
            // A composition can be ended only when the store has composition services and a live
            // composition view.
            if (Store->CompositionServices != nullptr && Store->CompositionView != nullptr)
            {
                Store->CompositionServices->TerminateComposition(Store->CompositionView);
            }
        }

    private:
        FTextStoreACP* Store;
    };
}

FWindowsTextInputMethodSystem::~FWindowsTextInputMethodSystem()
{
    // ThreadMgr, ActivationSink and ImmContext are not touched here; Terminate releases them.
    ReleaseAndClear(DefaultDocumentMgr);
    ReleaseAndClear(ProfileMgr);
    ReleaseAndClear(Profiles);
    for (auto& Pair : Contexts)
    {
        ReleaseAndClear(Pair.Value.Record.TextStore);
    }
    Contexts.Empty();
    PreparedWindows.Empty();
    ActiveContext.Reset();
}

bool FWindowsTextInputMethodSystem::Initialize()
{
    // The IMM context is created before TSF setup, so it exists even when Initialize returns
    // false.
    CurrentApi = static_cast<int32>(EImeApi::None);
    ImmContext = ImmCreateContext();
    ImeProperties = ImmGetProperty(GetKeyboardLayout(0), IGP_PROPERTY);
    if (!InitializeTsf())
    {
        return false;
    }

    TF_INPUTPROCESSORPROFILE Profile = {};
    // TSF is chosen when the active keyboard profile is a text service with a layout; otherwise
    // IMM is chosen if the layout has an IME, and else None stays.
    if (SUCCEEDED(ProfileMgr->GetActiveProfile(GUID_TFCAT_TIP_KEYBOARD, &Profile)) && Profile.hkl != nullptr
        && Profile.dwProfileType == TF_PROFILETYPE_INPUTPROCESSOR)
    {
        CurrentApi = static_cast<int32>(EImeApi::TSF);
    }
    else if (IsImeLayout(GetKeyboardLayout(0)))
    {
        CurrentApi = static_cast<int32>(EImeApi::IMM);
    }
    return true;
}

void FWindowsTextInputMethodSystem::ReleaseTsf()
{
    // Released roughly in the reverse of InitializeTsf's order; Deactivate runs only when ClientId
    // shows that Activate succeeded.
    if (ActivationSink != nullptr)
    {
        ActivationSink->Release();
        ActivationSink = nullptr;
    }
    ReleaseAndClear(DefaultDocumentMgr);
    if (ThreadMgr != nullptr && ClientId != 0)
    {
        ThreadMgr->Deactivate();
        ClientId = 0;
    }
    ReleaseAndClear(ThreadMgr);
    ReleaseAndClear(ProfileMgr);
    ReleaseAndClear(Profiles);
}

bool FWindowsTextInputMethodSystem::InitializeTsf()
{
    // A failure at any step unwinds everything acquired so far through ReleaseTsf.
    void* Object = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TF_InputProcessorProfiles, nullptr, CLSCTX_INPROC_SERVER, IID_ITfInputProcessorProfiles, &Object)))
    {
        return false;
    }
    Profiles = static_cast<ITfInputProcessorProfiles*>(Object);
    if (FAILED(Profiles->QueryInterface(IID_ITfInputProcessorProfileMgr, &Object)))
    {
        ReleaseTsf();
        return false;
    }
    ProfileMgr = static_cast<ITfInputProcessorProfileMgr*>(Object);
    if (FAILED(CoCreateInstance(CLSID_TF_ThreadMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ITfThreadMgr, &Object)))
    {
        ReleaseTsf();
        return false;
    }
    ThreadMgr = static_cast<ITfThreadMgr*>(Object);
    if (FAILED(ThreadMgr->Activate(&ClientId)))
    {
        ClientId = 0;
        ReleaseTsf();
        return false;
    }
    if (FAILED(ThreadMgr->QueryInterface(IID_ITfSource, &Object)))
    {
        ReleaseTsf();
        return false;
    }
    ITfSource* Source = static_cast<ITfSource*>(Object);
    ActivationSink = new FProfileActivationSink(*this);

    OSVERSIONINFOEXW Version = {};
    Version.dwOSVersionInfoSize = sizeof(Version);
    // Version 6 and later advise the profile activation sink; earlier versions advise the language
    // profile sink. A cookie of -1 records a failed advise, which Terminate skips.
    const bool bModern = GetVersionExW(&Version) && Version.dwMajorVersion >= 6;
    DWORD Cookie = TF_INVALID_COOKIE;
    HRESULT Advised;
    if (bModern)
    {
        Advised = Source->AdviseSink(IID_ITfInputProcessorProfileActivationSink,
            static_cast<ITfInputProcessorProfileActivationSink*>(ActivationSink), &Cookie);
        ActivationSink->ActivationCookie = SUCCEEDED(Advised) ? static_cast<int32>(Cookie) : -1;
    }
    else
    {
        Advised = Source->AdviseSink(IID_ITfActiveLanguageProfileNotifySink,
            static_cast<ITfActiveLanguageProfileNotifySink*>(ActivationSink), &Cookie);
        ActivationSink->LanguageCookie = SUCCEEDED(Advised) ? static_cast<int32>(Cookie) : -1;
    }
    // Source is needed only for advising, so its reference is dropped whichever way the advise
    // went.
    Source->Release();
    if (FAILED(Advised))
    {
        ReleaseTsf();
        return false;
    }
    if (FAILED(ThreadMgr->CreateDocumentMgr(&DefaultDocumentMgr)) || FAILED(ThreadMgr->SetFocus(DefaultDocumentMgr)))
    {
        // From this point a sink is advised, so Terminate is used because it unadvises; it also
        // destroys the IMM context.
        Terminate();
        return false;
    }
    return true;
}

void FWindowsTextInputMethodSystem::Terminate()
{
    if (ThreadMgr != nullptr)
    {
        void* Object = nullptr;
        ITfSource* Source = nullptr;
        // A fresh ITfSource is queried to unadvise by cookie, and it is released at the end.
        if (SUCCEEDED(ThreadMgr->QueryInterface(IID_ITfSource, &Object)))
        {
            Source = static_cast<ITfSource*>(Object);
        }
        if (Source != nullptr && ActivationSink != nullptr)
        {
            if (ActivationSink->ActivationCookie != -1)
            {
                Source->UnadviseSink(static_cast<DWORD>(ActivationSink->ActivationCookie));
            }
            if (ActivationSink->LanguageCookie != -1)
            {
                Source->UnadviseSink(static_cast<DWORD>(ActivationSink->LanguageCookie));
            }
        }
        if (ActivationSink != nullptr)
        {
            ActivationSink->Release();
            ActivationSink = nullptr;
        }
        // Terminate leaves ProfileMgr, Profiles and DefaultDocumentMgr to the destructor.
        ThreadMgr->Deactivate();
        ClientId = 0;
        ReleaseAndClear(ThreadMgr);
        ReleaseAndClear(Source);
    }
    if (ImmContext != nullptr)
    {
        ImmDestroyContext(ImmContext);
        ImmContext = nullptr;
    }
}

void FWindowsTextInputMethodSystem::OnProfileActivated(bool bActivated)
{
    // Deactivation turns off both paths until another profile activates.
    if (!bActivated)
    {
        CurrentApi = static_cast<int32>(EImeApi::None);
        return;
    }
    if (IsImeLayout(GetKeyboardLayout(0)))
    {
        CurrentApi = static_cast<int32>(EImeApi::IMM);
        // The IME properties are refreshed for the new layout, because HidesImeCompositionWindow
        // reads them.
        ImeProperties = ImmGetProperty(GetKeyboardLayout(0), IGP_PROPERTY);
    }
    else
    {
        CurrentApi = static_cast<int32>(EImeApi::TSF);
    }
}

void FWindowsTextInputMethodSystem::ForgetDeadWindows()
{
    // Dead windows are collected first and removed afterward, so PreparedWindows is not changed
    // while it is being iterated.
    TArray<TSharedPtr<GenericWindow>> Dead;
    for (const TSharedPtr<GenericWindow>& Window : PreparedWindows)
    {
        const HWND Handle = HandleOf(Window);
        // A window counts as dead when it has no handle, or when the handle no longer names a
        // window.
        if (Handle == nullptr || !IsWindow(Handle))
        {
            Dead.Add(Window);
        }
    }
    for (const TSharedPtr<GenericWindow>& Window : Dead)
    {
        PreparedWindows.Remove(Window);
    }
}

void FWindowsTextInputMethodSystem::PrepareWindow(const TSharedPtr<GenericWindow>& Window)
{
    ForgetDeadWindows();
    PreparedWindows.Add(Window);
    const HWND Handle = HandleOf(Window);
    const bool bHasActiveContext = ActiveContext.IsValid();
    ITfDocumentMgr* Focused = nullptr;
    // While a context is focused and TSF has a focused document manager, that focus is kept and
    // the window joins the shared IMM context.
    if (bHasActiveContext && ThreadMgr != nullptr && SUCCEEDED(ThreadMgr->GetFocus(&Focused)) && Focused != nullptr)
    {
        ThreadMgr->SetFocus(Focused);
        Focused->Release();
        ImmAssociateContext(Handle, ImmContext);
        return;
    }
    // Otherwise the window is tied to the default document manager, and it gets the IMM context
    // only if a context is active.
    if (ThreadMgr != nullptr && Handle != nullptr)
    {
        ITfDocumentMgr* Previous = nullptr;
        ThreadMgr->AssociateFocus(Handle, DefaultDocumentMgr, &Previous);
        ReleaseAndClear(Previous);
    }
    ImmAssociateContext(Handle, bHasActiveContext ? ImmContext : nullptr);
}

TSharedPtr<ITextEntryChangeSink> FWindowsTextInputMethodSystem::AddContext(const TSharedPtr<ITextEntryContext>& Context)
{
    if (!Context.IsValid())
    {
        return TSharedPtr<ITextEntryChangeSink>();
    }
    // Keyed by the context's raw pointer, so adding the same context again replaces its store.
    FContextEntry& Entry = Contexts.FindOrAdd(Context.Get());
    Entry.Context = Context;
    FContextRecord& Record = Entry.Record;
    ReleaseAndClear(Record.TextStore);
    FTextStoreACP* Store = new FTextStoreACP(Context);
    Record.TextStore = Store;

    bool bPushed = false;
    // The store is connected in four steps: a document manager, a TSF context over the store, a
    // push, and then composition services. The first failure stops the chain.
    bool bConnected = ThreadMgr != nullptr && SUCCEEDED(ThreadMgr->CreateDocumentMgr(&Store->DocumentMgr));
    if (bConnected)
    {
        bConnected = SUCCEEDED(Store->DocumentMgr->CreateContext(ClientId, 0, static_cast<ITextStoreACP*>(Store),
            &Store->TsfContext, &Store->EditCookie));
    }
    if (bConnected)
    {
        bPushed = SUCCEEDED(Store->DocumentMgr->Push(Store->TsfContext));
        bConnected = bPushed;
    }
    if (bConnected)
    {
        void* Services = nullptr;
        bConnected = SUCCEEDED(Store->TsfContext->QueryInterface(IID_ITfContextOwnerCompositionServices, &Services));
        Store->CompositionServices = static_cast<ITfContextOwnerCompositionServices*>(Services);
    }
    if (!bConnected)
    {
        // Only a pushed context is popped, so a failure before Push skips the pop.
        if (bPushed)
        {
            Store->DocumentMgr->Pop(TF_POPF_ALL);
        }
        ReleaseAndClear(Record.TextStore);
        return TSharedPtr<ITextEntryChangeSink>();
    }
    // The sink takes its own reference to the store, so it can outlive the record's reference.
    return TSharedPtr<ITextEntryChangeSink>(new FTextEntryChangeSink(Store));
}

void FWindowsTextInputMethodSystem::RemoveContext(const TSharedPtr<ITextEntryContext>& Context)
{
    FContextEntry* Entry = Contexts.Find(Context.Get());
    if (Entry == nullptr)
    {
        return;
    }
    if (Entry->Record.TextStore != nullptr && Entry->Record.TextStore->DocumentMgr != nullptr)
    {
        // The context stack is popped before the record's reference goes.
        Entry->Record.TextStore->DocumentMgr->Pop(TF_POPF_ALL);
    }
    ReleaseAndClear(Entry->Record.TextStore);
    Contexts.Remove(Context.Get());
}

void FWindowsTextInputMethodSystem::FocusContext(const TSharedPtr<ITextEntryContext>& Context)
{
    // Set even for a context that was never added; the work below, which needs a record, is then
    // skipped.
    ActiveContext = Context;
    FContextEntry* Entry = Contexts.Find(Context.Get());
    if (Entry == nullptr)
    {
        return;
    }
    FContextRecord& Record = Entry->Record;
    Record.WindowHandle = HandleOf(Context->OwnerWindow());
    // A new focus starts with no composition and without the keep-selection rule.
    Record.bImmComposing = false;
    Record.bKeepSelection = false;
    ImmAssociateContext(Record.WindowHandle, ImmContext);
    if (ThreadMgr != nullptr && Record.WindowHandle != nullptr && Record.TextStore != nullptr)
    {
        ITfDocumentMgr* Previous = nullptr;
        ThreadMgr->AssociateFocus(Record.WindowHandle, Record.TextStore->DocumentMgr, &Previous);
        ReleaseAndClear(Previous);
    }
}

void FWindowsTextInputMethodSystem::UnfocusContext(const TSharedPtr<ITextEntryContext>& Context)
{
    FContextEntry* Entry = Contexts.Find(Context.Get());
    if (Entry != nullptr)
    {
        // Makes a result string that arrives after focus is lost restore the caller's selection
        // instead of moving the caret; see HandleImmComposition.
        Entry->Record.bKeepSelection = true;
        const HWND RecordWindow = Entry->Record.WindowHandle;
        if (HIMC Himc = ImmGetContext(RecordWindow))
        {
            // Asks the IME to complete its composition, so text still pending is committed.
            ImmNotifyIME(Himc, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
            ImmReleaseContext(RecordWindow, Himc);
        }
        ForgetDeadWindows();
        for (const TSharedPtr<GenericWindow>& Window : PreparedWindows)
        {
            const HWND Handle = HandleOf(Window);
            if (Handle == nullptr)
            {
                continue;
            }
            if (ThreadMgr != nullptr)
            {
                ITfDocumentMgr* Previous = nullptr;
                ThreadMgr->AssociateFocus(Handle, DefaultDocumentMgr, &Previous);
                ReleaseAndClear(Previous);
            }
            ImmAssociateContext(RecordWindow, nullptr);
        }
    }
    // Reset even when the context was not found.
    ActiveContext.Reset();
}

bool FWindowsTextInputMethodSystem::IsFocusedContext(const TSharedPtr<ITextEntryContext>& Context) const
{
    // Pinning fails once the active context has been destroyed, so a dead context is not reported
    // as focused.
    const TSharedPtr<ITextEntryContext> Active = ActiveContext.Pin();
    return Active.IsValid() && Active.Get() == Context.Get();
}

const FWindowsTextInputMethodSystem::FContextRecord* FWindowsTextInputMethodSystem::FindRecord(
    const TSharedPtr<ITextEntryContext>& Context) const
{
    const FContextEntry* Entry = Contexts.Find(Context.Get());
    return Entry != nullptr ? &Entry->Record : nullptr;
}

bool FWindowsTextInputMethodSystem::HidesImeCompositionWindow() const
{
    // An IME that draws at the caret without its own special UI can have the system composition
    // window hidden, because the composed text is written inline into the context.
    return (ImeProperties & IME_PROP_AT_CARET) != 0 && (ImeProperties & IME_PROP_SPECIAL_UI) == 0;
}

FWindowsTextInputMethodSystem::FContextRecord* FWindowsTextInputMethodSystem::ActiveRecord()
{
    const TSharedPtr<ITextEntryContext> Active = ActiveContext.Pin();
    // Null when nothing is focused, when the focused context has died, or when it was never added.
    FContextEntry* Entry = Active.IsValid() ? Contexts.Find(Active.Get()) : nullptr;
    return Entry != nullptr ? &Entry->Record : nullptr;
}

void FWindowsTextInputMethodSystem::BeginImmComposition()
{
    const TSharedPtr<ITextEntryContext> Active = ActiveContext.Pin();
    FContextRecord* Record = ActiveRecord();
    if (Record == nullptr)
    {
        return;
    }
    // The composition starts at the selection's beginning and stays empty until
    // HandleImmComposition writes into it.
    Record->bImmComposing = true;
    Active->CompositionStarted();
    int32 Begin = 0;
    int32 Length = 0;
    ECaretSide CaretSide = ECaretSide::End;
    Active->QuerySelection(Begin, Length, CaretSide);
    Record->CompositionBegin = Begin;
    Record->CompositionLength = 0;
    Active->CompositionRangeChanged(Begin, 0);
}

void FWindowsTextInputMethodSystem::EndImmComposition()
{
    const TSharedPtr<ITextEntryContext> Active = ActiveContext.Pin();
    FContextRecord* Record = ActiveRecord();
    if (Record == nullptr)
    {
        return;
    }
    Record->bImmComposing = false;
    Active->CompositionEnded();
}

void FWindowsTextInputMethodSystem::CancelImmComposition()
{
    const TSharedPtr<ITextEntryContext> Active = ActiveContext.Pin();
    FContextRecord* Record = ActiveRecord();
    if (Record == nullptr)
    {
        return;
    }
    const int32 Begin = Record->CompositionBegin;
    const int32 Length = Record->CompositionLength;
    // The range is collapsed and the caret moved to Begin before the composed text is deleted;
    // with Begin 4 and Length 3, characters 4 to 6 are removed and the caret sits at 4.
    Record->CompositionLength = 0;
    Active->CompositionRangeChanged(Begin, 0);
    Active->ApplySelection(Begin, 0, ECaretSide::Start);
    Active->WriteText(Begin, Length, FString());
    EndImmComposition();
}

void FWindowsTextInputMethodSystem::PlaceImmWindows(HIMC Himc)
{
    const TSharedPtr<ITextEntryContext> Active = ActiveContext.Pin();
    FContextRecord* Record = ActiveRecord();
    if (Record == nullptr)
    {
        return;
    }
    float Position[2] = {};
    float Size[2] = {};
    Active->MeasureText(Record->CompositionBegin, Record->CompositionLength, Position, Size);
    RECT WindowRect = {};
    GetWindowRect(HandleOf(Active->OwnerWindow()), &WindowRect);
    // The measured position is made relative to the owner window by subtracting the top-left of
    // its window rectangle.
    const float X = Position[0] - static_cast<float>(WindowRect.left);
    const float Y = Position[1] - static_cast<float>(WindowRect.top);

    CANDIDATEFORM Candidate = {};
    Candidate.dwIndex = 0;
    Candidate.dwStyle = CFS_EXCLUDE;
    Candidate.ptCurrentPos = { static_cast<LONG>(X), static_cast<LONG>(Y) };
    // The exclude rectangle has no width and spans the text's height, so the candidate list stays
    // clear of the composed line.
    Candidate.rcArea = { static_cast<LONG>(X), static_cast<LONG>(Y), static_cast<LONG>(X), static_cast<LONG>(Y + Size[1]) };
    ImmSetCandidateWindow(Himc, &Candidate);

    COMPOSITIONFORM Composition = {};
    Composition.dwStyle = CFS_POINT;
    // The composition window is placed just under the text.
    Composition.ptCurrentPos = { static_cast<LONG>(X), static_cast<LONG>(Y + Size[1]) };
    ImmSetCompositionWindow(Himc, &Composition);
}

namespace
{
    // Reads a composition string of the context, terminated.
    FString ReadCompositionString(HIMC Himc, DWORD Index)
    {
        const LONG Bytes = ImmGetCompositionStringW(Himc, Index, nullptr, 0);
        if (Bytes <= 0)
        {
            return FString();
        }
        // ImmGetCompositionStringW counts bytes, so dividing by the WCHAR size gives characters;
        // one extra zeroed slot holds the terminator.
        const int32 Chars = static_cast<int32>(Bytes / static_cast<LONG>(sizeof(WCHAR)));
        TArray<WCHAR> Buffer;
        Buffer.AddZeroed(Chars + 1);
        const LONG Copied = ImmGetCompositionStringW(Himc, Index, Buffer.GetData(), static_cast<DWORD>(Chars * sizeof(WCHAR)));
        // A failed or shorter second read shortens the string to what was actually copied.
        const int32 CopiedChars = Copied > 0 ? static_cast<int32>(Copied / static_cast<LONG>(sizeof(WCHAR))) : 0;
        Buffer[CopiedChars] = 0;
        return FString(CopiedChars, Buffer.GetData());
    }
}

void FWindowsTextInputMethodSystem::HandleImmComposition(HWND Window, LPARAM LParam)
{
    const TSharedPtr<ITextEntryContext> Active = ActiveContext.Pin();
    const HIMC Himc = ImmGetContext(Window);
    // Placed first, so the IME windows follow the composition before this message changes it.
    PlaceImmWindows(Himc);

    const bool bHasComposition = (LParam & GCS_COMPSTR) != 0;
    const bool bHasCursor = (LParam & GCS_CURSORPOS) != 0;
    const bool bHasResult = (LParam & GCS_RESULTSTR) != 0;
    const bool bMayMoveCaret = (LParam & CS_NOMOVECARET) == 0;
    // A message with no flags cancels the composition.
    if (LParam == 0)
    {
        CancelImmComposition();
    }

    // The result is committed before any new composition text is handled, so a message carrying
    // both finishes the old composition and starts the next one in place. Example: with a
    // composition starting at 10, the result "ab" leaves the caret at 12 unless the keep-selection
    // rule applies.
    if (bHasResult)
    {
        FContextRecord* Record = ActiveRecord();
        int32 Begin = 0;
        int32 Length = 0;
        ECaretSide CaretSide = ECaretSide::End;
        Active->QuerySelection(Begin, Length, CaretSide);
        const FString Result = ReadCompositionString(Himc, GCS_RESULTSTR);
        Active->WriteText(Record->CompositionBegin, Record->CompositionLength, Result);
        if (Record->bKeepSelection)
        {
            Active->ApplySelection(Begin, Length, CaretSide);
        }
        else
        {
            Active->ApplySelection(Record->CompositionBegin + Result.Len(), 0, ECaretSide::End);
        }
        EndImmComposition();
    }

    if (bHasComposition)
    {
        const FString Composition = ReadCompositionString(Himc, GCS_COMPSTR);
        if (Composition.Len() == 0 && !bHasResult)
        {
            // The editor emptied the composition: it is over, not restarted.
            CancelImmComposition();
            ImmReleaseContext(Window, Himc);
            return;
        }
        int32 Begin = 0;
        int32 Length = 0;
        ECaretSide CaretSide = ECaretSide::End;
        Active->QuerySelection(Begin, Length, CaretSide);
        // A selected range is deleted before the composition writes at its start.
        if (Length != 0)
        {
            Active->WriteText(Begin, Length, FString());
        }
        FContextRecord* Record = ActiveRecord();
        if (!Record->bImmComposing)
        {
            // BeginImmComposition takes the composition start from the selection that remains
            // after the deletion.
            BeginImmComposition();
        }
        const int32 NewLength = Composition.Len();
        Active->CompositionRangeChanged(Record->CompositionBegin, NewLength);
        // The new text replaces the previous composition length, and the recorded length is then
        // updated to match.
        Active->WriteText(Record->CompositionBegin, Record->CompositionLength, Composition);
        Record->CompositionLength = NewLength;
    }

    if (bMayMoveCaret && bHasCursor)
    {
        FContextRecord* Record = ActiveRecord();
        const LONG Cursor = ImmGetCompositionStringW(Himc, GCS_CURSORPOS, nullptr, 0);
        // The cursor position is in the low 16 bits; it is read as signed and added to the
        // composition start.
        const int32 Offset = static_cast<int16>(Cursor & 0xFFFF);
        Active->ApplySelection(Record->CompositionBegin + Offset, 0, ECaretSide::End);
    }

    ImmReleaseContext(Window, Himc);
}

LRESULT FWindowsTextInputMethodSystem::ProcessImmMessage(HWND Window, uint32 Message, WPARAM WParam, LPARAM LParam)
{
    // Nothing is handled while TSF or no method is active; the message goes straight to
    // DefWindowProcW.
    if (CurrentApi != static_cast<int32>(EImeApi::IMM))
    {
        return DefWindowProcW(Window, Message, WParam, LParam);
    }
    const bool bHasActiveContext = ActiveRecord() != nullptr;
    switch (Message)
    {
    case WM_INPUTLANGCHANGEREQUEST:
    case WM_INPUTLANGCHANGE:
        // For these two messages, LParam carries the new keyboard layout.
        ImeProperties = ImmGetProperty(reinterpret_cast<HKL>(LParam), IGP_PROPERTY);
        break;
    case WM_IME_STARTCOMPOSITION:
        if (bHasActiveContext)
        {
            BeginImmComposition();
        }
        break;
    case WM_IME_ENDCOMPOSITION:
        if (bHasActiveContext)
        {
            EndImmComposition();
        }
        break;
    case WM_IME_COMPOSITION:
        if (bHasActiveContext)
        {
            HandleImmComposition(Window, LParam);
        }
        break;
    case WM_IME_SETCONTEXT:
        if (bHasActiveContext && WParam != 0 && HidesImeCompositionWindow())
        {
            // Clearing this flag before DefWindowProcW keeps the system from showing its own
            // composition window while the context draws the text.
            LParam &= ~ISC_SHOWUICOMPOSITIONWINDOW;
        }
        break;
    case WM_IME_CHAR:
        // Answered without DefWindowProcW, so these characters are not turned into WM_CHAR
        // messages; the text arrives through WM_IME_COMPOSITION instead.
        return 0;
    default:
        break;
    }
    return DefWindowProcW(Window, Message, WParam, LParam);
}
