/*
 * Exercises the emulated clipboard, regions and drag and drop against one plain popup window that
 * the fixture creates after resetting all user state. TextBlock wraps UTF-16 text in a moveable
 * global block the way callers hand it to the clipboard. FReadingTarget is a stack-owned drop
 * target that records which of its callbacks run and, on entering, reads Unicode text, ANSI text
 * and a file list from the offered data. The tests check conversion from Unicode to ANSI text, who
 * owns blocks and regions after each call, how the clipboard is refused to other threads, and the
 * order of drag callbacks that SimulateDrag drives.
 */
#include "Win32Gdi.h"
#include "Win32Ole.h"
#include "Win32User.h"
#include "Win32UserTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
    class Win32UserClipboardTest : public testing::Test
    {
    protected:
        HWND Window = nullptr;

        // State is reset before registering the class so a class or window left by an earlier test
        // cannot make RegisterClassW or the clipboard calls fail.
        void SetUp() override
        {
            Win32Compat::ResetUserState();
            WNDCLASSW Class{};
            Class.lpfnWndProc = DefWindowProcW;
            Class.lpszClassName = u"PlainWindow";
            ASSERT_NE(RegisterClassW(&Class), 0);
            Window = CreateWindowExW(0, u"PlainWindow", u"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
            ASSERT_NE(Window, nullptr);
        }
        void TearDown() override { Win32Compat::ResetUserState(); }
    };

    HGLOBAL TextBlock(const std::u16string& Text)
    {
        // The block holds the text plus its terminator, two bytes per character; GlobalLock turns
        // the moveable handle into a pointer only while the copy runs.
        HGLOBAL Block = GlobalAlloc(GMEM_MOVEABLE, (Text.size() + 1) * sizeof(WCHAR));
        std::memcpy(GlobalLock(Block), Text.c_str(), (Text.size() + 1) * sizeof(WCHAR));
        GlobalUnlock(Block);
        return Block;
    }

    // A drop target that reads what the engine reads from each drag.
    class FReadingTarget final : public IDropTarget
    {
    public:
        // Starts at one for the stack object itself; Release never deletes, so the count only
        // shows how many extra references others took.
        int References = 1;
        std::vector<std::string> Calls;
        std::u16string UnicodeText;
        std::string AnsiText;
        std::vector<std::u16string> Files;

        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** Object) override { *Object = nullptr; return E_NOINTERFACE; }
        ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++References); }
        ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--References); }

        HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* Data, DWORD, POINTL Point, DWORD* Effect) override
        {
            Calls.push_back("enter");
            Read(Data);
            *Effect = Point.x > 0 ? DROPEFFECT_COPY : DROPEFFECT_NONE;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* Effect) override { Calls.push_back("over"); *Effect = DROPEFFECT_COPY; return S_OK; }
        HRESULT STDMETHODCALLTYPE DragLeave() override { Calls.push_back("leave"); return S_OK; }
        HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* Effect) override { Calls.push_back("drop"); *Effect = DROPEFFECT_COPY; return S_OK; }

        void Read(IDataObject* Data)
        {
            FORMATETC Unicode{ static_cast<CLIPFORMAT>(CF_UNICODETEXT), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
            FORMATETC Ansi{ static_cast<CLIPFORMAT>(CF_TEXT), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
            FORMATETC Drop{ static_cast<CLIPFORMAT>(CF_HDROP), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
            STGMEDIUM Medium{};
            // Each format is first asked for and only then fetched, so a drag offering only ANSI
            // text leaves UnicodeText and Files untouched.
            if (Data->QueryGetData(&Unicode) == S_OK && Data->GetData(&Unicode, &Medium) == S_OK)
            {
                UnicodeText = static_cast<const WCHAR*>(GlobalLock(Medium.hGlobal));
                GlobalUnlock(Medium.hGlobal);
                ReleaseStgMedium(&Medium);
            }
            if (Data->QueryGetData(&Ansi) == S_OK && Data->GetData(&Ansi, &Medium) == S_OK)
            {
                AnsiText = static_cast<const char*>(GlobalLock(Medium.hGlobal));
                GlobalUnlock(Medium.hGlobal);
                ReleaseStgMedium(&Medium);
            }
            if (Data->QueryGetData(&Drop) == S_OK && Data->GetData(&Drop, &Medium) == S_OK)
            {
                const BYTE* Block = static_cast<const BYTE*>(GlobalLock(Medium.hGlobal));
                const DROPFILES* Header = reinterpret_cast<const DROPFILES*>(Block);
                EXPECT_TRUE(Header->fWide);
                // pFiles is a byte offset from the start of the block to a run of terminated wide
                // names; an empty name ends the list, and each step skips a name's length plus its
                // terminator.
                for (const WCHAR* Name = reinterpret_cast<const WCHAR*>(Block + Header->pFiles); *Name;)
                {
                    Files.emplace_back(Name);
                    Name += Files.back().size() + 1;
                }
                GlobalUnlock(Medium.hGlobal);
                ReleaseStgMedium(&Medium);
            }
        }
    };
}

TEST_F(Win32UserClipboardTest, RoundTripAndTextConversion)
{
    ASSERT_TRUE(OpenClipboard(Window));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL Block = TextBlock(u"caf\u00E9");
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, Block), Block);
    ASSERT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    // Only Unicode text was placed, yet ANSI text shows as available because it is derived on
    // request.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
    // Formats can be checked without opening the clipboard, but reading data needs it open.
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);   // not open

    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL Wide = GetClipboardData(CF_UNICODETEXT);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(GlobalLock(Wide))), u"caf\u00E9");
    GlobalUnlock(Wide);
    HGLOBAL Narrow = GetClipboardData(CF_TEXT);
    // The accented letter has no ANSI form here and becomes a question mark.
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(Narrow)), "caf?");
    GlobalUnlock(Narrow);
    // Four characters plus a terminator give a 5-byte block.
    EXPECT_EQ(GlobalSize(Narrow), 5u);
    CloseClipboard();
}

TEST_F(Win32UserClipboardTest, RefusalsAndFailureHook)
{
    ASSERT_TRUE(OpenClipboard(Window));
    // While this thread holds the clipboard open, another thread cannot open it.
    std::thread Other([]() { EXPECT_FALSE(OpenClipboard(nullptr)); });
    Other.join();
    CloseClipboard();
    // After CloseClipboard, setting data fails with ERROR_CLIPBOARD_NOT_OPEN.
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, TextBlock(u"x")), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);

    ASSERT_TRUE(OpenClipboard(Window));
    EmptyClipboard();
    // Makes only the next SetClipboardData fail, with 5 as the last error, so the call after it
    // succeeds.
    Win32Compat::FailNextSetClipboardData(5);
    HGLOBAL Block = TextBlock(u"refused");
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, Block), nullptr);
    EXPECT_EQ(GetLastError(), 5u);
    // The refused block stays the caller's.
    EXPECT_EQ(GlobalFree(Block), nullptr);
    HGLOBAL Accepted = TextBlock(u"ok");
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, Accepted), Accepted);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), Accepted);
    CloseClipboard();

    int NotABlock = 0;
    EXPECT_EQ(GlobalLock(&NotABlock), nullptr);
    // A pointer that is not a global block cannot be locked, and freeing it returns that same
    // pointer as failure.
    EXPECT_EQ(GlobalFree(&NotABlock), &NotABlock);
}

TEST_F(Win32UserClipboardTest, RegionsAndWindowOwnership)
{
    HRGN Rect = CreateRectRgn(0, 0, 100, 50);
    EXPECT_TRUE(PtInRegion(Rect, 0, 0));
    EXPECT_TRUE(PtInRegion(Rect, 99, 49));
    // Right and bottom edges are exclusive: 0..100 by 0..50 covers 99,49 but not x 100.
    EXPECT_FALSE(PtInRegion(Rect, 100, 10));

    // 800 x 600 with corners of 8 as the engine asks for it: one more on the right and bottom.
    HRGN Round = CreateRoundRectRgn(0, 0, 801, 601, 8, 8);
    struct FPoint
    {
        int X;
        int Y;
        bool bInside;
    };
    const FPoint Points[] = {
        { 0, 0, false }, { 0, 1, false }, { 1, 0, false }, { 4, 0, true }, { 0, 4, true }, { 400, 300, true },
        { 799, 300, true }, { 800, 300, false }, { 799, 599, false }, { 796, 599, true }, { 400, 600, false },
    };
    for (const FPoint& Point : Points)
    {
        EXPECT_EQ(PtInRegion(Round, Point.X, Point.Y) != FALSE, Point.bInside) << Point.X << "," << Point.Y;
    }

    // The window takes over the region, so deleting it afterwards fails.
    EXPECT_TRUE(SetWindowRgn(Window, Round, FALSE));
    EXPECT_FALSE(DeleteObject(Round));
    Win32Compat::FRegionInfo Info{};
    ASSERT_TRUE(Win32Compat::GetWindowRegion(Window, &Info));
    EXPECT_EQ(Info.Kind, Win32Compat::ERegionKind::RoundRectangle);
    EXPECT_EQ(Info.Bounds.right, 801);
    EXPECT_EQ(Info.EllipseWidth, 8);
    // A new region replaces (and frees) the old one.
    EXPECT_TRUE(SetWindowRgn(Window, Rect, FALSE));
    EXPECT_FALSE(Win32Compat::GetRegionInfo(Round, nullptr));
    DestroyWindow(Window);
    EXPECT_FALSE(Win32Compat::GetRegionInfo(Rect, nullptr));

    HRGN Free = CreateRectRgn(0, 0, 1, 1);
    EXPECT_TRUE(DeleteObject(Free));
    // A region deleted once is gone, so a second delete fails.
    EXPECT_FALSE(DeleteObject(Free));
}

TEST_F(Win32UserClipboardTest, DragAndDropOfTextAndFiles)
{
    FReadingTarget Target;
    // Registration takes a reference to the target, raising its count from 1 to 2; a second
    // registration on the same window is refused.
    EXPECT_EQ(RegisterDragDrop(Window, &Target), S_OK);
    EXPECT_EQ(Target.References, 2);
    EXPECT_EQ(RegisterDragDrop(Window, &Target), DRAGDROP_E_ALREADYREGISTERED);

    const WCHAR* Files[] = { u"/tmp/a.txt", u"/tmp/b c.png" };
    Win32Compat::FDragSimulation Drag;
    Drag.Text = u"dropped \u00FC";
    Drag.FileNames = Files;
    Drag.FileCount = 2;
    Drag.Point = POINTL{ 10, 20 };
    Win32Compat::FDragSimulationResult Result{};
    // With bDrop left on, the target sees enter, over and drop in that order, and at 10,20 both
    // effects are copy.
    ASSERT_TRUE(Win32Compat::SimulateDrag(Window, Drag, &Result));
    EXPECT_EQ(Target.Calls, (std::vector<std::string>{ "enter", "over", "drop" }));
    EXPECT_EQ(Result.EnterEffect, DROPEFFECT_COPY);
    EXPECT_EQ(Result.DropEffect, DROPEFFECT_COPY);
    EXPECT_EQ(Target.UnicodeText, u"dropped \u00FC");
    EXPECT_EQ(Target.AnsiText, "dropped ?");
    EXPECT_EQ(Target.Files, (std::vector<std::u16string>{ u"/tmp/a.txt", u"/tmp/b c.png" }));

    // Only ANSI text, and a drag that leaves.
    Target.Calls.clear();
    Target.UnicodeText.clear();
    Target.AnsiText.clear();
    Target.Files.clear();
    // Offers ANSI text only, no files and no drop, at the origin, so the drag ends with leave and
    // entering reports no effect.
    Drag.TextFormats = Win32Compat::DragAnsiText;
    Drag.FileCount = 0;
    Drag.bDrop = false;
    Drag.Point = POINTL{ 0, 0 };
    ASSERT_TRUE(Win32Compat::SimulateDrag(Window, Drag, &Result));
    EXPECT_EQ(Target.Calls, (std::vector<std::string>{ "enter", "over", "leave" }));
    EXPECT_EQ(Result.EnterEffect, DROPEFFECT_NONE);
    EXPECT_TRUE(Target.UnicodeText.empty());
    EXPECT_EQ(Target.AnsiText, "dropped ?");
    EXPECT_TRUE(Target.Files.empty());

    // Revoking releases the reference taken at registration; once revoked, a second revoke and any
    // further drag fail.
    EXPECT_EQ(RevokeDragDrop(Window), S_OK);
    EXPECT_EQ(Target.References, 1);
    EXPECT_EQ(RevokeDragDrop(Window), DRAGDROP_E_NOTREGISTERED);
    EXPECT_FALSE(Win32Compat::SimulateDrag(Window, Drag, &Result));
}
