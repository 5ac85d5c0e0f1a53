// Dialog templates, modal dialogs, memory contexts with the fixed default font, and hot
// keys. The dialog state has its own lock, never held while a procedure runs.
#include "Win32Dialog.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
    // Fixed metrics of the default font: GetTextExtentPoint32W measures every character at
    // FontCharacterWidth and every string at one FontLineHeight, so a 5-character string measures
    // 35 by 13 whatever its letters.
    constexpr LONG FontCharacterWidth = 7;
    constexpr LONG FontLineHeight = 13;

    // Class of every dialog window; DialogBoxParamW registers it with DialogWindowProc each time a
    // dialog is created.
    const WCHAR* const DialogClassName = u"#32770";

    // Owned copy of one control from a registered template; its strings are copied, so the
    // caller's template need not outlive registration.
    struct FStoredControl
    {
        int Id;
        std::u16string ClassName;
        std::u16string Text;
        DWORD Style;
        int X;
        int Y;
        int Width;
        int Height;
    };

    // Owned copy of a template, keyed by its WORD id in FDialogState::Templates; DialogBoxParamW
    // copies it again under the lock, so a later re-registration or removal does not touch a
    // dialog already running.
    struct FStoredTemplate
    {
        std::u16string Caption;
        DWORD Style = 0;
        int Width = 0;
        int Height = 0;
        std::vector<FStoredControl> Controls;
        // When nonzero, the modal loop posts one click on this control the first time the queue
        // runs dry; when zero, the first idle moment ends the dialog with -1.
        int UnattendedControlId = 0;
    };

    // State of one live modal dialog, stored in FDialogState::Dialogs from after its controls
    // exist until DialogBoxParamW returns. bEnded and Result are written by EndDialog, and only
    // the first EndDialog call sets them.
    struct FDialogRecord
    {
        DLGPROC Proc = nullptr;
        WORD TemplateId = 0;
        // GetDlgItem returns the first entry with a matching id, and GetWindow(GW_CHILD) returns
        // the first entry.
        std::vector<std::pair<int, HWND>> Controls;  // template order
        bool bEnded = false;
        INT_PTR Result = 0;
    };

    // One registration; RegisterHotKey keeps both the (Modifiers, VirtualKey) pair and the
    // (Window, Id) pair unique across the list. Window may be null.
    struct FHotKey
    {
        HWND Window;
        int Id;
        UINT Modifiers;
        UINT VirtualKey;
    };

    // Templates, live dialogs, hot keys and device contexts all sit behind Lock. Each function
    // takes it only briefly and releases it before any window procedure or answerer runs.
    struct FDialogState
    {
        std::mutex Lock;
        std::map<WORD, FStoredTemplate> Templates;
        std::map<HWND, FDialogRecord> Dialogs;
        std::vector<FHotKey> HotKeys;
        // Value of the next fake device context. Each CreateCompatibleDC returns it and steps it
        // by 4, so handles are distinct and never null.
        std::uintptr_t NextContext = 0xD0000000;
        std::vector<HDC> Contexts;
    };

    // Allocated once and never destroyed, so calls made while static objects are torn down at exit
    // still find valid state.
    FDialogState& DialogState()
    {
        static FDialogState* State = new FDialogState();
        return *State;
    }

    // Optional callback, given the dialog and its template id once per modal dialog after
    // WM_INITDIALOG, unless the dialog has already ended. It is atomic so another thread may set
    // it.
    std::atomic<Win32Compat::FDialogAnswerer> GDialogAnswerer{nullptr};

    // Hot keys of windows that no longer exist (destroyed without their messages) free
    // their keys.
    void ForgetStaleHotKeys(FDialogState& State)
    {
        // Keys bound to no window are kept; only window-bound keys are checked with IsWindow.
        std::erase_if(State.HotKeys, [](const FHotKey& Key) { return Key.Window != nullptr && !IsWindow(Key.Window); });
    }

    // Returns the procedure by value and drops the lock, so the procedure itself runs unlocked.
    DLGPROC DialogProcOf(HWND Dialog)
    {
        FDialogState& State = DialogState();
        std::lock_guard<std::mutex> Guard(State.Lock);
        auto Found = State.Dialogs.find(Dialog);
        return Found == State.Dialogs.end() ? nullptr : Found->second.Proc;
    }

    // The dialog class: the dialog procedure first, then the default handling, where
    // closing the window asks the procedure for IDCANCEL instead of destroying it.
    LRESULT DialogWindowProc(HWND Dialog, UINT Message, WPARAM WParam, LPARAM LParam)
    {
        // A window of this class with no record yet, such as during its own CreateWindowExW before
        // the record is stored, gets only the default handling.
        if (DLGPROC Proc = DialogProcOf(Dialog))
        {
            const INT_PTR Handled = Proc(Dialog, Message, WParam, LParam);
            // A nonzero result counts as handled and is also the value returned for the message.
            if (Handled != 0)
            {
                return Handled;
            }
            if (Message == WM_CLOSE)
            {
                // An unhandled close posts the same command a Cancel click would, with the
                // IDCANCEL control's handle, or null when the template has none. The window stays
                // up until the procedure calls EndDialog.
                PostMessageW(Dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(Dialog, IDCANCEL)));
                return 0;
            }
        }
        return DefWindowProcW(Dialog, Message, WParam, LParam);
    }

    void EnsureClass(const WCHAR* Name, WNDPROC Proc)
    {
        WNDCLASSW Class{};
        Class.lpfnWndProc = Proc;
        Class.lpszClassName = Name;
        RegisterClassW(&Class);  // already registered is fine
    }

    // A dialog missing from Dialogs counts as ended with -1, so the modal loop cannot spin on a
    // record that is gone.
    bool IsEnded(HWND Dialog, INT_PTR* Result)
    {
        FDialogState& State = DialogState();
        std::lock_guard<std::mutex> Guard(State.Lock);
        auto Found = State.Dialogs.find(Dialog);
        if (Found == State.Dialogs.end())
        {
            *Result = -1;
            return true;
        }
        *Result = Found->second.Result;
        return Found->second.bEnded;
    }
}

// Runs a modal dialog from a registered template. It creates the dialog and its controls hidden,
// stores the record, sends WM_INITDIALOG, shows the dialog if the template asks, calls the
// answerer, and then pumps messages until EndDialog. Returns EndDialog's result, or -1 when the
// template or procedure is missing or a window cannot be made.
INT_PTR DialogBoxParamW(HINSTANCE Instance, LPCWSTR TemplateName, HWND Parent, DLGPROC DialogProc, LPARAM InitParam)
{
    FDialogState& State = DialogState();
    FStoredTemplate Template;
    WORD TemplateId = 0;
    {
        std::lock_guard<std::mutex> Guard(State.Lock);
        // Only integer resource ids are looked up; a string TemplateName always ends in
        // ERROR_RESOURCE_NAME_NOT_FOUND.
        auto Found = IS_INTRESOURCE(TemplateName)
            ? State.Templates.find(static_cast<WORD>(reinterpret_cast<std::uintptr_t>(TemplateName)))
            : State.Templates.end();
        if (Found == State.Templates.end() || DialogProc == nullptr)
        {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return -1;
        }
        TemplateId = Found->first;
        Template = Found->second;
    }

    EnsureClass(DialogClassName, &DialogWindowProc);
    EnsureClass(u"Button", &DefWindowProcW);
    EnsureClass(u"Static", &DefWindowProcW);

    // Fallback used when SystemParametersInfoW leaves the rectangle as it is. Worked example: a
    // 400 by 300 template on 1920 by 1040 gives X = (1920 - 400) / 2 = 760 and Y = (1040 - 300) /
    // 2 = 370.
    RECT Work{ 0, 0, 1920, 1040 };
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &Work, 0);
    const int X = Work.left + (Work.right - Work.left - Template.Width) / 2;
    const int Y = Work.top + (Work.bottom - Work.top - Template.Height) / 2;
    // The dialog is created without WS_VISIBLE, so WM_INITDIALOG runs before anything is shown;
    // the template's WS_VISIBLE is honoured afterwards.
    const HWND Dialog = CreateWindowExW(WS_EX_DLGMODALFRAME, DialogClassName, Template.Caption.c_str(), Template.Style & ~WS_VISIBLE,
        X, Y, Template.Width, Template.Height, Parent, nullptr, Instance, nullptr);
    if (Dialog == nullptr)
    {
        return -1;
    }

    FDialogRecord Record;
    Record.Proc = DialogProc;
    Record.TemplateId = TemplateId;
    for (const FStoredControl& Control : Template.Controls)
    {
        // Each control is created hidden and shown with SW_SHOWNA, which does not activate it. The
        // control id travels in the HMENU argument, as it does for child windows.
        const HWND Window = CreateWindowExW(0, Control.ClassName.c_str(), Control.Text.c_str(), (Control.Style | WS_CHILD) & ~WS_VISIBLE,
            Control.X, Control.Y, Control.Width, Control.Height, Dialog,
            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(Control.Id)), Instance, nullptr);
        if (Window == nullptr)
        {
            // On failure the record was never stored, so destroying the dialog is the only cleanup
            // needed.
            DestroyWindow(Dialog);
            return -1;
        }
        if (Control.Style & WS_VISIBLE)
        {
            ShowWindow(Window, SW_SHOWNA);
        }
        Record.Controls.emplace_back(Control.Id, Window);
    }
    // Becomes WM_INITDIALOG's WPARAM; it is null for a template with no controls.
    const HWND FirstControl = Record.Controls.empty() ? nullptr : Record.Controls.front().second;
    {
        std::lock_guard<std::mutex> Guard(State.Lock);
        // Stored only once every control exists, so GetDlgItem and EndDialog work from
        // WM_INITDIALOG onward.
        State.Dialogs[Dialog] = std::move(Record);
    }

    SendMessageW(Dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(FirstControl), InitParam);
    INT_PTR Result = 0;
    // A procedure that calls EndDialog during WM_INITDIALOG keeps the dialog from ever being
    // shown.
    if (!IsEnded(Dialog, &Result) && (Template.Style & WS_VISIBLE))
    {
        ShowWindow(Dialog, SW_SHOW);
    }
    // The answerer runs without the lock. It typically drives the dialog through
    // PressDialogControl, whose posted clicks are handled by the loop below.
    if (Win32Compat::FDialogAnswerer Answerer = GDialogAnswerer.load(); Answerer && !IsEnded(Dialog, &Result))
    {
        Answerer(Dialog, TemplateId);
    }

    bool bUnattendedPressed = false;
    bool bQuit = false;
    int QuitCode = 0;
    // Each pass handles one queued message. Only when the queue is empty does the unattended logic
    // run.
    while (!IsEnded(Dialog, &Result))
    {
        MSG Message;
        if (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE))
        {
            // WM_QUIT is not dispatched. It is remembered and re-posted once the dialog is
            // destroyed, so the caller's loop still ends; if several arrive, the last exit code
            // wins.
            if (Message.message == WM_QUIT)
            {
                // Handed back to the caller's loop once the dialog is gone.
                bQuit = true;
                QuitCode = static_cast<int>(Message.wParam);
                continue;
            }
            TranslateMessage(&Message);
            DispatchMessageW(&Message);
            continue;
        }
        // First idle moment: one click on the unattended control is posted, and the loop goes back
        // to dispatch it.
        if (!bUnattendedPressed && Template.UnattendedControlId != 0)
        {
            bUnattendedPressed = true;
            PostMessageW(Dialog, WM_COMMAND, MAKEWPARAM(Template.UnattendedControlId, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(Dialog, Template.UnattendedControlId)));
            continue;
        }
        // Next idle moment, or the first one when there is no unattended control: the dialog ends
        // with -1, so an unanswered dialog never blocks. If the procedure ends the dialog with
        // IDOK on the unattended IDOK click, IDOK is returned instead, because only the first
        // EndDialog counts.
        EndDialog(Dialog, -1);
    }

    // The window is destroyed before the record is erased, so messages sent during destruction
    // still reach the procedure.
    DestroyWindow(Dialog);
    {
        std::lock_guard<std::mutex> Guard(State.Lock);
        State.Dialogs.erase(Dialog);
    }
    if (bQuit)
    {
        PostQuitMessage(QuitCode);
    }
    return Result;
}

// Only marks the record; DialogBoxParamW's loop notices on its next pass. A second call returns
// TRUE and keeps the first result.
BOOL EndDialog(HWND Dialog, INT_PTR Result)
{
    FDialogState& State = DialogState();
    std::lock_guard<std::mutex> Guard(State.Lock);
    auto Found = State.Dialogs.find(Dialog);
    if (Found == State.Dialogs.end())
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!Found->second.bEnded)
    {
        Found->second.bEnded = true;
        Found->second.Result = Result;
    }
    return TRUE;
}

// Linear search in template order. A handle that is not a live dialog also fails with
// ERROR_CONTROL_ID_NOT_FOUND.
HWND GetDlgItem(HWND Dialog, int ControlId)
{
    FDialogState& State = DialogState();
    std::lock_guard<std::mutex> Guard(State.Lock);
    auto Found = State.Dialogs.find(Dialog);
    if (Found != State.Dialogs.end())
    {
        for (const auto& [Id, Window] : Found->second.Controls)
        {
            if (Id == ControlId)
            {
                return Window;
            }
        }
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

// Scans the controls of every live dialog; 0 when the window belongs to none.
int GetDlgCtrlID(HWND Control)
{
    FDialogState& State = DialogState();
    std::lock_guard<std::mutex> Guard(State.Lock);
    for (const auto& [Dialog, Record] : State.Dialogs)
    {
        for (const auto& [Id, Window] : Record.Controls)
        {
            if (Window == Control)
            {
                return Id;
            }
        }
    }
    return 0;
}

BOOL SetDlgItemTextW(HWND Dialog, int ControlId, LPCWSTR Text)
{
    const HWND Control = GetDlgItem(Dialog, ControlId);
    return Control ? SetWindowTextW(Control, Text) : FALSE;
}

// Only GW_CHILD is supported, and it gives the first control in template order, or null for a
// window that is not a live dialog.
HWND GetWindow(HWND Window, UINT Command)
{
    if (Command != GW_CHILD)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    FDialogState& State = DialogState();
    std::lock_guard<std::mutex> Guard(State.Lock);
    auto Found = State.Dialogs.find(Window);
    if (Found == State.Dialogs.end() || Found->second.Controls.empty())
    {
        return nullptr;
    }
    return Found->second.Controls.front().second;
}

// The argument is ignored. The returned handle is a recorded number with no drawing surface behind
// it, good only for DeleteDC and text measurement.
HDC CreateCompatibleDC(HDC /*DeviceContext*/)
{
    FDialogState& State = DialogState();
    std::lock_guard<std::mutex> Guard(State.Lock);
    const HDC Context = reinterpret_cast<HDC>(State.NextContext);
    State.NextContext += 4;
    State.Contexts.push_back(Context);
    return Context;
}

// TRUE only for a handle still recorded, so deleting the same handle twice returns FALSE the
// second time.
BOOL DeleteDC(HDC DeviceContext)
{
    FDialogState& State = DialogState();
    std::lock_guard<std::mutex> Guard(State.Lock);
    return std::erase(State.Contexts, DeviceContext) > 0 ? TRUE : FALSE;
}

// Any non-null context is accepted, recorded or not. The size depends only on Count, so Count 0
// with a null Text gives 0 by 13.
BOOL GetTextExtentPoint32W(HDC DeviceContext, LPCWSTR Text, int Count, LPSIZE Size)
{
    if (DeviceContext == nullptr || Size == nullptr || Count < 0 || (Text == nullptr && Count > 0))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Size->cx = FontCharacterWidth * Count;
    Size->cy = FontLineHeight;
    return TRUE;
}

// Stale keys are pruned first, so a destroyed window's registration does not block the same key. A
// null Window registers a key bound to no window.
BOOL RegisterHotKey(HWND Window, int Id, UINT Modifiers, UINT VirtualKey)
{
    if (Window != nullptr && !IsWindow(Window))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    FDialogState& State = DialogState();
    std::lock_guard<std::mutex> Guard(State.Lock);
    ForgetStaleHotKeys(State);
    for (const FHotKey& Key : State.HotKeys)
    {
        if ((Key.Modifiers == Modifiers && Key.VirtualKey == VirtualKey) || (Key.Window == Window && Key.Id == Id))
        {
            SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
            return FALSE;
        }
    }
    State.HotKeys.push_back(FHotKey{ Window, Id, Modifiers, VirtualKey });
    return TRUE;
}

BOOL UnregisterHotKey(HWND Window, int Id)
{
    FDialogState& State = DialogState();
    std::lock_guard<std::mutex> Guard(State.Lock);
    // Removes the exact (Window, Id) pair without pruning stale keys first.
    const std::size_t Removed = std::erase_if(State.HotKeys, [&](const FHotKey& Key) { return Key.Window == Window && Key.Id == Id; });
    if (Removed == 0)
    {
        SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
        return FALSE;
    }
    return TRUE;
}

namespace Win32Compat
{
    // Copies the caller's template in full: a null caption or text becomes empty and a null class
    // becomes "Static". An existing template with the same id is replaced.
    void RegisterDialogTemplate(WORD Id, const FDialogTemplate& Template)
    {
        FStoredTemplate Stored;
        Stored.Caption = Template.Caption ? Template.Caption : u"";
        Stored.Style = Template.Style;
        Stored.Width = Template.Width;
        Stored.Height = Template.Height;
        Stored.UnattendedControlId = Template.UnattendedControlId;
        for (int Index = 0; Index < Template.NumControls; ++Index)
        {
            const FDialogControl& Control = Template.Controls[Index];
            Stored.Controls.push_back(FStoredControl{ Control.Id, Control.ClassName ? Control.ClassName : u"Static",
                Control.Text ? Control.Text : u"", Control.Style, Control.X, Control.Y, Control.Width, Control.Height });
        }
        FDialogState& State = DialogState();
        std::lock_guard<std::mutex> Guard(State.Lock);
        State.Templates[Id] = std::move(Stored);
    }

    void UnregisterDialogTemplate(WORD Id)
    {
        FDialogState& State = DialogState();
        std::lock_guard<std::mutex> Guard(State.Lock);
        State.Templates.erase(Id);
    }

    // Passing null turns the answerer off.
    void SetDialogAnswerer(FDialogAnswerer Answerer)
    {
        GDialogAnswerer.store(Answerer);
    }

    // The click is posted rather than sent, so it is handled by the dialog's own modal loop.
    // Returns false when the dialog has no such control.
    bool PressDialogControl(HWND Dialog, int ControlId)
    {
        const HWND Control = GetDlgItem(Dialog, ControlId);
        if (Control == nullptr)
        {
            return false;
        }
        return PostMessageW(Dialog, WM_COMMAND, MAKEWPARAM(ControlId, BN_CLICKED), reinterpret_cast<LPARAM>(Control)) != FALSE;
    }

    // The first registration with the combination wins. The lock is released before posting, and
    // the message carries the id in WPARAM and the modifiers and key in the low and high words of
    // LPARAM. Returns false when nothing matches or the match has no window.
    bool PressHotKey(UINT Modifiers, UINT VirtualKey)
    {
        HWND Target = nullptr;
        int Id = 0;
        {
            FDialogState& State = DialogState();
            std::lock_guard<std::mutex> Guard(State.Lock);
            ForgetStaleHotKeys(State);
            for (const FHotKey& Key : State.HotKeys)
            {
                if (Key.Modifiers == Modifiers && Key.VirtualKey == VirtualKey)
                {
                    Target = Key.Window;
                    Id = Key.Id;
                    break;
                }
            }
        }
        if (Target == nullptr)
        {
            return false;
        }
        return PostMessageW(Target, WM_HOTKEY, static_cast<WPARAM>(Id), MAKELPARAM(static_cast<int>(Modifiers), static_cast<int>(VirtualKey))) != FALSE;
    }

    // Does not prune stale keys, so a destroyed window's key is still reported until a pruning
    // call runs. Either out pointer may be null.
    bool GetHotKeyRegistration(HWND Window, int Id, UINT* Modifiers, UINT* VirtualKey)
    {
        FDialogState& State = DialogState();
        std::lock_guard<std::mutex> Guard(State.Lock);
        for (const FHotKey& Key : State.HotKeys)
        {
            if (Key.Window == Window && Key.Id == Id)
            {
                if (Modifiers) { *Modifiers = Key.Modifiers; }
                if (VirtualKey) { *VirtualKey = Key.VirtualKey; }
                return true;
            }
        }
        return false;
    }

    // Prunes first, so the count covers only keys of windows that still exist plus keys bound to
    // no window.
    int GetHotKeyCount()
    {
        FDialogState& State = DialogState();
        std::lock_guard<std::mutex> Guard(State.Lock);
        ForgetStaleHotKeys(State);
        return static_cast<int>(State.HotKeys.size());
    }
}
