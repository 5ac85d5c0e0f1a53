// Connects text entry contexts to the two input method interfaces of Windows: the input
// method manager (window messages, one input context) and the text services framework (one
// text store per context). The API in use follows the keyboard profile the user activates.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "GenericPlatform/TextEntrySystem.h"
#include "Templates/SharedPointer.h"
#include "Imm.h"
#include "TextServices.h"

class FTextStoreACP;
class FProfileActivationSink;

enum class EImeApi : int32
{
    None = 0,
    IMM = 1,
    TSF = 2,
};

class FWindowsTextInputMethodSystem final : public ITextEntrySystem
{
public:
    struct FContextRecord
    {
        HWND WindowHandle = nullptr;
        FTextStoreACP* TextStore = nullptr;
        bool bImmComposing = false;
        bool bKeepSelection = false;
        int32 CompositionBegin = 0;
        int32 CompositionLength = 0;
    };

    FWindowsTextInputMethodSystem() = default;
    ~FWindowsTextInputMethodSystem() override;

    // False when the text services framework cannot be set up; the system is then unusable.
    bool Initialize();
    void Terminate();
    LRESULT ProcessImmMessage(HWND Window, uint32 Message, WPARAM WParam, LPARAM LParam);

    // ITextEntrySystem
    void PrepareWindow(const TSharedPtr<GenericWindow>& Window) override;
    TSharedPtr<ITextEntryChangeSink> AddContext(const TSharedPtr<ITextEntryContext>& Context) override;
    void RemoveContext(const TSharedPtr<ITextEntryContext>& Context) override;
    void FocusContext(const TSharedPtr<ITextEntryContext>& Context) override;
    void UnfocusContext(const TSharedPtr<ITextEntryContext>& Context) override;
    bool IsFocusedContext(const TSharedPtr<ITextEntryContext>& Context) const override;

    // Called by the profile activation sink.
    void OnProfileActivated(bool bActivated);

    EImeApi GetCurrentApi() const { return static_cast<EImeApi>(CurrentApi); }
    HIMC GetImmContext() const { return ImmContext; }
    const FContextRecord* FindRecord(const TSharedPtr<ITextEntryContext>& Context) const;
    // The editor draws no composition window of its own when it composes at the caret
    // without a special interface.
    bool HidesImeCompositionWindow() const;

private:
    bool InitializeTsf();
    void ReleaseTsf();
    void ForgetDeadWindows();
    FContextRecord* ActiveRecord();
    void BeginImmComposition();
    void EndImmComposition();
    void CancelImmComposition();
    void PlaceImmWindows(HIMC Context);
    void HandleImmComposition(HWND Window, LPARAM LParam);

    TWeakPtr<ITextEntryContext> ActiveContext;
    int32 CurrentApi = static_cast<int32>(EImeApi::None);
    ITfInputProcessorProfiles* Profiles = nullptr;
    ITfInputProcessorProfileMgr* ProfileMgr = nullptr;
    ITfThreadMgr* ThreadMgr = nullptr;
    TfClientId ClientId = 0;
    ITfDocumentMgr* DefaultDocumentMgr = nullptr;
    FProfileActivationSink* ActivationSink = nullptr;
    // Keyed by the context object; the record keeps the weak reference.
    struct FContextEntry
    {
        TWeakPtr<ITextEntryContext> Context;
        FContextRecord Record;
    };
    TMap<const ITextEntryContext*, FContextEntry> Contexts;
    HIMC ImmContext = nullptr;
    DWORD ImeProperties = 0;
    // Prepared windows are hashed by their object.
    struct FWindowKeyFuncs : DefaultKeyFuncs<TSharedPtr<GenericWindow>>
    {
        static FORCEINLINE uint32 GetKeyHash(const TSharedPtr<GenericWindow>& Window) { return GetTypeHash(Window.Get()); }
    };
    TSet<TSharedPtr<GenericWindow>, FWindowKeyFuncs> PreparedWindows;
};
