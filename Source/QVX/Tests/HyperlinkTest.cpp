// Opening web links: only web addresses reach the desktop's opener, each as one argument.
#include "GameWorldTestSupport.h"

#include "Hyperlink.h"

#include "HAL/PlatformProcess.h"

#include <string>
#include <vector>

namespace
{
// Each argument list handed to the launcher, in call order; cleared before each case.
std::vector<std::vector<std::u16string>> GLaunches;

// Installed as the platform URL launcher: copies each argument as a UTF-16 string into GLaunches
// and reports that the opener started.
bool RecordLaunch(const TArray<FString>& Arguments)
{
    std::vector<std::u16string> Launch;
    for (const FString& Argument : Arguments)
    {
        Launch.push_back(std::u16string(*Argument));
    }
    GLaunches.push_back(Launch);
    return true;
}

// Launcher that reports failure, used for the logged-and-ignored case.
bool RefuseLaunch(const TArray<FString>&)
{
    return false;
}
} // namespace

TEST(HyperlinkTest, OnlyWebAddressesAreOpenedAsOneArgument)
{
    struct FCase
    {
        const TCHAR* Link;
        bool bOpened;
    };
    const FCase Cases[] = {
        {TEXT("https://a b;c"), true},
        {TEXT("http://example.com/?q=\"x\" && rm -rf ~"), true},
        {TEXT("HTTPS://Example.com"), true},
        {TEXT("file:notes.txt"), false},
        {TEXT("javascript:x"), false},
        {TEXT("notes.txt"), false},
        {TEXT("/usr/bin/xterm"), false},
        {TEXT("--help https://example.com"), false},
        {TEXT(" https://example.com"), false},
        {TEXT("http:/example.com"), false},
        {TEXT(""), false},
    };
    GameTest::FScopedLogLines Log;
    // Every OpenLink call below goes to RecordLaunch until the launcher is replaced.
    FPlatformProcess::SetUrlLauncher(&RecordLaunch);
    for (const FCase& C : Cases)
    {
        GLaunches.clear();
        // Counted before each call, so each check covers only the lines that call adds: none for
        // an opened link, one for a refused link.
        const size_t LogLines = Log.LinesOf(TEXT("LogHyperlink")).size();
        UHyperlink::OpenLink(C.Link);
        if (C.bOpened)
        {
            ASSERT_EQ(GLaunches.size(), 1u) << Utf8(C.Link);
            // Exactly two arguments: the opener's name first, then the link untouched as a single
            // argument.
            ASSERT_EQ(GLaunches[0].size(), 2u) << Utf8(C.Link);
            EXPECT_EQ(GLaunches[0][0], u"xdg-open");
            EXPECT_EQ(GLaunches[0][1], std::u16string(C.Link));
            EXPECT_EQ(Log.LinesOf(TEXT("LogHyperlink")).size(), LogLines) << Utf8(C.Link);
        }
        else
        {
            EXPECT_TRUE(GLaunches.empty()) << Utf8(C.Link);
            EXPECT_EQ(Log.LinesOf(TEXT("LogHyperlink")).size(), LogLines + 1) << Utf8(C.Link);
        }
    }

    // An opener that cannot start is logged and otherwise ignored.
    FPlatformProcess::SetUrlLauncher(&RefuseLaunch);
    // Counted before the call, so the one extra line is the one logged for the opener's failure.
    const size_t Before = Log.LinesOf(TEXT("LogHyperlink")).size();
    UHyperlink::OpenLink(TEXT("https://example.com"));
    EXPECT_EQ(Log.LinesOf(TEXT("LogHyperlink")).size(), Before + 1);
    // Removes RefuseLaunch as the launcher once the test is done.
    FPlatformProcess::SetUrlLauncher(nullptr);
}
