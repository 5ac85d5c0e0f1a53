/*
 * Keeps one process-wide table of input contexts, window associations and input method layouts
 * behind a mutex, and plays an input method editor by changing a context and then sending WM_IME_*
 * messages to its window. An HIMC is a raw pointer to a context owned in Contexts; IsLiveContext
 * checks a handle by scanning that list. The Win32Compat hooks look up the window's context, set
 * its composition fields and send messages after the lock is released. A window procedure then
 * reads the strings back through ImmGetCompositionStringW. ImmReset drops everything, so earlier
 * handles stop being live.
 */
#include "Imm.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One input context: its composition, the window the composition runs on and the window
// forms the application placed.
struct FImmContext
{
    // The text being composed; GCS_COMPSTR reads it.
    std::u16string Composition;
    // The last committed string for GCS_RESULTSTR; only starting a composition clears it, not an
    // update or a cancel.
    std::u16string Result;
    // Reported for GCS_CURSORPOS; Update sets it, and Start, Commit and Cancel reset it to 0.
    LONG Cursor = 0;
    // ImmNotifyIME acts only while this is true.
    bool bComposing = false;
    // Set by Start and Update; ImmNotifyIME receives only a context, so it sends its messages to
    // this window.
    HWND CompositionWindow = nullptr;
    // Tells a form never set apart from one set to all zeros.
    bool bHasCandidateForm = false;
    bool bHasCompositionForm = false;
    CANDIDATEFORM CandidateForm = {};
    COMPOSITIONFORM CompositionForm = {};
};

namespace
{
    // An entry exists only for a layout made an input method; a layout with no entry counts as a
    // plain keyboard.
    struct FImeLayout
    {
        DWORD Properties = 0;
        std::u16string FileName;
    };

    // Input methods run on the thread that owns the windows; the lock only guards the
    // tables, never a message send.
    struct FImmState
    {
        std::mutex Lock;
        // Owns every context; an HIMC stays valid until ImmDestroyContext or ImmReset erases its
        // entry, because growing the vector moves the unique_ptrs, not the contexts.
        std::vector<std::unique_ptr<FImmContext>> Contexts;
        // A map key holds at most one context per window.
        std::map<HWND, HIMC> Associations;
        std::map<HKL, FImeLayout> ImeLayouts;
    };

    // A function-local static, built on first use, with initialisation the language makes
    // thread-safe.
    FImmState& State()
    {
        static FImmState Instance;
        return Instance;
    }

    // A linear scan over Contexts; the caller must hold Lock.
    bool IsLiveContext(FImmState& Imm, HIMC Context)
    {
        for (const std::unique_ptr<FImmContext>& Entry : Imm.Contexts)
        {
            if (Entry.get() == Context)
            {
                return true;
            }
        }
        return false;
    }

    // The lock is held only for the lookup, so callers send messages after it is released.
    HIMC FindContext(HWND Window)
    {
        FImmState& Imm = State();
        std::lock_guard<std::mutex> Guard(Imm.Lock);
        auto Found = Imm.Associations.find(Window);
        return Found == Imm.Associations.end() ? nullptr : Found->second;
    }

    void SendComposition(HWND Window, LPARAM Flags)
    {
        SendMessageW(Window, WM_IME_COMPOSITION, 0, Flags);
    }

    // The context is reset before any message goes out, so a handler reading it sees the result
    // and an empty composition. Result is taken by value, so ImmNotifyIME can pass the context's
    // own Composition: it is copied before being cleared.
    void Commit(HIMC Context, HWND Window, std::u16string Result)
    {
        Context->Result = std::move(Result);
        Context->Composition.clear();
        Context->Cursor = 0;
        Context->bComposing = false;
        SendComposition(Window, static_cast<LPARAM>(GCS_RESULTSTR));
        SendMessageW(Window, WM_IME_ENDCOMPOSITION, 0, 0);
    }

    // Sends no WM_IME_ENDCOMPOSITION; ImmNotifyIME adds it, the ImmCancelComposition hook does
    // not.
    void Cancel(HIMC Context, HWND Window)
    {
        Context->Composition.clear();
        Context->Cursor = 0;
        Context->bComposing = false;
        SendComposition(Window, 0);
    }
}

HIMC ImmCreateContext()
{
    FImmState& Imm = State();
    std::lock_guard<std::mutex> Guard(Imm.Lock);
    Imm.Contexts.push_back(std::make_unique<FImmContext>());
    return Imm.Contexts.back().get();
}

// Associations are dropped first, so no window keeps a pointer to the context about to be freed;
// an unknown handle returns FALSE after that pass changes nothing.
BOOL ImmDestroyContext(HIMC Context)
{
    FImmState& Imm = State();
    std::lock_guard<std::mutex> Guard(Imm.Lock);
    for (auto It = Imm.Associations.begin(); It != Imm.Associations.end();)
    {
        // map::erase returns the next iterator, which keeps the loop valid while erasing.
        It = It->second == Context ? Imm.Associations.erase(It) : std::next(It);
    }
    for (auto It = Imm.Contexts.begin(); It != Imm.Contexts.end(); ++It)
    {
        if (It->get() == Context)
        {
            Imm.Contexts.erase(It);
            return TRUE;
        }
    }
    return FALSE;
}

HIMC ImmGetContext(HWND Window)
{
    return FindContext(Window);
}

// Contexts are not counted, so release does nothing beyond reporting TRUE for a non-null handle.
BOOL ImmReleaseContext(HWND Window, HIMC Context)
{
    return Context != nullptr ? TRUE : FALSE;
}

// The old association is always removed; a null or dead Context leaves the window with none. For
// example, associating A, then B, returns A; associating a destroyed C then returns B and leaves
// nothing.
HIMC ImmAssociateContext(HWND Window, HIMC Context)
{
    FImmState& Imm = State();
    std::lock_guard<std::mutex> Guard(Imm.Lock);
    HIMC Previous = nullptr;
    auto Found = Imm.Associations.find(Window);
    if (Found != Imm.Associations.end())
    {
        Previous = Found->second;
        Imm.Associations.erase(Found);
    }
    if (Context != nullptr && IsLiveContext(Imm, Context))
    {
        Imm.Associations[Window] = Context;
    }
    return Previous;
}

DWORD ImmGetProperty(HKL Layout, DWORD Index)
{
    FImmState& Imm = State();
    std::lock_guard<std::mutex> Guard(Imm.Lock);
    auto Found = Imm.ImeLayouts.find(Layout);
    // Only IGP_PROPERTY on a registered layout yields flags; any other index or layout gives 0.
    if (Index != IGP_PROPERTY || Found == Imm.ImeLayouts.end())
    {
        return 0;
    }
    return Found->second.Properties;
}

UINT ImmGetIMEFileNameW(HKL Layout, LPWSTR Buffer, UINT BufferLength)
{
    FImmState& Imm = State();
    std::lock_guard<std::mutex> Guard(Imm.Lock);
    auto Found = Imm.ImeLayouts.find(Layout);
    if (Found == Imm.ImeLayouts.end())
    {
        return 0;
    }
    const std::u16string& Name = Found->second.FileName;
    if (Buffer == nullptr || BufferLength == 0)
    {
        return static_cast<UINT>(Name.size());
    }
    // At most BufferLength - 1 characters are copied, so the terminator fits: a 7-character name
    // in a 4-slot buffer copies 3 and returns 3.
    const UINT Copied = std::min<UINT>(static_cast<UINT>(Name.size()), BufferLength - 1);
    std::memcpy(Buffer, Name.data(), Copied * sizeof(WCHAR));
    Buffer[Copied] = 0;
    return Copied;
}

BOOL ImmNotifyIME(HIMC Context, DWORD Action, DWORD Index, DWORD Value)
{
    {
        // Liveness is checked in its own scope, so the lock is released before Commit or Cancel
        // send messages.
        FImmState& Imm = State();
        std::lock_guard<std::mutex> Guard(Imm.Lock);
        if (!IsLiveContext(Imm, Context))
        {
            return FALSE;
        }
    }
    if (Action != NI_COMPOSITIONSTR || !Context->bComposing)
    {
        return FALSE;
    }
    if (Index == CPS_COMPLETE)
    {
        // The composition in progress becomes the committed result.
        Commit(Context, Context->CompositionWindow, Context->Composition);
        return TRUE;
    }
    if (Index == CPS_CANCEL)
    {
        Cancel(Context, Context->CompositionWindow);
        SendMessageW(Context->CompositionWindow, WM_IME_ENDCOMPOSITION, 0, 0);
        return TRUE;
    }
    return FALSE;
}

LONG ImmGetCompositionStringW(HIMC Context, DWORD Index, LPVOID Buffer, DWORD BufferLength)
{
    constexpr LONG ImmErrorGeneral = -1;
    if (Context == nullptr)
    {
        return ImmErrorGeneral;
    }
    const std::u16string* Text = nullptr;
    switch (Index)
    {
    case GCS_CURSORPOS:
        return Context->Cursor;
    case GCS_COMPSTR:
        Text = &Context->Composition;
        break;
    case GCS_RESULTSTR:
        Text = &Context->Result;
        break;
    default:
        return ImmErrorGeneral;
    }
    const DWORD Bytes = static_cast<DWORD>(Text->size() * sizeof(WCHAR));
    if (Buffer == nullptr || BufferLength == 0)
    {
        return static_cast<LONG>(Bytes);
    }
    // The buffer length is rounded down to whole WCHARs, so no half character is copied: with a
    // two-byte WCHAR, a 9-byte buffer for 10 bytes of text receives 8.
    const DWORD Copied = std::min<DWORD>(Bytes, BufferLength - BufferLength % static_cast<DWORD>(sizeof(WCHAR)));
    std::memcpy(Buffer, Text->data(), Copied);
    return static_cast<LONG>(Copied);
}

BOOL ImmSetCandidateWindow(HIMC Context, const CANDIDATEFORM* Form)
{
    if (Context == nullptr || Form == nullptr)
    {
        return FALSE;
    }
    // A copy of the form is kept, and the flag lets ImmGetCandidateForm report it.
    Context->CandidateForm = *Form;
    Context->bHasCandidateForm = true;
    return TRUE;
}

BOOL ImmSetCompositionWindow(HIMC Context, const COMPOSITIONFORM* Form)
{
    if (Context == nullptr || Form == nullptr)
    {
        return FALSE;
    }
    Context->CompositionForm = *Form;
    Context->bHasCompositionForm = true;
    return TRUE;
}

namespace Win32Compat
{
    void ImmSetImeLayout(HKL Layout, DWORD Properties, LPCWSTR FileName)
    {
        FImmState& Imm = State();
        std::lock_guard<std::mutex> Guard(Imm.Lock);
        if (FileName == nullptr)
        {
            Imm.ImeLayouts.erase(Layout);
            return;
        }
        // operator[] creates the entry when the layout is new and overwrites it otherwise.
        FImeLayout& Entry = Imm.ImeLayouts[Layout];
        Entry.Properties = Properties;
        Entry.FileName = FileName;
    }

    bool ImmStartComposition(HWND Window)
    {
        HIMC Context = FindContext(Window);
        if (Context == nullptr)
        {
            return false;
        }
        Context->Composition.clear();
        // The previous result is cleared, so a handler cannot read an old commit during the new
        // composition.
        Context->Result.clear();
        Context->Cursor = 0;
        Context->bComposing = true;
        // The window is recorded so a later ImmNotifyIME can send its messages to it.
        Context->CompositionWindow = Window;
        SendMessageW(Window, WM_IME_STARTCOMPOSITION, 0, 0);
        return true;
    }

    bool ImmUpdateComposition(HWND Window, LPCWSTR Text, LONG Cursor)
    {
        HIMC Context = FindContext(Window);
        if (Context == nullptr)
        {
            return false;
        }
        // A null Text is stored as an empty composition.
        Context->Composition = Text != nullptr ? Text : u"";
        Context->Cursor = Cursor;
        // An update also marks the context composing, even without a preceding Start.
        Context->bComposing = true;
        Context->CompositionWindow = Window;
        SendComposition(Window, static_cast<LPARAM>(GCS_COMPSTR | GCS_CURSORPOS));
        return true;
    }

    bool ImmCommitComposition(HWND Window, LPCWSTR Result)
    {
        HIMC Context = FindContext(Window);
        if (Context == nullptr)
        {
            return false;
        }
        // Commits even when no composition was started; a null Result commits an empty string.
        Commit(Context, Window, Result != nullptr ? Result : u"");
        return true;
    }

    bool ImmCancelComposition(HWND Window)
    {
        HIMC Context = FindContext(Window);
        if (Context == nullptr)
        {
            return false;
        }
        Cancel(Context, Window);
        return true;
    }

    bool ImmGetCandidateForm(HIMC Context, CANDIDATEFORM* OutForm)
    {
        if (Context == nullptr || OutForm == nullptr || !Context->bHasCandidateForm)
        {
            return false;
        }
        *OutForm = Context->CandidateForm;
        return true;
    }

    bool ImmGetCompositionForm(HIMC Context, COMPOSITIONFORM* OutForm)
    {
        if (Context == nullptr || OutForm == nullptr || !Context->bHasCompositionForm)
        {
            return false;
        }
        *OutForm = Context->CompositionForm;
        return true;
    }

    void ImmReset()
    {
        FImmState& Imm = State();
        std::lock_guard<std::mutex> Guard(Imm.Lock);
        Imm.Associations.clear();
        Imm.ImeLayouts.clear();
        // Contexts are destroyed last, after every table that refers to them has been emptied.
        Imm.Contexts.clear();
    }
}
