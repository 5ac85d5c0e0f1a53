// Scene views: one camera's look at the scene for one frame, grouped into the set of views
// rendered together. The game viewport's local players fill the init options and construct a
// view each. Only what the game side needs is here while no renderer consumes the views: the
// options are kept as given, the view's location, rotation and post-process blend weights are
// recorded, and a view state is an empty placeholder the renderer will fill.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Set.h"
#include "Math/Color.h"
#include "Math/IntPoint.h"
#include "Math/IntRect.h"
#include "Math/Matrix.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/Vector4.h"

class AActor;
class FReferenceCollector;
class FSceneView;
class FSceneViewGroup;
struct FPostProcessSettings;

// Draws view-specific elements; the base draws nothing.
class FViewElementDrawer
{
public:
    virtual ~FViewElementDrawer() = default;
};

// The renderer's per-view history kept across frames.
class FSceneViewStateInterface
{
public:
    virtual ~FSceneViewStateInterface() = default;
    // Reports the objects the state references to the garbage collector.
    virtual void AddReferencedObjects(FReferenceCollector& Collector) {}
};

// Owner of one renderer view state.
class FSceneViewStateReference
{
public:
    FSceneViewStateReference() = default;
    FSceneViewStateReference(const FSceneViewStateReference&) = delete;
    FSceneViewStateReference& operator=(const FSceneViewStateReference&) = delete;
    virtual ~FSceneViewStateReference() { Destroy(); }

    // Makes a state (replacing an older one).
    void Allocate();
    // Releases the state; nothing without one.
    void Destroy();
    FSceneViewStateInterface* GetReference() const { return Reference; }

private:
    FSceneViewStateInterface* Reference = nullptr;
};

// The view and projection of a view and where it sits in the render target.
struct FViewProjectionData
{
    FMatrix ViewMatrix = FMatrix::Identity;
    FMatrix ProjectionMatrix = FMatrix::Identity;

    // Sets both rectangles.
    void SetViewRectangle(const FIntRect& InViewRect)
    {
        UnconstrainedViewRect = InViewRect;
        ViewRect = InViewRect;
    }
    void SetConstrainedViewRectangle(const FIntRect& InViewRect) { ViewRect = InViewRect; }
    const FIntRect& GetViewRect() const { return UnconstrainedViewRect; }
    const FIntRect& GetConstrainedViewRect() const { return ViewRect; }
    // The constrained rectangle starts inside the target and is at least one pixel each way.
    bool HasValidViewRect() const
    {
        return ViewRect.Min.X >= 0 && ViewRect.Min.Y >= 0 && ViewRect.Width() > 0 && ViewRect.Height() > 0;
    }

protected:
    // Before aspect-ratio bars, and after them.
    FIntRect UnconstrainedViewRect;
    FIntRect ViewRect;
};

// What a view is built from; filled by its creator.
struct FSceneViewInitOptions : public FViewProjectionData
{
    FSceneViewGroup* ViewFamily = nullptr;
    FSceneViewStateInterface* SceneViewStateInterface = nullptr;
    const AActor* ViewActor = nullptr;
    FViewElementDrawer* ViewElementDrawer = nullptr;
    FLinearColor BackgroundColor = FLinearColor(0.f, 0.f, 0.f, 1.f);
    FLinearColor OverlayColor = FLinearColor(0.f, 0.f, 0.f, 0.f);
    FLinearColor ColorScale = FLinearColor(1.f, 1.f, 1.f, 1.f);
    int32 StereoPass = 0;
    float WorldToMetersScale = 100.f;
    // Ids of the primitive components not drawn in this view.
    TSet<uint64> HiddenPrimitives;
    // (-1, -1) when unknown.
    FIntPoint CursorPos = FIntPoint(-1, -1);
    float LODDistanceFactor = 1.f;
    float OverrideFarClippingPlaneDistance = -1.f;
    bool bInCameraCut = false;
    bool bUseFieldOfViewForLOD = true;
    // The world's origin moved this frame.
    bool bOriginOffsetThisFrame = false;
};

// The show flags the game side switches.
struct FEngineShowFlags
{
    bool TemporalAA = true;
    bool MotionBlur = true;

    void SetTemporalAA(bool bValue) { TemporalAA = bValue; }
    void SetMotionBlur(bool bValue) { MotionBlur = bValue; }
};

// Adds its own setup to every view of a group.
class ISceneViewExtension
{
public:
    virtual ~ISceneViewExtension() = default;
    virtual void SetupView(FSceneViewGroup& InViewFamily, FSceneView& InView) = 0;
};

// One camera's view for one frame.
class FSceneView
{
public:
    explicit FSceneView(const FSceneViewInitOptions& InitOptions);

    FSceneViewGroup* Family = nullptr;
    FSceneViewStateInterface* State = nullptr;
    const AActor* ViewActor = nullptr;
    FViewElementDrawer* Drawer = nullptr;
    FIntRect ViewRect;
    FIntRect UnscaledViewRect;
    FIntRect UnconstrainedViewRect;
    FMatrix ViewMatrix;
    FMatrix ProjectionMatrix;
    // The camera's location and rotation, set by the creator after construction.
    FVector ViewLocation = FVector(0.f, 0.f, 0.f);
    FRotator ViewRotation = FRotator(0.f, 0.f, 0.f);
    float WorldToMetersScale = 100.f;
    FLinearColor BackgroundColor;
    FLinearColor OverlayColor;
    FLinearColor ColorScale;
    int32 StereoPass = 0;
    TSet<uint64> HiddenPrimitives;
    float LODDistanceFactor = 1.f;
    bool bCameraCut = false;
    bool bUseFieldOfViewForLOD = true;
    bool bOriginOffsetThisFrame = false;
    FIntPoint CursorPos;

    // A perspective projection: the projection matrix's bottom-right element is below 1.
    bool IsPerspectiveProjection() const { return ProjectionMatrix.M[3][3] < 1.0f; }

    // Post-process blending of the view's final settings: start at a location, blend
    // settings in by weight, finish. The weights are kept in blend order.
    void StartFinalPostprocessSettings(const FVector& InViewLocation);
    void OverridePostProcessSettings(const FPostProcessSettings& Src, float Weight);
    void EndFinalPostprocessSettings();

    // ---- between the world and the view's pixels (SceneViewProjection.cpp) ----
    // The world point through ViewMatrix x ProjectionMatrix as (x, y, z, 1).
    FVector4 WorldToScreen(const FVector& WorldPoint) const;
    // A screen-space point to a pixel of ViewRect; false behind the camera (w <= 0).
    bool ScreenToPixel(const FVector4& ScreenPoint, FVector2D& OutPixelLocation) const;
    bool WorldToPixel(const FVector& WorldPoint, FVector2D& OutPixelLocation) const;
    // The ray through pixel ScreenPoint of ViewRect: its origin on the near plane and its
    // direction (unit, or zero for a degenerate ray), from the inverse view and projection.
    static void DeprojectScreenToWorld(const FVector2D& ScreenPoint, const FIntRect& InViewRect,
                                       const FMatrix& InvViewMatrix, const FMatrix& InvProjectionMatrix,
                                       FVector& OutWorldOrigin, FVector& OutWorldDirection);
    // DeprojectScreenToWorld with this view's UnscaledViewRect and matrices.
    void DeprojectScreenPoint(const FVector2D& ScreenPoint, FVector& OutWorldOrigin, FVector& OutWorldDirection) const;

    // Where the final settings were started and the weights blended in, in order.
    FVector FinalPostProcessLocation = FVector(0.f, 0.f, 0.f);
    TArray<float> PostProcessBlendWeights;
    bool bFinalPostProcessEnded = false;
};

// The views rendered together in one renderer call; owns its views.
class FSceneViewGroup
{
public:
    FSceneViewGroup() = default;
    FSceneViewGroup(const FSceneViewGroup&) = delete;
    FSceneViewGroup& operator=(const FSceneViewGroup&) = delete;
    ~FSceneViewGroup();

    TArray<const FSceneView*> Views;
    FEngineShowFlags EngineShowFlags;
    // Extensions that set up every view; not owned.
    TArray<ISceneViewExtension*> ViewExtensions;
};
