// Integer options of URL texts: how far a value is read, and that values outside the int32
// range saturate instead of wrapping (a client can put any digits into its URL).
#include "GameFramework/GameModeTestSupport.h"

#include <limits>

TEST(GameModeOptions, IntegerValuesAreReadLikeTheCLibraryAndSaturate)
{
    constexpr int32 Max = std::numeric_limits<int32>::max();
    constexpr int32 Min = std::numeric_limits<int32>::min();
    struct FCase { const TCHAR* Options; int32 Expected; };
    const FCase Cases[] = {
        {TEXT("?MaxPlayers=99999999999"), Max},
        {TEXT("?MaxPlayers=-99999999999"), Min},
        {TEXT("?MaxPlayers=2147483647"), Max},
        {TEXT("?MaxPlayers=2147483648"), Max},
        {TEXT("?MaxPlayers=-2147483648"), Min},
        {TEXT("?MaxPlayers=-2147483649"), Min},
        // Far beyond 64 bits as well.
        {TEXT("?MaxPlayers=123456789012345678901234567890"), Max},
        {TEXT("?MaxPlayers=99999999999abc"), Max},
        // Leading white space and a sign are read; anything else ends the number.
        {TEXT("?MaxPlayers= \t+16"), 16},
        {TEXT("?MaxPlayers=0x10"), 0},
        {TEXT("?MaxPlayers=--3"), 0},
        {TEXT("?MaxPlayers=8?MaxPlayers=99999999999"), 8},
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(AGameMode::OptionAsInt(C.Options, TEXT("maxplayers"), 7), C.Expected) << Utf8(C.Options);
    }
}

class GameModeOptionsTest : public GameModeTest::GameModeTestBase
{
};

TEST_F(GameModeOptionsTest, SessionLimitsFromAnOverlongURLValueSaturate)
{
    MakeMode(AGameModeTestMode::StaticClass(), TEXT("?MaxPlayers=99999999999?MaxSpectators=-99999999999"));
    EXPECT_EQ(Mode->GameSession->MaxPlayers, std::numeric_limits<int32>::max());
    EXPECT_EQ(Mode->GameSession->MaxSpectators, std::numeric_limits<int32>::min());
}
