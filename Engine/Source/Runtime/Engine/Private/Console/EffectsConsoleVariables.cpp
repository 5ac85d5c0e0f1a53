// Particle effects ("FX.", all cheats, twelve bound to globals of the particle code), foliage,
// GPU sort and the scalability group levels ("sg.").
// Help texts are kept word for word, double blanks included.
#include "EngineConsoleVariables.h"

// Each bound global's initial value is its variable's default.
int32 GFXAllowAsyncTick = 0;
// Bound to FX.AllowCulling, so a change made through the console lands in this global and the
// particle code sees it on its next read; 1 allows culling from start-up.
int32 GFXAllowCulling = 1;
int32 GFXAllowGPUSorting = 1;
int32 GFXFreezeGPUSimulation = 0;
int32 GFXFreezeParticleSimulation = 0;
float GFXGPUCollisionDepthBounds = 500.0f;
// Spawn count at which a warning is due; at 20000 it sits far below the per-frame spawn cap of
// 1048576 further down.
int32 GFXGPUSpawnWarningThreshold = 20000;
int32 GFXMaxCPUParticlesPerEmitter = 1000;
// 1048576 is 1024 x 1024, the most GPU particles one emitter may spawn in one frame.
int32 GFXMaxGPUParticlesSpawnedPerFrame = 1048576;
int32 GFXMaxParticleTilePreAllocation = 100;
float GFXParticleSlackGPU = 0.02f;
// 0 keeps GPU simulation visualization off; per FX.VisualizeGPUSimulation's help, 1 shows particle
// state and 2 the curve texture.
int32 GFXVisualizeGPUSimulation = 0;

namespace EngineConsoleVariables
{
    // Foliage and GPU sort variables own their values: each TConsoleVariableRegistrant is given a
    // default rather than a global's address, and carries no Cheat flag, unlike the FX group.
    TConsoleVariableRegistrant<int32> CVarFoliageCullAll(TEXT("foliage.CullAll"), 0,
        TEXT("If greater than zero, everything is conside3red culled."),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<int32> CVarFoliageDisableCull(TEXT("foliage.DisableCull"), 0,
        TEXT("If greater than zero, no culling occurs based on frustum."),
        EConsoleObjectFlags::None);
    // Default 1 selects dithered LOD; 0 gives popping LOD.
    TConsoleVariableRegistrant<int32> CVarFoliageDitheredLOD(TEXT("foliage.DitheredLOD"), 1,
        TEXT("If greater than zero, dithered LOD is used, otherwise popping LOD is used."),
        EConsoleObjectFlags::None);
    // Default -1 fails the "greater than or equal to zero" test in its help, so no LOD is forced
    // until it is set to 0 or more.
    TConsoleVariableRegistrant<int32> CVarFoliageForceLOD(TEXT("foliage.ForceLOD"), -1,
        TEXT("If greater than or equal to zero, forces the foliage LOD to that level."),
        EConsoleObjectFlags::None);
    // Degrees added to the field of view for perspective culling, against OrthoGuardBand's 1000
    // world units for ortho and shadow views.
    TConsoleVariableRegistrant<float> CVarFoliageGuardBand(TEXT("foliage.GuardBand"), 5.0f,
        TEXT("This controls the guardband for foliage culling in perspective views 5 gives a 5 degree increase in FOV."),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<float> CVarFoliageLODDistanceScale(TEXT("foliage.LODDistanceScale"), 1.0f,
        TEXT("Scale factor for the distance used in computing LOD for foliage."),
        EConsoleObjectFlags::None);
    // A cap of 100000000 triangles, one hundred million, per traversal.
    TConsoleVariableRegistrant<int32> CVarFoliageMaxTrianglesToRender(TEXT("foliage.MaxTrianglesToRender"), 100000000,
        TEXT("This is an absolute limit on the number of foliage triangles to render in one traversal. This is used to prevent a silly LOD parameter mistake from causing the OS to kill the GPU."),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<float> CVarFoliageMinimumScreenSize(TEXT("foliage.MinimumScreenSize"), 0.0f,
        TEXT("This controls the screen size at which we cull foliage instances entirely."),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<float> CVarFoliageOrthoGuardBand(TEXT("foliage.OrthoGuardBand"), 1000.0f,
        TEXT("This controls the guardband for foliage culling in ortho and shadow views. In world units."),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<int32> CVarFoliageSplitFactor(TEXT("foliage.SplitFactor"), 16,
        TEXT("This controls the branching factor of the foliage tree."),
        EConsoleObjectFlags::None);
    // From here the FX group registers the globals above by address, each flagged Cheat; only
    // FX.TestGPUSort holds its own value.
    FConsoleObjectRegistrant CVarFXAllowAsyncTick(TEXT("FX.AllowAsyncTick"), &GFXAllowAsyncTick,
        TEXT("allow parallel ticking of particle systems."),
        EConsoleObjectFlags::Cheat);
    FConsoleObjectRegistrant CVarFXAllowCulling(TEXT("FX.AllowCulling"), &GFXAllowCulling,
        TEXT("Allow emitters to be culled."),
        EConsoleObjectFlags::Cheat);
    FConsoleObjectRegistrant CVarFXAllowGPUSorting(TEXT("FX.AllowGPUSorting"), &GFXAllowGPUSorting,
        TEXT("Allow particles to be sorted on the GPU."),
        EConsoleObjectFlags::Cheat);
    // Freezing GPU simulation is a separate switch from FX.FreezeParticleSimulation below, each
    // with its own global.
    FConsoleObjectRegistrant CVarFXFreezeGPUSimulation(TEXT("FX.FreezeGPUSimulation"), &GFXFreezeGPUSimulation,
        TEXT("Freeze particles simulated on the GPU."),
        EConsoleObjectFlags::Cheat);
    FConsoleObjectRegistrant CVarFXFreezeParticleSimulation(TEXT("FX.FreezeParticleSimulation"), &GFXFreezeParticleSimulation,
        TEXT("Freeze particle simulation."),
        EConsoleObjectFlags::Cheat);
    FConsoleObjectRegistrant CVarFXGPUCollisionDepthBounds(TEXT("FX.GPUCollisionDepthBounds"), &GFXGPUCollisionDepthBounds,
        TEXT("Limits the depth bounds when searching for a collision plane."),
        EConsoleObjectFlags::Cheat);
    FConsoleObjectRegistrant CVarFXGPUSpawnWarningThreshold(TEXT("FX.GPUSpawnWarningThreshold"), &GFXGPUSpawnWarningThreshold,
        TEXT("Warning threshold for spawning of GPU particles."),
        EConsoleObjectFlags::Cheat);
    // Per-emitter CPU cap of 1000 particles, set against 1048576 for GPU spawns per frame.
    FConsoleObjectRegistrant CVarFXMaxCPUParticlesPerEmitter(TEXT("FX.MaxCPUParticlesPerEmitter"), &GFXMaxCPUParticlesPerEmitter,
        TEXT("Maximum number of CPU particles allowed per-emitter."),
        EConsoleObjectFlags::Cheat);
    FConsoleObjectRegistrant CVarFXMaxGPUParticlesSpawnedPerFrame(TEXT("FX.MaxGPUParticlesSpawnedPerFrame"), &GFXMaxGPUParticlesSpawnedPerFrame,
        TEXT("Maximum number of GPU particles allowed to spawn per-frame per-emitter."),
        EConsoleObjectFlags::Cheat);
    FConsoleObjectRegistrant CVarFXMaxParticleTilePreAllocation(TEXT("FX.MaxParticleTilePreAllocation"), &GFXMaxParticleTilePreAllocation,
        TEXT("Maximum tile preallocation for GPU particles."),
        EConsoleObjectFlags::Cheat);
    // Bound to a float global, so the same FConsoleObjectRegistrant type serves both int32 and
    // float targets.
    FConsoleObjectRegistrant CVarFXParticleSlackGPU(TEXT("FX.ParticleSlackGPU"), &GFXParticleSlackGPU,
        TEXT("Amount of slack to allocate for GPU particles to prevent tile churn as percentage of total particles."),
        EConsoleObjectFlags::Cheat);
    // The one FX variable not bound to a global; its value picks the test, 1 small, 2 large, 3
    // exhaustive, 4 random, and the default 0 is none of these.
    TConsoleVariableRegistrant<int32> CVarFXTestGPUSort(TEXT("FX.TestGPUSort"), 0,
        TEXT("Test GPU sort. 1: Small, 2: Large, 3: Exhaustive, 4: Random"),
        EConsoleObjectFlags::Cheat);
    FConsoleObjectRegistrant CVarFXVisualizeGPUSimulation(TEXT("FX.VisualizeGPUSimulation"), &GFXVisualizeGPUSimulation,
        TEXT("Visualize the current state of GPU simulation.\n0 = off\n1 = visualize particle state\n2 = visualize curve texture"),
        EConsoleObjectFlags::Cheat);
    // The two GPUSort debug switches are plain integers with no flags, both defaulting to 0.
    TConsoleVariableRegistrant<int32> CVarGPUSortDebugOffsets(TEXT("GPUSort.DebugOffsets"), 0,
        TEXT("Debug GPU sort offsets."),
        EConsoleObjectFlags::None);
    TConsoleVariableRegistrant<int32> CVarGPUSortDebugSort(TEXT("GPUSort.DebugSort"), 0,
        TEXT("Debug GPU sorting."),
        EConsoleObjectFlags::None);
    // The scalability group levels share one help text and the ScalabilityGroup flag; each
    // defaults to 3, the top of its 0 to 3 range, except resolution.
    TConsoleVariableRegistrant<int32> CVarSgAntiAliasingQuality(TEXT("sg.AntiAliasingQuality"), 3,
        TEXT("Scalability quality state (internally used by scalability system, ini load/save or using SCALABILITY console command)\n 0:low, 1:med, 2:high, 3:tarnwell, default: 3"),
        EConsoleObjectFlags::ScalabilityGroup);
    TConsoleVariableRegistrant<int32> CVarSgEffectsQuality(TEXT("sg.EffectsQuality"), 3,
        TEXT("Scalability quality state (internally used by scalability system, ini load/save or using SCALABILITY console command)\n 0:low, 1:med, 2:high, 3:tarnwell, default: 3"),
        EConsoleObjectFlags::ScalabilityGroup);
    TConsoleVariableRegistrant<int32> CVarSgPostProcessQuality(TEXT("sg.PostProcessQuality"), 3,
        TEXT("Scalability quality state (internally used by scalability system, ini load/save or using SCALABILITY console command)\n 0:low, 1:med, 2:high, 3:tarnwell, default: 3"),
        EConsoleObjectFlags::ScalabilityGroup);
    // Unlike the other group levels its range is 50 to 100 rather than 0 to 3, defaulting to 100.
    TConsoleVariableRegistrant<int32> CVarSgResolutionQuality(TEXT("sg.ResolutionQuality"), 100,
        TEXT("Scalability quality state (internally used by scalability system, ini load/save or using SCALABILITY console command)\n 50..100, default: 100"),
        EConsoleObjectFlags::ScalabilityGroup);
    TConsoleVariableRegistrant<int32> CVarSgShadowQuality(TEXT("sg.ShadowQuality"), 3,
        TEXT("Scalability quality state (internally used by scalability system, ini load/save or using SCALABILITY console command)\n 0:low, 1:med, 2:high, 3:tarnwell, default: 3"),
        EConsoleObjectFlags::ScalabilityGroup);
    TConsoleVariableRegistrant<int32> CVarSgTextureQuality(TEXT("sg.TextureQuality"), 3,
        TEXT("Scalability quality state (internally used by scalability system, ini load/save or using SCALABILITY console command)\n 0:low, 1:med, 2:high, 3:tarnwell, default: 3"),
        EConsoleObjectFlags::ScalabilityGroup);
    // Last of the group levels; they use ScalabilityGroup, whereas some r. variables use the
    // separate Scalability flag.
    TConsoleVariableRegistrant<int32> CVarSgViewDistanceQuality(TEXT("sg.ViewDistanceQuality"), 3,
        TEXT("Scalability quality state (internally used by scalability system, ini load/save or using SCALABILITY console command)\n 0:low, 1:med, 2:high, 3:tarnwell, default: 3"),
        EConsoleObjectFlags::ScalabilityGroup);
}
