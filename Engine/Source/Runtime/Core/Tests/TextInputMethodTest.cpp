/*
 * Tests the Windows text input method system and its text store against a test text widget
 * (FFakeTextContext) and simulated IMM and TSF input methods. A popup window forwards input method
 * messages through a global pointer. This lets the Win32Compat helpers drive compositions that the
 * system turns into edits, selection changes and composition events on the widget, where the test
 * reads them back. The fixture sets up COM, the simulated IMM and TSF state, the window and one
 * registered context, and takes them down in reverse order. The later tests call FTextStoreACP
 * directly, running each call inside a lock that a sink grants.
 */
#include "Windows/WindowsTextInputMethodSystem.h"

#include "GenericPlatform/GenericWindow.h"
#include "Windows/TextStoreACP.h"
#include "Win32System.h"
#include "Win32UserTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
    // A text widget: its text, selection and what the system told it about compositions.
    class FFakeTextContext final : public ITextEntryContext
    {
    public:
        // The widget's content; WriteText splices edits into it, and Str returns it for comparison
        // with UTF-16 literals.
        FString Text;
        int32 SelectionBegin = 0;
        int32 SelectionLength = 0;
        // Which end of the selection the caret is on; tests read it to see where a commit or a
        // cancel left the caret.
        ECaretSide Caret = ECaretSide::End;
        // Reported through QueryReadOnly; the store's status shows it as TS_SD_READONLY.
        bool bReadOnly = false;
        TSharedPtr<GenericWindow> Window;
        // MeasureText returns these unchanged for every range; tests set fractional values to
        // check how rectangles are rounded.
        float TextPosition[2] = { 0.0f, 0.0f };
        float TextSize[2] = { 0.0f, 0.0f };
        // Composition starts and ends in call order. Tests compare the whole list, so a repeated
        // end shows up.
        std::vector<std::string> Events;
        // -1 until the first CompositionRangeChanged, so a test can tell whether a range was ever
        // reported.
        int32 RangeBegin = -1;
        int32 RangeLength = -1;

        std::u16string Str() const { return std::u16string(*Text); }

        bool QueryReadOnly() override { return bReadOnly; }
        int32 QueryLength() override { return Text.Len(); }
        void QuerySelection(int32& OutBegin, int32& OutLength, ECaretSide& OutCaretSide) override
        {
            OutBegin = SelectionBegin;
            OutLength = SelectionLength;
            OutCaretSide = Caret;
        }
        void ApplySelection(int32 Begin, int32 Length, ECaretSide CaretSide) override
        {
            SelectionBegin = Begin;
            SelectionLength = Length;
            Caret = CaretSide;
        }
        void ReadText(int32 Begin, int32 Length, FString& OutText) override { OutText = Text.Mid(Begin, Length); }
        // Replaces Length characters at Begin. For example, "abcdef" with Begin 1, Length 2 and
        // "Q" gives "a" + "Q" + "def" = "aQdef".
        void WriteText(int32 Begin, int32 Length, const FString& NewText) override
        {
            FString Result = Text.Mid(0, Begin);
            Result.Append(NewText);
            Result.Append(Text.Mid(Begin + Length));
            Text = Result;
        }
        // Each character is 10 units wide, so an X of 35 gives index 3.
        int32 IndexAtPoint(float X, float Y) override { return static_cast<int32>(X) / 10; }
        // The returned flag is true only for ranges starting after index 100, so every range
        // measured in these tests yields false.
        bool MeasureText(int32 Begin, int32 Length, float OutPosition[2], float OutSize[2]) override
        {
            OutPosition[0] = TextPosition[0];
            OutPosition[1] = TextPosition[1];
            OutSize[0] = TextSize[0];
            OutSize[1] = TextSize[1];
            return Begin > 100;
        }
        // A fixed screen rectangle with fractions; GetScreenExt's expected 106 and 26 come from
        // these values.
        void MeasureScreen(float OutPosition[2], float OutSize[2]) override
        {
            OutPosition[0] = 5.5f;
            OutPosition[1] = 6.5f;
            OutSize[0] = 100.9f;
            OutSize[1] = 20.2f;
        }
        // Returns the window set by the fixture, whose native handle is the test window.
        TSharedPtr<GenericWindow> OwnerWindow() override { return Window; }
        void CompositionStarted() override { Events.push_back("started"); }
        void CompositionRangeChanged(int32 Begin, int32 Length) override
        {
            RangeBegin = Begin;
            RangeLength = Length;
        }
        void CompositionEnded() override { Events.push_back("ended"); }
    };

    // Wraps a raw window handle so the system can be given it as a GenericWindow.
    class FHandleWindow final : public GenericWindow
    {
    public:
        explicit FHandleWindow(HWND InHandle) : Handle(InHandle) {}
        void* GetNativeHandle() const override { return Handle; }
        HWND Handle;
    };

    // The window procedure has no pointer to the fixture, so it reaches the system through this
    // global. The global is null outside a running test, and then every message goes to
    // DefWindowProcW.
    FWindowsTextInputMethodSystem* GRoutedSystem = nullptr;
    std::vector<UINT> GDefaultMessages;

    // Routes input method messages to the system the way the application does.
    LRESULT RoutingWindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
    {
        // Only the listed input method messages go to ProcessImmMessage, whose result becomes the
        // window procedure's answer. When no system is routed, a break falls through to the
        // default procedure.
        switch (Message)
        {
        case WM_INPUTLANGCHANGEREQUEST:
        case WM_INPUTLANGCHANGE:
        case WM_IME_STARTCOMPOSITION:
        case WM_IME_ENDCOMPOSITION:
        case WM_IME_COMPOSITION:
        case WM_IME_SETCONTEXT:
        case WM_IME_NOTIFY:
        case WM_IME_CHAR:
        case WM_IME_REQUEST:
            if (GRoutedSystem != nullptr)
            {
                return GRoutedSystem->ProcessImmMessage(Window, Message, WParam, LParam);
            }
            break;
        default:
            break;
        }
        return DefWindowProcW(Window, Message, WParam, LParam);
    }

    // The file name registered with the simulated input method layouts.
    constexpr const WCHAR* ImeFileName = u"testime.ime";

    class TextInputMethodTest : public testing::Test
    {
    protected:
        // Order matters here. COM is initialized before the simulated TSF is reset and before
        // Initialize. The window exists and has focus before the system prepares it. The routing
        // pointer is set only after Initialize has succeeded.
        void SetUp() override
        {
            // Another test may have left windows or the application's window class behind.
            Win32Compat::ResetUserState();
            CoInitialize(nullptr);
            Win32Compat::ImmReset();
            Win32Compat::TsfReset();
            Layout = GetKeyboardLayout(0);
            // Marks the thread's current layout as an input method layout with IME_PROP_AT_CARET,
            // so the system starts on IMM.
            Win32Compat::ImmSetImeLayout(Layout, IME_PROP_AT_CARET, ImeFileName);

            WNDCLASSW Class = {};
            Class.lpfnWndProc = &RoutingWindowProc;
            Class.lpszClassName = u"VantorWindow";
            RegisterClassW(&Class);
            Handle = CreateWindowExW(0, u"VantorWindow", u"text", WS_POPUP, 100, 200, 640, 480, nullptr, nullptr, nullptr, nullptr);
            ASSERT_NE(Handle, nullptr);
            SetFocus(Handle);
            Window = TSharedPtr<GenericWindow>(new FHandleWindow(Handle));

            ASSERT_TRUE(System.Initialize());
            GRoutedSystem = &System;
            System.PrepareWindow(Window);

            Context = TSharedPtr<FFakeTextContext>(new FFakeTextContext());
            Context->Window = Window;
            Context->Text = TEXT("hello");
            // Puts the caret at the end of "hello"; compositions start here, at index 5.
            Context->SelectionBegin = 5;
            // The returned sink is how tests report widget-side changes to the text framework.
            ChangeSink = System.AddContext(Context);
        }

        // Stops routing first, so messages sent while the system shuts down reach only the default
        // procedure. It then drops the sink and removes the context before Terminate, and only
        // after that destroys the window and uninitializes COM.
        void TearDown() override
        {
            GRoutedSystem = nullptr;
            ChangeSink = nullptr;
            System.RemoveContext(Context);
            System.Terminate();
            DestroyWindow(Handle);
            Win32Compat::ImmReset();
            Win32Compat::TsfReset();
            CoUninitialize();
            Win32Compat::ResetUserState();
        }

        FWindowsTextInputMethodSystem System;
        HKL Layout = nullptr;
        HWND Handle = nullptr;
        TSharedPtr<GenericWindow> Window;
        TSharedPtr<FFakeTextContext> Context;
        TSharedPtr<ITextEntryChangeSink> ChangeSink;
    };
}

// The composition starts at the caret with an empty range. Each update puts the caret at the
// composition start plus the cursor offset given as the third argument: 5 + 2 = 7 for "ni", and 5
// + 1 = 6 for "nih".
TEST_F(TextInputMethodTest, ImmCompositionStartsUpdatesAndCommits)
{
    EXPECT_EQ(System.GetCurrentApi(), EImeApi::IMM);
    ASSERT_TRUE(ChangeSink.IsValid());
    System.FocusContext(Context);
    EXPECT_TRUE(System.IsFocusedContext(Context));

    ASSERT_TRUE(Win32Compat::ImmStartComposition(Handle));
    EXPECT_EQ(Context->Events, std::vector<std::string>({ "started" }));
    EXPECT_EQ(Context->RangeBegin, 5);
    EXPECT_EQ(Context->RangeLength, 0);

    ASSERT_TRUE(Win32Compat::ImmUpdateComposition(Handle, u"ni", 2));
    EXPECT_EQ(Context->Str(), u"helloni");
    EXPECT_EQ(Context->SelectionBegin, 7);
    ASSERT_TRUE(Win32Compat::ImmUpdateComposition(Handle, u"nih", 1));
    EXPECT_EQ(Context->Str(), u"hellonih");
    EXPECT_EQ(Context->RangeLength, 3);
    EXPECT_EQ(Context->SelectionBegin, 6);
    EXPECT_EQ(Context->SelectionLength, 0);

    // Committing replaces the three composed characters with one, leaving the caret after it at 5
    // + 1 = 6.
    ASSERT_TRUE(Win32Compat::ImmCommitComposition(Handle, u"\u4F60"));
    EXPECT_EQ(Context->Str(), u"hello\u4F60");
    EXPECT_EQ(Context->SelectionBegin, 6);
    EXPECT_EQ(Context->Caret, ECaretSide::End);
    // The test expects two end events after the commit.
    EXPECT_EQ(Context->Events, std::vector<std::string>({ "started", "ended", "ended" }));
    EXPECT_FALSE(System.FindRecord(Context)->bImmComposing);

    // Characters of the committed text do not arrive a second time.
    EXPECT_EQ(SendMessageW(Handle, WM_IME_CHAR, 0x4F60, 0), 0);
    EXPECT_EQ(Context->Str(), u"hello\u4F60");
}

// Starting from "ab" with the caret at 1, "xyz" is inserted to give "axyzb". Both cancelling and
// updating to an empty string remove it and put the caret back at 1, on the start side.
TEST_F(TextInputMethodTest, ImmCancelAndEmptyCompositionRemoveTheComposedText)
{
    System.FocusContext(Context);
    struct FCase
    {
        const char* Name;
        bool bByEmptyString;
    };
    for (const FCase& Case : { FCase{ "cancel", false }, FCase{ "empty string", true } })
    {
        SCOPED_TRACE(Case.Name);
        // Both iterations share the context, so its text, selection and events are reset each
        // time.
        Context->Text = TEXT("ab");
        Context->SelectionBegin = 1;
        Context->SelectionLength = 0;
        Context->Events.clear();
        ASSERT_TRUE(Win32Compat::ImmStartComposition(Handle));
        ASSERT_TRUE(Win32Compat::ImmUpdateComposition(Handle, u"xyz", 3));
        EXPECT_EQ(Context->Str(), u"axyzb");
        if (Case.bByEmptyString)
        {
            ASSERT_TRUE(Win32Compat::ImmUpdateComposition(Handle, u"", 0));
        }
        else
        {
            ASSERT_TRUE(Win32Compat::ImmCancelComposition(Handle));
        }
        EXPECT_EQ(Context->Str(), u"ab");
        EXPECT_EQ(Context->SelectionBegin, 1);
        EXPECT_EQ(Context->Caret, ECaretSide::Start);
        EXPECT_EQ(Context->RangeLength, 0);
        EXPECT_EQ(Context->Events, std::vector<std::string>({ "started", "ended" }));
        EXPECT_FALSE(System.FindRecord(Context)->bImmComposing);
    }
}

TEST_F(TextInputMethodTest, UnfocusCommitsAndKeepsTheSelection)
{
    System.FocusContext(Context);
    ASSERT_TRUE(Win32Compat::ImmStartComposition(Handle));
    // Cursor offset 1 puts the caret at 5 + 1 = 6, inside the uncommitted "abc".
    ASSERT_TRUE(Win32Compat::ImmUpdateComposition(Handle, u"abc", 1));
    EXPECT_EQ(Context->SelectionBegin, 6);

    System.UnfocusContext(Context);
    EXPECT_EQ(Context->Str(), u"helloabc");
    // The caret stays where the user had it instead of jumping behind the committed text.
    EXPECT_EQ(Context->SelectionBegin, 6);
    EXPECT_EQ(Context->SelectionLength, 0);
    EXPECT_FALSE(System.IsFocusedContext(Context));
    // After unfocusing, the window has no IMM context associated.
    EXPECT_EQ(ImmGetContext(Handle), nullptr);
    EXPECT_EQ(Win32Compat::TsfGetAssociatedDocumentMgr(Handle), Win32Compat::TsfGetFocusedDocumentMgr());

    // Without a focused context, the editor's messages reach no widget.
    Context->Events.clear();
    // Reassociating the system's IMM context shows that the missing events come from the missing
    // focus, not from a detached context.
    ImmAssociateContext(Handle, System.GetImmContext());
    ASSERT_TRUE(Win32Compat::ImmStartComposition(Handle));
    EXPECT_TRUE(Context->Events.empty());
}

TEST_F(TextInputMethodTest, ImmWindowsArePlacedAtTheComposition)
{
    System.FocusContext(Context);
    RECT WindowRect = {};
    ASSERT_TRUE(GetWindowRect(Handle, &WindowRect));
    Context->TextPosition[0] = static_cast<float>(WindowRect.left) + 30.7f;
    Context->TextPosition[1] = static_cast<float>(WindowRect.top) + 50.2f;
    Context->TextSize[1] = 18.6f;
    ASSERT_TRUE(Win32Compat::ImmStartComposition(Handle));
    ASSERT_TRUE(Win32Compat::ImmUpdateComposition(Handle, u"k", 1));

    CANDIDATEFORM Candidate = {};
    COMPOSITIONFORM Composition = {};
    ASSERT_TRUE(Win32Compat::ImmGetCandidateForm(System.GetImmContext(), &Candidate));
    ASSERT_TRUE(Win32Compat::ImmGetCompositionForm(System.GetImmContext(), &Composition));
    EXPECT_EQ(Candidate.dwIndex, 0u);
    // CFS_EXCLUDE with an exclusion area over the composition; right equals left because the text
    // width is 0.
    EXPECT_EQ(Candidate.dwStyle, CFS_EXCLUDE);
    EXPECT_EQ(Candidate.ptCurrentPos.x, 30);
    EXPECT_EQ(Candidate.ptCurrentPos.y, 50);
    EXPECT_EQ(Candidate.rcArea.left, 30);
    EXPECT_EQ(Candidate.rcArea.top, 50);
    EXPECT_EQ(Candidate.rcArea.right, 30);
    EXPECT_EQ(Candidate.rcArea.bottom, 68);
    // The composition window is placed at the text's bottom-left corner, x 30 and y 68.
    EXPECT_EQ(Composition.dwStyle, CFS_POINT);
    EXPECT_EQ(Composition.ptCurrentPos.x, 30);
    EXPECT_EQ(Composition.ptCurrentPos.y, 68);
}

TEST_F(TextInputMethodTest, LanguageChangeRereadsTheCompositionWindowProperties)
{
    System.FocusContext(Context);
    // A second layout handle, distinct from Layout, whose properties each case sets.
    HKL Other = reinterpret_cast<HKL>(0x0411);
    struct FCase
    {
        DWORD Properties;
        bool bHides;
    };
    // Of these cases, only IME_PROP_AT_CARET without IME_PROP_SPECIAL_UI makes the system hide the
    // input method's own composition window.
    const FCase Cases[] = {
        { IME_PROP_AT_CARET, true },
        { IME_PROP_AT_CARET | IME_PROP_SPECIAL_UI, false },
        { 0, false },
        { IME_PROP_SPECIAL_UI, false },
    };
    for (const FCase& Case : Cases)
    {
        Win32Compat::ImmSetImeLayout(Other, Case.Properties, ImeFileName);
        // The new layout travels in lParam; the system reads its properties again on this message.
        SendMessageW(Handle, WM_INPUTLANGCHANGE, 0, reinterpret_cast<LPARAM>(Other));
        EXPECT_EQ(System.HidesImeCompositionWindow(), Case.bHides) << Case.Properties;
    }
}

// While the current layout still has input method properties, activating a text service profile
// keeps IMM. Once those properties are cleared TSF is chosen, and deactivating leaves no API.
TEST_F(TextInputMethodTest, ProfileActivationChoosesTheApi)
{
    HKL Plain = reinterpret_cast<HKL>(0x0409);
    Win32Compat::TsfActivateProfile(TF_PROFILETYPE_INPUTPROCESSOR, Plain, true);
    EXPECT_EQ(System.GetCurrentApi(), EImeApi::IMM) << "the current layout is an input method layout";
    // Clears the current layout's properties and file name, so it no longer counts as an input
    // method layout.
    Win32Compat::ImmSetImeLayout(Layout, 0, nullptr);
    Win32Compat::TsfActivateProfile(TF_PROFILETYPE_INPUTPROCESSOR, Plain, true);
    EXPECT_EQ(System.GetCurrentApi(), EImeApi::TSF);
    Win32Compat::TsfActivateProfile(TF_PROFILETYPE_INPUTPROCESSOR, Plain, false);
    EXPECT_EQ(System.GetCurrentApi(), EImeApi::None);

    // With no input method at all, the messages reach no widget.
    System.FocusContext(Context);
    // The IMM context is associated again, so the composition messages do reach the system.
    ImmAssociateContext(Handle, System.GetImmContext());
    ASSERT_TRUE(Win32Compat::ImmStartComposition(Handle));
    ASSERT_TRUE(Win32Compat::ImmUpdateComposition(Handle, u"q", 1));
    EXPECT_TRUE(Context->Events.empty());
    EXPECT_EQ(Context->Str(), u"hello");

    // A second system started while a text service is active uses the framework.
    FWindowsTextInputMethodSystem Second;
    Win32Compat::TsfActivateProfile(TF_PROFILETYPE_INPUTPROCESSOR, Plain, true);
    ASSERT_TRUE(Second.Initialize());
    EXPECT_EQ(Second.GetCurrentApi(), EImeApi::TSF);
    // Terminated here, since the fixture's TearDown only takes down its own system.
    Second.Terminate();
}

TEST_F(TextInputMethodTest, InitializeFailsWithoutTheFramework)
{
    // Registering a null factory for the thread manager class makes it uncreatable, so Initialize
    // fails; Terminate is still called on the failed system.
    Win32Compat::RegisterComClass(CLSID_TF_ThreadMgr, nullptr);
    FWindowsTextInputMethodSystem Broken;
    EXPECT_FALSE(Broken.Initialize());
    Broken.Terminate();
    // The class stays missing until the framework's reset registers it again (TearDown).
    void* Object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TF_ThreadMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ITfThreadMgr, &Object), REGDB_E_CLASSNOTREG);
}

// Only one TSF composition can run at once. Each update replaces the composed text, and the range
// follows it: "ka" gives start 5 and length 2, and the single character that replaces it gives
// length 1.
TEST_F(TextInputMethodTest, TsfCompositionReachesTheContext)
{
    ASSERT_TRUE(ChangeSink.IsValid());
    System.FocusContext(Context);
    ASSERT_NE(Win32Compat::TsfGetFocusedDocumentMgr(), nullptr);
    ASSERT_TRUE(Win32Compat::TsfStartComposition());
    EXPECT_EQ(Context->Events, std::vector<std::string>({ "started" }));
    EXPECT_FALSE(Win32Compat::TsfStartComposition()) << "a second composition is refused";
    ASSERT_TRUE(Win32Compat::TsfUpdateComposition(u"ka"));
    EXPECT_EQ(Context->Str(), u"helloka");
    EXPECT_EQ(Context->RangeBegin, 5);
    EXPECT_EQ(Context->RangeLength, 2);
    ASSERT_TRUE(Win32Compat::TsfUpdateComposition(u"\u304B"));
    EXPECT_EQ(Context->Str(), u"hello\u304B");
    EXPECT_EQ(Context->RangeLength, 1);

    // The log shows the arguments read as start, old length and new length: start 2, old end 2 + 1
    // = 3, new end 2 + 3 = 5.
    ChangeSink->NotifyText(2, 1, 3);
    const Win32Compat::FTsfSinkLog Log = Win32Compat::TsfGetSinkLog();
    EXPECT_EQ(Log.LastTextChange.acpStart, 2);
    EXPECT_EQ(Log.LastTextChange.acpOldEnd, 3);
    EXPECT_EQ(Log.LastTextChange.acpNewEnd, 5);
    ChangeSink->NotifyLayout(ELayoutChangeKind::Destroyed);
    EXPECT_EQ(Win32Compat::TsfGetSinkLog().LastLayoutCode, TS_LC_DESTROY);

    // Cancelling through the sink ends the composition once and reports one end event; a later
    // TsfEndComposition finds nothing to end.
    ChangeSink->CancelComposition();
    EXPECT_EQ(Win32Compat::TsfGetTerminateCount(), 1);
    EXPECT_EQ(Context->Events, std::vector<std::string>({ "started", "ended" }));
    EXPECT_FALSE(Win32Compat::TsfEndComposition());
}

namespace
{
    // A text store sink that runs a test's edit inside each granted lock.
    class FLockSink final : public ITextStoreACPSink
    {
    public:
        // Runs inside each granted lock with that lock's flags; empty when a test has no edit to
        // run.
        std::function<void(DWORD)> OnLock;
        // Flags of every granted lock, in grant order.
        std::vector<DWORD> Granted;
        // Starts at 1 for its owner. Release never deletes, since these sinks live on the stack or
        // inside a fixture.
        ULONG Refs = 1;

        // Answers for IUnknown and ITextStoreACPSink, adding a reference as COM requires.
        HRESULT QueryInterface(REFIID Riid, void** Object) override
        {
            if (Riid == IID_IUnknown || Riid == IID_ITextStoreACPSink)
            {
                *Object = this;
                AddRef();
                return S_OK;
            }
            *Object = nullptr;
            return E_NOINTERFACE;
        }
        ULONG AddRef() override { return ++Refs; }
        ULONG Release() override { return --Refs; }
        HRESULT OnTextChange(DWORD, const TS_TEXTCHANGE*) override { return S_OK; }
        HRESULT OnSelectionChange() override { return S_OK; }
        HRESULT OnLayoutChange(TsLayoutCode, TsViewCookie) override { return S_OK; }
        HRESULT OnStatusChange(DWORD) override { return S_OK; }
        HRESULT OnAttrsChange(LONG, LONG, ULONG, const TS_ATTRID*) override { return S_OK; }
        HRESULT OnLockGranted(DWORD Flags) override
        {
            Granted.push_back(Flags);
            if (OnLock)
            {
                OnLock(Flags);
            }
            return S_OK;
        }
        HRESULT OnStartEditTransaction() override { return S_OK; }
        HRESULT OnEndEditTransaction() override { return S_OK; }
    };

    // Gives each test a fresh store over "abcdef" with "bc" selected (begin 1, length 2) and the
    // caret on the start side.
    struct FStoreFixture
    {
        TSharedPtr<FFakeTextContext> Context = TSharedPtr<FFakeTextContext>(new FFakeTextContext());
        FTextStoreACP* Store = nullptr;
        FLockSink Sink;

        FStoreFixture()
        {
            Context->Text = TEXT("abcdef");
            Context->SelectionBegin = 1;
            Context->SelectionLength = 2;
            Context->Caret = ECaretSide::Start;
            Store = new FTextStoreACP(Context);
        }
        // The destructor body runs before members are destroyed, so Sink still exists when Store
        // is released.
        ~FStoreFixture() { Store->Release(); }

        // Runs Edit under a lock of the given kind and answers what it answered.
        HRESULT Locked(DWORD Flags, const std::function<HRESULT()>& Edit)
        {
            HRESULT Answer = E_UNEXPECTED;
            Sink.OnLock = [&](DWORD) { Answer = Edit(); };
            HRESULT LockResult = E_FAIL;
            // TS_LF_SYNC is added to every request, asking for the lock to be granted before
            // RequestLock returns.
            EXPECT_EQ(Store->RequestLock(Flags | TS_LF_SYNC, &LockResult), S_OK);
            Sink.OnLock = nullptr;
            return Answer;
        }
    };
}

// A store with no sink refuses locks. One sink may be advised again to change its mask, a second
// sink is refused, and a null result pointer is an invalid argument.
TEST(TextStoreACPTest, LockRules)
{
    FStoreFixture Fixture;
    HRESULT LockResult = S_OK;
    EXPECT_EQ(Fixture.Store->RequestLock(TS_LF_READ, &LockResult), E_FAIL) << "no sink";
    ASSERT_EQ(Fixture.Store->AdviseSink(IID_ITextStoreACPSink, &Fixture.Sink, TS_AS_ALL_SINKS), S_OK);
    EXPECT_EQ(Fixture.Store->AdviseSink(IID_ITextStoreACPSink, &Fixture.Sink, 1), S_OK) << "same sink: new mask";
    FLockSink Other;
    EXPECT_EQ(Fixture.Store->AdviseSink(IID_ITextStoreACPSink, &Other, 1), CONNECT_E_ADVISELIMIT);
    EXPECT_EQ(Fixture.Store->RequestLock(TS_LF_READ, nullptr), E_INVALIDARG);

    // A write request under a read lock is queued and granted before the first request returns.
    std::vector<std::string> Order;
    HRESULT Inner = E_FAIL;
    HRESULT InnerAnswer = E_FAIL;
    HRESULT SyncInner = S_OK;
    HRESULT SyncAnswer = S_OK;
    // Inside the read lock, an asynchronous write request is queued (S_OK, TS_S_ASYNC), while a
    // synchronous one fails with TS_E_SYNCHRONOUS. Inside the write lock, even an asynchronous
    // request fails.
    Fixture.Sink.OnLock = [&](DWORD Flags) {
        if (Flags == TS_LF_READ)
        {
            Order.push_back("read");
            InnerAnswer = Fixture.Store->RequestLock(TS_LF_READWRITE, &Inner);
            SyncAnswer = Fixture.Store->RequestLock(TS_LF_READWRITE | TS_LF_SYNC, &SyncInner);
            Order.push_back("read done");
        }
        else
        {
            Order.push_back("write");
            HRESULT Nested = S_OK;
            EXPECT_EQ(Fixture.Store->RequestLock(TS_LF_READWRITE, &Nested), E_FAIL);
            EXPECT_EQ(Nested, TS_E_SYNCHRONOUS);
        }
    };
    ASSERT_EQ(Fixture.Store->RequestLock(TS_LF_READ | TS_LF_SYNC, &LockResult), S_OK);
    EXPECT_EQ(InnerAnswer, S_OK);
    EXPECT_EQ(Inner, TS_S_ASYNC);
    EXPECT_EQ(SyncAnswer, E_FAIL);
    EXPECT_EQ(SyncInner, TS_E_SYNCHRONOUS);
    // The queued write is granted after the read callback finishes but before the outer
    // RequestLock returns.
    EXPECT_EQ(Order, std::vector<std::string>({ "read", "read done", "write" }));
    // The failed synchronous request never reaches the sink, so there are only two grants.
    EXPECT_EQ(Fixture.Sink.Granted, std::vector<DWORD>({ TS_LF_READ, TS_LF_READWRITE }));
    // No lock is held once every grant has finished.
    EXPECT_EQ(Fixture.Store->LockState, 0);
    Fixture.Sink.OnLock = nullptr;
    // Unadvising a sink that was never advised, or the same sink twice, gives
    // CONNECT_E_NOCONNECTION.
    EXPECT_EQ(Fixture.Store->UnadviseSink(&Other), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(Fixture.Store->UnadviseSink(&Fixture.Sink), S_OK);
    EXPECT_EQ(Fixture.Store->UnadviseSink(&Fixture.Sink), CONNECT_E_NOCONNECTION);
}

// Each case gets a fresh fixture over "abcdef" with "bc" selected. It checks both the answer and
// the text afterwards, so a refused call must leave the text unchanged.
TEST(TextStoreACPTest, CallsByLock)
{
    struct FCase
    {
        const char* Name;
        DWORD Lock; // 0: no lock
        std::function<HRESULT(FTextStoreACP&)> Call;
        HRESULT Expected;
        std::u16string ExpectedText;
    };
    WCHAR Buffer[16] = {};
    ULONG Copied = 0;
    TS_RUNINFO Run = {};
    ULONG Runs = 0;
    LONG Next = 0;
    TS_SELECTION_ACP Selection = {};
    ULONG Fetched = 0;
    LONG Start = 0;
    LONG End = 0;
    TS_TEXTCHANGE Change = {};
    RECT Rect = {};
    BOOL Clipped = FALSE;
    // Worked cases: an end of 7 is past the six characters. SetText over 0 to 2 replaces "ab" to
    // give "XYZcdef", and inserting "Q" replaces "bc" to give "aQdef". A query-only insert still
    // needs a lock, only TS_DEFAULT_SELECTION is answered, and an empty range from 2 to 2 is an
    // invalid argument.
    const FCase Cases[] = {
        { "GetText unlocked", 0, [&](FTextStoreACP& S) { return S.GetText(0, -1, Buffer, 16, &Copied, &Run, 1, &Runs, &Next); }, TS_E_NOLOCK, u"abcdef" },
        { "GetText all", TS_LF_READ, [&](FTextStoreACP& S) { return S.GetText(0, -1, Buffer, 16, &Copied, &Run, 1, &Runs, &Next); }, S_OK, u"abcdef" },
        { "GetText past end", TS_LF_READ, [&](FTextStoreACP& S) { return S.GetText(0, 7, Buffer, 16, &Copied, &Run, 1, &Runs, &Next); }, TS_E_INVALIDPOS, u"abcdef" },
        { "GetText negative start", TS_LF_READ, [&](FTextStoreACP& S) { return S.GetText(-1, 2, Buffer, 16, &Copied, &Run, 1, &Runs, &Next); }, TS_E_INVALIDPOS, u"abcdef" },
        { "SetText under read lock", TS_LF_READ, [&](FTextStoreACP& S) { return S.SetText(0, 0, 1, u"X", 1, &Change); }, TS_E_NOLOCK, u"abcdef" },
        { "SetText", TS_LF_READWRITE, [&](FTextStoreACP& S) { return S.SetText(0, 0, 2, u"XYZ", 3, &Change); }, S_OK, u"XYZcdef" },
        { "SetText bad range", TS_LF_READWRITE, [&](FTextStoreACP& S) { return S.SetText(0, 2, 9, u"X", 1, &Change); }, TS_E_INVALIDPOS, u"abcdef" },
        { "Insert under read lock", TS_LF_READ, [&](FTextStoreACP& S) { return S.InsertTextAtSelection(0, u"Q", 1, &Start, &End, &Change); }, TS_E_NOLOCK, u"abcdef" },
        { "Query-only insert unlocked", 0, [&](FTextStoreACP& S) { return S.InsertTextAtSelection(TS_IAS_QUERYONLY, u"Q", 1, &Start, &End, &Change); }, TS_E_NOLOCK, u"abcdef" },
        { "Insert replaces the selection", TS_LF_READWRITE, [&](FTextStoreACP& S) { return S.InsertTextAtSelection(0, u"Q", 1, &Start, &End, &Change); }, S_OK, u"aQdef" },
        { "Insert null text", TS_LF_READWRITE, [&](FTextStoreACP& S) { return S.InsertTextAtSelection(0, nullptr, 2, &Start, &End, &Change); }, E_INVALIDARG, u"abcdef" },
        { "Insert without change output", TS_LF_READWRITE, [&](FTextStoreACP& S) { return S.InsertTextAtSelection(0, u"Q", 1, &Start, &End, nullptr); }, E_INVALIDARG, u"abcdef" },
        { "Query-only insert", TS_LF_READWRITE, [&](FTextStoreACP& S) { return S.InsertTextAtSelection(TS_IAS_QUERYONLY, u"QQ", 2, &Start, &End, &Change); }, S_OK, u"abcdef" },
        { "GetSelection unlocked", 0, [&](FTextStoreACP& S) { return S.GetSelection(TS_DEFAULT_SELECTION, 1, &Selection, &Fetched); }, TS_E_NOLOCK, u"abcdef" },
        { "GetSelection other index", TS_LF_READ, [&](FTextStoreACP& S) { return S.GetSelection(0, 1, &Selection, &Fetched); }, TS_E_NOSELECTION, u"abcdef" },
        { "GetTextExt empty range", TS_LF_READ, [&](FTextStoreACP& S) { return S.GetTextExt(0, 2, 2, &Rect, &Clipped); }, E_INVALIDARG, u"abcdef" },
        { "GetTextExt past end", TS_LF_READ, [&](FTextStoreACP& S) { return S.GetTextExt(0, 2, 8, &Rect, &Clipped); }, TS_E_INVALIDPOS, u"abcdef" },
        { "GetFormattedText", TS_LF_READ, [&](FTextStoreACP& S) { return S.GetFormattedText(0, 1, nullptr); }, E_NOTIMPL, u"abcdef" },
        { "GetFormattedText unlocked", 0, [&](FTextStoreACP& S) { return S.GetFormattedText(0, 1, nullptr); }, TS_E_NOLOCK, u"abcdef" },
        { "InsertEmbedded under read lock", TS_LF_READ, [&](FTextStoreACP& S) { return S.InsertEmbedded(0, 0, 0, nullptr, nullptr); }, TS_E_NOLOCK, u"abcdef" },
        { "GetEndACP unlocked", 0, [&](FTextStoreACP& S) { return S.GetEndACP(&End); }, TS_E_NOLOCK, u"abcdef" },
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FStoreFixture Fixture;
        ASSERT_EQ(Fixture.Store->AdviseSink(IID_ITextStoreACPSink, &Fixture.Sink, TS_AS_ALL_SINKS), S_OK);
        // Lock 0 calls straight into the store without any lock; the other cases run under Locked.
        const HRESULT Answer = Case.Lock == 0 ? Case.Call(*Fixture.Store)
                                              : Fixture.Locked(Case.Lock, [&]() { return Case.Call(*Fixture.Store); });
        EXPECT_EQ(Answer, Case.Expected);
        EXPECT_EQ(Fixture.Context->Str(), Case.ExpectedText);
        Fixture.Store->UnadviseSink(&Fixture.Sink);
    }
}

TEST(TextStoreACPTest, ResultsOfSuccessfulCalls)
{
    FStoreFixture Fixture;
    ASSERT_EQ(Fixture.Store->AdviseSink(IID_ITextStoreACPSink, &Fixture.Sink, TS_AS_ALL_SINKS), S_OK);

    Fixture.Locked(TS_LF_READ, [&]() {
        WCHAR Buffer[3] = {};
        ULONG Copied = 0;
        TS_RUNINFO Run = {};
        ULONG Runs = 0;
        LONG Next = 0;
        // Start 1 to end 5 asks for "bcde"; the three-unit buffer takes "bcd".
        EXPECT_EQ(Fixture.Store->GetText(1, 5, Buffer, 3, &Copied, &Run, 1, &Runs, &Next), S_OK);
        EXPECT_EQ(std::u16string(Buffer, Copied), u"bcd") << "copy stops at the buffer's size";
        EXPECT_EQ(Run.uCount, 4u);
        EXPECT_EQ(Runs, 1u);
        EXPECT_EQ(Next, 5);

        TS_SELECTION_ACP Selection = {};
        ULONG Fetched = 7;
        // A count of 0 sets Fetched to 0, over its initial 7. A count of 1 returns the selection 1
        // to 3, with its active end at TS_AE_START because the caret is on the start side.
        EXPECT_EQ(Fixture.Store->GetSelection(TS_DEFAULT_SELECTION, 0, &Selection, &Fetched), S_OK);
        EXPECT_EQ(Fetched, 0u);
        EXPECT_EQ(Fixture.Store->GetSelection(TS_DEFAULT_SELECTION, 1, &Selection, &Fetched), S_OK);
        EXPECT_EQ(Fetched, 1u);
        EXPECT_EQ(Selection.acpStart, 1);
        EXPECT_EQ(Selection.acpEnd, 3);
        EXPECT_EQ(Selection.style.ase, TS_AE_START);

        Fixture.Context->TextPosition[0] = 10.9f;
        Fixture.Context->TextPosition[1] = 20.5f;
        Fixture.Context->TextSize[0] = 30.6f;
        Fixture.Context->TextSize[1] = 12.0f;
        RECT Rect = {};
        BOOL Clipped = TRUE;
        // The rectangle is position plus size, cut to integers: 10.9 + 30.6 = 41.5 gives right 41,
        // and 20.5 + 12.0 = 32.5 gives bottom 32.
        EXPECT_EQ(Fixture.Store->GetTextExt(0, 1, -1, &Rect, &Clipped), S_OK);
        EXPECT_EQ(Rect.left, 10);
        EXPECT_EQ(Rect.top, 20);
        EXPECT_EQ(Rect.right, 41);
        EXPECT_EQ(Rect.bottom, 32);
        EXPECT_EQ(Clipped, FALSE);
        return S_OK;
    });

    Fixture.Locked(TS_LF_READWRITE, [&]() {
        LONG Start = -1;
        LONG End = -1;
        TS_TEXTCHANGE Change = {};
        // "XYZ" replaces the selected "bc". The change runs from 1, with old end 3 and new end 1 +
        // 3 = 4, and the caret lands after the insertion at 4.
        EXPECT_EQ(Fixture.Store->InsertTextAtSelection(0, u"XYZ", 3, &Start, &End, &Change), S_OK);
        EXPECT_EQ(Fixture.Context->Str(), u"aXYZdef");
        EXPECT_EQ(Start, 1);
        EXPECT_EQ(End, 4);
        EXPECT_EQ(Change.acpStart, 1);
        EXPECT_EQ(Change.acpOldEnd, 3);
        EXPECT_EQ(Change.acpNewEnd, 4);
        EXPECT_EQ(Fixture.Context->SelectionBegin, 4);
        EXPECT_EQ(Fixture.Context->SelectionLength, 0);
        EXPECT_EQ(Fixture.Context->Caret, ECaretSide::End);
        return S_OK;
    });

    // GetStatus, QueryInsert and GetScreenExt are called without a lock and still succeed.
    TS_STATUS Status = {};
    Fixture.Context->bReadOnly = true;
    EXPECT_EQ(Fixture.Store->GetStatus(&Status), S_OK);
    EXPECT_EQ(Status.dwDynamicFlags, TS_SD_READONLY);
    EXPECT_EQ(Status.dwStaticFlags, TS_SS_NOHIDDENTEXT);
    LONG QueryStart = 0;
    LONG QueryEnd = 0;
    EXPECT_EQ(Fixture.Store->QueryInsert(1, 2, 1, &QueryStart, &QueryEnd), S_OK);
    // An end of 99 lies past the six characters and is refused.
    EXPECT_EQ(Fixture.Store->QueryInsert(1, 99, 1, &QueryStart, &QueryEnd), E_INVALIDARG);
    RECT Screen = {};
    // View 1 is refused and view 0 is accepted.
    EXPECT_EQ(Fixture.Store->GetScreenExt(1, &Screen), E_INVALIDARG);
    EXPECT_EQ(Fixture.Store->GetScreenExt(0, &Screen), S_OK);
    // The sums are cut to integers: 5.5 + 100.9 = 106.4 gives 106, and 6.5 + 20.2 = 26.7 gives 26.
    // Cutting each part first would give 105 for the right edge.
    EXPECT_EQ(Screen.right, 106);
    EXPECT_EQ(Screen.bottom, 26);
    Fixture.Store->UnadviseSink(&Fixture.Sink);
}
