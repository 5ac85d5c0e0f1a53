#include "StandIns/BP_Session_Launcher_C.h"

#include "QVXTestSupport.h"

// The name comes from the command line: characters that would add an option or a portal
// to the travel URL, and control characters, are dropped.
TEST(SessionLauncher, JoinURLCarriesOnlyTheNameOption)
{
    const struct
    {
        const char16_t* Address;
        const char16_t* Name;
        const char* Expected;
    } Cases[] = {
        { u"127.0.0.1", u"Alice", "127.0.0.1?Name=Alice" },
        { u"10.0.0.7", u"", "10.0.0.7" },
        { u"127.0.0.1", u"Bob?Zaduv_Spectator", "127.0.0.1?Name=BobZaduv_Spectator" },
        { u"127.0.0.1", u"Eve=1#Portal", "127.0.0.1?Name=Eve1Portal" },
        { u"127.0.0.1", u"Tab\tNew\nLine", "127.0.0.1?Name=TabNewLine" },
        { u"127.0.0.1", u"??", "127.0.0.1" },
        { u"127.0.0.1", u"Ana Lu", "127.0.0.1?Name=Ana Lu" },
    };
    for (const auto& Case : Cases)
    {
        EXPECT_EQ(Utf8(ABP_Session_Launcher_C::JoinURL(FString(Case.Address), FString(Case.Name))), Case.Expected)
            << Utf8(FString(Case.Name));
    }
}
