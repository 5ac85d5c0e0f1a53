// The process-wide state of the window system, the per-thread message queues and message
// delivery (post, send, peek, get, translate, dispatch), and the reset between tests.
#include "Win32UserInternal.h"

#include <chrono>

using namespace Win32Compat;

namespace
{
    // Milliseconds of the steady clock, cut to 32 bits, so the time stamp wraps after about 49.7
    // days (2^32 ms). It is used as the time of each posted and quit message.
    DWORD MessageTime()
    {
        using namespace std::chrono;
        return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }

    // A window of -1 accepts only thread messages, which have a null hwnd. A null window accepts
    // any message. Any other window needs an exact match. Filters of 0 and 0 accept every message;
    // otherwise the range includes both ends, so 0x100..0x109 accepts 0x100 and 0x109.
    bool Matches(const MSG& Message, HWND Window, UINT FilterMin, UINT FilterMax)
    {
        if (Window == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)))
        {
            if (Message.hwnd)
            {
                return false;
            }
        }
        else if (Window && Message.hwnd != Window)
        {
            return false;
        }
        if (FilterMin == 0 && FilterMax == 0)
        {
            return true;
        }
        return Message.message >= FilterMin && Message.message <= FilterMax;
    }

    // Stamps the time and the current cursor position, queues the message on the target thread
    // (creating that queue if needed), and wakes every waiter in GetMessageW and SendMessageW. It
    // always reports success.
    bool PostToThread(DWORD ThreadId, HWND Window, UINT Message, WPARAM WParam, LPARAM LParam, bool bFront)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        MSG Posted{ Window, Message, WParam, LParam, MessageTime(), State.CursorPos };
        FMessageQueue& Queue = QueueOf(ThreadId);
        if (bFront)
        {
            // The front is used for characters from TranslateMessage, so the next peek returns
            // them before messages posted earlier.
            Queue.Posted.push_front(Posted);
        }
        else
        {
            Queue.Posted.push_back(Posted);
        }
        State.QueueChanged.notify_all();
        return true;
    }
}

namespace Win32Compat
{
    // The constructor and ResetUserState both end in ResetDefaults, so a fresh state and a reset
    // state start from the same defaults.
    FUserState::FUserState()
    {
        ResetDefaults();
    }

    FUserState& UserState()
    {
        // Created on the first call through a function-local static and never deleted.
        static FUserState* State = new FUserState();
        return *State;
    }

    // Takes no lock itself; every caller shown holds State.Lock while using the returned record.
    FWindowRecord* FindWindowRecord(HWND Window)
    {
        FUserState& State = UserState();
        auto Found = State.Windows.find(Window);
        return Found == State.Windows.end() ? nullptr : Found->second.get();
    }

    FMessageQueue& QueueOf(DWORD ThreadId)
    {
        // operator[] creates an empty queue the first time a thread id is looked up, so posting to
        // a thread that has never peeked still succeeds.
        return UserState().Queues[ThreadId];
    }

    // Handles one sent message per pass. The message is popped under the lock, the procedure runs
    // with the lock released, and then the lock is taken again to store the result. The
    // FSentMessage lives on the sender's stack in SendMessageW and stays valid until bDone is set.
    void DeliverSentMessages()
    {
        FUserState& State = UserState();
        const DWORD ThreadId = GetCurrentThreadId();
        for (;;)
        {
            FSentMessage* Sent = nullptr;
            {
                std::lock_guard<std::recursive_mutex> Guard(State.Lock);
                FMessageQueue& Queue = QueueOf(ThreadId);
                if (Queue.Sent.empty())
                {
                    return;
                }
                Sent = Queue.Sent.front();
                Queue.Sent.pop_front();
            }
            const LRESULT Result = CallWindowProcedure(Sent->Window, Sent->Message, Sent->WParam, Sent->LParam);
            // The sender reads Result and bDone under the lock, so both are written and announced
            // here while holding it.
            std::lock_guard<std::recursive_mutex> Guard(State.Lock);
            Sent->Result = Result;
            Sent->bDone = true;
            State.QueueChanged.notify_all();
        }
    }

    // Pending sent messages are marked done before their queues are cleared. Their blocked senders
    // then wake with a result of 0 instead of waiting on a queue that no longer exists.
    void ResetUserState()
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        ResetDropTargets();
        ResetClipboard();
        ResetPaintState();
        State.Windows.clear();
        State.ZOrder.clear();
        State.Classes.clear();
        for (auto& [ThreadId, Queue] : State.Queues)
        {
            for (FSentMessage* Sent : Queue.Sent)
            {
                Sent->bDone = true;
            }
        }
        State.Queues.clear();
        State.QueueChanged.notify_all();
        State.Active = nullptr;
        State.Focus = nullptr;
        State.Capture = nullptr;
        State.DefWindowProcCounts.clear();
        State.RawRegistrations.clear();
        State.RawRecords.clear();
        State.Regions.clear();
        State.SentInputs.clear();
        State.IdleTimerResets = 0;
        State.ResetDefaults();
    }

    void InjectMessage(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
    {
        if (!Window)
        {
            // A null window falls back to the focus window, then to the active window. The message
            // is posted, not sent, so it arrives through the caller's next peek or get.
            Window = GetFocus() ? GetFocus() : GetActiveWindow();
        }
        PostMessageW(Window, Message, WParam, LParam);
    }
}

// A null window posts a thread message to the calling thread. Otherwise the message goes to the
// thread that owns the window. An unknown handle fails with ERROR_INVALID_WINDOW_HANDLE.
BOOL PostMessageW(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    FUserState& State = UserState();
    DWORD ThreadId = GetCurrentThreadId();
    {
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        if (Window)
        {
            FWindowRecord* Record = FindWindowRecord(Window);
            if (!Record)
            {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return FALSE;
            }
            ThreadId = Record->ThreadId;
        }
    }
    return PostToThread(ThreadId, Window, Message, WParam, LParam, false) ? TRUE : FALSE;
}

BOOL PostThreadMessageW(DWORD ThreadId, UINT Message, WPARAM WParam, LPARAM LParam)
{
    return PostToThread(ThreadId, nullptr, Message, WParam, LParam, false) ? TRUE : FALSE;
}

// Quit is a flag, not a queued message. WM_QUIT is reported only after no posted message matches,
// and a second call overwrites the exit code.
void PostQuitMessage(int ExitCode)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    FMessageQueue& Queue = QueueOf(GetCurrentThreadId());
    Queue.bQuit = true;
    Queue.QuitCode = ExitCode;
    State.QueueChanged.notify_all();
}

BOOL PeekMessageW(LPMSG Message, HWND Window, UINT FilterMin, UINT FilterMax, UINT RemoveFlags)
{
    // Messages sent from other threads are answered first, even when nothing posted is returned.
    DeliverSentMessages();
    // Only the high-word value PM_QS_SENDMESSAGE stops here, after sent messages were delivered;
    // other high-word flags are ignored.
    if ((RemoveFlags & 0xFFFF0000u) == PM_QS_SENDMESSAGE)
    {
        return FALSE;
    }
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    FMessageQueue& Queue = QueueOf(GetCurrentThreadId());
    // Returns the oldest matching posted message. Without PM_REMOVE it stays queued and is copied
    // only when Message is non-null.
    for (auto It = Queue.Posted.begin(); It != Queue.Posted.end(); ++It)
    {
        if (Matches(*It, Window, FilterMin, FilterMax))
        {
            if (Message)
            {
                *Message = *It;
            }
            if (RemoveFlags & PM_REMOVE)
            {
                Queue.Posted.erase(It);
            }
            return TRUE;
        }
    }
    // A filter range that excludes WM_QUIT leaves the quit flag set for a later call.
    const bool bQuitInRange = (FilterMin == 0 && FilterMax == 0) || (WM_QUIT >= FilterMin && WM_QUIT <= FilterMax);
    if (Queue.bQuit && bQuitInRange)
    {
        if (Message)
        {
            *Message = MSG{ nullptr, WM_QUIT, static_cast<WPARAM>(Queue.QuitCode), 0, MessageTime(), State.CursorPos };
        }
        if (RemoveFlags & PM_REMOVE)
        {
            Queue.bQuit = false;
        }
        return TRUE;
    }
    return FALSE;
}

BOOL GetMessageW(LPMSG Message, HWND Window, UINT FilterMin, UINT FilterMax)
{
    // A null MSG or a window that no longer exists returns -1. The -1 handle for thread messages
    // is accepted.
    if (!Message || (Window && Window != reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)) && !IsWindow(Window)))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    FUserState& State = UserState();
    for (;;)
    {
        if (PeekMessageW(Message, Window, FilterMin, FilterMax, PM_REMOVE))
        {
            return Message->message == WM_QUIT ? FALSE : TRUE;
        }
        std::unique_lock<std::recursive_mutex> Lock(State.Lock);
        FMessageQueue& Queue = QueueOf(GetCurrentThreadId());
        // Wakes for any posted or sent message or the quit flag, ignoring the filters. The loop
        // then peeks again with the filters.
        State.QueueChanged.wait(Lock, [&Queue]() { return !Queue.Posted.empty() || !Queue.Sent.empty() || Queue.bQuit; });
    }
}

// Calls on the owner's thread run the procedure directly. Calls from other threads hand the
// message to the owner and block until it is answered. An unknown window returns 0 with
// ERROR_INVALID_WINDOW_HANDLE.
LRESULT SendMessageW(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    FUserState& State = UserState();
    DWORD Target = 0;
    {
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record)
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        Target = Record->ThreadId;
    }
    if (Target == GetCurrentThreadId())
    {
        return CallWindowProcedure(Window, Message, WParam, LParam);
    }
    // Only a pointer to this stack object is queued. That is sound because the function returns
    // only after bDone is true.
    FSentMessage Sent{ Window, Message, WParam, LParam };
    {
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        QueueOf(Target).Sent.push_back(&Sent);
        State.QueueChanged.notify_all();
    }
    const DWORD Self = GetCurrentThreadId();
    for (;;)
    {
        // Messages sent to this thread while it waits are answered, so two threads sending
        // to each other do not deadlock.
        DeliverSentMessages();
        std::unique_lock<std::recursive_mutex> Lock(State.Lock);
        if (Sent.bDone)
        {
            return Sent.Result;
        }
        FMessageQueue& Own = QueueOf(Self);
        // Wakes when the reply arrives or when another thread sends to this one; the next pass
        // then answers those messages.
        State.QueueChanged.wait(Lock, [&]() { return Sent.bDone || !Own.Sent.empty(); });
        if (Sent.bDone)
        {
            return Sent.Result;
        }
    }
}

BOOL TranslateMessage(const MSG* Message)
{
    if (!Message || (Message->message != WM_KEYDOWN && Message->message != WM_SYSKEYDOWN))
    {
        return FALSE;
    }
    // The low byte of wParam is taken as the virtual key.
    const int VirtualKey = static_cast<int>(Message->wParam & 0xFF);
    const bool bShift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool bControl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool bAlt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    const bool bCaps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    WCHAR Character = 0;
    if (VirtualKey >= 'A' && VirtualKey <= 'Z')
    {
        if (bControl && !bAlt)
        {
            // Ctrl without Alt turns letters into control codes: 'A' gives 1 and 'Z' gives 26.
            Character = static_cast<WCHAR>(VirtualKey - 'A' + 1);
        }
        else
        {
            const WCHAR Lower = LayoutCharacter(VirtualKey, false);
            const WCHAR Upper = LayoutCharacter(VirtualKey, true);
            // Shift and Caps Lock cancel each other. Shift with Caps Lock on gives the lowercase
            // character; either one alone gives uppercase.
            Character = (bShift != bCaps) ? Upper : Lower;
        }
    }
    else
    {
        Character = LayoutCharacter(VirtualKey, bShift);
    }
    // Keys the layout maps to no character post nothing and return FALSE.
    if (!Character)
    {
        return FALSE;
    }
    FUserState& State = UserState();
    DWORD ThreadId = GetCurrentThreadId();
    {
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        if (FWindowRecord* Record = FindWindowRecord(Message->hwnd))
        {
            ThreadId = Record->ThreadId;
        }
    }
    // The character goes to the front of the window owner's queue (or the caller's, for an unknown
    // window), keeping the key's lParam. WM_SYSKEYDOWN yields WM_SYSCHAR.
    PostToThread(ThreadId, Message->hwnd, Message->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, Character, Message->lParam, true);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* Message)
{
    // Thread messages have no window and are not dispatched; they return 0.
    if (!Message || !Message->hwnd)
    {
        return 0;
    }
    return CallWindowProcedure(Message->hwnd, Message->message, Message->wParam, Message->lParam);
}

LRESULT CallWindowProcW(WNDPROC Procedure, HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    // Calls Procedure directly on the calling thread, with no window lookup; a null procedure
    // yields 0.
    return Procedure ? Procedure(Window, Message, WParam, LParam) : 0;
}
