/*
 * Tests for the Windows splash screen: the fade-in curve, the choice between game and engine
 * bitmaps, window placement and style, the outlined slot texts and title font, the -NOSPLASH
 * switch, repeated Show and Hide, and the bitmap loader. A scripted clock feeds fixed times to the
 * splash thread's fade, and each test waits until the whole script is read before it checks
 * anything. Win32Compat records draw calls, layered alpha values and GDI object counts, and these
 * records stay readable after the windows are destroyed. The fixture saves and restores the
 * command line and game name, clears the four text slots and the clock, and deletes the bitmaps it
 * wrote only after Hide.
 */
#include "Windows/WindowsSplashScreen.h"
#include "CoreGlobals.h"
#include "HAL/FileManager.h"
#include "Misc/CommandLine.h"
#include "Misc/FileContents.h"
#include "Misc/Paths.h"
#include "Win32UserTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace
{
    // A fade clock that hands out a script of times, one per call, and then keeps the
    // last one. The test waits until the whole script was read: by then the splash thread
    // has painted and run its loop with every time of the script.
    struct FScriptedClock
    {
        // Guards every field below, because Read runs on the splash thread while Start and
        // WaitUntilRead run on the test thread.
        std::mutex Lock;
        std::condition_variable Done;
        std::vector<double> Times;
        // Index of the next time to hand out; it stops at Times.size() once the script is used up.
        size_t Next = 0;
        // Ensures Done is notified once per script, however often Read is called after the end.
        bool bFinished = false;

        static FScriptedClock& Get()
        {
            // Read is static and finds the clock here, so nothing but the bare function has to be
            // passed to SetClock.
            static FScriptedClock Clock;
            return Clock;
        }

        static double Read()
        {
            FScriptedClock& Clock = Get();
            std::lock_guard<std::mutex> Guard(Clock.Lock);
            // Past the end the last time repeats: with the script {0.0, 1.0}, the calls return
            // 0.0, 1.0, 1.0, and so on. Start must be given a non-empty script before the splash
            // thread reads.
            const double Time = Clock.Times[Clock.Next < Clock.Times.size() ? Clock.Next : Clock.Times.size() - 1];
            if (Clock.Next < Clock.Times.size())
            {
                ++Clock.Next;
            }
            // Fires on the read that hands out the last scripted time, which wakes WaitUntilRead.
            if (Clock.Next == Clock.Times.size() && !Clock.bFinished)
            {
                Clock.bFinished = true;
                Clock.Done.notify_all();
            }
            return Time;
        }

        void Start(std::vector<double> Script)
        {
            // The script is reset under the lock before the reader is installed, so the splash
            // thread never sees a half-reset script.
            std::lock_guard<std::mutex> Guard(Lock);
            Times = std::move(Script);
            Next = 0;
            bFinished = false;
            FSplashScreen::SetClock(&FScriptedClock::Read);
        }

        // The bound only keeps a broken build from hanging the test run.
        bool WaitUntilRead()
        {
            std::unique_lock<std::mutex> Guard(Lock);
            // The predicate covers a notify that happens before the wait starts and any spurious
            // wakeups. A timeout returns false, which the tests assert against.
            return Done.wait_for(Guard, std::chrono::seconds(20), [this] { return bFinished; });
        }
    };

    // A 24-bit bottom-up file of Width x Height pixels of one colour.
    TArray<uint8> SolidBmp(int Width, int Height, uint8 Blue, uint8 Green, uint8 Red)
    {
        // Rows are padded to four bytes. For width 2: ((48 + 31) / 32) * 4 = 8, so six bytes of
        // pixels plus two of padding. For width 40 the row is exactly 120 bytes.
        const int Stride = ((Width * 24 + 31) / 32) * 4;
        // 54 is the 14-byte file header plus the 40-byte info header; the pixels start right after
        // them.
        const int Size = 54 + Stride * Height;
        TArray<uint8> Bytes;
        Bytes.AddUninitialized(Size);
        std::memset(Bytes.GetData(), 0, Size);
        // Stores Value little-endian, lowest byte first.
        auto Put32 = [&Bytes](int At, uint32 Value)
        {
            for (int Byte = 0; Byte < 4; ++Byte)
            {
                Bytes[At + Byte] = uint8(Value >> (8 * Byte));
            }
        };
        Bytes[0] = 'B';
        Bytes[1] = 'M';
        // BMP header fields: file size at 2, pixel offset at 10, info header size at 14, width at
        // 18, and a positive height at 22, which marks the file as bottom-up.
        Put32(2, uint32(Size));
        Put32(10, 54);
        Put32(14, 40);
        Put32(18, uint32(Width));
        Put32(22, uint32(Height));
        // Plane count at 26 and bits per pixel at 28. The other header fields and all row padding
        // stay zero from the memset.
        Bytes[26] = 1;
        Bytes[28] = 24;
        for (int Y = 0; Y < Height; ++Y)
        {
            for (int X = 0; X < Width; ++X)
            {
                uint8* Pixel = &Bytes[54 + Y * Stride + X * 3];
                Pixel[0] = Blue;
                Pixel[1] = Green;
                Pixel[2] = Red;
            }
        }
        return Bytes;
    }

    class SplashScreenTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // The command line is restored in TearDown only if it had been initialized.
            bHadCommandLine = FCommandLine::IsInitialized();
            SavedCommandLine = bHadCommandLine ? FString(FCommandLine::Get()) : FString();
            // Each test starts with no switches, so Show is not suppressed unless a test sets
            // -NOSPLASH itself.
            FCommandLine::Set(TEXT(""));
            // Saved because a test clears the game name.
            std::memcpy(SavedGameName, GProcessGameName, sizeof(SavedGameName));
            for (int32 Slot = 0; Slot < 4; ++Slot)
            {
                // Splash state is reached only through static calls and outlives each test, so all
                // four slots, including the title slot 3, are cleared.
                FSplashScreen::SetText(Slot, TEXT(""));
            }
            FSplashScreen::SetClock(nullptr);
        }

        void TearDown() override
        {
            // Hide comes first so the splash thread has stopped reading the clock and the files
            // before the clock is reset and the files are deleted.
            FSplashScreen::Hide();
            FSplashScreen::SetClock(nullptr);
            Win32Compat::SetFontCreationFails(false);
            for (const FString& Path : Written)
            {
                IFileManager::Get().Delete(*Path);
            }
            std::memcpy(GProcessGameName, SavedGameName, sizeof(SavedGameName));
            if (bHadCommandLine)
            {
                FCommandLine::Set(*SavedCommandLine);
            }
        }

        // The game path stays as built while the engine path is made full, matching the exact
        // strings that GetBitmapFile is compared with.
        FString GamePath(const TCHAR* Name) { return FPathHelpers::GameContentDir() + TEXT("Splash/") + Name; }
        FString EnginePath(const TCHAR* Name)
        {
            return FPathHelpers::ConvertRelativePathToFull(FPathHelpers::EngineContentDir() + TEXT("Splash/") + Name);
        }

        void Write(const FString& Path, const TArray<uint8>& Bytes)
        {
            // A failed assertion returns only from this helper: nothing is added to Written, and
            // the calling test goes on.
            ASSERT_TRUE(FFileContents::SaveBytes(Bytes, *Path)) << "cannot write the fixture bitmap";
            Written.Add(Path);
        }

        // Keeps only text draws, in the order they were made, so indexes follow the drawing
        // sequence.
        static std::vector<Win32Compat::FDrawRecord> TextRecords(HWND Window)
        {
            std::vector<Win32Compat::FDrawRecord> Texts;
            for (const Win32Compat::FDrawRecord& Record : Win32Compat::GetDrawRecords(Window))
            {
                if (Record.Kind == Win32Compat::EDrawKind::Text)
                {
                    Texts.push_back(Record);
                }
            }
            return Texts;
        }

        bool bHadCommandLine = false;
        FString SavedCommandLine;
        TCHAR SavedGameName[64];
        TArray<FString> Written;
    };
}

// Alpha rises linearly from 0 at elapsed 0 to 255 at 0.2 s and is clamped outside that range.
// Values truncate: 0.05 / 0.2 * 255 = 63.75 gives 63, and 0.199 gives 253.
TEST(SplashScreenFade, AlphaFollowsAFifthOfASecond)
{
    struct FCase { double Elapsed; uint8 Alpha; };
    const FCase Cases[] = {
        { -1.0, 0 }, { 0.0, 0 }, { 0.05, 63 }, { 0.1, 127 }, { 0.15, 191 }, { 0.199, 253 }, { 0.2, 255 }, { 5.0, 255 },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FSplashScreen::FadeAlpha(C.Elapsed), C.Alpha) << C.Elapsed;
    }
}

TEST_F(SplashScreenTest, GameBitmapShowsCentredAndFadesInWithoutTitle)
{
    Write(GamePath(TEXT("Splash.bmp")), SolidBmp(40, 30, 1, 2, 3));
    // The repeated 0.0 and 0.1 entries check that a time giving the same alpha as before causes no
    // new layered-alpha call.
    FScriptedClock::Get().Start({ 0.0, 0.0, 0.05, 0.1, 0.1, 0.15, 0.2 });

    FSplashScreen::Show();
    ASSERT_TRUE(FSplashScreen::IsRunning());
    EXPECT_EQ(FSplashScreen::GetBitmapFile(), GamePath(TEXT("Splash.bmp")));
    const HWND Guard = FSplashScreen::GetGuardWindow();
    // The guard window is message-only and never shown.
    EXPECT_TRUE(Win32Compat::IsMessageOnlyWindow(Guard));
    EXPECT_FALSE(IsWindowVisible(Guard));
    // A game bitmap leaves the title slot empty.
    EXPECT_TRUE(FSplashScreen::GetText(3).IsEmpty());

    // Once the whole script is read, the window exists and has painted with every scripted time.
    ASSERT_TRUE(FScriptedClock::Get().WaitUntilRead());
    const HWND Window = FSplashScreen::GetSplashWindow();
    ASSERT_NE(Window, nullptr);
    RECT Rect{};
    ASSERT_TRUE(GetWindowRect(Window, &Rect));
    // 40 x 30 plus a one-pixel border, centred on the 1920 x 1080 screen.
    EXPECT_EQ(Rect.left, (1920 - 41) / 2);
    // With integer division, (1080 - 31) / 2 = 524 and the left edge is (1920 - 41) / 2 = 939.
    EXPECT_EQ(Rect.top, (1080 - 31) / 2);
    EXPECT_EQ(Rect.right - Rect.left, 41);
    EXPECT_EQ(Rect.bottom - Rect.top, 31);
    EXPECT_EQ(GetWindowLongW(Window, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TOOLWINDOW), LONG(WS_EX_LAYERED | WS_EX_TOOLWINDOW));
    EXPECT_TRUE(IsWindowVisible(Window));

    // Hide destroys both windows and clears both handles, so later checks rely on the records
    // Win32Compat keeps for the destroyed window.
    FSplashScreen::Hide();
    EXPECT_FALSE(FSplashScreen::IsRunning());
    EXPECT_EQ(FSplashScreen::GetSplashWindow(), nullptr);
    EXPECT_EQ(FSplashScreen::GetGuardWindow(), nullptr);
    EXPECT_FALSE(IsWindow(Window));
    EXPECT_FALSE(IsWindow(Guard));

    // Created transparent, then one call per new value, and 255 only once.
    EXPECT_EQ(Win32Compat::GetLayeredAlphaHistory(Window), (std::vector<BYTE>{ 0, 63, 127, 191, 255 }));

    // The first draw is the bitmap at the window's origin.
    const std::vector<Win32Compat::FDrawRecord> Draws = Win32Compat::GetDrawRecords(Window);
    ASSERT_FALSE(Draws.empty());
    EXPECT_EQ(Draws[0].Kind, Win32Compat::EDrawKind::Bitmap);
    EXPECT_EQ(Draws[0].X, 0);
    EXPECT_EQ(Draws[0].Y, 0);
    EXPECT_TRUE(TextRecords(Window).empty());
}

TEST_F(SplashScreenTest, EngineBitmapGetsTheGameTitleAndSlotTexts)
{
    constexpr int Width = 64;
    constexpr int Height = 80;
    Write(EnginePath(TEXT("Splash.bmp")), SolidBmp(Width, Height, 9, 9, 9));
    FSplashScreen::SetText(0, TEXT("Loading"));
    // 1.0 is past the 0.2 s fade, so the second read already gives full alpha.
    FScriptedClock::Get().Start({ 0.0, 1.0 });

    FSplashScreen::Show();
    ASSERT_TRUE(FSplashScreen::IsRunning());
    EXPECT_EQ(FSplashScreen::GetBitmapFile(), EnginePath(TEXT("Splash.bmp")));
    // With the engine bitmap, Show fills slot 3 with the title text.
    EXPECT_EQ(FSplashScreen::GetText(3).ToString(), FString(TEXT("QVX")));
    ASSERT_TRUE(FScriptedClock::Get().WaitUntilRead());
    const HWND Window = FSplashScreen::GetSplashWindow();
    FSplashScreen::Hide();

    // Each non-empty slot: eight black outline copies one pixel around the anchor, then
    // the text in the slot's colour; slots 1 and 2 are empty and draw nothing.
    struct FExpectedSlot { const TCHAR* Text; int X; int Y; UINT Align; COLORREF Color; LONG FontHeight; };
    // Slot 0 is anchored 10 pixels from the left and 20 above the bottom, left-aligned. The title
    // in slot 3 is anchored 12 from the right and 10 from the top, right-aligned.
    const FExpectedSlot Slots[] = {
        { TEXT("Loading"), 10, Height - 20, TA_LEFT, RGB(200, 200, 200), 12 },
        { TEXT("QVX"), Width - 12, 10, TA_RIGHT, RGB(240, 240, 240), 40 },
    };
    // Outline order: clockwise, starting at the top-left neighbour.
    const int Offsets[8][2] = { { -1, -1 }, { 0, -1 }, { 1, -1 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { -1, 1 }, { -1, 0 } };
    const std::vector<Win32Compat::FDrawRecord> Texts = TextRecords(Window);
    // 18 = two non-empty slots × (8 outline copies + 1 coloured draw).
    ASSERT_EQ(Texts.size(), 18u);
    for (int SlotIndex = 0; SlotIndex < 2; ++SlotIndex)
    {
        const FExpectedSlot& Slot = Slots[SlotIndex];
        for (int Copy = 0; Copy < 9; ++Copy)
        {
            // Slot 0 fills records 0 to 8 and the title fills 9 to 17, each ending with its
            // coloured draw.
            const Win32Compat::FDrawRecord& Record = Texts[SlotIndex * 9 + Copy];
            const bool bOutline = Copy < 8;
            EXPECT_EQ(Record.Text, std::u16string(Slot.Text));
            EXPECT_EQ(Record.X, Slot.X + (bOutline ? Offsets[Copy][0] : 0)) << SlotIndex << " " << Copy;
            EXPECT_EQ(Record.Y, Slot.Y + (bOutline ? Offsets[Copy][1] : 0)) << SlotIndex << " " << Copy;
            EXPECT_EQ(Record.TextColor, bOutline ? RGB(0, 0, 0) : Slot.Color);
            EXPECT_EQ(Record.Align, Slot.Align);
            EXPECT_EQ(Record.BkMode, TRANSPARENT);
            EXPECT_EQ(Record.BkColor, RGB(0, 0, 0));
        }
    }
    // The fonts are gone with the thread; their handles still tell the two slots apart.
    EXPECT_NE(Texts[0].Font, Texts[9].Font);
}

TEST_F(SplashScreenTest, TitleFontDescriptionAndFallback)
{
    Write(EnginePath(TEXT("Splash.bmp")), SolidBmp(50, 60, 0, 0, 0));
    // Each pass shows and hides, so the second pass starts a new splash thread whose font creation
    // fails.
    for (const bool bFontsFail : { false, true })
    {
        Win32Compat::SetFontCreationFails(bFontsFail);
        FScriptedClock::Get().Start({ 0.0, 1.0 });
        FSplashScreen::Show();
        ASSERT_TRUE(FScriptedClock::Get().WaitUntilRead());
        const HWND Window = FSplashScreen::GetSplashWindow();
        const std::vector<Win32Compat::FDrawRecord> Texts = TextRecords(Window);
        // Only the title draws here: eight outline copies, then the coloured text at index 8.
        ASSERT_EQ(Texts.size(), 9u);
        LOGFONTW Font{};
        // Read while the thread still holds its fonts.
        ASSERT_EQ(GetObjectW(Texts[8].Font, sizeof(Font), &Font), int(sizeof(Font)));
        FSplashScreen::Hide();
        if (bFontsFail)
        {
            // When font creation fails, the stock GUI font is used instead.
            EXPECT_EQ(Texts[8].Font, GetStockObject(DEFAULT_GUI_FONT));
        }
        else
        {
            // A positive height of 40, bold, antialiased Verdana.
            EXPECT_EQ(Font.lfHeight, 40);
            EXPECT_EQ(Font.lfWeight, FW_BOLD);
            EXPECT_EQ(Font.lfQuality, ANTIALIASED_QUALITY);
            EXPECT_EQ(std::u16string(Font.lfFaceName), std::u16string(u"Verdana"));
        }
    }
}

TEST_F(SplashScreenTest, EmptyGameNameChoosesTheDefaultBitmap)
{
    Write(EnginePath(TEXT("Splash.bmp")), SolidBmp(8, 8, 0, 0, 0));
    Write(EnginePath(TEXT("SplashDefault.bmp")), SolidBmp(8, 8, 0, 0, 0));
    // An empty game name makes Show pick SplashDefault.bmp over Splash.bmp and leave the title
    // unset.
    GProcessGameName[0] = 0;
    FSplashScreen::Show();
    EXPECT_TRUE(FSplashScreen::IsRunning());
    EXPECT_EQ(FSplashScreen::GetBitmapFile(), EnginePath(TEXT("SplashDefault.bmp")));
    EXPECT_TRUE(FSplashScreen::GetText(3).IsEmpty());
}

TEST_F(SplashScreenTest, NoSplashSwitchOrNoFileStartsNothing)
{
    Write(EnginePath(TEXT("Splash.bmp")), SolidBmp(8, 8, 0, 0, 0));
    // The switch stops Show before any guard window is made, even though the bitmap exists.
    FCommandLine::Set(TEXT("-NOSPLASH"));
    FSplashScreen::Show();
    EXPECT_FALSE(FSplashScreen::IsRunning());
    EXPECT_EQ(FSplashScreen::GetGuardWindow(), nullptr);

    FCommandLine::Set(TEXT(""));
    // With no bitmap left, nothing is started and FindSplashFile finds neither file.
    IFileManager::Get().Delete(*EnginePath(TEXT("Splash.bmp")));
    FSplashScreen::Show();
    EXPECT_FALSE(FSplashScreen::IsRunning());
    EXPECT_EQ(FSplashScreen::GetGuardWindow(), nullptr);
    FString Path;
    bool bIsGameFile = true;
    EXPECT_FALSE(FSplashScreen::FindSplashFile(TEXT("Splash.bmp"), Path, bIsGameFile));

    // Hide with no splash returns at once.
    FSplashScreen::Hide();
    EXPECT_FALSE(FSplashScreen::IsRunning());
}

TEST_F(SplashScreenTest, SecondShowChangesNothingAndHideEndsAThreadWithoutWindow)
{
    Write(EnginePath(TEXT("Splash.bmp")), SolidBmp(8, 8, 0, 0, 0));
    FSplashScreen::Show();
    ASSERT_TRUE(FSplashScreen::IsRunning());
    const HWND Guard = FSplashScreen::GetGuardWindow();
    // A Show while one is running keeps the same guard window.
    FSplashScreen::Show();
    EXPECT_EQ(FSplashScreen::GetGuardWindow(), Guard);
    // Right after Show, whether or not the window exists yet.
    FSplashScreen::Hide();
    EXPECT_FALSE(FSplashScreen::IsRunning());
    EXPECT_FALSE(IsWindow(Guard));

    // An undecodable file: the thread ends at once, the splash runs without a window
    // until Hide, and a new Show may start again afterwards.
    TArray<uint8> Damaged = SolidBmp(8, 8, 0, 0, 0);
    // Byte 28 holds the bit count. 16 bits per pixel cannot be decoded, as LoadBitmapFile
    // returning nullptr below confirms.
    Damaged[28] = 16;
    Write(EnginePath(TEXT("Splash.bmp")), Damaged);
    FSplashScreen::Show();
    // Show still reports running although its thread ends at once; only Hide clears it.
    EXPECT_TRUE(FSplashScreen::IsRunning());
    FSplashScreen::Hide();
    EXPECT_EQ(FSplashScreen::LoadBitmapFile(*EnginePath(TEXT("Splash.bmp"))), nullptr);
    EXPECT_FALSE(FSplashScreen::IsRunning());
}

TEST_F(SplashScreenTest, LoadBitmapFileMakesATopDownThirtyTwoBitSection)
{
    // 2 x 2: the bottom-up file's last row is the picture's top row.
    TArray<uint8> File = SolidBmp(2, 2, 0, 0, 0);
    const uint8 Top[3] = { 11, 22, 33 };
    // Offset 54 + 8 is the second stored row (stride 8), which is the picture's top row in a
    // bottom-up file.
    std::memcpy(&File[54 + 8], Top, 3);
    Write(GamePath(TEXT("Probe.bmp")), File);
    // The count shows that the loader leaves behind only the bitmap it returns: once that bitmap
    // is deleted, the count is back to this value.
    const int ObjectsBefore = Win32Compat::GetGdiObjectCount();
    const HBITMAP Bitmap = FSplashScreen::LoadBitmapFile(*GamePath(TEXT("Probe.bmp")));
    ASSERT_NE(Bitmap, nullptr);
    BITMAP Info{};
    ASSERT_EQ(GetObjectW(Bitmap, sizeof(Info), &Info), int(sizeof(Info)));
    EXPECT_EQ(Info.bmWidth, 2);
    EXPECT_EQ(Info.bmHeight, 2);
    EXPECT_EQ(Info.bmBitsPixel, 32);
    // 2 pixels × 4 bytes, with no padding needed at 32 bits.
    EXPECT_EQ(Info.bmWidthBytes, 8);
    const uint8* Pixels = static_cast<const uint8*>(Info.bmBits);
    // In the top-down section the first bytes are the top-left pixel, still in blue, green, red
    // order.
    EXPECT_EQ(Pixels[0], 11);
    EXPECT_EQ(Pixels[1], 22);
    EXPECT_EQ(Pixels[2], 33);
    // Offset 8 starts the second row, which is the file's first stored row and still black.
    EXPECT_EQ(Pixels[8], 0);
    EXPECT_TRUE(DeleteObject(Bitmap));
    EXPECT_EQ(Win32Compat::GetGdiObjectCount(), ObjectsBefore);
    // A missing file gives nullptr.
    EXPECT_EQ(FSplashScreen::LoadBitmapFile(*GamePath(TEXT("Missing.bmp"))), nullptr);
}
