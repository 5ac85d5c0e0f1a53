// The choice of rendering back end. This program links no back-end module, so every path that
// reaches one ends in the unsupported-back-end exit.
#include "RenderBackEnd.h"
#include "DynamicRHI.h"
#include "RHIGlobals.h"
// The decision apart from module loading, to cover Windows versions this machine does not report.
#include "Windows/WindowsDynamicRHI.h"

#include "Misc/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(RenderBackEnd, ChoiceBySwitchesAndWindowsVersion)
{
    struct FCase { const TCHAR* CommandLine; bool bWindows6; ERenderBackEndChoice Expected; };
    const FCase Cases[] = {
        { TEXT(""), true, ERenderBackEndChoice::Direct3D11 },
        { TEXT("-sm4"), true, ERenderBackEndChoice::Direct3D11 },
        { TEXT("-dx10"), true, ERenderBackEndChoice::Direct3D11 },
        { TEXT("-D3D11"), true, ERenderBackEndChoice::Direct3D11 },
        { TEXT("-opengl"), true, ERenderBackEndChoice::OpenGL },
        { TEXT("-opengl4"), true, ERenderBackEndChoice::OpenGL },
        { TEXT("-dx11 -opengl"), true, ERenderBackEndChoice::Conflict },
        { TEXT("-d3d11 -sm4"), true, ERenderBackEndChoice::Conflict },
        { TEXT(""), false, ERenderBackEndChoice::OpenGL },
        { TEXT("-opengl3"), false, ERenderBackEndChoice::OpenGL },
        { TEXT("-sm5"), false, ERenderBackEndChoice::Conflict },
        { TEXT("-d3d10"), false, ERenderBackEndChoice::Conflict },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(ChooseRenderBackEnd(C.CommandLine, C.bWindows6), C.Expected) << "case " << (&C - Cases);
    }
}

TEST(RenderBackEndDeathTest, ConflictingSwitchesAreFatal)
{
    EXPECT_EXIT(
        {
            FCommandLine::Set(TEXT("-dx11 -opengl"));
            CreateRenderInterface();
            std::_Exit(9);
        },
        testing::ExitedWithCode(3), "mutually exclusive options");
}

TEST(RenderBackEndDeathTest, MissingBackEndsEndTheProcess)
{
    // The compat layer reports Windows 6.2, so without switches Direct3D 11 is chosen.
    EXPECT_EXIT(
        {
            FCommandLine::Set(TEXT(""));
            CreateRenderInterface();
            std::_Exit(9);
        },
        testing::ExitedWithCode(0), "DX11 feature level 10.0 is required to run the engine.");
    EXPECT_EXIT(
        {
            FCommandLine::Set(TEXT("-opengl"));
            CreateRenderInterface();
            std::_Exit(9);
        },
        testing::ExitedWithCode(0), "OpenGL 3.2 is required to run the engine.");
    // "nullrhi" wins over conflicting switches: the mutual-exclusion test is never made.
    EXPECT_EXIT(
        {
            FCommandLine::Set(TEXT("-nullrhi -dx11 -opengl"));
            CreateRenderInterface();
            std::_Exit(9);
        },
        testing::ExitedWithCode(0), "NullDrv failure\\?");
}

TEST(RenderBackEnd, VendorTests)
{
    struct FCase { uint32 Vendor; bool bAMD, bIntel, bNVIDIA; };
    const FCase Cases[] = {
        { 0x1002, true, false, false }, { 0x8086, false, true, false }, { 0x10DE, false, false, true }, { 0, false, false, false },
    };
    const uint32 Saved = GGPUVendorId;
    for (const FCase& C : Cases)
    {
        GGPUVendorId = C.Vendor;
        EXPECT_EQ(IsGPUVendorAMD(), C.bAMD) << C.Vendor;
        EXPECT_EQ(IsGPUVendorIntel(), C.bIntel) << C.Vendor;
        EXPECT_EQ(IsGPUVendorNVIDIA(), C.bNVIDIA) << C.Vendor;
    }
    GGPUVendorId = Saved;
}
