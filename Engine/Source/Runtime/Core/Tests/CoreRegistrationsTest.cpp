// The Core module's start-up registrations: console variables, the "CPUTime.Dump" command,
// the message names and the Core module itself.
#include "HAL/ConsoleManager.h"
#include "Containers/Ticker.h"
#include "Misc/OutputDevice.h"
#include "Modules/ModuleManager.h"
#include "Serialization/CustomVersion.h"
#include "UObject/NameTypes.h"
#include "CoreTestHelpers.h"
// The dumper writes nothing, so its samples and ticker handles are the only way to see
// what the command did.
#include "../Private/Misc/CpuTimeDumper.h"

#include <gtest/gtest.h>

namespace
{
    // Keeps every written line in Lines and ignores verbosity and category; the tests pass it
    // wherever console input needs an output device.
    class FCaptureDevice : public FOutputDevice
    {
    public:
        void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override
        {
            Lines.Add(FString(Text));
        }
        TArray<FString> Lines;
    };

    // Selects which stored value the default check reads.
    enum class EKind
    {
        Int,
        Float,
        String,
    };

    // Converts a TCHAR string so gtest failure messages can print it.
    std::string ToUtf8(const FString& Text)
    {
        const FWideToUtf8 Utf8(*Text, Text.Len(), 1);
        return std::string(Utf8.Get());
    }

    // Puts a registered variable's value and flag word (with who set it) back when the
    // scope ends, so that later tests still see the start-up state.
    class FRestoreVariable
    {
    public:
        // Captures the flag word and string value at construction. A null variable is accepted and
        // makes the destructor do nothing.
        explicit FRestoreVariable(IConsoleVariable* InVariable)
            : Variable(InVariable)
            , FlagWord(InVariable ? InVariable->GetFlagWord() : 0)
            , Value(InVariable ? InVariable->GetStringValue() : FString())
        {
        }
        ~FRestoreVariable()
        {
            if (Variable != nullptr)
            {
                // The highest priority always stores; the flag word then forgets that set.
                Variable->SetValue(*Value, EConsoleSetBy::Console);
                Variable->SetFlagWord(FlagWord);
            }
        }
        // Copying is deleted so the values are written back only once.
        FRestoreVariable(const FRestoreVariable&) = delete;
        FRestoreVariable& operator=(const FRestoreVariable&) = delete;

    private:
        IConsoleVariable* Variable;
        uint32 FlagWord;
        FString Value;
    };
}

TEST(CoreRegistrations, ConsoleVariablesHaveTheirDefaultsAndFlags)
{
    struct FCase
    {
        const TCHAR* Name;
        EKind Kind;
        double Default;
        uint32 Flags;
    };
    const FCase Cases[] = {
        { TEXT("r.AllowStaticLighting"), EKind::Int, 1, 0x24 },
        { TEXT("r.AmbientOcclusionLevels"), EKind::Int, 3, 0x60 },
        { TEXT("r.AmbientOcclusionRadiusScale"), EKind::Float, 1.0, 0x60 },
        { TEXT("r.AmbientOcclusionStaticFraction"), EKind::Float, -1.0, 0x0 },
        { TEXT("r.BloomQuality"), EKind::Int, 5, 0x60 },
        { TEXT("r.ClearWithExcludeRects"), EKind::Int, 2, 0x20 },
        { TEXT("r.CompileShadersForDevelopment"), EKind::Int, 1, 0x4 },
        { TEXT("r.DBuffer"), EKind::Int, 0, 0x60 },
        { TEXT("r.DepthOfFieldQuality"), EKind::Int, 2, 0x60 },
        { TEXT("r.DetailMode"), EKind::Int, 2, 0x60 },
        { TEXT("r.GenerateMeshDistanceFields"), EKind::Int, 0, 0x4 },
        { TEXT("r.DontLimitOnBattery"), EKind::Int, 0, 0x60 },
        { TEXT("r.EmitterSpawnRateScale"), EKind::Float, 1.0, 0x60 },
        { TEXT("r.EyeAdaptationQuality"), EKind::Int, 2, 0x60 },
        { TEXT("r.FeatureLevelPreview"), EKind::Int, 0, 0x20 },
        { TEXT("r.FinishCurrentFrame"), EKind::Int, 0, 0x60 },
        { TEXT("r.FreeSkeletalMeshBuffers"), EKind::Int, 0, 0x20 },
        { TEXT("r.FullScreenMode"), EKind::Int, 1, 0x40 },
        { TEXT("r.GBuffer"), EKind::Int, 1, 0x20 },
        { TEXT("t.IdleWhenNotForeground"), EKind::Int, 0, 0x1 },
        { TEXT("r.LensFlareQuality"), EKind::Int, 2, 0x60 },
        { TEXT("r.LightFunctionQuality"), EKind::Int, 2, 0x60 },
        { TEXT("r.MSAA.CompositingSampleCount"), EKind::Int, 4, 0x20 },
        { TEXT("r.MaterialQualityLevel"), EKind::Int, 1, 0x60 },
        { TEXT("r.MaxAnisotropy"), EKind::Int, 4, 0x60 },
        { TEXT("Compat.MAX_GPUSKIN_BONES"), EKind::Int, 256, 0x4 },
        { TEXT("con.MinLogVerbosity"), EKind::Int, 0, 0x0 },
        { TEXT("r.MobileContentScaleFactor"), EKind::Float, 1.0, 0x0 },
        { TEXT("r.MobileHDR32bpp"), EKind::Int, 0, 0x20 },
        { TEXT("r.MobileHDR"), EKind::Int, 1, 0x24 },
        { TEXT("r.MotionBlurQuality"), EKind::Int, 4, 0x60 },
        { TEXT("net.Montage.Debug"), EKind::Int, 0, 0x1 },
        { TEXT("net.PackageMap.DebugObject"), EKind::String, 0, 0x0 },
        { TEXT("net.RPC.Debug"), EKind::Int, 0, 0x0 },
        { TEXT("net.Replication.DebugProperty"), EKind::String, 0, 0x0 },
        { TEXT("r.NormalMapsForStaticLighting"), EKind::Int, 0, 0x0 },
        { TEXT("r.NumBufferedOcclusionQueries"), EKind::Int, 1, 0x4 },
        { TEXT("r.OnlyStreamInTextures"), EKind::Int, 0, 0x20 },
        { TEXT("r.PS4DumpShaderSDB"), EKind::Int, 0, 0x4 },
        { TEXT("r.PS4MixedModeShaderDebugInfo"), EKind::Int, 0, 0x4 },
        { TEXT("r.PostProcessAAQuality"), EKind::Int, 4, 0x60 },
        { TEXT("r.PreTileTextures"), EKind::Int, 1, 0x20 },
        { TEXT("r.PrecomputedVisibilityWarning"), EKind::Int, 0, 0x20 },
        { TEXT("r.RefractionQuality"), EKind::Int, 2, 0x60 },
        { TEXT("r.RenderTargetPoolMin"), EKind::Int, 400, 0x60 },
        { TEXT("r.SceneColorFormat"), EKind::Int, 4, 0x60 },
        { TEXT("r.SceneColorFringeQuality"), EKind::Int, 1, 0x60 },
        { TEXT("r.ScreenPercentage"), EKind::Float, -1.0, 0x40 },
        { TEXT("r.ClearSceneMethod"), EKind::Int, 1, 0x20 },
        { TEXT("r.VSync"), EKind::Int, 0, 0x60 },
        { TEXT("r.Shadow.CSM.TransitionScale"), EKind::Float, 1.0, 0x60 },
        { TEXT("r.Shadow.DistanceFieldPenumbraSize"), EKind::Float, 0.05, 0x20 },
        { TEXT("r.Shadow.DistanceScale"), EKind::Float, 1.0, 0x60 },
        { TEXT("r.Shadow.MaxResolution"), EKind::Int, 2048, 0x60 },
        { TEXT("r.ShadowQuality"), EKind::Int, 5, 0x60 },
        { TEXT("r.SimpleDynamicLighting"), EKind::Int, 0, 0x20 },
        { TEXT("r.SkeletalMeshLODRadiusScale"), EKind::Float, 1.0, 0x60 },
        { TEXT("r.TonemapperQuality"), EKind::Int, 1, 0x60 },
        { TEXT("r.TranslucentSortPolicy"), EKind::Int, 0, 0x20 },
        { TEXT("r.UniformBufferPooling"), EKind::Int, 1, 0x20 },
        { TEXT("Compat.UseDXT5NormalMaps"), EKind::Int, 0, 0x4 },
        { TEXT("n.VerifyPeer"), EKind::Int, 1, 0x4 },
        { TEXT("r.ViewDistanceScale"), EKind::Float, 1.0, 0x60 },
        { TEXT("r.VirtualTextureReducedMemory"), EKind::Int, 0, 0x20 },
    };
    // Flags the manager itself may add later; the priority byte is Constructor at start-up.
    const uint32 GivenFlagsMask = 0x00FFFFFFu & ~uint32(EConsoleObjectFlags::ValueWasSet);
    // Each variable must exist, keep exactly its given flags under the mask, still carry the
    // Constructor set-by priority, and have help text.
    for (const FCase& Case : Cases)
    {
        const std::string Label = ToUtf8(Case.Name);
        IConsoleVariable* Variable = FConsoleManager::Get().FindVariable(Case.Name);
        ASSERT_NE(Variable, nullptr) << Label;
        EXPECT_EQ(Variable->GetFlagWord() & GivenFlagsMask, Case.Flags) << Label;
        // Any earlier test that sets one of these variables must put the flag word back, as
        // FRestoreVariable does, or this check fails.
        EXPECT_EQ(Variable->GetFlagWord() & EConsoleSetBy::Mask, uint32(EConsoleSetBy::Constructor)) << Label;
        // Reads the first character, so an empty help string fails.
        EXPECT_NE(*Variable->GetHelpText(), 0) << Label;
        switch (Case.Kind)
        {
        case EKind::Int:
            ASSERT_NE(Variable->IntValuePair(), nullptr) << Label;
            // Both entries of the int pair must hold the default.
            EXPECT_EQ(Variable->IntValuePair()->Values[0], static_cast<int32>(Case.Default)) << Label;
            EXPECT_EQ(Variable->IntValuePair()->Values[1], static_cast<int32>(Case.Default)) << Label;
            break;
        case EKind::Float:
            ASSERT_NE(Variable->FloatValuePair(), nullptr) << Label;
            // Only the first entry is checked, and the default is converted to float first, so
            // 0.05 is compared as a float.
            EXPECT_EQ(Variable->FloatValuePair()->Values[0], static_cast<float>(Case.Default)) << Label;
            break;
        case EKind::String:
            // String rows have neither pair and start empty; their Default column is unused.
            EXPECT_EQ(Variable->IntValuePair(), nullptr) << Label;
            EXPECT_EQ(Variable->FloatValuePair(), nullptr) << Label;
            EXPECT_TRUE(Variable->GetStringValue().IsEmpty()) << Label;
            break;
        }
    }
}

TEST(CoreRegistrations, HelpTextsAreKeptWordForWord)
{
    struct FCase
    {
        const TCHAR* Name;
        const TCHAR* Help;
    };
    const FCase Cases[] = {
        { TEXT("r.RenderTargetPoolMin"),
            TEXT("If the render target pool size (in MB) is below this number there is no deallocation of rendertargetsDefault is 200 MB.") },
        { TEXT("net.PackageMap.DebugObject"), TEXT("Debugs PackageMap serialization of objectPartial name of object to debug") },
        { TEXT("net.Replication.DebugProperty"), TEXT("Debugs Replication of property by namePartial name of property to debug") },
        { TEXT("r.VSync"), TEXT("0: VSync is disabled.(default)\n1: VSync is enabled.") },
        { TEXT("r.GBuffer"), TEXT("0=Do not use GBuffer (fast minimal rendering path), 1=Use GBuffer [default].") },
        { TEXT("r.TranslucentSortPolicy"),
            TEXT("0: Sort based on distance from camera centerpoint to bounding sphere centerpoint. (default, best for 3D games)\n1: Sort based on projected distance to camera.2: Sort based on the projection onto a fixed axis. (best for 2D games)") },
        { TEXT("n.VerifyPeer"),
            TEXT("Sets libcurl's CURL_OPT_SSL_VERIFYPEER option to verify authenticity of the peer's certificate.\n  0 = disable (allows self-signed certificates)\n  1 = enable [default]") },
    };
    for (const FCase& Case : Cases)
    {
        IConsoleVariable* Variable = FConsoleManager::Get().FindVariable(Case.Name);
        ASSERT_NE(Variable, nullptr) << ToUtf8(Case.Name);
        // The comparison is exact, so spacing, punctuation and line breaks in each registered help
        // string must match these rows character for character.
        EXPECT_TEXT_EQ(Variable->GetHelpText(), Case.Help) << ToUtf8(Case.Name);
    }
}

TEST(CoreRegistrations, ConsoleCannotSetCheatOrReadOnlyVariables)
{
    FConsoleManager& Console = FConsoleManager::Get();
    FCaptureDevice Output;

    IConsoleVariable* Cheat = Console.FindVariable(TEXT("t.IdleWhenNotForeground"));
    ASSERT_NE(Cheat, nullptr);
    const FRestoreVariable RestoreCheat(Cheat);
    // The console must refuse this variable: ProcessConsoleInput returns false and the value stays
    // 0.
    EXPECT_FALSE(Console.ProcessConsoleInput(TEXT("t.IdleWhenNotForeground 1"), Output, nullptr));
    EXPECT_EQ(Cheat->GetIntValue(), 0);
    // The ini loaders still can.
    Cheat->SetValue(TEXT("1"), EConsoleSetBy::ConsoleVariablesIni);
    EXPECT_EQ(Cheat->GetIntValue(), 1);
    // Puts the value back at the same priority before the restorer also rewrites the flag word at
    // scope end.
    Cheat->SetValue(TEXT("0"), EConsoleSetBy::ConsoleVariablesIni);

    for (const TCHAR* Name : { TEXT("Compat.MAX_GPUSKIN_BONES"), TEXT("r.CompileShadersForDevelopment") })
    {
        IConsoleVariable* ReadOnly = Console.FindVariable(Name);
        ASSERT_NE(ReadOnly, nullptr);
        const FRestoreVariable RestoreReadOnly(ReadOnly);
        const int32 Before = ReadOnly->GetIntValue();
        // The return value is not checked here; only the unchanged value matters.
        Console.ProcessConsoleInput(*(FString(Name) + TEXT(" 7")), Output, nullptr);
        EXPECT_EQ(ReadOnly->GetIntValue(), Before) << ToUtf8(Name);
    }
}

TEST(CoreRegistrations, MessageNamesAndTheCoreModuleAreRegistered)
{
    for (const TCHAR* Text : { TEXT("AbstractClass"), TEXT("FoliageMissingStaticMesh"), TEXT("SkeletalMesh_LOD_MissingSocketBone"),
             TEXT("VolumeActorZeroRadius"), TEXT("/Script/Core"), TEXT("/Script/CoreUObject") })
    {
        // Find mode looks a name up without adding it, so None means the name was never
        // registered.
        EXPECT_FALSE(FName(Text, ENameFindMode::Find).IsNone()) << ToUtf8(Text);
    }

    TArray<FName> Names;
    FModuleManager::Get().ListLinkedModules(TEXT("Core"), Names);
    // Core must be the only linked module listed.
    ASSERT_EQ(Names.Num(), 1);
    EXPECT_TEXT_EQ(Names[0].ToString(), TEXT("Core"));
    IModule* Core = FModuleManager::Get().LoadModuleInterface(TEXT("Core"));
    ASSERT_NE(Core, nullptr);
    EXPECT_FALSE(Core->IsGameCode());
    EXPECT_TRUE(Core->CanShutDownAutomatically());
}

TEST(CoreRegistrations, UnusedCustomVersionAnswersWithoutRegistration)
{
    const FNamedVersion* Unused = FNamedVersionRegistry::Find(FGuid(0, 0, 0, 0xF99D40C1u));
    ASSERT_NE(Unused, nullptr);
    EXPECT_EQ(Unused->Version, 0);
    EXPECT_TEXT_EQ(Unused->FriendlyName, TEXT("Unused custom version"));
    EXPECT_EQ(Unused->RegistrationCount, 1);
    // Lookup is by exact GUID: the next value finds nothing.
    EXPECT_EQ(FNamedVersionRegistry::Find(FGuid(0, 0, 0, 0xF99D40C2u)), nullptr);
}

// Each command replaces the entries of the one before; a running sampler adds one sample
// per tick and the dumper empties them every Delay seconds.
TEST(CoreRegistrations, CpuTimeDumpArgumentsAndTickerEntries)
{
    FConsoleManager& Console = FConsoleManager::Get();
    FCpuTimeDumper& Dumper = FCpuTimeDumper::Get();
    FCoreTicker& Ticker = FCoreTicker::Get();
    FCaptureDevice Output;

    struct FCase
    {
        const TCHAR* Line;
        int32 ExpectedDelay;
    };
    // The rows expect 30 with no argument and Delay clamped to 10..300. Command and key match
    // regardless of case and accept a leading dash. Delay=0 disables, and so does a line whose
    // only argument is not Delay (Interval=20, NoDelay=10).
    const FCase Cases[] = {
        { TEXT("CPUTime.Dump"), 30 },
        { TEXT("CPUTime.Dump Delay=5"), 10 },
        { TEXT("CPUTime.Dump delay=1000"), 300 },
        { TEXT("cputime.dump -DELAY=45"), 45 },
        { TEXT("CPUTime.Dump Delay=0"), 0 },
        { TEXT("CPUTime.Dump Delay=12"), 12 },
        { TEXT("CPUTime.Dump Interval=20"), 0 },
        { TEXT("CPUTime.Dump Delay=10"), 10 },
        { TEXT("CPUTime.Dump NoDelay=10"), 0 },
    };
    for (const FCase& Case : Cases)
    {
        const std::string Label = ToUtf8(Case.Line);
        // The command is handled, returning true, even when it disables the dumper.
        EXPECT_TRUE(Console.ProcessConsoleInput(Case.Line, Output, nullptr)) << Label;
        // Start is read after the command, so samples left by the previous row only shift the
        // baseline.
        const int32 Start = Dumper.GetNumSamples();
        if (Case.ExpectedDelay == 0)
        {
            // When disabled, both ticker handles are 0 and a tick adds no sample.
            EXPECT_EQ(Dumper.GetSampleHandle(), 0u) << Label;
            EXPECT_EQ(Dumper.GetDumpHandle(), 0u) << Label;
            Ticker.Tick(1.0f);
            EXPECT_EQ(Dumper.GetNumSamples(), Start) << Label;
            continue;
        }
        EXPECT_NE(Dumper.GetSampleHandle(), 0u) << Label;
        EXPECT_NE(Dumper.GetDumpHandle(), 0u) << Label;
        // For Delay 10, nine one-second ticks add nine samples; the tenth tick then triggers the
        // dump and the eleventh adds one sample again.
        for (int32 Second = 1; Second < Case.ExpectedDelay; ++Second)
        {
            Ticker.Tick(1.0f);
        }
        EXPECT_EQ(Dumper.GetNumSamples(), Start + Case.ExpectedDelay - 1) << Label;
        // This tick reaches Delay seconds, so the dump runs and empties the samples.
        Ticker.Tick(1.0f);
        EXPECT_EQ(Dumper.GetNumSamples(), 0) << Label;
        // Sampling continues after a dump.
        Ticker.Tick(1.0f);
        EXPECT_EQ(Dumper.GetNumSamples(), 1) << Label;
    }
}

TEST(CoreRegistrations, CpuTimeDumpHelp)
{
    FConsoleManager& Console = FConsoleManager::Get();
    IConsoleObject* Command = Console.FindObjectRaw(TEXT("CPUTime.Dump"));
    ASSERT_NE(Command, nullptr);
    // The object must be a command, not a variable.
    ASSERT_NE(Command->ToCommand(), nullptr);
    // No flags in the low 24 bits, the same mask the variable test uses.
    EXPECT_EQ(Command->GetFlagWord() & 0x00FFFFFFu, 0u);
    // The 10 and 300 clamp stated here matches the clamped rows of the argument test.
    EXPECT_TEXT_EQ(Command->GetHelpText(),
        TEXT("Usage -Delay=[NumSeconds=30]\nIf Delay==0, disables printing the CPU usage to the log\nIf Delay>0, starts printing the average CPU usage from the last n frames, clamps between 10 and 300"));
}
