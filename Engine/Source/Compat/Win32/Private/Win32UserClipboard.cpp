// Global memory blocks and the in-process clipboard.
#include "Win32UserInternal.h"
#include "Win32File.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>

using namespace Win32Compat;

namespace
{
    // Each new block carries this tag, and GlobalFree sets the tag to 0 before deleting the block.
    constexpr std::uint32_t GlobalTag = 0x474C4F42u;

    // A handle is the address of this record. Memory is the separate buffer that GlobalLock
    // returns, and Locks counts GlobalLock calls not yet matched by GlobalUnlock.
    struct FGlobalBlock
    {
        std::uint32_t Tag = GlobalTag;
        SIZE_T Size = 0;
        int Locks = 0;
        BYTE* Memory = nullptr;
    };

    // One mutex serialises the live-handle set and the lock count of every block.
    std::mutex& GlobalLockMutex()
    {
        static std::mutex Lock;
        return Lock;
    }

    // These are the handles currently allocated. The set is created on first use and never
    // destroyed; checking it lets the Global functions reject freed or unknown handles without
    // reading through them.
    std::unordered_set<HGLOBAL>& LiveBlocks()
    {
        static std::unordered_set<HGLOBAL>* Blocks = new std::unordered_set<HGLOBAL>();
        return *Blocks;
    }

    // The handle is returned as a block only if it is in the live set; otherwise the result is
    // null.
    FGlobalBlock* BlockOf(HGLOBAL Memory)
    {
        return LiveBlocks().count(Memory) ? static_cast<FGlobalBlock*>(Memory) : nullptr;
    }

    // A copy of Source in Format, converted from the other text format. 8-bit text is
    // ASCII: a character above 127 becomes '?' in either direction.
    HGLOBAL ConvertText(HGLOBAL Source, UINT Format)
    {
        // Size bounds the scans below, so text with no terminator stops at the end of the block.
        const SIZE_T Size = GlobalSize(Source);
        const BYTE* Data = static_cast<const BYTE*>(GlobalLock(Source));
        if (!Data)
        {
            return nullptr;
        }
        HGLOBAL Result = nullptr;
        if (Format == CF_TEXT)
        {
            const WCHAR* Wide = reinterpret_cast<const WCHAR*>(Data);
            SIZE_T Count = 0;
            // Wide characters are counted up to the first zero or the block's end. A 10-byte block
            // holding "Hi" and a zero gives Count 2 and a 3-byte narrow copy.
            while (Count < Size / sizeof(WCHAR) && Wide[Count])
            {
                ++Count;
            }
            Result = GlobalAlloc(GMEM_MOVEABLE, Count + 1);
            char* Narrow = static_cast<char*>(GlobalLock(Result));
            for (SIZE_T Index = 0; Index < Count; ++Index)
            {
                Narrow[Index] = Wide[Index] < 128 ? static_cast<char>(Wide[Index]) : '?';
            }
            Narrow[Count] = 0;
        }
        else
        {
            SIZE_T Count = 0;
            while (Count < Size && Data[Count])
            {
                ++Count;
            }
            // One extra character holds the terminator, so "abc" gives Count 3 and an 8-byte
            // block.
            Result = GlobalAlloc(GMEM_MOVEABLE, (Count + 1) * sizeof(WCHAR));
            WCHAR* Wide = static_cast<WCHAR*>(GlobalLock(Result));
            for (SIZE_T Index = 0; Index < Count; ++Index)
            {
                Wide[Index] = Data[Index] < 128 ? static_cast<WCHAR>(Data[Index]) : u'?';
            }
            Wide[Count] = 0;
        }
        // Both unlocks balance the two GlobalLock calls, so neither block stays locked.
        GlobalUnlock(Result);
        GlobalUnlock(Source);
        return Result;
    }

    // The clipboard must be open and owned by the calling thread. The owning window is not
    // compared here.
    bool ClipboardOpenedByCaller(FUserState& State)
    {
        return State.bClipboardOpen && State.ClipboardThread == GetCurrentThreadId();
    }
}

namespace Win32Compat
{
    // Every stored block is freed and the clipboard is closed whoever holds it. Any armed failure
    // is disarmed.
    void ResetClipboard()
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        for (auto& [Format, Memory] : State.ClipboardData)
        {
            GlobalFree(Memory);
        }
        State.ClipboardData.clear();
        State.bClipboardOpen = false;
        State.ClipboardThread = 0;
        State.ClipboardWindow = nullptr;
        State.FailNextSetClipboard = 0;
    }

    // This arms a one-shot failure: the owner's next SetClipboardData returns null with this code
    // and clears the setting. Zero disarms it.
    void FailNextSetClipboardData(DWORD ErrorCode)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        State.FailNextSetClipboard = ErrorCode;
    }
}

HGLOBAL GlobalAlloc(UINT Flags, SIZE_T Bytes)
{
    FGlobalBlock* Block = new FGlobalBlock();
    Block->Size = Bytes;
    // A zero-byte request still mallocs one byte, so a null from malloc(0) is not taken as
    // failure. Size stays 0.
    Block->Memory = static_cast<BYTE*>(std::malloc(Bytes ? Bytes : 1));
    if (!Block->Memory)
    {
        delete Block;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Without GMEM_ZEROINIT the contents are indeterminate. No other flag is read.
    if (Flags & GMEM_ZEROINIT)
    {
        std::memset(Block->Memory, 0, Bytes);
    }
    // Other calls see the block only once it is inserted under the mutex.
    std::lock_guard<std::mutex> Guard(GlobalLockMutex());
    LiveBlocks().insert(Block);
    return Block;
}

LPVOID GlobalLock(HGLOBAL Memory)
{
    std::lock_guard<std::mutex> Guard(GlobalLockMutex());
    FGlobalBlock* Block = BlockOf(Memory);
    if (!Block)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The buffer never moves, so every lock returns the same pointer. Nested locks just add to the
    // count.
    ++Block->Locks;
    return Block->Memory;
}

BOOL GlobalUnlock(HGLOBAL Memory)
{
    std::lock_guard<std::mutex> Guard(GlobalLockMutex());
    FGlobalBlock* Block = BlockOf(Memory);
    // Unlocking a live block that holds no lock fails with ERROR_SUCCESS, while an unknown handle
    // fails with ERROR_INVALID_HANDLE.
    if (!Block || Block->Locks == 0)
    {
        SetLastError(Block ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    --Block->Locks;
    // The last unlock also returns FALSE, with ERROR_SUCCESS, as does the no-lock case above.
    // After two locks, the first unlock returns TRUE and the second returns FALSE.
    if (Block->Locks == 0)
    {
        SetLastError(ERROR_SUCCESS);
        return FALSE;
    }
    return TRUE;
}

HGLOBAL GlobalFree(HGLOBAL Memory)
{
    std::lock_guard<std::mutex> Guard(GlobalLockMutex());
    FGlobalBlock* Block = BlockOf(Memory);
    // On failure the handle itself is returned, and on success null.
    if (!Block)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return Memory;
    }
    // The block is freed whatever its lock count.
    LiveBlocks().erase(Memory);
    std::free(Block->Memory);
    Block->Tag = 0;
    delete Block;
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL Memory)
{
    std::lock_guard<std::mutex> Guard(GlobalLockMutex());
    FGlobalBlock* Block = BlockOf(Memory);
    // Zero means either an unknown handle or a zero-byte block.
    return Block ? Block->Size : 0;
}

BOOL OpenClipboard(HWND Owner)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    // The same thread may open again with the same window. Another thread, or another window, is
    // refused while it stays open.
    if (State.bClipboardOpen && (State.ClipboardThread != GetCurrentThreadId() || State.ClipboardWindow != Owner))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    State.bClipboardOpen = true;
    State.ClipboardThread = GetCurrentThreadId();
    State.ClipboardWindow = Owner;
    return TRUE;
}

BOOL CloseClipboard()
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    if (!ClipboardOpenedByCaller(State))
    {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    State.bClipboardOpen = false;
    State.ClipboardThread = 0;
    State.ClipboardWindow = nullptr;
    return TRUE;
}

BOOL EmptyClipboard()
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    if (!ClipboardOpenedByCaller(State))
    {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    for (auto& [Format, Memory] : State.ClipboardData)
    {
        // The stored blocks are freed, but the clipboard stays open for new data.
        GlobalFree(Memory);
    }
    State.ClipboardData.clear();
    return TRUE;
}

HANDLE SetClipboardData(UINT Format, HANDLE Memory)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    if (!ClipboardOpenedByCaller(State))
    {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    // An armed failure is consumed before the handle is checked, so it fires even for an invalid
    // handle.
    if (State.FailNextSetClipboard)
    {
        SetLastError(State.FailNextSetClipboard);
        State.FailNextSetClipboard = 0;
        return nullptr;
    }
    // A zero-size live block passes because BlockOf still finds it.
    if (!GlobalSize(Memory) && !BlockOf(Memory))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Text set in one format replaces any text of the other.
    const UINT Other = Format == CF_TEXT ? CF_UNICODETEXT : Format == CF_UNICODETEXT ? CF_TEXT : 0;
    // Setting CF_TEXT frees any stored CF_TEXT and CF_UNICODETEXT blocks unless they are Memory
    // itself. For a non-text format Other is 0 and is skipped.
    for (UINT Replaced : { Format, Other })
    {
        auto Found = State.ClipboardData.find(Replaced);
        if (Replaced && Found != State.ClipboardData.end() && Found->second != Memory)
        {
            GlobalFree(Found->second);
            State.ClipboardData.erase(Found);
        }
    }
    // From here the clipboard owns Memory: EmptyClipboard or ResetClipboard will free it.
    State.ClipboardData[Format] = Memory;
    return Memory;
}

HANDLE GetClipboardData(UINT Format)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    if (!ClipboardOpenedByCaller(State))
    {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    auto Found = State.ClipboardData.find(Format);
    if (Found != State.ClipboardData.end())
    {
        return Found->second;
    }
    const UINT Other = Format == CF_TEXT ? CF_UNICODETEXT : Format == CF_UNICODETEXT ? CF_TEXT : 0;
    auto Source = Other ? State.ClipboardData.find(Other) : State.ClipboardData.end();
    if (Source == State.ClipboardData.end())
    {
        return nullptr;
    }
    HGLOBAL Converted = ConvertText(Source->second, Format);
    // The converted copy is stored under the requested format, so later calls return the same
    // handle and it is freed with the rest of the data.
    State.ClipboardData[Format] = Converted;
    return Converted;
}

BOOL IsClipboardFormatAvailable(UINT Format)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    // Unlike the calls above, this check works without the clipboard being open.
    if (State.ClipboardData.count(Format))
    {
        return TRUE;
    }
    const UINT Other = Format == CF_TEXT ? CF_UNICODETEXT : Format == CF_UNICODETEXT ? CF_TEXT : 0;
    return Other && State.ClipboardData.count(Other) ? TRUE : FALSE;
}
