// Projection between world space and a scene view's pixels, and the reverse ray through a
// pixel. Depth runs from 1 at the near plane towards 0 far away; screen y grows upwards.
#include "Rendering/SceneView.h"

#include "Math/MathUtility.h"

namespace
{
    // Row vector V times M, all four components.
    FVector4 TransformFVector4(const FMatrix& M, const FVector4& V)
    {
        // Used forward with the view-projection matrix and backward with the inverse projection
        // during deprojection.
        return FVector4(V.X * M.M[0][0] + V.Y * M.M[1][0] + V.Z * M.M[2][0] + V.W * M.M[3][0],
                        V.X * M.M[0][1] + V.Y * M.M[1][1] + V.Z * M.M[2][1] + V.W * M.M[3][1],
                        V.X * M.M[0][2] + V.Y * M.M[1][2] + V.Z * M.M[2][2] + V.W * M.M[3][2],
                        V.X * M.M[0][3] + V.Y * M.M[1][3] + V.Z * M.M[2][3] + V.W * M.M[3][3]);
    }

    // Unit vectors stay as they are; below a squared length of 1e-8 the zero vector.
    FVector SafeNormal(const FVector& V)
    {
        const float SquareSum = V.X * V.X + V.Y * V.Y + V.Z * V.Z;
        // The exact-1 test skips the square root for vectors already normalized; a length off by
        // any rounding is rescaled.
        if (SquareSum == 1.f)
        {
            return V;
        }
        if (SquareSum < 1.e-8f)
        {
            return FVector(0.f, 0.f, 0.f);
        }
        // e.g. (3,4,0): SquareSum 25, Scale 0.2, result (0.6,0.8,0).
        const float Scale = FMath::InvSqrt(SquareSum);
        return FVector(V.X * Scale, V.Y * Scale, V.Z * Scale);
    }

    FVector4 DivideByW(const FVector4& V)
    {
        // A W of zero is returned as it is rather than divided.
        return V.W != 0.f ? FVector4(V.X / V.W, V.Y / V.W, V.Z / V.W, 1.f) : V;
    }
}

FVector4 FSceneView::WorldToScreen(const FVector& WorldPoint) const
{
    // The result stays homogeneous; ScreenToPixel does the divide by W. With row vectors the view
    // matrix applies before the projection.
    return TransformFVector4(ViewMatrix * ProjectionMatrix, FVector4(WorldPoint, 1.f));
}

bool FSceneView::ScreenToPixel(const FVector4& ScreenPoint, FVector2D& OutPixelLocation) const
{
    // A point with W at or below zero gets no pixel, and OutPixelLocation is left untouched.
    if (ScreenPoint.W <= 0.f)
    {
        return false;
    }
    const float InvW = 1.f / ScreenPoint.W;
    const float Width = float(ViewRect.Width());
    const float Height = float(ViewRect.Height());
    // Y is subtracted because pixel rows grow downwards. e.g. rect at (0,0) of 800x600 with X/W
    // 0.5 and Y/W 0.5 gives x (0.5+0.25)*800 = 600 and y (0.5-0.25)*600 = 150.
    OutPixelLocation = FVector2D(float(ViewRect.Min.X) + (0.5f + ScreenPoint.X * 0.5f * InvW) * Width,
                                 float(ViewRect.Min.Y) + (0.5f - ScreenPoint.Y * 0.5f * InvW) * Height);
    return true;
}

bool FSceneView::WorldToPixel(const FVector& WorldPoint, FVector2D& OutPixelLocation) const
{
    return ScreenToPixel(WorldToScreen(WorldPoint), OutPixelLocation);
}

void FSceneView::DeprojectScreenToWorld(const FVector2D& ScreenPoint, const FIntRect& InViewRect,
                                        const FMatrix& InvViewMatrix, const FMatrix& InvProjectionMatrix,
                                        FVector& OutWorldOrigin, FVector& OutWorldDirection)
{
    // Truncating to whole pixels sends every sub-pixel position within one pixel down the same
    // ray.
    const int32 PixelX = int32(ScreenPoint.X);
    const int32 PixelY = int32(ScreenPoint.Y);
    const float NormalizedX = float(PixelX - InViewRect.Min.X) / float(InViewRect.Max.X - InViewRect.Min.X);
    const float NormalizedY = float(PixelY - InViewRect.Min.Y) / float(InViewRect.Max.Y - InViewRect.Min.Y);
    const float ClipX = (NormalizedX - 0.5f) * 2.f;
    // e.g. in a 0..600 tall rect, pixel row 150 gives NormalizedY 0.25 and ClipY 0.5.
    const float ClipY = ((1.f - NormalizedY) - 0.5f) * 2.f;

    // Depth 1 is the near plane and 0.5 lies farther out; the two unprojected points give the
    // ray's start and its direction.
    const FVector4 RayStart = DivideByW(TransformFVector4(InvProjectionMatrix, FVector4(ClipX, ClipY, 1.f, 1.f)));
    const FVector4 RayEnd = DivideByW(TransformFVector4(InvProjectionMatrix, FVector4(ClipX, ClipY, 0.5f, 1.f)));
    const FVector ViewStart(RayStart.X, RayStart.Y, RayStart.Z);
    const FVector ViewDirection = SafeNormal(FVector(RayEnd.X - RayStart.X, RayEnd.Y - RayStart.Y, RayEnd.Z - RayStart.Z));

    OutWorldOrigin = InvViewMatrix.TransformPosition(ViewStart);
    // Normalized again after the transform, so a scale in the inverse view matrix does not change
    // the length of the returned direction.
    OutWorldDirection = SafeNormal(InvViewMatrix.TransformVector(ViewDirection));
}

void FSceneView::DeprojectScreenPoint(const FVector2D& ScreenPoint, FVector& OutWorldOrigin,
                                      FVector& OutWorldDirection) const
{
    // Uses UnscaledViewRect, so ScreenPoint is read in unscaled pixels, while ScreenToPixel writes
    // pixels of ViewRect; the constructor starts both from the same rect.
    DeprojectScreenToWorld(ScreenPoint, UnscaledViewRect, ViewMatrix.Inverse(), ProjectionMatrix.Inverse(),
                           OutWorldOrigin, OutWorldDirection);
}
