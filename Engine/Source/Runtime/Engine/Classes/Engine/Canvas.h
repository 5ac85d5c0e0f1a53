// UCanvas: what the HUD and debug displays draw text on. Without a renderer the canvas keeps
// a record of every text it is asked to draw, with position, scale, colour and font, so a
// caller (or a test) can read back what was drawn.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Math/Color.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

// How a text is drawn.
struct FFontRenderInfo
{
    bool bClipText = false;
    bool bEnableShadow = false;
    bool bEnableGlow = false;
};

// One text drawn on the canvas.
struct FCanvasTextRecord
{
    FString Text;
    float X = 0.0f;
    float Y = 0.0f;
    float ScaleX = 1.0f;
    float ScaleY = 1.0f;
    FColor Color;
    const UObject* Font = nullptr;
    FFontRenderInfo RenderInfo;
};

class UCanvas : public UObject
{
    VT_DECLARE_CLASS(UCanvas, UObject, 0, 0, "/Script/Engine", "Engine")
public:
    explicit UCanvas(const FObjectInitializer& ObjectInitializer);

    // The colour of what is drawn next.
    FColor DrawColor = FColor(127, 127, 127, 255);

    void SetDrawColor(uint8 R, uint8 G, uint8 B, uint8 A = 255);
    void SetDrawColor(FColor Color) { DrawColor = Color; }

    // Draws Text at (X, Y) in the current draw colour; an empty text draws nothing.
    void DrawText(const UObject* InFont, const FString& InText, float X, float Y, float XScale = 1.0f,
                  float YScale = 1.0f, const FFontRenderInfo& RenderInfo = FFontRenderInfo());

    // Every text drawn since the last ClearDrawnTexts, in drawing order.
    const TArray<FCanvasTextRecord>& GetDrawnTexts() const { return DrawnTexts; }
    void ClearDrawnTexts() { DrawnTexts.Reset(); }

private:
    TArray<FCanvasTextRecord> DrawnTexts;
};
