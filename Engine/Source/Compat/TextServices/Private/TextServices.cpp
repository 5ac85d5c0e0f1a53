/*
 * Implements a small in-process Text Services Framework. It provides a thread manager, document
 * managers, contexts over an application's ITextStoreACP store, and an input processor profile
 * object. The two creatable classes are registered with Win32Compat's COM class table during
 * static initialization. All shared state lives in one FTsfState, and the thread manager that last
 * called Activate becomes the active one. The Win32Compat Tsf* composition helpers act on the top
 * context of that manager's focused document manager. A composition is started by reading the
 * store's selection under a synchronous read lock, updated by replacing its range under a
 * read-write lock, and ended; each step is reported to the store's ITfContextOwnerCompositionSink.
 */
#include "TextServices.h"

#include <map>
#include <string>
#include <vector>

namespace
{
    // Declared early because FTsfState points to it before its definition.
    struct FThreadMgr;

    // The framework's process-wide state; text services run on the thread that activated
    // the thread manager, so nothing here is locked.
    struct FTsfState
    {
        // Set to the active flag by TsfActivateProfile. Deactivating a profile therefore makes
        // GetActiveProfile fail again.
        bool bHasProfile = false;
        DWORD ProfileType = 0;
        HKL Layout = nullptr;
        // Not reference-counted. It is cleared by that manager's Deactivate or by TsfReset.
        FThreadMgr* ActiveThreadMgr = nullptr;
        // Counts every TerminateComposition call, including calls that end nothing.
        int TerminateCount = 0;
        Win32Compat::FTsfSinkLog SinkLog = {};
        // Starts at 1 because a FThreadMgr ClientId of 0 means "never activated".
        TfClientId NextClientId = 1;
    };

    // Built on first use and shared by every object and helper in this file.
    FTsfState& State()
    {
        static FTsfState Instance;
        return Instance;
    }

    // Nulls the pointer after releasing, so a second call on the same variable does nothing.
    template <typename InterfaceType>
    void SafeRelease(InterfaceType*& Pointer)
    {
        if (Pointer != nullptr)
        {
            Pointer->Release();
            Pointer = nullptr;
        }
    }

    // Plain reference counting shared by the framework's objects.
    template <typename BaseType>
    struct TComObject : BaseType
    {
        // The creator holds the first reference; CreateObject drops it once QueryInterface has
        // added the caller's.
        ULONG RefCount = 1;

        ULONG STDMETHODCALLTYPE AddRef() override { return ++RefCount; }
        ULONG STDMETHODCALLTYPE Release() override
        {
            const ULONG Remaining = --RefCount;
            if (Remaining == 0)
            {
                // The virtual destructor lets this delete run the derived destructor, e.g.
                // FContext's Detach.
                delete this;
            }
            return Remaining;
        }
        virtual ~TComObject() = default;
    };

    // Holds a fixed start and length copied when it is created; later edits to the composition do
    // not move it.
    struct FRangeACP final : TComObject<ITfRangeACP>
    {
        LONG Start;
        LONG Length;

        FRangeACP(LONG InStart, LONG InLength) : Start(InStart), Length(InLength) {}

        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Object) override
        {
            if (Object == nullptr)
            {
                return E_POINTER;
            }
            if (Riid == IID_IUnknown || Riid == IID_ITfRange || Riid == IID_ITfRangeACP)
            {
                *Object = static_cast<ITfRangeACP*>(this);
                AddRef();
                return S_OK;
            }
            *Object = nullptr;
            return E_NOINTERFACE;
        }

        HRESULT STDMETHODCALLTYPE GetExtent(LONG* OutStart, LONG* OutLength) override
        {
            if (OutStart == nullptr || OutLength == nullptr)
            {
                return E_INVALIDARG;
            }
            *OutStart = Start;
            *OutLength = Length;
            return S_OK;
        }
    };

    struct FCompositionView final : TComObject<ITfCompositionView>
    {
        LONG Start = 0;
        LONG Length = 0;

        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Object) override
        {
            if (Object == nullptr)
            {
                return E_POINTER;
            }
            if (Riid == IID_IUnknown || Riid == IID_ITfCompositionView)
            {
                *Object = static_cast<ITfCompositionView*>(this);
                AddRef();
                return S_OK;
            }
            *Object = nullptr;
            return E_NOINTERFACE;
        }

        HRESULT STDMETHODCALLTYPE GetOwnerClsid(CLSID* OutClsid) override
        {
            if (OutClsid == nullptr)
            {
                return E_INVALIDARG;
            }
            *OutClsid = CLSID_TF_ThreadMgr;
            return S_OK;
        }

        // Each call copies the view's current extent into a new range, and the caller owns its
        // reference.
        HRESULT STDMETHODCALLTYPE GetRange(ITfRange** OutRange) override
        {
            if (OutRange == nullptr)
            {
                return E_INVALIDARG;
            }
            *OutRange = new FRangeACP(Start, Length);
            return S_OK;
        }
    };

    // A context on an application's text store: the store's sink, and the composition
    // services the application calls.
    struct FContext final : TComObject<ITfContext>, ITfContextOwnerCompositionServices, ITextStoreACPSink
    {
        // Tells OnLockGranted which edit to make, because the store calls back into the context
        // while RequestLock is running.
        enum class EPendingEdit
        {
            None,
            ReadSelection,
            ReplaceComposition,
        };

        // An owned reference set by CreateContext. When it is null, every composition method
        // returns false.
        ITextStoreACP* Store = nullptr;
        // Non-null while a composition is open or being started. The context owns its creation
        // reference.
        FCompositionView* View = nullptr;
        EPendingEdit Pending = EPendingEdit::None;
        std::u16string PendingText;
        // Set by OnLockGranted and read by RunLocked once the lock request returns.
        bool bEditSucceeded = false;

        ~FContext() override
        {
            Detach();
        }

        // Leaves the store: stops being its sink and drops the composition.
        void Detach()
        {
            SafeRelease(View);
            if (Store != nullptr)
            {
                Store->UnadviseSink(static_cast<ITextStoreACPSink*>(this));
                SafeRelease(Store);
            }
        }

        // Several bases declare AddRef and Release, so these route them all to one shared count.
        ULONG STDMETHODCALLTYPE AddRef() override { return TComObject<ITfContext>::AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return TComObject<ITfContext>::Release(); }

        // Each interface is a different base subobject, so the pointer handed out depends on the
        // requested IID; the store reaches the sink methods this way.
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Object) override
        {
            if (Object == nullptr)
            {
                return E_POINTER;
            }
            *Object = nullptr;
            if (Riid == IID_IUnknown || Riid == IID_ITfContext)
            {
                *Object = static_cast<ITfContext*>(this);
            }
            else if (Riid == IID_ITfContextOwnerCompositionServices)
            {
                *Object = static_cast<ITfContextOwnerCompositionServices*>(this);
            }
            else if (Riid == IID_ITextStoreACPSink)
            {
                *Object = static_cast<ITextStoreACPSink*>(this);
            }
            else
            {
                return E_NOINTERFACE;
            }
            AddRef();
            return S_OK;
        }

        // Ends the composition when the given view is this context's or is null. Always returns
        // S_OK, even when there was nothing to end.
        HRESULT STDMETHODCALLTYPE TerminateComposition(ITfCompositionView* InView) override
        {
            ++State().TerminateCount;
            if (View == nullptr || (InView != nullptr && InView != View))
            {
                return S_OK;
            }
            EndComposition();
            return S_OK;
        }

        // ITextStoreACPSink
        HRESULT STDMETHODCALLTYPE OnTextChange(DWORD Flags, const TS_TEXTCHANGE* Change) override
        {
            Win32Compat::FTsfSinkLog& Log = State().SinkLog;
            ++Log.TextChanges;
            if (Change != nullptr)
            {
                Log.LastTextChange = *Change;
            }
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE OnSelectionChange() override
        {
            ++State().SinkLog.SelectionChanges;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE OnLayoutChange(TsLayoutCode Code, TsViewCookie ViewCookie) override
        {
            Win32Compat::FTsfSinkLog& Log = State().SinkLog;
            ++Log.LayoutChanges;
            Log.LastLayoutCode = Code;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD Flags) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE OnAttrsChange(LONG, LONG, ULONG, const TS_ATTRID*) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE OnStartEditTransaction() override { return S_OK; }
        HRESULT STDMETHODCALLTYPE OnEndEditTransaction() override { return S_OK; }

        // Runs inside the store's RequestLock. For ReadSelection, the view starts empty at the
        // selection start, so a selection of 5..8 gives start 5 and length 0. For
        // ReplaceComposition, the view's range is selected, PendingText is inserted over it, and
        // the view takes the extent the store reports: inserting "kan" at 5 with length 0 and
        // getting 5..8 gives length 3. The outcome goes to bEditSucceeded; the return value is
        // S_OK either way.
        HRESULT STDMETHODCALLTYPE OnLockGranted(DWORD LockFlags) override
        {
            bEditSucceeded = false;
            if (Pending == EPendingEdit::ReadSelection)
            {
                TS_SELECTION_ACP Selection = {};
                ULONG Fetched = 0;
                if (SUCCEEDED(Store->GetSelection(TS_DEFAULT_SELECTION, 1, &Selection, &Fetched)) && Fetched == 1)
                {
                    View->Start = Selection.acpStart;
                    View->Length = 0;
                    bEditSucceeded = true;
                }
            }
            else if (Pending == EPendingEdit::ReplaceComposition)
            {
                TS_SELECTION_ACP Selection = {};
                Selection.acpStart = View->Start;
                Selection.acpEnd = View->Start + View->Length;
                Selection.style.ase = TS_AE_END;
                LONG Start = 0;
                LONG End = 0;
                TS_TEXTCHANGE Change = {};
                if (SUCCEEDED(Store->SetSelection(1, &Selection))
                    && SUCCEEDED(Store->InsertTextAtSelection(0, PendingText.data(), static_cast<ULONG>(PendingText.size()),
                        &Start, &End, &Change)))
                {
                    View->Start = Start;
                    View->Length = End - Start;
                    bEditSucceeded = true;
                }
            }
            return S_OK;
        }

        // TS_LF_SYNC asks the store to grant the lock before RequestLock returns, so
        // bEditSucceeded has been set when it is read. Pending is reset afterwards, so a later
        // grant makes no edit. Success needs the call, the lock result and the edit itself to
        // succeed.
        bool RunLocked(EPendingEdit Edit, DWORD LockFlags)
        {
            Pending = Edit;
            HRESULT LockResult = E_FAIL;
            const HRESULT Result = Store->RequestLock(LockFlags | TS_LF_SYNC, &LockResult);
            Pending = EPendingEdit::None;
            return SUCCEEDED(Result) && SUCCEEDED(LockResult) && bEditSucceeded;
        }

        // Returns an owned reference, or null if there is no store or the store lacks the
        // interface; callers release it.
        ITfContextOwnerCompositionSink* QuerySink()
        {
            void* Sink = nullptr;
            if (Store == nullptr || FAILED(Store->QueryInterface(IID_ITfContextOwnerCompositionSink, &Sink)))
            {
                return nullptr;
            }
            return static_cast<ITfContextOwnerCompositionSink*>(Sink);
        }

        // Fails when there is no store or a composition is already open. The view is created first
        // because OnLockGranted writes into it. On any failure the view is released, leaving no
        // composition, and the sink must accept the start through bOk.
        bool StartComposition()
        {
            if (Store == nullptr || View != nullptr)
            {
                return false;
            }
            View = new FCompositionView();
            if (!RunLocked(EPendingEdit::ReadSelection, TS_LF_READ))
            {
                SafeRelease(View);
                return false;
            }
            ITfContextOwnerCompositionSink* Sink = QuerySink();
            BOOL bOk = FALSE;
            if (Sink == nullptr || FAILED(Sink->OnStartComposition(View, &bOk)) || !bOk)
            {
                SafeRelease(Sink);
                SafeRelease(View);
                return false;
            }
            // Drops only the sink's reference; View keeps its creation reference until the
            // composition ends.
            Sink->Release();
            return true;
        }

        // A null text is treated as empty, which removes the composition text. The store is edited
        // before the sink is told, so a missing sink returns false after the text has already
        // changed.
        bool UpdateComposition(LPCWSTR Text)
        {
            if (Store == nullptr || View == nullptr)
            {
                return false;
            }
            PendingText = Text != nullptr ? Text : u"";
            if (!RunLocked(EPendingEdit::ReplaceComposition, TS_LF_READWRITE))
            {
                return false;
            }
            ITfContextOwnerCompositionSink* Sink = QuerySink();
            if (Sink == nullptr)
            {
                return false;
            }
            // The sink gets the range with its creation reference, which is released right after
            // the call; a sink that keeps the range must AddRef it.
            FRangeACP* Range = new FRangeACP(View->Start, View->Length);
            const HRESULT Result = Sink->OnUpdateComposition(View, Range);
            Range->Release();
            Sink->Release();
            return SUCCEEDED(Result);
        }

        // View is cleared before the sink is told, so calls made during OnEndComposition see no
        // open composition. A missing sink returns false, but the composition has still ended.
        bool EndComposition()
        {
            if (Store == nullptr || View == nullptr)
            {
                return false;
            }
            ITfContextOwnerCompositionSink* Sink = QuerySink();
            FCompositionView* Ending = View;
            View = nullptr;
            const HRESULT Result = Sink != nullptr ? Sink->OnEndComposition(Ending) : E_FAIL;
            SafeRelease(Sink);
            Ending->Release();
            return SUCCEEDED(Result);
        }
    };

    struct FDocumentMgr final : TComObject<ITfDocumentMgr>
    {
        // Owned references with the top at the back.
        std::vector<FContext*> Stack;

        ~FDocumentMgr() override
        {
            Pop(TF_POPF_ALL);
        }

        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Object) override
        {
            if (Object == nullptr)
            {
                return E_POINTER;
            }
            if (Riid == IID_IUnknown || Riid == IID_ITfDocumentMgr)
            {
                *Object = static_cast<ITfDocumentMgr*>(this);
                AddRef();
                return S_OK;
            }
            *Object = nullptr;
            return E_NOINTERFACE;
        }

        // Without Punk, the context has no store. A Punk that lacks ITextStoreACP gives
        // E_INVALIDARG. A store that refuses the sink gives E_FAIL, and the new context is
        // released. The edit cookie handed out is the client id.
        HRESULT STDMETHODCALLTYPE CreateContext(TfClientId ClientId, DWORD Flags, IUnknown* Punk, ITfContext** OutContext,
            TfEditCookie* OutEditCookie) override
        {
            if (OutContext == nullptr || OutEditCookie == nullptr)
            {
                return E_INVALIDARG;
            }
            *OutContext = nullptr;
            FContext* Context = new FContext();
            if (Punk != nullptr)
            {
                void* Store = nullptr;
                if (FAILED(Punk->QueryInterface(IID_ITextStoreACP, &Store)))
                {
                    Context->Release();
                    return E_INVALIDARG;
                }
                Context->Store = static_cast<ITextStoreACP*>(Store);
                if (FAILED(Context->Store->AdviseSink(IID_ITextStoreACPSink, static_cast<ITextStoreACPSink*>(Context),
                        TS_AS_ALL_SINKS)))
                {
                    SafeRelease(Context->Store);
                    Context->Release();
                    return E_FAIL;
                }
            }
            *OutContext = static_cast<ITfContext*>(Context);
            *OutEditCookie = ClientId;
            return S_OK;
        }

        HRESULT STDMETHODCALLTYPE Push(ITfContext* Context) override
        {
            if (Context == nullptr)
            {
                return E_INVALIDARG;
            }
            // The stack holds at most two contexts.
            if (Stack.size() >= 2)
            {
                return E_FAIL;
            }
            // Assumes the context was created by this framework's CreateContext.
            FContext* Ours = static_cast<FContext*>(Context);
            Ours->AddRef();
            Stack.push_back(Ours);
            return S_OK;
        }

        HRESULT STDMETHODCALLTYPE Pop(DWORD Flags) override
        {
            if (Stack.empty())
            {
                return E_FAIL;
            }
            // TF_POPF_ALL pops everything; otherwise only the top is popped. For two contexts and
            // no flag, Keep is 1.
            const size_t Keep = (Flags & TF_POPF_ALL) != 0 ? 0 : Stack.size() - 1;
            while (Stack.size() > Keep)
            {
                FContext* Context = Stack.back();
                Stack.pop_back();
                // Detaching before releasing stops the store from calling a context that someone
                // else may still hold.
                Context->Detach();
                Context->Release();
            }
            return S_OK;
        }

        // An empty stack gives null with S_OK.
        HRESULT STDMETHODCALLTYPE GetTop(ITfContext** OutContext) override
        {
            if (OutContext == nullptr)
            {
                return E_INVALIDARG;
            }
            *OutContext = Stack.empty() ? nullptr : static_cast<ITfContext*>(Stack.back());
            if (*OutContext != nullptr)
            {
                (*OutContext)->AddRef();
            }
            return S_OK;
        }
    };

    // Sink is the reference QueryInterface returned for Riid, so it can be cast straight to that
    // interface.
    struct FAdvisedSink
    {
        DWORD Cookie;
        IID Riid;
        IUnknown* Sink;
    };

    struct FThreadMgr final : TComObject<ITfThreadMgr>, ITfSource
    {
        // Stays 0 until the first Activate; after that the same id is kept across reactivations.
        TfClientId ClientId = 0;
        ITfDocumentMgr* Focus = nullptr;
        // Each entry holds a reference released on removal or Deactivate.
        std::map<HWND, ITfDocumentMgr*> Associations;
        std::vector<FAdvisedSink> Sinks;
        DWORD NextCookie = 1;

        // Deactivate releases the focus and the associations; advised sinks are released only here
        // or by UnadviseSink.
        ~FThreadMgr() override
        {
            Deactivate();
            for (FAdvisedSink& Entry : Sinks)
            {
                Entry.Sink->Release();
            }
        }

        ULONG STDMETHODCALLTYPE AddRef() override { return TComObject<ITfThreadMgr>::AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return TComObject<ITfThreadMgr>::Release(); }

        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Object) override
        {
            if (Object == nullptr)
            {
                return E_POINTER;
            }
            *Object = nullptr;
            if (Riid == IID_IUnknown || Riid == IID_ITfThreadMgr)
            {
                *Object = static_cast<ITfThreadMgr*>(this);
            }
            else if (Riid == IID_ITfSource)
            {
                *Object = static_cast<ITfSource*>(this);
            }
            else
            {
                return E_NOINTERFACE;
            }
            AddRef();
            return S_OK;
        }

        // The first manager activated gets 1, the next gets 2, and so on. Whichever manager calls
        // Activate last becomes the active one.
        HRESULT STDMETHODCALLTYPE Activate(TfClientId* OutClientId) override
        {
            if (OutClientId == nullptr)
            {
                return E_INVALIDARG;
            }
            if (ClientId == 0)
            {
                ClientId = State().NextClientId++;
            }
            State().ActiveThreadMgr = this;
            *OutClientId = ClientId;
            return S_OK;
        }

        // Clears the shared pointer only when this manager is the active one; advised sinks stay
        // in place.
        HRESULT STDMETHODCALLTYPE Deactivate() override
        {
            if (State().ActiveThreadMgr == this)
            {
                State().ActiveThreadMgr = nullptr;
            }
            SafeRelease(Focus);
            for (auto& Entry : Associations)
            {
                Entry.second->Release();
            }
            Associations.clear();
            return S_OK;
        }

        HRESULT STDMETHODCALLTYPE CreateDocumentMgr(ITfDocumentMgr** OutDocumentMgr) override
        {
            if (OutDocumentMgr == nullptr)
            {
                return E_INVALIDARG;
            }
            *OutDocumentMgr = new FDocumentMgr();
            return S_OK;
        }

        HRESULT STDMETHODCALLTYPE GetFocus(ITfDocumentMgr** OutDocumentMgr) override
        {
            if (OutDocumentMgr == nullptr)
            {
                return E_INVALIDARG;
            }
            *OutDocumentMgr = Focus;
            if (Focus != nullptr)
            {
                Focus->AddRef();
            }
            return S_OK;
        }

        // The new manager is AddRef'd before the old one is released, so setting the same manager
        // again is harmless.
        HRESULT STDMETHODCALLTYPE SetFocus(ITfDocumentMgr* DocumentMgr) override
        {
            if (DocumentMgr != nullptr)
            {
                DocumentMgr->AddRef();
            }
            SafeRelease(Focus);
            Focus = DocumentMgr;
            return S_OK;
        }

        // The previous manager's reference goes to the caller through OutPrevious when it is
        // given, and is released otherwise. Passing null removes the association and leaves Focus
        // unchanged.
        HRESULT STDMETHODCALLTYPE AssociateFocus(HWND Window, ITfDocumentMgr* NewDocumentMgr, ITfDocumentMgr** OutPrevious) override
        {
            if (Window == nullptr)
            {
                return E_INVALIDARG;
            }
            ITfDocumentMgr* Previous = nullptr;
            auto Found = Associations.find(Window);
            if (Found != Associations.end())
            {
                Previous = Found->second;
                Associations.erase(Found);
            }
            if (NewDocumentMgr != nullptr)
            {
                NewDocumentMgr->AddRef();
                Associations[Window] = NewDocumentMgr;
                // The association takes effect at once for the window that has the keyboard focus.
                if (::GetFocus() == Window)
                {
                    SetFocus(NewDocumentMgr);
                }
            }
            if (OutPrevious != nullptr)
            {
                *OutPrevious = Previous;
            }
            else if (Previous != nullptr)
            {
                Previous->Release();
            }
            return S_OK;
        }

        // ITfSource
        HRESULT STDMETHODCALLTYPE AdviseSink(REFIID Riid, IUnknown* Sink, DWORD* OutCookie) override
        {
            if (Sink == nullptr || OutCookie == nullptr)
            {
                return E_INVALIDARG;
            }
            if (Riid != IID_ITfInputProcessorProfileActivationSink && Riid != IID_ITfActiveLanguageProfileNotifySink)
            {
                return E_INVALIDARG;
            }
            void* Typed = nullptr;
            if (FAILED(Sink->QueryInterface(Riid, &Typed)))
            {
                return E_INVALIDARG;
            }
            Sinks.push_back({ NextCookie, Riid, static_cast<IUnknown*>(Typed) });
            *OutCookie = NextCookie++;
            return S_OK;
        }

        // An unknown or already removed cookie gives CONNECT_E_NOCONNECTION.
        HRESULT STDMETHODCALLTYPE UnadviseSink(DWORD Cookie) override
        {
            for (auto It = Sinks.begin(); It != Sinks.end(); ++It)
            {
                if (It->Cookie == Cookie)
                {
                    IUnknown* Sink = It->Sink;
                    Sinks.erase(It);
                    Sink->Release();
                    return S_OK;
                }
            }
            return CONNECT_E_NOCONNECTION;
        }
    };

    struct FProfiles final : TComObject<ITfInputProcessorProfiles>, ITfInputProcessorProfileMgr
    {
        ULONG STDMETHODCALLTYPE AddRef() override { return TComObject<ITfInputProcessorProfiles>::AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return TComObject<ITfInputProcessorProfiles>::Release(); }

        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Riid, void** Object) override
        {
            if (Object == nullptr)
            {
                return E_POINTER;
            }
            *Object = nullptr;
            if (Riid == IID_IUnknown || Riid == IID_ITfInputProcessorProfiles)
            {
                *Object = static_cast<ITfInputProcessorProfiles*>(this);
            }
            else if (Riid == IID_ITfInputProcessorProfileMgr)
            {
                *Object = static_cast<ITfInputProcessorProfileMgr*>(this);
            }
            else
            {
                return E_NOINTERFACE;
            }
            AddRef();
            return S_OK;
        }

        // Succeeds only for the keyboard category once a profile is active. The output is zeroed
        // first, so a failed call leaves no earlier values in it.
        HRESULT STDMETHODCALLTYPE GetActiveProfile(REFGUID Category, TF_INPUTPROCESSORPROFILE* OutProfile) override
        {
            if (OutProfile == nullptr)
            {
                return E_INVALIDARG;
            }
            *OutProfile = {};
            const FTsfState& Tsf = State();
            if (Category != GUID_TFCAT_TIP_KEYBOARD || !Tsf.bHasProfile)
            {
                return E_FAIL;
            }
            OutProfile->dwProfileType = Tsf.ProfileType;
            OutProfile->catid = GUID_TFCAT_TIP_KEYBOARD;
            OutProfile->hkl = Tsf.Layout;
            return S_OK;
        }
    };

    // The object starts with one reference, QueryInterface adds the caller's, and Release drops
    // the first. On success the caller holds the only reference; on failure the object is deleted.
    template <typename ObjectType>
    HRESULT CreateObject(REFIID Riid, void** Object)
    {
        ObjectType* Created = new ObjectType();
        const HRESULT Result = Created->QueryInterface(Riid, Object);
        Created->Release();
        return Result;
    }

    // Also called by TsfReset, so both classes are registered after a reset.
    void RegisterClasses()
    {
        Win32Compat::RegisterComClass(CLSID_TF_ThreadMgr, &CreateObject<FThreadMgr>);
        Win32Compat::RegisterComClass(CLSID_TF_InputProcessorProfiles, &CreateObject<FProfiles>);
    }

    struct FClassRegistration
    {
        FClassRegistration() { RegisterClasses(); }
    };
    // Constructed during static initialization, which registers the classes before any test code
    // runs.
    FClassRegistration GClassRegistration;

    // Returns a non-owning pointer to the top context of the active manager's focus. It assumes
    // the focus came from CreateDocumentMgr.
    FContext* FocusedContext()
    {
        ITfDocumentMgr* Focus = Win32Compat::TsfGetFocusedDocumentMgr();
        if (Focus == nullptr)
        {
            return nullptr;
        }
        FDocumentMgr* Ours = static_cast<FDocumentMgr*>(Focus);
        return Ours->Stack.empty() ? nullptr : Ours->Stack.back();
    }
}

namespace Win32Compat
{
    // The profile is stored even with no active manager, so GetActiveProfile reflects it later.
    void TsfActivateProfile(DWORD ProfileType, HKL Layout, bool bActive)
    {
        FTsfState& Tsf = State();
        Tsf.bHasProfile = bActive;
        Tsf.ProfileType = ProfileType;
        Tsf.Layout = Layout;
        if (Tsf.ActiveThreadMgr == nullptr)
        {
            return;
        }
        // A sink may unadvise while it is told; work on a copy that holds references.
        std::vector<FAdvisedSink> Sinks = Tsf.ActiveThreadMgr->Sinks;
        for (FAdvisedSink& Entry : Sinks)
        {
            Entry.Sink->AddRef();
        }
        for (FAdvisedSink& Entry : Sinks)
        {
            if (Entry.Riid == IID_ITfInputProcessorProfileActivationSink)
            {
                // The activation sink gets the profile type, the keyboard category, the layout and
                // the active flag; the other GUIDs are left empty.
                static_cast<ITfInputProcessorProfileActivationSink*>(Entry.Sink)->OnActivated(ProfileType, 0, GUID(),
                    GUID_TFCAT_TIP_KEYBOARD, GUID(), Layout, bActive ? TF_IPSINK_FLAG_ACTIVE : 0);
            }
            else
            {
                static_cast<ITfActiveLanguageProfileNotifySink*>(Entry.Sink)->OnActivated(GUID(), GUID(), bActive ? TRUE : FALSE);
            }
            Entry.Sink->Release();
        }
    }

    // Non-owning; the caller must not release it.
    ITfDocumentMgr* TsfGetFocusedDocumentMgr()
    {
        FThreadMgr* ThreadMgr = State().ActiveThreadMgr;
        return ThreadMgr != nullptr ? ThreadMgr->Focus : nullptr;
    }

    // Non-owning; the association keeps the reference.
    ITfDocumentMgr* TsfGetAssociatedDocumentMgr(HWND Window)
    {
        FThreadMgr* ThreadMgr = State().ActiveThreadMgr;
        if (ThreadMgr == nullptr)
        {
            return nullptr;
        }
        auto Found = ThreadMgr->Associations.find(Window);
        return Found == ThreadMgr->Associations.end() ? nullptr : Found->second;
    }

    bool TsfStartComposition()
    {
        FContext* Context = FocusedContext();
        return Context != nullptr && Context->StartComposition();
    }

    bool TsfUpdateComposition(LPCWSTR Text)
    {
        FContext* Context = FocusedContext();
        return Context != nullptr && Context->UpdateComposition(Text);
    }

    bool TsfEndComposition()
    {
        FContext* Context = FocusedContext();
        return Context != nullptr && Context->EndComposition();
    }

    int TsfGetTerminateCount()
    {
        return State().TerminateCount;
    }

    FTsfSinkLog TsfGetSinkLog()
    {
        return State().SinkLog;
    }

    // Forgets the active manager without deactivating it; managers still alive keep their focus,
    // associations and sinks.
    void TsfReset()
    {
        FTsfState& Tsf = State();
        Tsf.bHasProfile = false;
        Tsf.ProfileType = 0;
        Tsf.Layout = nullptr;
        Tsf.ActiveThreadMgr = nullptr;
        Tsf.TerminateCount = 0;
        Tsf.SinkLog = {};
        RegisterClasses();
    }
}
