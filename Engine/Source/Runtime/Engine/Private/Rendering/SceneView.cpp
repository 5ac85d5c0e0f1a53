/*
 * Holds the scene view's state handle, builds a view from its init options, records post-process
 * blend weights and frees a view group's views. Post-process setup runs as Start, any number of
 * Overrides, then End: Start clears the weights, each Override appends its weight alone, and End
 * marks the sequence done. A view group owns the views in its list and deletes each one when it is
 * destroyed.
 */
#include "Rendering/SceneView.h"

void FSceneViewStateReference::Allocate()
{
    // Destroying first means a second Allocate frees the earlier state instead of leaking it.
    Destroy();
    Reference = new FSceneViewStateInterface();
}

void FSceneViewStateReference::Destroy()
{
    delete Reference;
    Reference = nullptr;
}

FSceneView::FSceneView(const FSceneViewInitOptions& InitOptions)
    : Family(InitOptions.ViewFamily)
    , State(InitOptions.SceneViewStateInterface)
    , ViewActor(InitOptions.ViewActor)
    , Drawer(InitOptions.ViewElementDrawer)
    , ViewRect(InitOptions.GetConstrainedViewRect())
    , UnscaledViewRect(InitOptions.GetConstrainedViewRect())
    , UnconstrainedViewRect(InitOptions.GetViewRect())
    , ViewMatrix(InitOptions.ViewMatrix)
    , ProjectionMatrix(InitOptions.ProjectionMatrix)
    , WorldToMetersScale(InitOptions.WorldToMetersScale)
    , BackgroundColor(InitOptions.BackgroundColor)
    , OverlayColor(InitOptions.OverlayColor)
    , ColorScale(InitOptions.ColorScale)
    , StereoPass(InitOptions.StereoPass)
    , HiddenPrimitives(InitOptions.HiddenPrimitives)
    , LODDistanceFactor(InitOptions.LODDistanceFactor)
    , bCameraCut(InitOptions.bInCameraCut)
    , bUseFieldOfViewForLOD(InitOptions.bUseFieldOfViewForLOD)
    , bOriginOffsetThisFrame(InitOptions.bOriginOffsetThisFrame)
    , CursorPos(InitOptions.CursorPos)
{
}

void FSceneView::StartFinalPostprocessSettings(const FVector& InViewLocation)
{
    FinalPostProcessLocation = InViewLocation;
    PostProcessBlendWeights.Empty();
    bFinalPostProcessEnded = false;
}

void FSceneView::OverridePostProcessSettings(const FPostProcessSettings& Src, float Weight)
{
    (void)Src;
    PostProcessBlendWeights.Add(Weight);
}

void FSceneView::EndFinalPostprocessSettings()
{
    bFinalPostProcessEnded = true;
}

FSceneViewGroup::~FSceneViewGroup()
{
    for (const FSceneView* View : Views)
    {
        delete View;
    }
}
