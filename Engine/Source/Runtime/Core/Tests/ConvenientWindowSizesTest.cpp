/*
 * Checks ListConvenientWindowSizes, which fills a TArray of FIntPoint window sizes for a display's
 * width and height; each case compares the count first, then X and Y entry by entry. The expected
 * landscape sizes are grouped by ascending width, each at ascending heights. Every listed size is
 * at least 1280 wide and narrower than the display, which is why the 1280 x 720 and 1280 x 1024
 * rows are empty. In the 2560 row the widths are 4/6 and 5/6 of 2560, rounded (1706.67 to 1707,
 * 2133.33 to 2133).
 */
#include "Misc/ConvenientWindowSizes.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ConvenientWindowSizes, ListsTheSizesThatFitTheDisplay)
{
    struct FCase { int32 Width; int32 Height; std::vector<FIntPoint> Expected; };
    const FCase Cases[] = {
        { 1920, 1080, { {1280, 720}, {1280, 800}, {1280, 960}, {1600, 900}, {1600, 1000} } },
        // Heights are truncated, not rounded (1199.81, 1066.87).
        { 2560, 1440, { {1280, 720}, {1280, 800}, {1280, 960}, {1707, 960}, {1707, 1066}, {1707, 1280}, {2133, 1199}, {2133, 1333} } },
        { 1366, 768, { {1280, 720} } },
        { 1280, 720, {} },
        { 1280, 1024, {} },
        { 1080, 1920, {} },
    };
    for (const FCase& C : Cases)
    {
        TArray<FIntPoint> Sizes;
        ListConvenientWindowSizes(C.Width, C.Height, Sizes);
        ASSERT_EQ(Sizes.Num(), int32(C.Expected.size())) << C.Width << " x " << C.Height;
        for (int32 Index = 0; Index < Sizes.Num(); ++Index)
        {
            EXPECT_EQ(Sizes[Index].X, C.Expected[Index].X) << C.Width << " x " << C.Height << " entry " << Index;
            EXPECT_EQ(Sizes[Index].Y, C.Expected[Index].Y) << C.Width << " x " << C.Height << " entry " << Index;
        }
    }
}

TEST(ConvenientWindowSizes, PortraitDisplaysScaleTheHeight)
{
    // 3/6 of 2880 is 1440 high, 810/900/1080 wide: too narrow. 4/6: 1920 high, 1080/1200/1440
    // wide; 5/6: 2400 high, 1350/1500/1800 wide.
    TArray<FIntPoint> Sizes;
    ListConvenientWindowSizes(2000, 2880, Sizes);
    const FIntPoint Expected[] = { {1440, 1920}, {1350, 2400}, {1500, 2400}, {1800, 2400} };
    ASSERT_EQ(Sizes.Num(), 4);
    for (int32 Index = 0; Index < 4; ++Index)
    {
        EXPECT_EQ(Sizes[Index], Expected[Index]) << Index;
    }
}
