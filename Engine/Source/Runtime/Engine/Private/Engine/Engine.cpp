// The engine object: command-line switches, initialisation, the objects it loads by path,
// the server actors, its lifetime hooks and the pacing of every frame.
//
// Frame pacing runs on the game thread only. The limiter sleeps through most of a wait
// longer than 5 ms (leaving 2 ms for the coarse granularity of sleep) and yields for the
// rest while polling the clock; its clock and sleep go through LimiterClock so that tests
// can drive them.
#include "Engine/Engine.h"
#include "Engine/GameEngine.h"
#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "Engine/WorldAccess.h"
#include "EngineConsoleVariables.h"
#include "EngineGlobals.h"
#include "GameFramework/GameUserSettings.h"
#include "Misc/ApplicationClock.h"

#include "HAL/ConsoleManager.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Logging/LogMacros.h"
#include "Math/MathUtility.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/FatalError.h"
#include "Misc/Parser.h"
#include "Misc/Paths.h"
#include "Misc/LogRedirector.h"
#include "Misc/URLDefaultSettings.h"
#include "UObject/ArchiveTraceRoute.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/ObjectCommands.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyIteration.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogEngine, Log, VeryVerbose);

// FinishDestroy clears GEngine only when it points at the engine being destroyed.
UEngine* GEngine = nullptr;
UWorld* GWorld = nullptr;
bool GShowSelectedLightmap = false;
// Init copies the configured NearClipPlane into this global.
float GNearClippingPlane = 10.0f;
float GAverageFrameMilliseconds = 0.0f;
float GAverageFramesPerSecond = 0.0f;

// Application-wide frame clock that UpdateTimeAndHandleMaxTickRate advances each frame; both
// deltas start at 1/30 s.
double FApplicationClock::CurrentTime = 0.0;
double FApplicationClock::LastTime = 0.0;
double FApplicationClock::DeltaTime = 1.0 / 30.0;
double FApplicationClock::FixedDeltaTime = 1.0 / 30.0;

namespace
{
    // The longest class token of a server-actor line, in characters.
    constexpr int32 MaxServerActorClassTokenLength = 2048;

    double PlatformSeconds()
    {
        return FPlatformTime::Seconds();
    }

    void PlatformSleep(float Seconds)
    {
        FPlatformProcess::SleepSeconds(Seconds);
    }

    // Stops with a fatal error. It is called when either the raw frame delta or the final frame
    // delta is negative.
    [[noreturn]] void NegativeDeltaTime()
    {
        VT_FATAL_ERROR(TEXT("Detected negative delta time - on AMD systems please install the processor driver's timer fix."));
    }

    // The world type of a world object; 4 and 5 may outlive a map load.
    constexpr uint8 WorldTypeEditorPreview = 4;
    constexpr uint8 WorldTypeInactive = 5;
}

FFrameRateLimiterClock UEngine::LimiterClock = {&PlatformSeconds, &PlatformSleep};

UEngine::UEngine(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

void UEngine::WorldAdded(UWorld* World)
{
}

void UEngine::WorldDestroyed(UWorld* World)
{
}

// GetAudioDevice is not const, so the const method casts to call it. Sound counts as in use only
// when it is enabled and a device exists.
bool UEngine::UseSound() const
{
    return bUseSound && const_cast<UEngine*>(this)->GetAudioDevice() != nullptr;
}

// If both AI logging switches are given, enableailogging wins because it is checked last. The
// Vorurev capture settings ignore the command line and are reset to off, uncompressed and 30 FPS
// on every call.
void UEngine::ParseCommandline()
{
    const TCHAR* CommandLine = FCommandLine::Get();
    if (FParser::Param(CommandLine, TEXT("nosound")))
    {
        bUseSound = false;
    }
    if (FParser::Param(CommandLine, TEXT("noailogging")))
    {
        bDisableAILogging = true;
    }
    if (FParser::Param(CommandLine, TEXT("enableailogging")))
    {
        bDisableAILogging = false;
    }
    bStartWithVorurevCapture = false;
    bCompressVorurevCapture = false;
    VorurevCaptureFPS = 30;
}

void UEngine::Init(IEngineLoop* InEngineLoop)
{
    // 1. The loop; the URL defaults. The texture class joins the loader with textures.
    EngineLoop = InEngineLoop;
    GURLDefaultSettings.Init();

    // 2.
    ResetAverageDeltaTime();
    // Rooting keeps the engine from garbage collection until FinishDestroy removes it from the
    // root.
    AddToRoot();
    InitializeHMDDevice();

    // 3-5. The screen-saver inhibitor, the UI application's sound device, the UI test suite
    // and the thumbnail compressor join here with their subsystems.

    // 6-8.
    LoadConfig();
    SelectedMaterialColor = DefaultSelectedMaterialColor;
    SelectionOutlineColor = DefaultSelectedMaterialColor;
    InitializeObjectReferences();

    // 9.
    bool bOnScreenDebugMessages = true;
    // If the key is missing, the default stays true. The setting and its display flag always
    // receive the same value.
    GConfig->GetBool(TEXT("/Script/Engine.Engine"), TEXT("bEnableOnScreenDebugMessages"), bOnScreenDebugMessages, GEngineIniPath);
    bEnableOnScreenDebugMessages = bOnScreenDebugMessages;
    bEnableOnScreenDebugMessagesDisplay = bOnScreenDebugMessages;
    bool bShowSelectedLightmap = false;
    // The global changes only when the key is present.
    if (GConfig->GetBool(TEXT("DevOptions.Debug"), TEXT("ShowSelectedLightmap"), bShowSelectedLightmap, GEngineIniPath))
    {
        GShowSelectedLightmap = bShowSelectedLightmap;
    }

    // 10. The script interpreter's loop limit joins with the interpreter's runaway check.
    GNearClippingPlane = NearClipPlane;

    // 11.
    InitializeAudioDevice();

    // 12-13. The derived-data cache does not exist yet; a crash video of an earlier run goes.
    IFileManager::Get().Delete(*(FPathHelpers::GameLogDir() + TEXT("CrashVideo.avi")), false, false, true);

    // 14. The engine's own handlers of its failure events.
    BindFailureHandlers();

    // 15-18. The online layer's external UI, buffer visualisation, analytics, streaming-pause
    // rendering and the engine statistics join with their subsystems.
    RecordHMDAnalytics();
}

void UEngine::PreExit()
{
    // The rendering-settings sink, analytics, the screen-saver inhibitor and the stereo
    // devices are released here once they exist.
}

void UEngine::ShutdownAudioDevice()
{
}

void UEngine::Tick(float DeltaSeconds, bool bIdleMode)
{
}

bool UEngine::InitializeAudioDevice()
{
    // No audio device module exists, so there is no device to create.
    return false;
}

bool UEngine::InitializeHMDDevice()
{
    return false;
}

void UEngine::RecordHMDAnalytics()
{
}

// Loads only when the pointer is still empty and a path is set, so an object that is already set
// is kept. Loading is quiet, and a failed load leaves the pointer null.
void UEngine::LoadObjectReference(UObject*& Pointer, const FString& Path)
{
    if (Pointer == nullptr && !Path.IsEmpty())
    {
        Pointer = StaticLoadObject(UObject::StaticClass(), nullptr, *Path, nullptr, LoadFlag_Quiet | LoadFlag_NoWarn);
    }
}

// Unlike an object, a class is reloaded whenever its current path differs from the configured one,
// so a changed path takes effect. An empty path leaves the pointer as it is.
void UEngine::LoadClassReference(UClass*& Pointer, const FString& Path)
{
    if (Path.IsEmpty())
    {
        return;
    }
    if (Pointer == nullptr || Pointer->GetPathName() != Path)
    {
        Pointer = LoadClassOfBase(UObject::StaticClass(), nullptr, *Path, nullptr, LoadFlag_Quiet | LoadFlag_NoWarn, nullptr);
    }
}

// Loads every object and class reference named by the two reference lists from its paired path
// property, then the additional fonts, then the game singleton.
void UEngine::InitializeObjectReferences()
{
    // The special debug-view materials need "r.ForceDebugViewModes" and their material flag;
    // both come with materials, so they load like the others until then.
#define VT_ENGINE_LOAD_OBJECT(Pointer, Path) LoadObjectReference(Pointer, Path);
#define VT_ENGINE_LOAD_CLASS(Pointer, Path) LoadClassReference(Pointer, Path);
    // Each list macro expands the given macro once per pointer-and-path pair.
    VT_ENGINE_OBJECT_REFERENCES(VT_ENGINE_LOAD_OBJECT)
    VT_ENGINE_CLASS_REFERENCES(VT_ENGINE_LOAD_CLASS)
#undef VT_ENGINE_LOAD_OBJECT
#undef VT_ENGINE_LOAD_CLASS

    for (const FString& FontName : AdditionalFontNames)
    {
        UObject* Font = nullptr;
        LoadObjectReference(Font, FontName);
        // Fonts that fail to load are skipped, so AdditionalFonts can be shorter than
        // AdditionalFontNames.
        if (Font != nullptr)
        {
            AdditionalFonts.Add(Font);
        }
    }
    // The singleton is created only once, with the engine as its outer. A class that fails to load
    // leaves the singleton null.
    if (GameSingleton == nullptr && !GameSingletonClassName.IsEmpty())
    {
        if (UClass* SingletonClass = LoadClassOfBase(UObject::StaticClass(), nullptr, *GameSingletonClassName, nullptr,
                LoadFlag_Quiet | LoadFlag_NoWarn, nullptr))
        {
            GameSingleton = NewObject<UObject>(this, SingletonClass);
        }
    }
    // The user-interface settings' cursors and fonts load with the widget settings.
}

// The average starts at 0.01 s, or 100 frames per second, until frames update it.
void UEngine::ResetAverageDeltaTime()
{
    AverageDeltaTime = 0.01f;
}

// Created on first use from the configured class, or from the base settings class when none is set
// or the set class does not derive from it. LoadSettings then runs once on the new object.
UGameUserSettings* UEngine::GetGameUserSettings()
{
    if (GameUserSettings == nullptr)
    {
        UClass* SettingsClass = GameUserSettingsClass != nullptr && GameUserSettingsClass->IsChildOf(UGameUserSettings::StaticClass())
            ? GameUserSettingsClass : UGameUserSettings::StaticClass();
        GameUserSettings = NewObject<UGameUserSettings>(GetTransientPackageObject(), SettingsClass);
        GameUserSettings->LoadSettings(false);
    }
    return GameUserSettings;
}

// Reads the GUID from the package linker's summary, or returns a default GUID when no linker is
// found. The load scope is opened and closed around the lookup on both paths.
FGuid UEngine::GetPackageGuid(FName PackageName)
{
    FGuid Guid;
    OpenLoadScope();
    if (ULinkerLoad* Linker = AcquirePackageLinker(nullptr, *PackageName.ToString(), 0x82))
    {
        Guid = Linker->Summary.Guid;
    }
    CloseLoadScope();
    return Guid;
}

// For a null object, a checked lookup returns the current world and an unchecked lookup returns
// null.
UWorld* UEngine::GetWorldFromContextObject(const UObject* Object, bool bChecked) const
{
    if (Object == nullptr)
    {
        return bChecked ? GWorld : nullptr;
    }
    if (!bChecked)
    {
        return Object->GetWorld();
    }
    // The base GetWorld clears the probe: an object whose class has no world of its own
    // falls back to the current world.
    GWorldProbe = true;
    UWorld* World = Object->GetWorld();
    return GWorldProbe ? World : GWorld;
}

// Configured server actors spawn first, then runtime ones, with each list in order.
void UEngine::SpawnServerActors(UWorld* World)
{
    for (const FString& Line : ServerActors)
    {
        SpawnServerActor(World, Line);
    }
    for (const FString& Line : RuntimeServerActors)
    {
        SpawnServerActor(World, Line);
    }
}

// A line is a class token followed by Key=Value tokens; for example, "MyPackage.MyActor Speed=5"
// spawns that class and imports 5 into its config property Speed. A class that fails to load or an
// actor that fails to spawn ends the line silently. Tokens without '=' and keys that match no
// config property are skipped.
void UEngine::SpawnServerActor(UWorld* World, const FString& Line)
{
    const TCHAR* Stream = *Line;
    FString ClassName;
    if (!FParser::Token(&Stream, ClassName, false))
    {
        return;
    }
    // The line comes from ini text: a class token longer than the limit is refused whole.
    if (ClassName.Len() > MaxServerActorClassTokenLength)
    {
        VT_LOG(LogEngine, Warning, TEXT("Server actor class name of %d characters is longer than %d; the line is skipped"),
            ClassName.Len(), MaxServerActorClassTokenLength);
        return;
    }
    UClass* ActorClass = LoadClassOfBase(UObject::StaticClass(), nullptr, *ClassName, nullptr, LoadFlag_None, nullptr);
    if (ActorClass == nullptr)
    {
        return;
    }
    UObject* Actor = GWorldAccess.SpawnActor(World, ActorClass);
    if (Actor == nullptr)
    {
        return;
    }
    FString Assignment;
    while (FParser::Token(&Stream, Assignment, false))
    {
        FString Key;
        FString Value;
        if (!Assignment.Split(TEXT("="), &Key, &Value))
        {
            continue;
        }
        // Each assignment searches the property list from the start, and the first config property
        // with that name receives the value.
        FPropertyIterator It(Actor->GetClass(), true, true, false);
        for (It.Advance(); It.CurrentField != nullptr; It.CurrentField = It.CurrentField->Next, It.Advance())
        {
            UProperty* Property = static_cast<UProperty*>(It.CurrentField);
            if (Property->GetName() == Key && Property->HasAnyPropertyFlags(CPF_Config))
            {
                Property->ImportText(*Value, Property->ContainerPtrToValuePtr<void>(Actor), 0, Actor);
                break;
            }
        }
    }
}

// Every world object other than class defaults must be an editor preview world, an inactive world,
// or the world of some context. Any other world survived garbage collection after a map load. For
// the first such world, the code runs a reference listing, formats its root path and stops with a
// fatal error.
void UEngine::VerifyLoadMapWorldCleanup()
{
    UClass* WorldClass = GWorldAccess.GetWorldClass();
    if (WorldClass == nullptr)
    {
        return;
    }
    TArray<UObject*> Worlds;
    CollectObjectsOfClass(WorldClass, Worlds, true, RF_ClassDefaultObject);
    for (UObject* Object : Worlds)
    {
        UWorld* World = reinterpret_cast<UWorld*>(Object);
        const uint8 WorldType = GWorldAccess.GetWorldType(World);
        if (WorldType == WorldTypeEditorPreview || WorldType == WorldTypeInactive)
        {
            continue;
        }
        bool bHeld = false;
        for (const FWorldContext* Context : WorldList)
        {
            bHeld = bHeld || Context->World() == World;
        }
        if (bHeld)
        {
            continue;
        }
        ObjectCommandExec(nullptr, *FString::Printf(TEXT("OBJ REFS CLASS=WORLD NAME=%s"), *Object->GetPathName()), *GLogRedirector);
        const TMap<UObject*, UProperty*> Route = FArchiveTraceRoute::FindRootPath(Object, true, 0x804);
        const FString Path = FArchiveTraceRoute::FormatRootPath(Route, Object);
        VT_FATAL_ERROR(TEXT("%s not cleaned up by garbage collection!\r\n%s"), *Object->GetFullName(), *Path);
    }
}

// The engine leaves the root first. Only the live engine, not the class default object, clears
// GEngine, shuts down audio, resets the URL defaults and deletes the world contexts it owns.
void UEngine::FinishDestroy()
{
    RemoveFromRoot();
    if (!HasAnyFlags(RF_ClassDefaultObject))
    {
        if (GEngine == this)
        {
            GEngine = nullptr;
        }
        ShutdownAudioDevice();
        GURLDefaultSettings.Reset();
        for (FWorldContext* Context : WorldList)
        {
            delete Context;
        }
        WorldList.Empty();
    }
    Super::FinishDestroy();
}

void UEngine::Serialize(FArchive& Ar)
{
    // The audio device adds its own bytes to memory counts once it exists.
    Super::Serialize(Ar);
}

// Reports each world context's references and the game user settings to the collector, so they
// stay alive as long as the engine does.
void UEngine::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    UEngine* This = static_cast<UEngine*>(InThis);
    for (FWorldContext* Context : This->WorldList)
    {
        Context->AddReferencedObjects(Collector, This);
    }
    Collector.AddReferencedObject(This->GameUserSettings, This);
}

// With smoothing on, the rate is the inverse of the average frame time, clamped to any bound of
// SmoothedFrameRateRange that is not open; for example, an average of 0.02 s gives 50, raised to
// 60 by a lower bound of 60. The console variables then take over in order: hitches add sleeps, an
// unsteady rate returns early, and a positive max FPS replaces the result.
float UEngine::GetMaxTickRate(float DeltaTime, bool bAllowFrameRateSmoothing)
{
    float MaxTickRate = 0.0f;
    if (bSmoothFrameRate && bAllowFrameRateSmoothing)
    {
        MaxTickRate = 1.0f / AverageDeltaTime;
        const FFloatRangeBound& Lower = SmoothedFrameRateRange.LowerBound;
        const FFloatRangeBound& Upper = SmoothedFrameRateRange.UpperBound;
        if (Lower.Type != ERangeBoundTypes::Open && MaxTickRate < Lower.Value)
        {
            MaxTickRate = Lower.Value;
        }
        if (Upper.Type != ERangeBoundTypes::Open && MaxTickRate > Upper.Value)
        {
            MaxTickRate = Upper.Value;
        }
    }

    if (EngineConsoleVariables::CVarCauseHitches.GetValueOnGameThread() != 0)
    {
        // The accumulator grows only while the variable is on. At 60 Hz it passes 1 s after about
        // 61 frames, and that frame sleeps 0.2 s.
        HitchAccumulator += DeltaTime;
        if (HitchAccumulator > 1.0f)
        {
            LimiterClock.Sleep(0.2f);
            HitchAccumulator = 0.0f;
        }
    }

    if (EngineConsoleVariables::CVarTUnsteadyFPS.GetValueOnGameThread() != 0)
    {
        // Each step moves the rate by RandomFraction * 10 - 5, so a fraction of 0.8 adds 3. The
        // rate stays between 8 and 32.
        const float RandomFraction = float(FMath::Rand()) * (1.0f / 32767.0f);
        UnsteadyRate += RandomFraction * 10.0f - 5.0f;
        UnsteadyRate = UnsteadyRate < 8.0f ? 8.0f : UnsteadyRate >= 32.0f ? 32.0f : UnsteadyRate;
        return UnsteadyRate;
    }

    // A max FPS above 0 wins. Otherwise the smoothed rate is used, and a result of 0 means the
    // caller does not wait.
    const float MaxFPS = EngineConsoleVariables::CVarTMaxFPS.GetValueOnGameThread();
    return MaxFPS > 0.0f ? MaxFPS : MaxTickRate;
}

void UEngine::UpdateAverageDeltaTime(float DeltaTime, bool bAllowFrameRateSmoothing)
{
    if (!bSmoothFrameRate || !bAllowFrameRateSmoothing)
    {
        return;
    }
    if (DeltaTime < 0.0f)
    {
        VT_FATAL_ERROR(TEXT("Negative delta time! Please see the frame-timing notes of the engine documentation."));
    }
    const float ClampedDeltaTime = DeltaTime < 0.2f ? DeltaTime : 0.2f;
    AverageDeltaTime += (ClampedDeltaTime - AverageDeltaTime) * 0.0033333334f;
}

// Advances FApplicationClock by one frame. Unless fixed stepping is on, it waits so that frames do
// not exceed the max tick rate, then sets the final delta.
void UEngine::UpdateTimeAndHandleMaxTickRate()
{
    if (!bPreviousFrameTimeSet)
    {
        // On the first call, the previous frame is placed 0.1 ms back so the first delta is small
        // and positive rather than zero.
        PreviousFrameTime = LimiterClock.Seconds() - 0.0001;
        bPreviousFrameTimeSet = true;
    }
    // The command-line switch is read once and cached; a negative value means it has not been read
    // yet.
    if (FixedTimeStepSwitch < 0)
    {
        FixedTimeStepSwitch = FParser::Param(FCommandLine::Get(), TEXT("UseFixedTimeStep")) ? 1 : 0;
    }

    FApplicationClock::LastTime = FApplicationClock::CurrentTime;
    // Fixed stepping advances the clock by FixedDeltaTime without reading real time or waiting. It
    // marks the time as manipulated so that the next real-time frame rebases PreviousFrameTime.
    if (FixedTimeStepSwitch == 1)
    {
        bTimeWasManipulated = true;
        FApplicationClock::DeltaTime = FApplicationClock::FixedDeltaTime;
        PreviousFrameTime = FApplicationClock::CurrentTime;
        FApplicationClock::CurrentTime += FApplicationClock::FixedDeltaTime;
        return;
    }

    FApplicationClock::CurrentTime = LimiterClock.Seconds();
    // After manipulated time, the previous frame is placed one DeltaTime before now, so the real
    // delta continues from the last step instead of jumping.
    if (bTimeWasManipulated)
    {
        bTimeWasManipulated = false;
        PreviousFrameTime = FApplicationClock::CurrentTime - FApplicationClock::DeltaTime;
    }
    const float RawDeltaTime = static_cast<float>(FApplicationClock::CurrentTime - PreviousFrameTime);
    if (RawDeltaTime < 0.0f)
    {
        NegativeDeltaTime();
    }

    UpdateAverageDeltaTime(RawDeltaTime, true);
    const float MaxTickRate = GetMaxTickRate(RawDeltaTime, true);
    if (MaxTickRate > 0.0f)
    {
        // Waits out the rest of the frame budget. At 60 Hz with a 10 ms frame, about 6.67 ms
        // remain: the limiter sleeps 4.67 ms, then yields until the end time.
        const float WaitTime = 1.0f / MaxTickRate - RawDeltaTime;
        if (WaitTime > 0.0f)
        {
            const double WaitEndTime = FApplicationClock::CurrentTime + WaitTime;
            if (WaitTime > 0.005f)
            {
                LimiterClock.Sleep(WaitTime - 0.002f);
            }
            while (LimiterClock.Seconds() < WaitEndTime)
            {
                LimiterClock.Sleep(0.0f);
            }
            // Re-reading the clock after the wait makes the final delta cover both work and wait.
            FApplicationClock::CurrentTime = LimiterClock.Seconds();
        }
    }

    FApplicationClock::DeltaTime = FApplicationClock::CurrentTime - PreviousFrameTime;
    if (FApplicationClock::DeltaTime < 0.0)
    {
        NegativeDeltaTime();
    }
    PreviousFrameTime = FApplicationClock::CurrentTime;

    // A standalone game (also split screen) holds its step to MaxDeltaTime; a network client
    // or a server with remote players keeps the real step.
    const UGameEngine* GameEngine = IsA(UGameEngine::StaticClass()) ? static_cast<const UGameEngine*>(this) : nullptr;
    if (GameEngine != nullptr && GameEngine->MaxDeltaTime > 0.0f)
    {
        // Only the first game context with an owning game instance is checked. The step is clamped
        // when the authority game mode's player count equals that instance's local player count.
        for (const FWorldContext* Context : WorldList)
        {
            if (Context->WorldType != EWorldContextType::Game || Context->OwningGameInstance == nullptr)
            {
                continue;
            }
            UWorld* World = Context->World();
            if (World != nullptr
                && GWorldAccess.GetAuthorityGameModeNumPlayers(World) == Context->OwningGameInstance->GetNumLocalPlayers())
            {
                FApplicationClock::DeltaTime = FMath::Min(FApplicationClock::DeltaTime, double(GameEngine->MaxDeltaTime));
            }
            break;
        }
    }
}

void UEngine::TickFrameRateChart(float DeltaSeconds)
{
    // The frame-rate chart is drawn with the engine statistics, which do not exist yet.
}

void UEngine::ShutdownAudioDevices()
{
    ShutdownAudioDevice();
}

void UEngine::TickDeferredCommands()
{
    // The engine's console commands, and so its deferred ones, do not exist yet.
}

UObject* GetTinyFont()
{
    // Each font getter returns null while no engine exists.
    return GEngine != nullptr ? GEngine->TinyFont : nullptr;
}

UObject* GetSmallFont()
{
    return GEngine != nullptr ? GEngine->SmallFont : nullptr;
}

UObject* GetMediumFont()
{
    return GEngine != nullptr ? GEngine->MediumFont : nullptr;
}

UObject* GetLargeFont()
{
    return GEngine != nullptr ? GEngine->LargeFont : nullptr;
}

UObject* GetSubtitleFont()
{
    return GEngine != nullptr ? GEngine->SubtitleFont : nullptr;
}

VT_IMPLEMENT_STRUCT(FNetDriverDefinition, "/Script/Engine", 0,
    VT_PROPERTY(DefName, CPF_Config)
    VT_PROPERTY(DriverClassName, CPF_Config)
    VT_PROPERTY(DriverClassNameFallback, CPF_Config))

#define VT_ENGINE_OBJECT_PAIR_PROPERTIES(Pointer, Path) VT_PROPERTY(Pointer, 0) VT_PROPERTY(Path, CPF_Config)

VT_IMPLEMENT_CLASS(UEngine, UObject,
    VT_ENGINE_OBJECT_REFERENCES(VT_ENGINE_OBJECT_PAIR_PROPERTIES)
    VT_ENGINE_CLASS_REFERENCES(VT_ENGINE_OBJECT_PAIR_PROPERTIES)
    VT_PROPERTY(AdditionalFonts, 0)
    VT_PROPERTY(AdditionalFontNames, CPF_Config)
    VT_PROPERTY(GameSingleton, 0)
    VT_PROPERTY(GameSingletonClassName, CPF_Config)
    VT_PROPERTY(GameViewport, CPF_Transient)
    VT_PROPERTY(DeferredCommands, CPF_Transient)
    VT_PROPERTY(NearClipPlane, CPF_Config)
    VT_PROPERTY(MaximumLoopIterationCount, CPF_Config)
    VT_PROPERTY(bSmoothFrameRate, CPF_Config)
    VT_PROPERTY(SmoothedFrameRateRange, CPF_Config)
    VT_PROPERTY(bEnableOnScreenDebugMessages, CPF_Config)
    VT_PROPERTY(bEnableOnScreenDebugMessagesDisplay, CPF_Transient)
    VT_PROPERTY(bHardwareSurveyEnabled, CPF_Config)
    VT_PROPERTY(bPauseOnLossOfFocus, CPF_Config)
    VT_PROPERTY(bDisableAILogging, CPF_Config)
    VT_PROPERTY(bStartWithVorurevCapture, 0)
    VT_PROPERTY(bCompressVorurevCapture, 0)
    VT_PROPERTY(VorurevCaptureFPS, 0)
    VT_PROPERTY(DisplayGamma, CPF_Config)
    VT_PROPERTY(TransitionType, 0)
    VT_PROPERTY(TransitionDescription, 0)
    VT_PROPERTY(TransitionGameMode, 0)
    VT_PROPERTY(NetDriverDefinitions, CPF_Config)
    VT_PROPERTY(ServerActors, CPF_Config)
    VT_PROPERTY(RuntimeServerActors, CPF_Config)
    VT_PROPERTY(bStartedLoadMapMovie, CPF_Transient)
    VT_PROPERTY(NextWorldContextHandle, CPF_Transient)
    VT_PROPERTY(DefaultSelectedMaterialColor, CPF_Config)
    VT_PROPERTY(SelectedMaterialColor, 0)
    VT_PROPERTY(SelectionOutlineColor, 0)
    VT_PROPERTY(ScreenSaverInhibitorSemaphore, CPF_Transient)
    VT_PROPERTY(NetClientTicksPerSecond, CPF_Config))
