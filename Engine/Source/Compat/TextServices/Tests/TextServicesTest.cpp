/*
 * Exercises the text services framework through its COM classes. It creates a profiles object and
 * a thread manager with CoCreateInstance, advises a counting activation sink, and drives profile
 * activation through the Win32Compat hooks. It then checks what the sink and GetActiveProfile
 * report, and checks focus handling on a document manager. TsfReset at the start and end clears
 * the active profile, the logs and the active thread manager, so the test starts from the same
 * state whatever ran before.
 */
#include "TextServices.h"

#include <gtest/gtest.h>

namespace
{
    // EXPECT_EQ records a failure and carries on, so on failure this returns whatever
    // CoCreateInstance left in Object.
    template <typename InterfaceType>
    InterfaceType* Create(REFCLSID Clsid, REFIID Riid)
    {
        void* Object = nullptr;
        EXPECT_EQ(CoCreateInstance(Clsid, nullptr, CLSCTX_INPROC_SERVER, Riid, &Object), S_OK);
        return static_cast<InterfaceType*>(Object);
    }

    // Lives on the stack: Refs starts at 1 and Release never deletes. After unadvising, the test
    // can then see whether every reference the framework took was given back, because Refs is back
    // to 1.
    class FCountingActivationSink final : public ITfInputProcessorProfileActivationSink
    {
    public:
        int Activations = 0;
        DWORD LastFlags = 0;
        HKL LastLayout = nullptr;
        ULONG Refs = 1;

        HRESULT QueryInterface(REFIID Riid, void** Object) override
        {
            if (Riid == IID_IUnknown || Riid == IID_ITfInputProcessorProfileActivationSink)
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
        HRESULT OnActivated(DWORD, LANGID, REFCLSID, REFGUID, REFGUID, HKL Layout, DWORD Flags) override
        {
            ++Activations;
            LastFlags = Flags;
            LastLayout = Layout;
            return S_OK;
        }
    };
}

TEST(TextServices, ProfilesAndActivationSinks)
{
    CoInitialize(nullptr);
    Win32Compat::TsfReset();
    ITfInputProcessorProfiles* Profiles = Create<ITfInputProcessorProfiles>(CLSID_TF_InputProcessorProfiles, IID_ITfInputProcessorProfiles);
    void* Object = nullptr;
    ASSERT_EQ(Profiles->QueryInterface(IID_ITfInputProcessorProfileMgr, &Object), S_OK);
    ITfInputProcessorProfileMgr* Mgr = static_cast<ITfInputProcessorProfileMgr*>(Object);
    TF_INPUTPROCESSORPROFILE Profile = {};
    // TsfReset cleared the active profile, so the keyboard category has none until
    // TsfActivateProfile runs.
    EXPECT_TRUE(FAILED(Mgr->GetActiveProfile(GUID_TFCAT_TIP_KEYBOARD, &Profile))) << "no profile active yet";

    ITfThreadMgr* ThreadMgr = Create<ITfThreadMgr>(CLSID_TF_ThreadMgr, IID_ITfThreadMgr);
    TfClientId ClientId = 0;
    ASSERT_EQ(ThreadMgr->Activate(&ClientId), S_OK);
    EXPECT_NE(ClientId, 0u);
    ASSERT_EQ(ThreadMgr->QueryInterface(IID_ITfSource, &Object), S_OK);
    ITfSource* Source = static_cast<ITfSource*>(Object);
    FCountingActivationSink Sink;
    DWORD Cookie = 0;
    ASSERT_EQ(Source->AdviseSink(IID_ITfInputProcessorProfileActivationSink, &Sink, &Cookie), S_OK);

    // The layout is only a distinct value to compare back from the sink and the profile; nothing
    // dereferences it here.
    HKL Layout = reinterpret_cast<HKL>(0x0411);
    Win32Compat::TsfActivateProfile(TF_PROFILETYPE_INPUTPROCESSOR, Layout, true);
    EXPECT_EQ(Sink.Activations, 1);
    // bActive true reaches the sink as TF_IPSINK_FLAG_ACTIVE in its Flags argument.
    EXPECT_EQ(Sink.LastFlags, TF_IPSINK_FLAG_ACTIVE);
    EXPECT_EQ(Sink.LastLayout, Layout);
    ASSERT_EQ(Mgr->GetActiveProfile(GUID_TFCAT_TIP_KEYBOARD, &Profile), S_OK);
    EXPECT_EQ(Profile.dwProfileType, TF_PROFILETYPE_INPUTPROCESSOR);
    EXPECT_EQ(Profile.hkl, Layout);

    ASSERT_EQ(Source->UnadviseSink(Cookie), S_OK);
    // The cookie is spent by the first unadvise, so a second one finds no connection.
    EXPECT_EQ(Source->UnadviseSink(Cookie), CONNECT_E_NOCONNECTION);
    Win32Compat::TsfActivateProfile(TF_PROFILETYPE_KEYBOARDLAYOUT, Layout, false);
    // The deactivation after unadvising reaches no sink, so the count stays at 1.
    EXPECT_EQ(Sink.Activations, 1);
    EXPECT_EQ(Sink.Refs, 1u);

    // Focus follows the association of the window that has the keyboard focus.
    ITfDocumentMgr* Document = nullptr;
    ASSERT_EQ(ThreadMgr->CreateDocumentMgr(&Document), S_OK);
    ASSERT_EQ(ThreadMgr->SetFocus(Document), S_OK);
    EXPECT_EQ(Win32Compat::TsfGetFocusedDocumentMgr(), Document);
    ITfDocumentMgr* Focused = nullptr;
    ASSERT_EQ(ThreadMgr->GetFocus(&Focused), S_OK);
    EXPECT_EQ(Focused, Document);
    // GetFocus adds a reference, unlike TsfGetFocusedDocumentMgr, so it is released here.
    Focused->Release();
    // No context was pushed on the document, so there is no text store to compose in.
    EXPECT_FALSE(Win32Compat::TsfStartComposition()) << "no context on the document";
    ASSERT_EQ(ThreadMgr->SetFocus(nullptr), S_OK);
    EXPECT_EQ(Win32Compat::TsfGetFocusedDocumentMgr(), nullptr);

    Document->Release();
    Source->Release();
    ThreadMgr->Deactivate();
    ThreadMgr->Release();
    Mgr->Release();
    Profiles->Release();
    Win32Compat::TsfReset();
    CoUninitialize();
}
