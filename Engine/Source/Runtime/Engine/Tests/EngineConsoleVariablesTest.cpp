// The Engine module's console variables: every row as registered before main (name, kind,
// default, flags, help), the console's refusals of read-only and cheat variables, values from
// the engine ini's console-variable section and the priority of who set a value last.
#include "EngineConsoleVariables.h"
#include "HAL/ConsoleManager.h"
#include "HAL/ConsoleVariablesFromIni.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/OutputDevice.h"
#include "Containers/StringConv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
    // Int, Float and String variables own their value. The Bound kinds read and write a module
    // global instead, as BoundVariablesAreTheModuleGlobals checks.
    enum class EKind
    {
        Int,
        Float,
        String,
        BoundInt,
        BoundFloat,
    };

    struct FRow
    {
        // The name as registered; the console object's own spelling is compared with it
        // case-sensitively.
        const TCHAR* Name;
        EKind Kind;
        // The default as the table writes it; floats compare with the nearest single value.
        const char* Default;
        // Flag bits: 1 cheat, 4 read-only, 32 render-thread, 64 scalability, 128 group.
        uint32 Flags;
        // Compared exactly, including its "\n" breaks and any empty text.
        const TCHAR* Help;
    };

    // Flag values are sums of the bits listed in FRow: 0x21 is cheat plus render-thread, 0x24 is
    // read-only plus render-thread, 0x60 is render-thread plus scalability, 0x80 is group alone
    // and 0x01 is cheat alone. No set-by bits appear, because the expected setter, Constructor,
    // adds none to the flag word. Bound rows give the global's start value as their default, and
    // an empty String default means an empty value.
    const FRow Rows[] = {
        { TEXT("r.AllowPointLightCubemapShadows"), EKind::BoundInt, "1", 0x00, TEXT("When 0, will prevent point light cube map shadows from being used and the light will be unshadowed.") },
        { TEXT("r.AmbientOcclusion.FadeRadiusScale"), EKind::Float, "1.0", 0x21, TEXT("Allows to scale the ambient occlusion fade radius (SSAO).\n 0.01:smallest .. 1.0:normal (default), <1:smaller, >1:larger") },
        { TEXT("r.AOAsyncBuildQueue"), EKind::BoundInt, "1", 0x04, TEXT("Whether to asynchronously build distance field volume data from meshes.") },
        { TEXT("r.Atmosphere"), EKind::Int, "1", 0x00, TEXT("Defines atmosphere will render or not. Only changed by r.Atmosphere console command.\nEnable/Disable Atmosphere, Load/Unload related data.\n 0: off\n 1: on (default)") },
        { TEXT("r.BlackBorders"), EKind::Int, "0", 0x00, TEXT("To draw black borders around the rendered image\n(prevents artifacts from post processing passes that read outside of the image e.g. PostProcessAA)\nin pixels, 0:off") },
        { TEXT("r.BufferVisualizationDumpFrames"), EKind::Int, "0", 0x20, TEXT("When screenshots or movies dumps are requested, also save out dumps of the current buffer visualization materials\n0:off (default)\n1:on") },
        { TEXT("r.BufferVisualizationDumpFramesAsHDR"), EKind::Int, "0", 0x20, TEXT("When saving out buffer visualization materials in a HDR capable format\n0: Do not override default save format.\n1: Force HDR format for buffer visualization materials.") },
        { TEXT("r.CatmullRomEndParamOffset"), EKind::BoundFloat, "0.1", 0x00, TEXT("The parameter offset for catmul rom end points.") },
        { TEXT("r.CompileMaterialsForShaderFormat"), EKind::String, "", 0x00, TEXT("When enabled, compile materials for this shader format in addition to those for the running platform.\nNote that these shaders are compiled and immediately tossed. This is only useful when directly inspecting output via r.DebugDumpShaderInfo.") },
        { TEXT("r.CreateShadersOnLoad"), EKind::BoundInt, "0", 0x00, TEXT("Whether to create shaders on load, which can reduce hitching, but use more memory.  Otherwise they will be created as needed.") },
        { TEXT("r.DefaultFeature.AmbientOcclusion"), EKind::Int, "1", 0x00, TEXT("Engine default (project setting) for AmbientOcclusion is (postprocess volume/camera/game setting still can override)\n 0: off, sets AmbientOcclusionIntensity to 0\n 1: on (default)") },
        { TEXT("r.DefaultFeature.AmbientOcclusionStaticFraction"), EKind::Int, "1", 0x00, TEXT("Engine default (project setting) for AmbientOcclusion is (postprocess volume/camera/game setting still can override)\n 0: off, sets AmbientOcclusionStaticFraction to 0\n 1: on (default, costs extra pass, only useful if there is some baked lighting)") },
        { TEXT("r.DefaultFeature.AntiAliasing"), EKind::Int, "2", 0x00, TEXT("Engine default (project setting) for AntiAliasingMethod is (postprocess volume/camera/game setting still can override)\n 0: off (no anti-aliasing)\n 1: FXAA (faster than TemporalAA but much more shimmering for non static cases)\n 2: TemporalAA (default)") },
        { TEXT("r.DefaultFeature.AutoExposure"), EKind::Int, "1", 0x00, TEXT("Engine default (project setting) for AutoExposure is (postprocess volume/camera/game setting still can override)\n 0: off, sets AutoExposureMinBrightness and AutoExposureMaxBrightness to 1\n 1: on (default)") },
        { TEXT("r.DefaultFeature.Bloom"), EKind::Int, "1", 0x00, TEXT("Engine default (project setting) for Bloom is (postprocess volume/camera/game setting still can override)\n 0: off, set BloomIntensity to 0\n 1: on (default)") },
        { TEXT("r.DefaultFeature.LensFlare"), EKind::Int, "0", 0x00, TEXT("Engine default (project setting) for LensFlare is (postprocess volume/camera/game setting still can override)\n 0: off, sets LensFlareIntensity to 0\n 1: on (default)") },
        { TEXT("r.DefaultFeature.MotionBlur"), EKind::Int, "1", 0x00, TEXT("Engine default (project setting) for MotionBlur is (postprocess volume/camera/game setting still can override)\n 0: off, sets MotionBlurAmount to 0\n 1: on (default)") },
        { TEXT("r.DepthOfFieldNearBlurSizeThreshold"), EKind::Float, "0.01", 0x20, TEXT("Sets the minimum near blur size before the effect is forcably disabled. Currently only affects Gaussian DOF.\n (default = 0.01f)") },
        { TEXT("r.DumpShaderDebugInfo"), EKind::BoundInt, "0", 0x00, TEXT("When set to 1, will cause any shaders that are then compiled to dump debug info to GameName/Saved/ShaderDebugInfo\nThe debug info is platform dependent, but usually includes a preprocessed version of the shader source.\nOn iOS, if the PowerVR graphics SDK is installed to the default path, the PowerVR shader compiler will be called and errors will be reported during the cook.") },
        { TEXT("r.HighQualityLightMaps"), EKind::Int, "1", 0x24, TEXT("If set to 1, allow high quality lightmaps which don't bake in direct lighting of stationary lights") },
        { TEXT("r.MaxCSMRadiusToAllowPerObjectShadows"), EKind::BoundFloat, "8000.0", 0x00, TEXT("Only stationary lights with a CSM radius smaller than this will create per object shadows for dynamic objects.") },
        { TEXT("r.MaxGPUSkinCacheElementsPerFrame"), EKind::BoundInt, "1000", 0x00, TEXT("The maximum compute processed skin cache elements per frame.") },
        { TEXT("r.MaxQualityMode"), EKind::Int, "0", 0x20, TEXT("If set to 1, override certain system settings to highest quality regardless of performance impact") },
        { TEXT("r.MipMapLODBias"), EKind::Float, "0.0", 0x20, TEXT("Apply additional mip map bias for all 2D textures, range of -15.0 to 15.0") },
        { TEXT("r.MotionBlur.Max"), EKind::Float, "-1.0", 0x60, TEXT("Allows to clamp the postprocess setting (max distortion caused by motion blur, in percent of the screen width)\n-1: don't clamp (default)") },
        { TEXT("r.MotionBlur.Scale"), EKind::Float, "1.0", 0x60, TEXT("Allows to scale the postprocess intensity/amount setting in the postprocess.\n1: don't do any scaling (default)") },
        { TEXT("r.OneFrameThreadLag"), EKind::Int, "1", 0x00, TEXT("Whether to allow the rendering thread to lag one frame behind the game thread (0: disabled, otherwise enabled)") },
        { TEXT("r.ParticleLODBias"), EKind::BoundInt, "0", 0x01, TEXT("LOD bias for particle systems. Development feature, default is 0") },
        { TEXT("r.SceneColorFringe.Max"), EKind::Float, "-1.0", 0x60, TEXT("Allows to clamp the postprocess setting (in percent, Scene chromatic aberration / color fringe to simulate an artifact that happens in real-world lens, mostly visible in the image corners)\n-1: don't clamp (default)") },
        { TEXT("r.SetRes"), EKind::String, "1280x720w", 0x00, TEXT("Set the display resolution for the current game view. Has no effect in the editor.\ne.g. 1280x720w for windowed\n     1920x1080f for fullscreen\n     1920x1080wf for windowed fullscreen\n     1920x1080wm for windowed mirror") },
        { TEXT("r.Shaders.KeepDebugInfo"), EKind::Int, "0", 0x04, TEXT("Whether to keep shader reflection and debug data from shader bytecode, default is to strip.  When using graphical debuggers like Nsight it can be useful to enable this on startup.") },
        { TEXT("r.Shaders.Optimize"), EKind::Int, "1", 0x04, TEXT("Whether to optimize shaders.  When using graphical debuggers like Nsight it can be useful to disable this on startup.") },
        { TEXT("r.Shadow.UnbuiltNumWholeSceneDynamicShadowCascades"), EKind::Int, "4", 0x20, TEXT("DynamicShadowCascades to use when using CSM to preview unbuilt lighting from a directional light") },
        { TEXT("r.Shadow.UnbuiltWholeSceneDynamicShadowRadius"), EKind::Float, "200000.0", 0x00, TEXT("WholeSceneDynamicShadowRadius to use when using CSM to preview unbuilt lighting from a directional light") },
        { TEXT("r.SkeletalMeshLODBias"), EKind::BoundInt, "0", 0x40, TEXT("LOD bias for skeletal meshes.") },
        { TEXT("r.SkinCaching"), EKind::BoundInt, "0", 0x24, TEXT("Whether or not to use the GPU compute skinning cache.\nThis will perform skinning on a compute job and not skin on the vertex shader.\nGPUSkinVertexFactory.vsf needs to be touched to cause a recompile if this changes.\n0 is off(default), 1 is on") },
        { TEXT("r.Streaming.Boost"), EKind::Float, "1.0", 0x00, TEXT("=1.0: normal\n<1.0: decrease wanted mip levels\n>1.0: increase wanted mip levels") },
        { TEXT("r.Streaming.MipBias"), EKind::Float, "0.0", 0x40, TEXT("0..x reduce texture quality for streaming by a floating point number.\n0: use full resolution (default)\n1: drop one mip\n2: drop two mips") },
        { TEXT("r.Streaming.PoolSize"), EKind::Int, "-1", 0x40, TEXT("-1: Default texture pool size, otherwise the size in MB") },
        { TEXT("r.Streaming.UseFixedPoolSize"), EKind::Int, "0", 0x04, TEXT("If non-zero, do not allow the pool size to change at run time.") },
        { TEXT("r.TextureStreaming"), EKind::Int, "1", 0x20, TEXT("Allows to define if texture streaming is enabled, can be changed at run time.\n0: off\n1: on (default)") },
        { TEXT("r.VirtualTexture"), EKind::Int, "1", 0x20, TEXT("If set to 1, textures will use virtual memory so they can be partially resident.") },
        { TEXT("AllowAsyncComponentTicks"), EKind::Int, "0", 0x00, TEXT("Used to control async component ticks.") },
        { TEXT("AllowAsyncRenderThreadUpdates"), EKind::Int, "0", 0x00, TEXT("Used to control async renderthread updates.") },
        { TEXT("AllowConcurrentTickQueue"), EKind::Int, "0", 0x00, TEXT("If true, queue ticks concurrently.") },
        { TEXT("CauseHitches"), EKind::Int, "0", 0x00, TEXT("Causes a 200ms hitch every second.") },
        { TEXT("DumpCopyPropertiesForUnrelatedObjects"), EKind::Int, "0", 0x00, TEXT("Dump the objects that are cross class copied") },
        { TEXT("LogTicks"), EKind::Int, "0", 0x00, TEXT("Used to logging of ticks.") },
        { TEXT("a.ParallelAnimEvaluation"), EKind::Int, "1", 0x00, TEXT("If 1, animation evaluation will be run across the task graph system. If 0, evaluation will run purely on the game thread") },
        { TEXT("demo.RecordHz"), EKind::Float, "10.0", 0x00, TEXT("Number of demo frames recorded per second") },
        { TEXT("demo.TimeDilation"), EKind::Float, "-1.0", 0x00, TEXT("Override time dilation during demo playback (-1 = don't override)") },
        { TEXT("lod.TemporalLag"), EKind::Float, "0.5", 0x00, TEXT("This controls the the time lag for temporal LOD, in seconds.") },
        { TEXT("net.AllowAsyncLoading"), EKind::Int, "0", 0x00, TEXT("Allow async loading") },
        { TEXT("net.AllowPropertySkipping"), EKind::Int, "1", 0x00, TEXT("Allow skipping of properties that haven't changed for other clients") },
        { TEXT("net.ContextDebug"), EKind::Int, "0", 0x00, TEXT("") },
        { TEXT("net.DoPropertyChecksum"), EKind::Int, "0", 0x00, TEXT("") },
        { TEXT("net.DormancyDraw"), EKind::Int, "0", 0x00, TEXT("Draws debug information for network dormancy\n1 Enables network dormancy debugging. 0 disables.") },
        { TEXT("net.DormancyDrawCullDistance"), EKind::Float, "5000.0", 0x00, TEXT("Cull distance for net.DormancyDraw. World UnitsMax world units an actor can be away from the local view to draw its dormancy status") },
        { TEXT("net.DormancyEnable"), EKind::Int, "1", 0x00, TEXT("Enables Network Dormancy System for reducing CPU and bandwidth overhead of infrequently updated actors\n1 Enables network dormancy. 0 disables network dormancy.") },
        { TEXT("net.DormancyValidate"), EKind::Int, "0", 0x00, TEXT("Validates that dormant actors do not change state while in a dormant state (on server only)0: Dont validate. 1: Validate on wake up. 2: Validate on each net update") },
        { TEXT("net.IgnorePackageMismatch"), EKind::Int, "0", 0x00, TEXT("Ignore when package versions are different") },
        { TEXT("net.MaxPlayersOverride"), EKind::Int, "0", 0x00, TEXT("If greater than 0, will override the standard max players count. Useful for testing full servers.") },
        { TEXT("net.Reliable.Debug"), EKind::Int, "0", 0x00, TEXT("Print all reliable bunches sent over the network\n 0: no print.\n 1: Print bunches as they are sent.\n 2: Print reliable bunch buffer each net update") },
        { TEXT("p.AllowCachedOverlaps"), EKind::Int, "1", 0x00, TEXT("Primitive Component physics\n0: disable cached overlaps, 1: enable (default)") },
        { TEXT("p.APEXMaxDestructibleDynamicChunkCount"), EKind::Int, "2000", 0x00, TEXT("APEX Max Destructible dynamic Chunk Count.") },
        { TEXT("p.APEXMaxDestructibleDynamicChunkIslandCount"), EKind::Int, "2000", 0x00, TEXT("APEX Max Destructilbe Dynamic Chunk Island Count.") },
        { TEXT("p.bAPEXSortDynamicChunksByBenefit"), EKind::Int, "1", 0x00, TEXT("True if APEX should sort dynamic chunks by benefit.") },
        { TEXT("p.BounceThresholdVelocity"), EKind::Float, "200.0", 0x00, TEXT("A contact with a relative velocity below this will not bounce. Default: 200") },
        { TEXT("p.ConstraintDampingScale"), EKind::Float, "100000.0", 0x04, TEXT("The multiplier of constraint damping in simulation. Default: 100000") },
        { TEXT("p.ConstraintStiffnessScale"), EKind::Float, "100000.0", 0x04, TEXT("The multiplier of constraint stiffness in simulation. Default: 100000") },
        { TEXT("p.ContactOffsetFactor"), EKind::Float, "0.01", 0x00, TEXT("Multiplied by min dimension of object to calculate how close objects get before generating contacts. Default: 0.01") },
        { TEXT("p.EncroachEpsilon"), EKind::Float, "0.15", 0x00, TEXT("Epsilon value encroach checking for capsules\n0: use full sized capsule. > 0: shrink capsule size by this amount (world units)") },
        { TEXT("p.InitialOverlapTolerance"), EKind::Float, "0.0", 0x00, TEXT("Tolerance for initial overlapping test in PrimitiveComponent movement.\nNormals within this tolerance are ignored if moving out of the object.\nDot product of movement direction and surface normal.") },
        { TEXT("p.MaxContactOffset"), EKind::Float, "1.0", 0x00, TEXT("Max value of contact offset, which controls how close objects get before generating contacts. Default: 1.0") },
        { TEXT("p.NetEnableMoveCombining"), EKind::Int, "1", 0x00, TEXT("Whether to enable move combining on the client to reduce bandwidth by combining similar moves.\n0: Disable, 1: Enable") },
        { TEXT("p.NetProxyShrinkHalfHeight"), EKind::Float, "0.01", 0x00, TEXT("Shrink simulated proxy capsule half height by this amount, to account for network rounding that may cause encroachment.\nChanging this value at runtime may require the proxy to re-join for correct behavior.\n<= 0: disabled, > 0: shrink by this amount.") },
        { TEXT("p.NetProxyShrinkRadius"), EKind::Float, "0.01", 0x00, TEXT("Shrink simulated proxy capsule radius by this amount, to account for network rounding that may cause encroachment.\nChanging this value at runtime may require the proxy to re-join for correct behavior.\n<= 0: disabled, > 0: shrink by this amount.") },
        { TEXT("p.PenetrationPullbackDistance"), EKind::Float, "0.125", 0x00, TEXT("Pull out from penetration of an object by this extra distance.\nDistance added to penetration fix-ups.") },
        { TEXT("p.ToleranceScale_Length"), EKind::Float, "100.0", 0x04, TEXT("The approximate size of objects in the simulation. Default: 100") },
        { TEXT("p.ToleranceScale_Mass"), EKind::Float, "100.0", 0x04, TEXT("The approximate mass of a length * length * length block. Default: 100") },
        { TEXT("p.ToleranceScale_Speed"), EKind::Float, "1000.0", 0x04, TEXT("The typical magnitude of velocities of objects in simulation. Default: 1000") },
        { TEXT("t.HitchThreshold"), EKind::Float, "0.075", 0x00, TEXT("Time in seconds that is considered a hitch by \"stat dumphitches\"") },
        { TEXT("t.MaxFPS"), EKind::Float, "0.0", 0x00, TEXT("Caps FPS to the given value.  Set to <= 0 to be uncapped.") },
        { TEXT("t.UnsteadyFPS"), EKind::Int, "0", 0x00, TEXT("Causes FPS to bounce around randomly in the 8-32 range.") },
        { TEXT("foliage.CullAll"), EKind::Int, "0", 0x00, TEXT("If greater than zero, everything is conside3red culled.") },
        { TEXT("foliage.DisableCull"), EKind::Int, "0", 0x00, TEXT("If greater than zero, no culling occurs based on frustum.") },
        { TEXT("foliage.DitheredLOD"), EKind::Int, "1", 0x00, TEXT("If greater than zero, dithered LOD is used, otherwise popping LOD is used.") },
        { TEXT("foliage.ForceLOD"), EKind::Int, "-1", 0x00, TEXT("If greater than or equal to zero, forces the foliage LOD to that level.") },
        { TEXT("foliage.GuardBand"), EKind::Float, "5.0", 0x00, TEXT("This controls the guardband for foliage culling in perspective views 5 gives a 5 degree increase in FOV.") },
        { TEXT("foliage.LODDistanceScale"), EKind::Float, "1.0", 0x00, TEXT("Scale factor for the distance used in computing LOD for foliage.") },
        { TEXT("foliage.MaxTrianglesToRender"), EKind::Int, "100000000", 0x00, TEXT("This is an absolute limit on the number of foliage triangles to render in one traversal. This is used to prevent a silly LOD parameter mistake from causing the OS to kill the GPU.") },
        { TEXT("foliage.MinimumScreenSize"), EKind::Float, "0.0", 0x00, TEXT("This controls the screen size at which we cull foliage instances entirely.") },
        { TEXT("foliage.OrthoGuardBand"), EKind::Float, "1000.0", 0x00, TEXT("This controls the guardband for foliage culling in ortho and shadow views. In world units.") },
        { TEXT("foliage.SplitFactor"), EKind::Int, "16", 0x00, TEXT("This controls the branching factor of the foliage tree.") },
        { TEXT("FX.AllowAsyncTick"), EKind::BoundInt, "0", 0x01, TEXT("allow parallel ticking of particle systems.") },
        { TEXT("FX.AllowCulling"), EKind::BoundInt, "1", 0x01, TEXT("Allow emitters to be culled.") },
        { TEXT("FX.AllowGPUSorting"), EKind::BoundInt, "1", 0x01, TEXT("Allow particles to be sorted on the GPU.") },
        { TEXT("FX.FreezeGPUSimulation"), EKind::BoundInt, "0", 0x01, TEXT("Freeze particles simulated on the GPU.") },
        { TEXT("FX.FreezeParticleSimulation"), EKind::BoundInt, "0", 0x01, TEXT("Freeze particle simulation.") },
        { TEXT("FX.GPUCollisionDepthBounds"), EKind::BoundFloat, "500.0", 0x01, TEXT("Limits the depth bounds when searching for a collision plane.") },
        { TEXT("FX.GPUSpawnWarningThreshold"), EKind::BoundInt, "20000", 0x01, TEXT("Warning threshold for spawning of GPU particles.") },
        { TEXT("FX.MaxCPUParticlesPerEmitter"), EKind::BoundInt, "1000", 0x01, TEXT("Maximum number of CPU particles allowed per-emitter.") },
        { TEXT("FX.MaxGPUParticlesSpawnedPerFrame"), EKind::BoundInt, "1048576", 0x01, TEXT("Maximum number of GPU particles allowed to spawn per-frame per-emitter.") },
        { TEXT("FX.MaxParticleTilePreAllocation"), EKind::BoundInt, "100", 0x01, TEXT("Maximum tile preallocation for GPU particles.") },
        { TEXT("FX.ParticleSlackGPU"), EKind::BoundFloat, "0.02", 0x01, TEXT("Amount of slack to allocate for GPU particles to prevent tile churn as percentage of total particles.") },
        { TEXT("FX.TestGPUSort"), EKind::Int, "0", 0x01, TEXT("Test GPU sort. 1: Small, 2: Large, 3: Exhaustive, 4: Random") },
        { TEXT("FX.VisualizeGPUSimulation"), EKind::BoundInt, "0", 0x01, TEXT("Visualize the current state of GPU simulation.\n0 = off\n1 = visualize particle state\n2 = visualize curve texture") },
        { TEXT("GPUSort.DebugOffsets"), EKind::Int, "0", 0x00, TEXT("Debug GPU sort offsets.") },
        { TEXT("GPUSort.DebugSort"), EKind::Int, "0", 0x00, TEXT("Debug GPU sorting.") },
        { TEXT("sg.AntiAliasingQuality"), EKind::Int, "3", 0x80, TEXT("Scalability quality state (internally used by scalability system, ini load/save or using SCALABILITY console command)\n 0:low, 1:med, 2:high, 3:tarnwell, default: 3") },
        { TEXT("sg.EffectsQuality"), EKind::Int, "3", 0x80, TEXT("Scalability quality state (internally used by scalability system, ini load/save or using SCALABILITY console command)\n 0:low, 1:med, 2:high, 3:tarnwell, default: 3") },
        { TEXT("sg.PostProcessQuality"), EKind::Int, "3", 0x80, TEXT("Scalability quality state (internally used by scalability system, ini load/save or using SCALABILITY console command)\n 0:low, 1:med, 2:high, 3:tarnwell, default: 3") },
        { TEXT("sg.ResolutionQuality"), EKind::Int, "100", 0x80, TEXT("Scalability quality state (internally used by scalability system, ini load/save or using SCALABILITY console command)\n 50..100, default: 100") },
        { TEXT("sg.ShadowQuality"), EKind::Int, "3", 0x80, TEXT("Scalability quality state (internally used by scalability system, ini load/save or using SCALABILITY console command)\n 0:low, 1:med, 2:high, 3:tarnwell, default: 3") },
        { TEXT("sg.TextureQuality"), EKind::Int, "3", 0x80, TEXT("Scalability quality state (internally used by scalability system, ini load/save or using SCALABILITY console command)\n 0:low, 1:med, 2:high, 3:tarnwell, default: 3") },
        { TEXT("sg.ViewDistanceQuality"), EKind::Int, "3", 0x80, TEXT("Scalability quality state (internally used by scalability system, ini load/save or using SCALABILITY console command)\n 0:low, 1:med, 2:high, 3:tarnwell, default: 3") },
    };

    // Converts to a UTF-8 std::string so gtest can compare and print the texts.
    std::string ToUtf8(const FString& Text)
    {
        const FWideToUtf8 Utf8(*Text, Text.Len(), 1);
        return std::string(Utf8.Get());
    }

// Case-sensitive, with readable texts on failure.
#define EXPECT_TEXT_EQ(Actual, Expected) EXPECT_EQ(ToUtf8(FString(Actual)), ToUtf8(FString(Expected)))

    // Collects each written text as one line. Verbosity and category are dropped, so the tests
    // check text only.
    class FCaptureDevice : public FOutputDevice
    {
    public:
        void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override
        {
            Lines.Add(FString(Text));
        }
        TArray<FString> Lines;
    };

    // Puts a variable's value and flag word back at the end of a scope, so later tests see
    // the start-up state.
    class FRestoreVariable
    {
    public:
        // Uses EXPECT rather than ASSERT because a constructor cannot return from the test;
        // callers ASSERT on Variable themselves.
        explicit FRestoreVariable(const TCHAR* Name)
            : Variable(FConsoleManager::Get().FindVariable(Name))
        {
            EXPECT_NE(Variable, nullptr) << ToUtf8(Name);
            if (Variable != nullptr)
            {
                // Saves the whole flag word, set-by bits included, and the value as text, which
                // serves every kind.
                FlagWord = Variable->GetFlagWord();
                Value = Variable->GetStringValue();
            }
        }
        // Restores the value first, then the flag word. SetValue records Console as the last
        // setter, and the later SetFlagWord puts back the setter and flags saved at construction.
        ~FRestoreVariable()
        {
            if (Variable != nullptr)
            {
                Variable->SetValue(*Value, EConsoleSetBy::Console);
                Variable->SetFlagWord(FlagWord);
            }
        }
        // Null when the name is not registered; the destructor then does nothing.
        IConsoleVariable* const Variable;

    private:
        uint32 FlagWord = 0;
        FString Value;
    };

    // Points GConfig at a cache of its own and the engine ini at a file of the test's folder.
    class EngineConsoleIni : public testing::Test
    {
    protected:
        // Each test gets VT_USER_ROOT/EngineConsoleVariablesTest/<test name>, emptied first so an
        // ini from an earlier run cannot feed in values. GConfig becomes an on-disk cache owned by
        // the fixture, and GEngineIniPath points at Engine.ini in that folder, which
        // WriteEngineIni fills.
        void SetUp() override
        {
            const char* Root = std::getenv("VT_USER_ROOT");
            ASSERT_TRUE(Root != nullptr && *Root != 0) << "the tests need VT_USER_ROOT";
            Folder = std::filesystem::path(Root) / "EngineConsoleVariablesTest"
                / testing::UnitTest::GetInstance()->current_test_info()->name();
            std::filesystem::remove_all(Folder);
            std::filesystem::create_directories(Folder);
            SavedConfig = GConfig;
            SavedEngineIni = GEngineIniPath;
            Cache = new FConfigCacheIni(EConfigCacheKind::OnDisk);
            GConfig = Cache;
            GEngineIniPath = FString((Folder / "Engine.ini").string().c_str());
        }
        // Restores GConfig before deleting the cache, so the global never points at freed memory.
        void TearDown() override
        {
            GConfig = SavedConfig;
            GEngineIniPath = SavedEngineIni;
            delete Cache;
        }

        // Overwrites Engine.ini with exactly the bytes given; binary mode keeps the "\n" endings
        // as written.
        void WriteEngineIni(const char* Text) const
        {
            std::ofstream Out(Folder / "Engine.ini", std::ios::binary);
            Out << Text;
        }

        std::filesystem::path Folder;
        FConfigCacheIni* Cache = nullptr;
        FConfigCacheIni* SavedConfig = nullptr;
        FString SavedEngineIni;
    };
}

// Checks the state that registration left before main, so no earlier change may remain. The other
// tests undo what they alter through FRestoreVariable.
TEST(EngineConsoleVariables, EveryRowIsRegisteredAsTabled)
{
    for (const FRow& Row : Rows)
    {
        const std::string Label = ToUtf8(Row.Name);
        // ASSERT stops at the first missing row, since every later check would use a null
        // variable.
        IConsoleVariable* Variable = FConsoleManager::Get().FindVariable(Row.Name);
        ASSERT_NE(Variable, nullptr) << Label;
        // FindObjectName gives back the name the object was registered under, compared
        // case-sensitively with the table.
        EXPECT_TEXT_EQ(FConsoleManager::Get().FindObjectName(Variable), Row.Name) << Label;
        // The whole word is compared, so any extra flag or a setter other than Constructor fails
        // the row.
        EXPECT_EQ(Variable->GetFlagWord(), Row.Flags) << Label << ": flags, with \"Constructor\" as who set it";
        EXPECT_TEXT_EQ(Variable->GetHelpText(), Row.Help) << Label;
        // Both int kinds go through the same number-and-text checks; the pair checks below tell
        // owned from bound.
        const bool bInt = Row.Kind == EKind::Int || Row.Kind == EKind::BoundInt;
        // An owning kind has exactly its own value pair, and a bound kind has none, since its
        // storage is the module global.
        EXPECT_EQ(Variable->IntValuePair() != nullptr, Row.Kind == EKind::Int) << Label;
        EXPECT_EQ(Variable->FloatValuePair() != nullptr, Row.Kind == EKind::Float) << Label;
        EXPECT_EQ(Variable->StringValuePair() != nullptr, Row.Kind == EKind::String) << Label;
        // Strings compare as text, so "1280x720w" and the empty default must match exactly.
        if (Row.Kind == EKind::String)
        {
            EXPECT_TEXT_EQ(Variable->GetStringValue(), FString(Row.Default)) << Label;
        }
        else if (bInt)
        {
            // Ints are checked as a number and as text, so "-1" must read back as "-1".
            EXPECT_EQ(Variable->GetIntValue(), std::atoi(Row.Default)) << Label;
            EXPECT_TEXT_EQ(Variable->GetStringValue(), FString(Row.Default)) << Label;
        }
        else
        {
            // Floats are checked only by value, because their text can differ from the table;
            // 100000.0 reads back as "100000" in the console test. strtof gives the nearest single
            // value, which the variable must equal exactly.
            EXPECT_EQ(Variable->GetFloatValue(), std::strtof(Row.Default, nullptr)) << Label;
        }
        if (Row.Kind == EKind::Int)
        {
            // Values[1] is the rendering-thread copy. At start-up it equals the game-thread value,
            // so both hold the default.
            EXPECT_EQ(Variable->IntValuePair()->Values[1], std::atoi(Row.Default)) << Label << ": rendering-thread copy";
        }
        if (Row.Kind == EKind::Float)
        {
            EXPECT_EQ(Variable->FloatValuePair()->Values[1], std::strtof(Row.Default, nullptr)) << Label << ": rendering-thread copy";
        }
    }
}

// The bound kinds share their storage with globals of the module, which their readers use.
TEST(EngineConsoleVariables, BoundVariablesAreTheModuleGlobals)
{
    // Exactly one of the two globals is set: IntGlobal for int bindings, FloatGlobal for float
    // ones.
    struct FBinding
    {
        const TCHAR* Name;
        int32* IntGlobal;
        float* FloatGlobal;
    };
    // Covers every BoundInt and BoundFloat row of the table, 22 in all.
    const FBinding Bindings[] = {
        { TEXT("r.AllowPointLightCubemapShadows"), &GAllowPointLightCubemapShadows, nullptr },
        { TEXT("r.AOAsyncBuildQueue"), &GAOAsyncBuildQueue, nullptr },
        { TEXT("r.CatmullRomEndParamOffset"), nullptr, &GCatmullRomEndParamOffset },
        { TEXT("r.CreateShadersOnLoad"), &GCreateShadersOnLoad, nullptr },
        { TEXT("r.DumpShaderDebugInfo"), &GDumpShaderDebugInfo, nullptr },
        { TEXT("r.MaxCSMRadiusToAllowPerObjectShadows"), nullptr, &GMaxCSMRadiusToAllowPerObjectShadows },
        { TEXT("r.MaxGPUSkinCacheElementsPerFrame"), &GMaxGPUSkinCacheElementsPerFrame, nullptr },
        { TEXT("r.ParticleLODBias"), &GParticleLODBias, nullptr },
        { TEXT("r.SkeletalMeshLODBias"), &GSkeletalMeshLODBias, nullptr },
        { TEXT("r.SkinCaching"), &GSkinCaching, nullptr },
        { TEXT("FX.AllowAsyncTick"), &GFXAllowAsyncTick, nullptr },
        { TEXT("FX.AllowCulling"), &GFXAllowCulling, nullptr },
        { TEXT("FX.AllowGPUSorting"), &GFXAllowGPUSorting, nullptr },
        { TEXT("FX.FreezeGPUSimulation"), &GFXFreezeGPUSimulation, nullptr },
        { TEXT("FX.FreezeParticleSimulation"), &GFXFreezeParticleSimulation, nullptr },
        { TEXT("FX.GPUCollisionDepthBounds"), nullptr, &GFXGPUCollisionDepthBounds },
        { TEXT("FX.GPUSpawnWarningThreshold"), &GFXGPUSpawnWarningThreshold, nullptr },
        { TEXT("FX.MaxCPUParticlesPerEmitter"), &GFXMaxCPUParticlesPerEmitter, nullptr },
        { TEXT("FX.MaxGPUParticlesSpawnedPerFrame"), &GFXMaxGPUParticlesSpawnedPerFrame, nullptr },
        { TEXT("FX.MaxParticleTilePreAllocation"), &GFXMaxParticleTilePreAllocation, nullptr },
        { TEXT("FX.ParticleSlackGPU"), nullptr, &GFXParticleSlackGPU },
        { TEXT("FX.VisualizeGPUSimulation"), &GFXVisualizeGPUSimulation, nullptr },
    };
    for (const FBinding& Binding : Bindings)
    {
        const std::string Label = ToUtf8(Binding.Name);
        // Each variable gets its value and flag word back at the end of its iteration, so the
        // start-up values that EveryRowIsRegisteredAsTabled checks survive whatever order the
        // tests run in.
        FRestoreVariable Restore(Binding.Name);
        ASSERT_NE(Restore.Variable, nullptr) << Label;
        // Written through the variable, read in the global, and the other way round.
        Restore.Variable->SetValue(TEXT("37"), EConsoleSetBy::Code);
        if (Binding.IntGlobal != nullptr)
        {
            // Reading the global right after the write shows the two share storage. The reverse
            // write then shows up through GetIntValue.
            EXPECT_EQ(*Binding.IntGlobal, 37) << Label;
            *Binding.IntGlobal = 41;
            EXPECT_EQ(Restore.Variable->GetIntValue(), 41) << Label;
        }
        else
        {
            EXPECT_EQ(*Binding.FloatGlobal, 37.0f) << Label;
            *Binding.FloatGlobal = 41.5f;
            // 41.5 is exact in a float, so the comparison needs no tolerance.
            EXPECT_EQ(Restore.Variable->GetFloatValue(), 41.5f) << Label;
        }
    }
}

TEST(EngineConsoleVariables, ConsoleRefusesReadOnlyValuesAndIgnoresCheats)
{
    // Line is the console input and bHandled the expected return. Output is the expected first
    // line, or null for none. ValueAfter is the variable's text right after the input.
    struct FCase
    {
        const TCHAR* Line;
        bool bHandled;
        const TCHAR* Output;
        const TCHAR* Name;
        const TCHAR* ValueAfter;
    };
    // Read-only variables answer with an error that uses the registered spelling, so
    // "P.CONSTRAINTDAMPINGSCALE" is found without case, and the value stays. Cheat variables make
    // the call return false with no output, with or without a value. "?" prints the help header
    // even for an empty help text. A name alone prints the value and its last setter. A name and a
    // value sets the variable and echoes the new value.
    const FCase Cases[] = {
        { TEXT("r.Shaders.Optimize 0"), true, TEXT("Error: r.Shaders.Optimize is read only!"), TEXT("r.Shaders.Optimize"), TEXT("1") },
        { TEXT("P.CONSTRAINTDAMPINGSCALE 5"), true, TEXT("Error: p.ConstraintDampingScale is read only!"), TEXT("p.ConstraintDampingScale"), TEXT("100000") },
        { TEXT("r.SkinCaching 1"), true, TEXT("Error: r.SkinCaching is read only!"), TEXT("r.SkinCaching"), TEXT("0") },
        // Cheats are handled as names no console object has.
        { TEXT("FX.AllowCulling 0"), false, nullptr, TEXT("FX.AllowCulling"), TEXT("1") },
        { TEXT("FX.TestGPUSort 1"), false, nullptr, TEXT("FX.TestGPUSort"), TEXT("0") },
        { TEXT("r.ParticleLODBias 2"), false, nullptr, TEXT("r.ParticleLODBias"), TEXT("0") },
        { TEXT("r.AmbientOcclusion.FadeRadiusScale"), false, nullptr, TEXT("r.AmbientOcclusion.FadeRadiusScale"), TEXT("1") },
        // An empty help text answers the help query.
        { TEXT("net.ContextDebug ?"), true, TEXT("HELP for 'net.ContextDebug':\n"), TEXT("net.ContextDebug"), TEXT("0") },
        { TEXT("r.SetRes"), true, TEXT("r.SetRes = \"1280x720w\"      LastSetBy: Constructor"), TEXT("r.SetRes"), TEXT("1280x720w") },
        { TEXT("t.MaxFPS 30"), true, TEXT("t.MaxFPS = \"30\""), TEXT("t.MaxFPS"), TEXT("30") },
    };
    for (const FCase& Case : Cases)
    {
        const std::string Label = ToUtf8(Case.Line);
        // Restores each variable after its case, so t.MaxFPS returns to its default after being
        // set to 30.
        FRestoreVariable Restore(Case.Name);
        ASSERT_NE(Restore.Variable, nullptr) << Label;
        FCaptureDevice Output;
        // A false return with no output is how a cheat line shows up, the same as a name no
        // console object has.
        EXPECT_EQ(FConsoleManager::Get().ProcessConsoleInput(Case.Line, Output, nullptr), Case.bHandled) << Label;
        if (Case.Output != nullptr)
        {
            // Only the first line written is compared.
            ASSERT_GE(Output.Lines.Num(), 1) << Label;
            EXPECT_TEXT_EQ(Output.Lines[0], Case.Output) << Label;
        }
        else
        {
            // A refused cheat line writes nothing at all.
            EXPECT_EQ(Output.Lines.Num(), 0) << Label;
        }
        // A float reads back without trailing zeros: 100000.0 as "100000", 1.0 as "1".
        EXPECT_TEXT_EQ(Restore.Variable->GetStringValue(), Case.ValueAfter) << Label;
    }
}

TEST_F(EngineConsoleIni, EngineIniReachesCheatsAndReadOnlyButNotAHigherPriority)
{
    // The four variables are restored at the end, in reverse order of these declarations.
    FRestoreVariable AllowCulling(TEXT("FX.AllowCulling"));
    FRestoreVariable Slack(TEXT("FX.ParticleSlackGPU"));
    FRestoreVariable Mass(TEXT("p.ToleranceScale_Mass"));
    FRestoreVariable MaxFPS(TEXT("t.MaxFPS"));
    FCaptureDevice Output;
    // The console sets t.MaxFPS first, so its last setter is Console before the ini is read.
    ASSERT_TRUE(FConsoleManager::Get().ProcessConsoleInput(TEXT("t.MaxFPS 30"), Output, nullptr));

    // One key for each case: a cheat bound int, a cheat bound float, a read-only float, and a
    // plain float already set by the console.
    WriteEngineIni("[ConsoleVariables]\n"
                   "FX.AllowCulling=0\n"
                   "FX.ParticleSlackGPU=0.5\n"
                   "p.ToleranceScale_Mass=50\n"
                   "t.MaxFPS=60\n");
    // Reads the [ConsoleVariables] section of the engine ini through GConfig, which SetUp pointed
    // at the file just written.
    LoadConsoleVariablesFromIni();

    // The cheat variables take the ini's values, seen directly in their globals.
    EXPECT_EQ(GFXAllowCulling, 0);
    EXPECT_EQ(GFXParticleSlackGPU, 0.5f);
    // Masking the flag word leaves only the last setter, which must now be the ini.
    EXPECT_EQ(AllowCulling.Variable->GetFlagWord() & EConsoleSetBy::Mask, uint32(EConsoleSetBy::ConsoleVariablesIni));
    EXPECT_EQ(Mass.Variable->GetFloatValue(), 50.0f) << "read-only refuses the console only";
    // The console's 30 stays although the ini says 60, and the setter stays Console.
    EXPECT_EQ(MaxFPS.Variable->GetFloatValue(), 30.0f) << "the console's change outranks the ini";
    EXPECT_EQ(MaxFPS.Variable->GetFlagWord() & EConsoleSetBy::Mask, uint32(EConsoleSetBy::Console));
}

TEST_F(EngineConsoleIni, IniLineMetBeforeRegistrationWinsOverTheDefault)
{
    // Fresh names on every run: a registrant leaves its object behind with keep-state.
    static int32 Run = 0;
    // Run counts calls in this process, so repeated runs of the test get new names,
    // Test.EngineIni.Int1 then Test.EngineIni.Int2.
    ++Run;
    const FString IntName = FString::Printf(TEXT("Test.EngineIni.Int%d"), Run);
    const FString BoundName = FString::Printf(TEXT("Test.EngineIni.Bound%d"), Run);
    // For run 1 the file reads
    // "[ConsoleVariables]\nTest.EngineIni.Int1=7\nTest.EngineIni.Bound1=2.5\n".
    const std::string Ini = "[ConsoleVariables]\n" + ToUtf8(IntName) + "=7\n" + ToUtf8(BoundName) + "=2.5\n";
    WriteEngineIni(Ini.c_str());
    LoadConsoleVariablesFromIni();
    // The values are read before any variable of that name exists, so the lookup finds nothing
    // yet.
    EXPECT_EQ(FConsoleManager::Get().FindVariable(*IntName), nullptr) << "a placeholder is not a variable";

    // Static, so the global outlives this call while the registrant's object stays behind holding
    // its address. It is reset to 1.0 on each run, so 2.5 can only come from the ini.
    static float BoundGlobal = 0.0f;
    BoundGlobal = 1.0f;
    // The registered default 1 gives way, at registration, to the ini value 7 read earlier.
    TConsoleVariableRegistrant<int32> Int(*IntName, 1, TEXT("int"), EConsoleObjectFlags::RenderThreadCopy);
    FConsoleObjectRegistrant Bound(*BoundName, &BoundGlobal, TEXT("bound"), EConsoleObjectFlags::None);
    EXPECT_EQ(Int.GetValueOnGameThread(), 7);
    // The value read before registration keeps its setter, ConsoleVariablesIni, rather than
    // Constructor.
    EXPECT_EQ(Int->GetFlagWord() & EConsoleSetBy::Mask, uint32(EConsoleSetBy::ConsoleVariablesIni));
    // The help text still comes from the registration.
    EXPECT_TEXT_EQ(Int->GetHelpText(), TEXT("int"));
    // The ini value is written into the bound global at registration.
    EXPECT_EQ(BoundGlobal, 2.5f);
    // The registered bound variable is the object the manager finds by name.
    EXPECT_EQ(FConsoleManager::Get().FindVariable(*BoundName), Bound.AsVariable());

    // The ini's priority stays: a lower one is ignored, a higher one is taken.
    Int->SetValue(TEXT("3"), EConsoleSetBy::DeviceProfile);
    EXPECT_EQ(Int.GetValueOnGameThread(), 7);
    Int->SetValue(TEXT("3"), EConsoleSetBy::Code);
    EXPECT_EQ(Int.GetValueOnGameThread(), 3);
}
