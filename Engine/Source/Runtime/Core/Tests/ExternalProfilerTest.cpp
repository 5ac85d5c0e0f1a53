// Profiler adapters over stand-in control libraries added to the compat loader.
#include "CoreTestHelpers.h"
#include "Profiling/ExternalProfiler.h"

#include "Kernel32Modules.h"

#include <string>
#include <vector>

namespace
{
    // Each export below appends a line naming itself and its arguments, so a test can compare the
    // exact sequence of calls the adapters made.
    std::vector<std::string> GCalls;

    void EnableProfiling(int32 bEnable) { GCalls.push_back("EnableProfiling " + std::to_string(bEnable)); }
    int32 StopProfile(int32 Level, uint32 Id) { GCalls.push_back("StopProfile " + std::to_string(Level) + " " + std::to_string(Id)); return 0; }
    int32 StartProfile(int32 Level, uint32 Id) { GCalls.push_back("StartProfile " + std::to_string(Level) + " " + std::to_string(Id)); return 0; }
    void Pause() { GCalls.push_back("Pause"); }
    void Resume() { GCalls.push_back("Resume"); }

    // Casts any function pointer to the FARPROC type stored in a compat export table.
    FARPROC Fn(auto* Function) { return reinterpret_cast<FARPROC>(Function); }

    // Counts the implementations registered under the profiler feature name; the tests expect
    // construction to register an adapter and destruction to remove it.
    int32 RegisteredProfilers()
    {
        return FFeatureRegistry::Get().GetImplementationCount(FExternalProfiler::FeatureName());
    }

    // Every library name the adapters may load; two of the names are candidates for the same
    // adapter.
    const char* const LibraryNames[] = { "aqProf.dll", "VSPerf120.dll", "VtuneApi.dll", "VtuneApi32e.dll" };

    class FExternalProfilerFixture : public testing::Test
    {
    protected:
        // The call log is shared by every test, so it is emptied at the start of each one.
        virtual void SetUp() override { GCalls.clear(); }
        // Removing every name after each test stops exports added by one test from being found by
        // the next.
        virtual void TearDown() override
        {
            for (const char* Name : LibraryNames)
            {
                Win32Compat::RemoveCompatLibrary(Name);
            }
        }
    };
}

TEST_F(FExternalProfilerFixture, NoProfilerIsInstalledHere)
{
    // Start-up made and dropped all three adapters.
    EXPECT_EQ(RegisteredProfilers(), 0);
    FVTuneProfiler VTune;
    FAQtimeProfiler AQtime;
    FVSPerfProfiler VSPerf;
    // Construction alone registers each adapter, before any Initialize.
    EXPECT_EQ(RegisteredProfilers(), 3);
    // With no compat library present, every Initialize fails.
    EXPECT_FALSE(VTune.Initialize());
    EXPECT_FALSE(AQtime.Initialize());
    EXPECT_FALSE(VSPerf.Initialize());
}

TEST_F(FExternalProfilerFixture, AdaptersCallTheirLibraries)
{
    // Each adapter needs its own export set: one enable function, a start/stop pair, or a
    // pause/resume pair.
    const Win32Compat::FCompatLibraryExport AQtimeExports[] = { { "EnableProfiling", Fn(&EnableProfiling) } };
    const Win32Compat::FCompatLibraryExport VSPerfExports[] = { { "StartProfile", Fn(&StartProfile) }, { "StopProfile", Fn(&StopProfile) } };
    // Only the decorated names, in the second library.
    const Win32Compat::FCompatLibraryExport VTuneExports[] = { { "_VTPause@0", Fn(&Pause) }, { "_VTResume@0", Fn(&Resume) } };
    Win32Compat::AddCompatLibrary("aqProf.dll", AQtimeExports, 1);
    Win32Compat::AddCompatLibrary("VSPerf120.dll", VSPerfExports, 2);
    Win32Compat::AddCompatLibrary("VtuneApi32e.dll", VTuneExports, 2);
    {
        FAQtimeProfiler AQtime;
        FVSPerfProfiler VSPerf;
        FVTuneProfiler VTune;
        ASSERT_TRUE(AQtime.Initialize());
        ASSERT_TRUE(VSPerf.Initialize());
        ASSERT_TRUE(VTune.Initialize());
        // A successful Initialize keeps the library loaded once for the adapter's lifetime.
        EXPECT_EQ(Win32Compat::GetCompatLibraryLoadCount("VtuneApi32e.dll"), 1);

        // In this test the registry lists the adapters in reverse order of construction.
        TArray<FExternalProfiler*> Found = FFeatureRegistry::Get().GetImplementationList<FExternalProfiler>(FExternalProfiler::FeatureName());
        ASSERT_EQ(Found.Num(), 3);
        EXPECT_TEXT_EQ(FString(Found[0]->GetToolName()), TEXT("VTune"));
        EXPECT_TEXT_EQ(FString(Found[1]->GetToolName()), TEXT("VSPerf"));
        EXPECT_TEXT_EQ(FString(Found[2]->GetToolName()), TEXT("AQtime"));

        // Stopping and then starting each adapter in registry order produces the log below.
        for (FExternalProfiler* Profiler : Found)
        {
            Profiler->StopCollecting();
            Profiler->StartCollecting();
        }
        // The pause/resume pair takes no arguments, start and stop get level 1 and id 4294967295
        // (all 32 bits set), and the enable function gets 0 to stop and -1 to start.
        const std::vector<std::string> Expected = {
            "Pause", "Resume",
            "StopProfile 1 4294967295", "StartProfile 1 4294967295",
            "EnableProfiling 0", "EnableProfiling -1",
        };
        EXPECT_EQ(GCalls, Expected);
    }
    // Destruction released every library and left the registry.
    EXPECT_EQ(RegisteredProfilers(), 0);
    for (const char* Name : { "aqProf.dll", "VSPerf120.dll", "VtuneApi32e.dll" })
    {
        EXPECT_EQ(Win32Compat::GetCompatLibraryLoadCount(Name), 0) << Name;
    }
}

TEST_F(FExternalProfilerFixture, IncompleteLibrariesAreRejectedAndReleased)
{
    // One library and its exports per case, with Adapter choosing which class tries to load it.
    struct FCase
    {
        const char* Library;
        std::vector<Win32Compat::FCompatLibraryExport> Exports;
        int Adapter;    // 0 AQtime, 1 VSPerf, 2 VTune
    };
    // Every case lacks part of a set: start without stop, stop without start, an unrecognised name
    // in place of the enable function, pause without resume, or resume without pause.
    const FCase Cases[] = {
        { "VSPerf120.dll", { { "StartProfile", Fn(&StartProfile) } }, 1 },
        { "VSPerf120.dll", { { "StopProfile", Fn(&StopProfile) } }, 1 },
        { "aqProf.dll", { { "DisableProfiling", Fn(&EnableProfiling) } }, 0 },
        { "VtuneApi.dll", { { "VTPause", Fn(&Pause) }, { "_VTPause@0", Fn(&Pause) } }, 2 },
        { "VtuneApi32e.dll", { { "_VTResume@0", Fn(&Resume) } }, 2 },
    };
    for (const FCase& C : Cases)
    {
        Win32Compat::AddCompatLibrary(C.Library, C.Exports.data(), static_cast<int>(C.Exports.size()));
        bool bInitialized = true;
        switch (C.Adapter)
        {
        // Each adapter lives only inside its case, so the load count below is read after its
        // destructor has run.
        case 0: { FAQtimeProfiler P; bInitialized = P.Initialize(); } break;
        case 1: { FVSPerfProfiler P; bInitialized = P.Initialize(); } break;
        default: { FVTuneProfiler P; bInitialized = P.Initialize(); } break;
        }
        EXPECT_FALSE(bInitialized) << C.Library;
        // A rejected library must be released again, not left loaded.
        EXPECT_EQ(Win32Compat::GetCompatLibraryLoadCount(C.Library), 0) << C.Library;
        Win32Compat::RemoveCompatLibrary(C.Library);
    }
    // The exports of a rejected library are never called.
    EXPECT_TRUE(GCalls.empty());
}
