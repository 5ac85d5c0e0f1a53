// GDI objects (fonts, DIB sections, stock objects), device-context state, painting and the
// records of what was drawn. The table has a lock of its own, separate from the window
// system's: painting calls come from window procedures, which run with that lock released.
#include "Win32UserInternal.h"

#include <cstring>
#include <set>

using namespace Win32Compat;

namespace
{
    // Only fonts and bitmaps live in the object table; stock objects are not stored.
    enum class EObjectKind
    {
        Font,
        Bitmap,
    };

    // Font is used only for fonts; Width, Height and Pixels are used only for bitmaps, with Pixels
    // holding 4 bytes per pixel, row after row.
    struct FGdiObject
    {
        EObjectKind Kind;
        LOGFONTW Font{};
        LONG Width = 0;
        LONG Height = 0;
        std::vector<BYTE> Pixels;
    };

    // Window stays null for contexts not made by BeginPaint, so their drawing is filed under the
    // null window.
    struct FContextState
    {
        HWND Window = nullptr;
        HGDIOBJ Font = nullptr;
        HGDIOBJ Bitmap = nullptr;
        UINT Align = TA_LEFT;
        COLORREF TextColor = RGB(0, 0, 0);
        COLORREF BkColor = RGB(255, 255, 255);
        int BkMode = OPAQUE;
    };

    // NextObject and NextContext rise by 8 per handle. Validated holds windows painted since their
    // last invalidation. Draws and Alphas keep per-window histories in call order. While
    // bFontCreationFails is set, every font creation fails.
    struct FPaintState
    {
        std::mutex Lock;
        std::unordered_map<HGDIOBJ, std::unique_ptr<FGdiObject>> Objects;
        std::uintptr_t NextObject = 0xE0000000;
        std::unordered_map<HDC, FContextState> Contexts;
        std::uintptr_t NextContext = 0xF0000000;
        std::set<HWND> Validated;
        std::set<HWND> MessageOnly;
        std::unordered_map<HWND, std::vector<FDrawRecord>> Draws;
        std::unordered_map<HWND, std::vector<BYTE>> Alphas;
        bool bFontCreationFails = false;
    };

    // A function-local static, built on first use and shared by every caller.
    FPaintState& PaintState()
    {
        static FPaintState State;
        return State;
    }

    constexpr std::uintptr_t StockBase = 0xEF000000;

    // A stock handle is the stock id added to a fixed base, so equal ids always give equal
    // handles.
    HGDIOBJ StockHandle(int Object)
    {
        return reinterpret_cast<HGDIOBJ>(StockBase + static_cast<std::uintptr_t>(Object));
    }

    // DEFAULT_GUI_FONT is the only stock object treated as a font.
    bool IsStockFont(HGDIOBJ Object)
    {
        return Object == StockHandle(DEFAULT_GUI_FONT);
    }

    // Any value in the 32 handles above the base counts as stock, whether or not GetStockObject
    // hands it out.
    bool IsStock(HGDIOBJ Object)
    {
        const std::uintptr_t Value = reinterpret_cast<std::uintptr_t>(Object);
        return Value >= StockBase && Value < StockBase + 32;
    }

    // A negative lfHeight asks for a character height of 11 rather than a cell height. The face
    // name is copied with its terminator.
    LOGFONTW DefaultGuiFont()
    {
        LOGFONTW Font{};
        Font.lfHeight = -11;
        Font.lfWeight = FW_NORMAL;
        const char16_t Face[] = u"MS Shell Dlg";
        std::memcpy(Font.lfFaceName, Face, sizeof(Face));
        return Font;
    }

    // The state of a context; contexts made elsewhere (GetDC) get one on first use.
    FContextState& ContextOf(FPaintState& State, HDC DeviceContext)
    {
        auto Found = State.Contexts.find(DeviceContext);
        if (Found == State.Contexts.end())
        {
            // A new state starts with the stock font, so the first font SelectObject on it answers
            // that font.
            Found = State.Contexts.emplace(DeviceContext, FContextState{}).first;
            Found->second.Font = StockHandle(DEFAULT_GUI_FONT);
        }
        return Found->second;
    }

    // Copies the context's font, alignment, colours and mode at the moment of drawing; the text
    // and bitmap are left empty for the caller to fill.
    FDrawRecord MakeRecord(EDrawKind Kind, const FContextState& Context, int X, int Y)
    {
        return FDrawRecord{ Kind, X, Y, std::u16string(), nullptr, Context.Font, Context.Align, Context.TextColor,
            Context.BkColor, Context.BkMode };
    }
}

namespace Win32Compat
{
    // Matches only the name "static" in any ASCII case, so "Static" and "STATIC" match but
    // "Statics" fails on length. Atoms are rejected. Every match shares one class built once.
    std::shared_ptr<FWindowClass> SystemWindowClass(LPCWSTR Name)
    {
        if (!Name || IS_INTRESOURCE(Name))
        {
            return nullptr;
        }
        const std::u16string Wanted(Name);
        if (Wanted.size() != 6)
        {
            return nullptr;
        }
        for (std::size_t Index = 0; Index < 6; ++Index)
        {
            char16_t Character = Wanted[Index];
            if (Character >= u'a' && Character <= u'z')
            {
                Character = static_cast<char16_t>(Character - u'a' + u'A');
            }
            if (Character != u"STATIC"[Index])
            {
                return nullptr;
            }
        }
        static const std::shared_ptr<FWindowClass> StaticClass = []
        {
            auto Class = std::make_shared<FWindowClass>();
            Class->Name = u"Static";
            Class->Proc = DefWindowProcW;
            return Class;
        }();
        return StaticClass;
    }

    // Appends rather than overwrites, so the history keeps every value in call order.
    void RecordLayeredAlpha(HWND Window, BYTE Alpha)
    {
        FPaintState& State = PaintState();
        std::lock_guard<std::mutex> Guard(State.Lock);
        State.Alphas[Window].push_back(Alpha);
    }

    void MarkMessageOnlyWindow(HWND Window)
    {
        FPaintState& State = PaintState();
        std::lock_guard<std::mutex> Guard(State.Lock);
        State.MessageOnly.insert(Window);
    }

    // A mark survives the window's destruction; the IsWindow check is what filters out destroyed
    // windows.
    bool IsMessageOnlyWindow(HWND Window)
    {
        bool bMarked = false;
        {
            FPaintState& State = PaintState();
            std::lock_guard<std::mutex> Guard(State.Lock);
            bMarked = State.MessageOnly.count(Window) != 0;
        }
        // The window system's lock is taken outside this table's: it may call in here while
        // holding its own.
        return bMarked && IsWindow(Window);
    }

    // Stock handles report success without being stored. Unknown handles report false, so
    // DeleteObject can go on to try regions.
    bool DeleteGdiObject(HGDIOBJ Object)
    {
        if (IsStock(Object))
        {
            return true;
        }
        FPaintState& State = PaintState();
        std::lock_guard<std::mutex> Guard(State.Lock);
        return State.Objects.erase(Object) != 0;
    }

    // The handle counters are not reset, so handles handed out after a reset never repeat earlier
    // ones.
    void ResetPaintState()
    {
        FPaintState& State = PaintState();
        std::lock_guard<std::mutex> Guard(State.Lock);
        State.Objects.clear();
        State.Contexts.clear();
        State.Validated.clear();
        State.MessageOnly.clear();
        State.Draws.clear();
        State.Alphas.clear();
        State.bFontCreationFails = false;
    }

    // Answers a copy, so callers may keep it while drawing continues.
    std::vector<FDrawRecord> GetDrawRecords(HWND Window)
    {
        FPaintState& State = PaintState();
        std::lock_guard<std::mutex> Guard(State.Lock);
        auto Found = State.Draws.find(Window);
        return Found == State.Draws.end() ? std::vector<FDrawRecord>() : Found->second;
    }

    std::vector<BYTE> GetLayeredAlphaHistory(HWND Window)
    {
        FPaintState& State = PaintState();
        std::lock_guard<std::mutex> Guard(State.Lock);
        auto Found = State.Alphas.find(Window);
        return Found == State.Alphas.end() ? std::vector<BYTE>() : Found->second;
    }

    void SetFontCreationFails(bool bFails)
    {
        FPaintState& State = PaintState();
        std::lock_guard<std::mutex> Guard(State.Lock);
        State.bFontCreationFails = bFails;
    }

    int GetGdiObjectCount()
    {
        FPaintState& State = PaintState();
        std::lock_guard<std::mutex> Guard(State.Lock);
        return static_cast<int>(State.Objects.size());
    }
}

// The font is copied and its last face-name unit forced to zero, so the stored face name is always
// terminated even if the caller's is not.
HFONT CreateFontIndirectW(const LOGFONTW* Font)
{
    FPaintState& State = PaintState();
    std::lock_guard<std::mutex> Guard(State.Lock);
    if (!Font || State.bFontCreationFails)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto Object = std::make_unique<FGdiObject>();
    Object->Kind = EObjectKind::Font;
    Object->Font = *Font;
    Object->Font.lfFaceName[LF_FACESIZE - 1] = 0;
    const HFONT Handle = reinterpret_cast<HFONT>(State.NextObject);
    State.NextObject += 8;
    State.Objects.emplace(Handle, std::move(Object));
    return Handle;
}

// Only these three ids give handles; any other id gives null.
HGDIOBJ GetStockObject(int Object)
{
    switch (Object)
    {
    case WHITE_BRUSH:
    case BLACK_BRUSH:
    case DEFAULT_GUI_FONT:
        return StockHandle(Object);
    default:
        return nullptr;
    }
}

// The buffer must hold the whole structure, or the call copies nothing and returns 0. Stock
// brushes are not in the table, so they also give 0.
int GetObjectW(HGDIOBJ Object, int Size, LPVOID Buffer)
{
    FPaintState& State = PaintState();
    std::lock_guard<std::mutex> Guard(State.Lock);
    if (IsStockFont(Object))
    {
        if (!Buffer || Size < static_cast<int>(sizeof(LOGFONTW)))
        {
            return 0;
        }
        const LOGFONTW Font = DefaultGuiFont();
        std::memcpy(Buffer, &Font, sizeof(Font));
        return sizeof(LOGFONTW);
    }
    auto Found = State.Objects.find(Object);
    if (Found == State.Objects.end() || !Buffer)
    {
        return 0;
    }
    const FGdiObject& Record = *Found->second;
    if (Record.Kind == EObjectKind::Font)
    {
        if (Size < static_cast<int>(sizeof(LOGFONTW)))
        {
            return 0;
        }
        std::memcpy(Buffer, &Record.Font, sizeof(LOGFONTW));
        return sizeof(LOGFONTW);
    }
    if (Size < static_cast<int>(sizeof(BITMAP)))
    {
        return 0;
    }
    // Rows are 4 bytes per pixel with no padding, so a width of 10 gives 40 bytes per row. bmBits
    // points into the stored pixels.
    BITMAP Info{ 0, Record.Width, Record.Height, Record.Width * 4, 1, 32,
        const_cast<BYTE*>(Record.Pixels.data()) };
    std::memcpy(Buffer, &Info, sizeof(Info));
    return sizeof(BITMAP);
}

// Accepts only 32-bit uncompressed headers with DIB_RGB_COLORS and no section handle, and clears
// *Bits first so every failure leaves it null.
HBITMAP CreateDIBSection(HDC /*DeviceContext*/, const BITMAPINFO* Info, UINT Usage, void** Bits, HANDLE Section, DWORD /*Offset*/)
{
    if (Bits)
    {
        *Bits = nullptr;
    }
    if (!Info || Usage != DIB_RGB_COLORS || Section)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& Header = Info->bmiHeader;
    const std::int64_t Width = Header.biWidth;
    // A negative (top-down) height is stored as its absolute value; the row order is not recorded.
    const std::int64_t Height = Header.biHeight < 0 ? -static_cast<std::int64_t>(Header.biHeight) : Header.biHeight;
    if (Header.biSize != sizeof(BITMAPINFOHEADER) || Header.biPlanes != 1 || Header.biBitCount != 32
        || Header.biCompression != BI_RGB || Width <= 0 || Height <= 0 || Width * Height * 4 > 0xFFFFFFFFll)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto Object = std::make_unique<FGdiObject>();
    Object->Kind = EObjectKind::Bitmap;
    Object->Width = static_cast<LONG>(Width);
    Object->Height = static_cast<LONG>(Height);
    // The pixels are allocated before the lock is taken. *Bits points into this vector, which the
    // table owns until the object is deleted or the state reset.
    Object->Pixels.assign(static_cast<std::size_t>(Width * Height * 4), 0);
    FPaintState& State = PaintState();
    std::lock_guard<std::mutex> Guard(State.Lock);
    const HBITMAP Handle = reinterpret_cast<HBITMAP>(State.NextObject);
    State.NextObject += 8;
    if (Bits)
    {
        *Bits = Object->Pixels.data();
    }
    State.Objects.emplace(Handle, std::move(Object));
    return Handle;
}

// A null context, or a handle that is neither the stock font nor in the table, gives null without
// changing anything. The slot is chosen by kind; the first bitmap selected answers null.
HGDIOBJ SelectObject(HDC DeviceContext, HGDIOBJ Object)
{
    FPaintState& State = PaintState();
    std::lock_guard<std::mutex> Guard(State.Lock);
    if (!DeviceContext)
    {
        return nullptr;
    }
    bool bFont = IsStockFont(Object);
    if (!bFont)
    {
        auto Found = State.Objects.find(Object);
        if (Found == State.Objects.end())
        {
            return nullptr;
        }
        bFont = Found->second->Kind == EObjectKind::Font;
    }
    FContextState& Context = ContextOf(State, DeviceContext);
    HGDIOBJ& Slot = bFont ? Context.Font : Context.Bitmap;
    const HGDIOBJ Previous = Slot;
    Slot = Object;
    return Previous;
}

// Stores one drawing setting of a device context and answers the previous value.
template <typename ValueType>
ValueType ExchangeContextSetting(HDC DeviceContext, ValueType FContextState::*Setting, ValueType Value)
{
    FPaintState& State = PaintState();
    std::lock_guard<std::mutex> Guard(State.Lock);
    FContextState& Context = ContextOf(State, DeviceContext);
    const ValueType Previous = Context.*Setting;
    Context.*Setting = Value;
    return Previous;
}

// The same exchange serves alignment and both colours; none of them checks its value.
UINT SetTextAlign(HDC DeviceContext, UINT Align)
{
    return ExchangeContextSetting(DeviceContext, &FContextState::Align, Align);
}

COLORREF SetTextColor(HDC DeviceContext, COLORREF Color)
{
    return ExchangeContextSetting(DeviceContext, &FContextState::TextColor, Color);
}

COLORREF SetBkColor(HDC DeviceContext, COLORREF Color)
{
    return ExchangeContextSetting(DeviceContext, &FContextState::BkColor, Color);
}

int SetBkMode(HDC DeviceContext, int Mode)
{
    // Any other mode answers 0 and leaves the context as it was.
    if (Mode != TRANSPARENT && Mode != OPAQUE)
    {
        return 0;
    }
    FPaintState& State = PaintState();
    std::lock_guard<std::mutex> Guard(State.Lock);
    FContextState& Context = ContextOf(State, DeviceContext);
    const int Previous = Context.BkMode;
    Context.BkMode = Mode;
    return Previous;
}

BOOL TextOutW(HDC DeviceContext, int X, int Y, LPCWSTR Text, int Count)
{
    // A count of 0 with null text is allowed and records an empty string.
    if (!DeviceContext || Count < 0 || (Count > 0 && !Text))
    {
        return FALSE;
    }
    FPaintState& State = PaintState();
    std::lock_guard<std::mutex> Guard(State.Lock);
    const FContextState& Context = ContextOf(State, DeviceContext);
    FDrawRecord Record = MakeRecord(EDrawKind::Text, Context, X, Y);
    Record.Text.assign(Text ? Text : u"", static_cast<std::size_t>(Count));
    State.Draws[Context.Window].push_back(std::move(Record));
    return TRUE;
}

BOOL DrawStateW(HDC DeviceContext, HBRUSH /*Brush*/, DRAWSTATEPROC /*Callback*/, LPARAM Data, WPARAM /*WData*/, int X, int Y,
    int /*Width*/, int /*Height*/, UINT Flags)
{
    // The low four flag bits must say DST_BITMAP; Data carries the bitmap handle, and brush,
    // callback and size are ignored.
    if (!DeviceContext || (Flags & 0xF) != DST_BITMAP)
    {
        return FALSE;
    }
    FPaintState& State = PaintState();
    std::lock_guard<std::mutex> Guard(State.Lock);
    const HGDIOBJ Bitmap = reinterpret_cast<HGDIOBJ>(Data);
    auto Found = State.Objects.find(Bitmap);
    if (Found == State.Objects.end() || Found->second->Kind != EObjectKind::Bitmap)
    {
        return FALSE;
    }
    const FContextState& Context = ContextOf(State, DeviceContext);
    FDrawRecord Record = MakeRecord(EDrawKind::Bitmap, Context, X, Y);
    Record.Bitmap = Bitmap;
    State.Draws[Context.Window].push_back(std::move(Record));
    return TRUE;
}

HDC BeginPaint(HWND Window, PAINTSTRUCT* Paint)
{
    RECT Client{};
    // The client rectangle is read before this table's lock is taken, keeping the window system's
    // lock outside it.
    if (!Paint || !GetClientRect(Window, &Client))
    {
        return nullptr;
    }
    FPaintState& State = PaintState();
    std::lock_guard<std::mutex> Guard(State.Lock);
    // Each call makes a fresh context, and marking the window validated stops UpdateWindow from
    // sending WM_PAINT until InvalidateRect clears the mark.
    const HDC DeviceContext = reinterpret_cast<HDC>(State.NextContext);
    State.NextContext += 8;
    FContextState Context;
    Context.Window = Window;
    Context.Font = StockHandle(DEFAULT_GUI_FONT);
    State.Contexts.emplace(DeviceContext, Context);
    State.Validated.insert(Window);
    *Paint = PAINTSTRUCT{};
    Paint->hdc = DeviceContext;
    // The paint rectangle is always the whole client area, and fErase is always TRUE.
    Paint->fErase = TRUE;
    Paint->rcPaint = Client;
    return DeviceContext;
}

BOOL EndPaint(HWND /*Window*/, const PAINTSTRUCT* Paint)
{
    if (!Paint)
    {
        return FALSE;
    }
    FPaintState& State = PaintState();
    std::lock_guard<std::mutex> Guard(State.Lock);
    // Only the context is dropped; the draws it made stay in the window's history.
    State.Contexts.erase(Paint->hdc);
    return TRUE;
}

// The rectangle and erase flag are ignored, so the whole window becomes unvalidated.
BOOL InvalidateRect(HWND Window, const RECT* /*Rect*/, BOOL /*bErase*/)
{
    if (!IsWindow(Window))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    FPaintState& State = PaintState();
    std::lock_guard<std::mutex> Guard(State.Lock);
    State.Validated.erase(Window);
    return TRUE;
}

BOOL UpdateWindow(HWND Window)
{
    if (!IsWindow(Window))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool bNeedsPaint = false;
    {
        FPaintState& State = PaintState();
        std::lock_guard<std::mutex> Guard(State.Lock);
        bNeedsPaint = State.Validated.count(Window) == 0;
    }
    // The lock is released before sending, because the window procedure may call BeginPaint, which
    // takes this non-recursive mutex again.
    if (bNeedsPaint && IsWindowVisible(Window))
    {
        SendMessageW(Window, WM_PAINT, 0, 0);
    }
    return TRUE;
}
