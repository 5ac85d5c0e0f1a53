// The actor's lines of the HUD's debug display: name, roles, transform, velocity, collision
// summary, instigator and owner, one line each at x = 4, each moving the position down by one
// line height.
#include "GameFramework/Actor.h"

#include "DebugDisplayInfo.h"
#include "Engine/Canvas.h"
#include "Engine/Engine.h"
#include "GameFramework/Pawn.h"

namespace
{
// Each name is built once, on first call, and returned by reference; the three select which
// optional sections IsDisplayOn enables.
const FName& NameNet() { static const FName Name(TEXT("net")); return Name; }
const FName& NamePhysics() { static const FName Name(TEXT("physics")); return Name; }
const FName& NameCollision() { static const FName Name(TEXT("collision")); return Name; }

FString FormatVector(const FVector& V)
{
    // Three decimals per component, so a location of 1.5 prints as X=1.500.
    return FString::Printf(TEXT("X=%3.3f Y=%3.3f Z=%3.3f"), V.X, V.Y, V.Z);
}

FString FormatRotator(const FRotator& R)
{
    return FString::Printf(TEXT("P=%f Y=%f R=%f"), R.Pitch, R.Yaw, R.Roll);
}

// Null prints as None, so the instigator and owner line has both fields even when neither is set.
FString NameOrNone(const UObject* Object)
{
    return Object != nullptr ? Object->GetName() : FString(TEXT("None"));
}
} // namespace

void AActor::DisplayDebug(UCanvas* Canvas, const FDebugDisplayInfo& DebugDisplay, float& YL, float& YPos)
{
    // With no canvas nothing is drawn and YPos is left unchanged.
    if (Canvas == nullptr)
    {
        return;
    }
    UObject* const Font = GetSmallFont();
    const FFontRenderInfo RenderInfo;
    // Every line goes through here: it is drawn at YPos, then YPos grows by YL, so with YPos 100
    // and YL 12 the text sits at 100 and the next line at 112.
    auto DrawLine = [&](const FString& Text) {
        Canvas->DrawText(Font, Text, 4.0f, YPos, 1.0f, 1.0f, RenderInfo);
        YPos += YL;
    };

    Canvas->SetDrawColor(255, 0, 0, 255);
    FString Text = GetHumanReadableName();
    // A pending-kill actor gets a suffix, so its name line is drawn even when the readable name is
    // empty.
    if (IsPendingKill())
    {
        Text = FString::Printf(TEXT("%s DELETED (IsPendingKill() == true)"), *Text);
    }
    // An empty name with no suffix skips the line and does not advance YPos.
    if (Text.Len() > 0)
    {
        DrawLine(Text);
    }

    // The red is only for the name; the lines after it start white.
    Canvas->SetDrawColor(255, 255, 255, 255);

    const ENetMode NetMode = GetNetMode();
    // Roles are printed as raw enum numbers, and the section is left out for standalone play even
    // when net display is on.
    if (DebugDisplay.IsDisplayOn(NameNet()) && NetMode != NM_Standalone)
    {
        Text = FString::Printf(TEXT("ROLE: %i RemoteRole: %i NetNode: %i"), int32(Role), int32(RemoteRole), int32(NetMode));
        if (bTearOff)
        {
            Text += TEXT(" Tear Off");
        }
        DrawLine(Text);
    }

    DrawLine(FString::Printf(TEXT("Location: %s Rotation: %s"), *FormatVector(K2_GetActorLocation()),
                             *FormatRotator(K2_GetActorRotation())));

    if (DebugDisplay.IsDisplayOn(NamePhysics()))
    {
        const FVector Velocity = GetVelocity();
        DrawLine(FString::Printf(TEXT("Velocity: %s Speed: %f Speed2D: %f"), *FormatVector(Velocity), Velocity.Size(),
                                 Velocity.Size2D()));
    }

    if (DebugDisplay.IsDisplayOn(NameCollision()))
    {
        // Clearing blue turns the white into yellow, and it stays yellow for the instigator line
        // drawn after this section.
        Canvas->DrawColor.B = 0;
        float Radius = 0.0f;
        float HalfHeight = 0.0f;
        GetComponentsBoundingCylinder(Radius, HalfHeight, false);
        DrawLine(FString::Printf(TEXT("Collision Radius: %f Height: %f"), Radius, HalfHeight));

        if (RootComponent == nullptr)
        {
            DrawLine(FString(TEXT("No RootComponent")));
        }

        TArray<AActor*> Touching;
        GetOverlappingActors(Touching);
        Text = TEXT("Touching ");
        // Null and pending-kill overlaps are skipped, so a list holding only those reads as
        // Overlapping nothing; each appended name keeps a trailing space.
        bool bAppended = false;
        for (AActor* Other : Touching)
        {
            if (Other != nullptr && !Other->IsPendingKill())
            {
                Text += Other->GetName() + TEXT(" ");
                bAppended = true;
            }
        }
        if (!bAppended)
        {
            Text = TEXT("Overlapping nothing");
        }
        DrawLine(Text);
    }

    DrawLine(FString::Printf(TEXT(" Instigator: %s Owner: %s"), *NameOrNone(Instigator), *NameOrNone(Owner)));

    // Animation and bone lines come from skeletal mesh components, which no actor has yet.
}
