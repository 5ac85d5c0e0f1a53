/*
 * Records text draw requests into DrawnTexts instead of rendering them. SetDrawColor sets the
 * color that each later DrawText call copies into its record.
 */
#include "Engine/Canvas.h"

#include "UObject/CoreStructs.h"
#include "UObject/ReflectionTraits.h"

UCanvas::UCanvas(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

void UCanvas::SetDrawColor(uint8 R, uint8 G, uint8 B, uint8 A)
{
    DrawColor = FColor(R, G, B, A);
}

void UCanvas::DrawText(const UObject* InFont, const FString& InText, float X, float Y, float XScale, float YScale,
                       const FFontRenderInfo& RenderInfo)
{
    // An empty string adds no record.
    if (InText.Len() == 0)
    {
        return;
    }
    FCanvasTextRecord Record;
    Record.Text = InText;
    Record.X = X;
    Record.Y = Y;
    Record.ScaleX = XScale;
    Record.ScaleY = YScale;
    // The color is captured now, so a later SetDrawColor does not change records already added.
    Record.Color = DrawColor;
    Record.Font = InFont;
    Record.RenderInfo = RenderInfo;
    DrawnTexts.Add(std::move(Record));
}

VT_IMPLEMENT_CLASS(UCanvas, UObject,
    VT_PROPERTY(DrawColor, 0))
