// The local player's view: its view point, the projection of its area of the viewport, the
// scene view it adds to the frame, and the locked-view registry behind "r.LockView".
//
// There is no stereo rendering device or head-mounted display: every stereo pass takes the
// full view's path.
#include "Engine/LocalPlayer.h"
#include "Camera/CameraTypes.h"
#include "Camera/PlayerCameraManager.h"
#include "Engine/EngineViewport.h"
#include "Engine/World.h"
#include "EngineGlobals.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/WorldSettings.h"
#include "HAL/IConsoleManager.h"
#include "HAL/PlatformMisc.h"
#include "Math/MathUtility.h"
#include "Math/RotationMatrix.h"
#include "Misc/CharStringOps.h"

namespace
{
    // Distance the orthographic projection covers beyond its near plane.
    constexpr float OrthoDepthRange = 4194304.0f;

    // Builds a matrix that adds Delta to a point. The offset sits in the bottom row, so points are
    // row vectors multiplied on the left, and the view and projection matrices below rely on the
    // same convention.
    FMatrix TranslationMatrix(const FVector& Delta)
    {
        FMatrix Result = FMatrix::Identity;
        Result.M[3][0] = Delta.X;
        Result.M[3][1] = Delta.Y;
        Result.M[3][2] = Delta.Z;
        return Result;
    }

    // View space: X right, Y up, Z forward.
    const FMatrix& AxisSwapMatrix()
    {
        // Each row maps one input axis. Input X goes to view Z, input Y to view X, and input Z to
        // view Y.
        static const FMatrix Swap(0.f, 0.f, 1.f, 0.f,
                                  1.f, 0.f, 0.f, 0.f,
                                  0.f, 1.f, 0.f, 0.f,
                                  0.f, 0.f, 0.f, 1.f);
        return Swap;
    }

    // Sets all sixteen entries explicitly. Both projection builders start from this and write only
    // the entries they need.
    FMatrix ZeroMatrix()
    {
        FMatrix Result;
        for (int32 Row = 0; Row < 4; ++Row)
        {
            for (int32 Column = 0; Column < 4; ++Column)
            {
                Result.M[Row][Column] = 0.f;
            }
        }
        return Result;
    }

    // Reversed-Z projection with an infinite far plane.
    FMatrix PerspectiveMatrix(float HalfFOV, float XScale, float YScale, float NearPlane)
    {
        // For a row vector (x, y, z, 1), output w becomes z through M[2][3], and output z becomes
        // NearPlane through M[3][2]. Depth after the divide is therefore NearPlane / z. With a
        // near plane of 10, a point at z = 10 gets 1 and a point at z = 1000 gets 0.01, which
        // never reaches 0. A HalfFOV of π/4 has a tangent of 1, so M[0][0] is just XScale.
        FMatrix Result = ZeroMatrix();
        Result.M[0][0] = XScale / FMath::Tan(HalfFOV);
        Result.M[1][1] = YScale / FMath::Tan(HalfFOV);
        Result.M[2][3] = 1.f;
        Result.M[3][2] = NearPlane;
        return Result;
    }

    FMatrix OrthoMatrix(float HalfWidth, float HalfHeight, float NearPlane)
    {
        // FarPlane lies OrthoDepthRange below NearPlane. R, ZScale and ZOffset are the depth terms
        // for the span between them; M[2][2] and M[3][2] use them with ZScale negated.
        const float FarPlane = NearPlane - OrthoDepthRange;
        const float R = 1.f / (FarPlane - NearPlane);
        const float ZScale = -2.f * R;
        const float ZOffset = -(FarPlane + NearPlane) * R;
        FMatrix Result = ZeroMatrix();
        // A zero half size keeps a scale of 1 instead of dividing by zero.
        Result.M[0][0] = HalfWidth != 0.f ? 1.f / HalfWidth : 1.f;
        Result.M[1][1] = HalfHeight != 0.f ? 1.f / HalfHeight : 1.f;
        Result.M[2][2] = -ZScale;
        Result.M[3][2] = 1.f - ZOffset * ZScale;
        Result.M[3][3] = 1.f;
        return Result;
    }
}

// Fills OutViewInfo from the first source that applies. A locked view fills only location,
// rotation and FOV and returns. Otherwise the camera manager's cached view supplies the remaining
// fields and the FOV, and the controller's view point then replaces location and rotation. With no
// controller and no lock, OutViewInfo is left as the caller passed it.
void ULocalPlayer::ComputeViewPoint(FMinimalViewInfo& OutViewInfo, EStereoscopicPass StereoPass)
{
    if (FViewLockRegistry::Get().GetLockedViewPoint(this, OutViewInfo.Location, OutViewInfo.Rotation, OutViewInfo.FOV))
    {
        return;
    }
    if (PlayerController != nullptr)
    {
        if (APlayerCameraManager* Camera = PlayerController->PlayerCameraManager)
        {
            OutViewInfo = Camera->CameraCache.POV;
            OutViewInfo.FOV = Camera->GetFOVAngle();
        }
        PlayerController->GetPlayerViewPoint(OutViewInfo.Location, OutViewInfo.Rotation);
    }
    // A stereo pass would take the head-mounted display's wider field of view; there is none.
    (void)StereoPass;
}

bool ULocalPlayer::ComputeProjectionData(FEngineViewport* InViewport, EStereoscopicPass StereoPass, FViewProjectionData& OutProjectionData)
{
    // Both the viewport and the controller are needed. The zero-size check below keeps the
    // fractions and ratios that follow from dividing by zero.
    if (InViewport == nullptr || PlayerController == nullptr)
    {
        return false;
    }
    const FIntPoint ViewportSize = InViewport->GetSizeXY();
    if (ViewportSize.X == 0 || ViewportSize.Y == 0)
    {
        return false;
    }

    const float Width = static_cast<float>(static_cast<uint32>(ViewportSize.X));
    const float Height = static_cast<float>(static_cast<uint32>(ViewportSize.Y));
    // ScreenOrigin and ScreenSize are fractions of the viewport. Example: a 1920 x 1080 viewport
    // with origin (0.5, 0) and size (0.5, 1) gives X 960, Y 0 and a 960 x 1080 area, so the
    // rectangle runs from (960, 0) to (1920, 1080).
    const int32 X = FMath::TruncToInt(ScreenOrigin.X * Width);
    const int32 Y = FMath::TruncToInt(ScreenOrigin.Y * Height);
    const uint32 SizeX = static_cast<uint32>(FMath::TruncToInt(ScreenSize.X * Width));
    const uint32 SizeY = static_cast<uint32>(FMath::TruncToInt(ScreenSize.Y * Height));
    const FIntRect UnconstrainedRect(X, Y, X + static_cast<int32>(SizeX), Y + static_cast<int32>(SizeY));
    OutProjectionData.SetViewRectangle(UnconstrainedRect);

    FMinimalViewInfo ViewInfo;
    ComputeViewPoint(ViewInfo, StereoPass);

    const APlayerCameraManager* Camera = PlayerController->PlayerCameraManager;
    const float DefaultFOV = Camera != nullptr ? Camera->DefaultFOV : 90.f;
    // The LOD factor is the view's FOV over the camera's default FOV, for example 45 / 90 = 0.5.
    // The 0.01 floor keeps a zero default from dividing by zero.
    PlayerController->CachedLODDistanceFactor = ViewInfo.FOV / FMath::Max(0.01f, DefaultFOV);

    // Moves the world so the view location is at the origin. It then undoes the view rotation (the
    // transpose of a rotation matrix is its inverse) and swaps the axes into view space.
    OutProjectionData.ViewMatrix = TranslationMatrix(-ViewInfo.Location)
        * FRotatorMatrix(ViewInfo.Rotation).GetTransposed()
        * AxisSwapMatrix();

    const bool bOrthographic = ViewInfo.ProjectionMode == ECameraProjectionMode::Orthographic;
    // Turns the full FOV in degrees into half the angle in radians: 90 gives π/4, whose tangent is
    // 1. The 0.001 floor keeps the tangent from being zero.
    const float HalfFOV = FMath::Max(0.001f, ViewInfo.FOV) * PI / 360.f;
    if (ViewInfo.bConstrainAspectRatio)
    {
        // With a constrained aspect ratio, the viewport computes the rectangle for
        // ViewInfo.AspectRatio, and the projection scales Y by that ratio. This path returns
        // before the axis constraint below is considered.
        OutProjectionData.SetConstrainedViewRectangle(InViewport->CalculateViewExtents(ViewInfo.AspectRatio, UnconstrainedRect));
        if (bOrthographic)
        {
            const float HalfWidth = ViewInfo.OrthoWidth / 2.f;
            const float HalfHeight = HalfWidth / ViewInfo.AspectRatio;
            // The view matrix's Z translation is passed as the orthographic near plane.
            OutProjectionData.ProjectionMatrix = OrthoMatrix(HalfWidth, HalfHeight, OutProjectionData.ViewMatrix.M[3][2]);
        }
        else
        {
            OutProjectionData.ProjectionMatrix = PerspectiveMatrix(HalfFOV, 1.f, ViewInfo.AspectRatio, GNearClippingPlane);
        }
        return true;
    }

    float XAxisMultiplier = 1.f;
    float YAxisMultiplier = 1.f;
    const float AreaWidth = static_cast<float>(SizeX);
    const float AreaHeight = static_cast<float>(SizeY);
    // Example for a 1920 x 1080 area under AspectRatio_MajorAxisFOV: width exceeds height, so
    // YAxisMultiplier = 1920 / 1080 ≈ 1.78 and X keeps the FOV. In the else branch,
    // XAxisMultiplier = 1080 / 1920 = 0.5625 instead. Orthographic views always take the first
    // branch.
    if ((SizeX > SizeY && AspectRatioAxisConstraint == AspectRatio_MajorAxisFOV)
        || AspectRatioAxisConstraint == AspectRatio_MaintainXFOV || bOrthographic)
    {
        YAxisMultiplier = AreaWidth / AreaHeight;
    }
    else
    {
        XAxisMultiplier = AreaHeight / AreaWidth;
    }
    if (bOrthographic)
    {
        // Example: OrthoWidth 1000 on a 1920 x 1080 area gives a half width of 500 and a half
        // height of 500 / 1.78 ≈ 281.
        const float HalfWidth = ViewInfo.OrthoWidth / 2.f * XAxisMultiplier;
        const float HalfHeight = ViewInfo.OrthoWidth / 2.f / YAxisMultiplier;
        OutProjectionData.ProjectionMatrix = OrthoMatrix(HalfWidth, HalfHeight, OutProjectionData.ViewMatrix.M[3][2]);
    }
    else
    {
        OutProjectionData.ProjectionMatrix = PerspectiveMatrix(HalfFOV, XAxisMultiplier, YAxisMultiplier, GNearClippingPlane);
    }
    return true;
}

FSceneView* ULocalPlayer::BuildSceneView(FSceneViewGroup* ViewFamily, FVector& OutViewLocation, FRotator& OutViewRotation,
                                         FEngineViewport* InViewport, FViewElementDrawer* ViewDrawer, EStereoscopicPass StereoPass)
{
    // Returns nullptr without adding a view when any input is missing or the player's screen area
    // is empty.
    if (PlayerController == nullptr || ScreenSize.X <= 0.f || ScreenSize.Y <= 0.f || InViewport == nullptr || ViewFamily == nullptr)
    {
        return nullptr;
    }
    FSceneViewInitOptions Options;
    // Options is filled as projection data: the view rectangle plus the view and projection
    // matrices. A rectangle that is not valid also yields nullptr.
    if (!ComputeProjectionData(InViewport, StereoPass, Options) || !Options.HasValidViewRect())
    {
        return nullptr;
    }

    FMinimalViewInfo ViewInfo;
    // The view point is computed again here to report the view's location and rotation to the
    // caller and to the hidden-component query.
    ComputeViewPoint(ViewInfo, StereoPass);
    OutViewLocation = ViewInfo.Location;
    OutViewRotation = ViewInfo.Rotation;

    APlayerCameraManager* Camera = PlayerController->PlayerCameraManager;
    if (Camera != nullptr)
    {
        if (Camera->bEnableFading)
        {
            // FadeColor components are bytes and are scaled to 0..1. The fade amount is clamped to
            // 0..1 and used as the overlay's alpha.
            Options.OverlayColor = FLinearColor(Camera->FadeColor.R / 255.f, Camera->FadeColor.G / 255.f, Camera->FadeColor.B / 255.f,
                                                FMath::Clamp(Camera->FadeAmount, 0.f, 1.f));
        }
        if (Camera->bEnableColorScaling)
        {
            Options.ColorScale = FLinearColor(Camera->ColorScale.X, Camera->ColorScale.Y, Camera->ColorScale.Z, 1.f);
        }
        Options.bInCameraCut = Camera->bGameCameraCutThisFrame;
    }

    Options.ViewFamily = ViewFamily;
    // The right eye keeps its own view state; every other pass uses the main one.
    Options.SceneViewStateInterface =
        StereoPass == eSSP_RIGHT_EYE ? RightEyeViewState.GetReference() : MainViewState.GetReference();
    Options.ViewActor = PlayerController->GetViewTarget();
    Options.ViewElementDrawer = ViewDrawer;
    Options.BackgroundColor = FLinearColor(0.f, 0.f, 0.f, 1.f);
    Options.LODDistanceFactor = PlayerController->CachedLODDistanceFactor;
    Options.StereoPass = StereoPass;
    UWorld* World = PlayerController->GetWorld();
    if (const AWorldSettings* Settings = World != nullptr ? World->GetWorldSettings() : nullptr)
    {
        Options.WorldToMetersScale = Settings->WorldToMeters;
    }
    // While the viewport has captured the mouse, the cursor position is reported as (-1, -1).
    Options.CursorPos = InViewport->HasMouseCapture() ? FIntPoint(-1, -1) : InViewport->GetMousePos();
    // The world's origin does not move in this build: no origin shift this frame.
    Options.bOriginOffsetThisFrame = false;
    PlayerController->CollectHiddenComponents(OutViewLocation, Options.HiddenPrimitives);

    FSceneView* View = new FSceneView(Options);
    View->ViewLocation = OutViewLocation;
    View->ViewRotation = OutViewRotation;
    // These flags belong to the whole view family, so one non-perspective view turns temporal AA
    // and motion blur off for every view in it.
    if (!View->IsPerspectiveProjection())
    {
        ViewFamily->EngineShowFlags.SetTemporalAA(false);
        ViewFamily->EngineShowFlags.SetMotionBlur(false);
    }
    // The view joins the family before its post-process settings are blended.
    ViewFamily->Views.Add(View);

    View->StartFinalPostprocessSettings(OutViewLocation);
    if (Camera != nullptr)
    {
        // The camera's blend entries are applied in order, paired with their weights. Only as many
        // entries are used as the shorter of the two arrays holds.
        const int32 Count = FMath::Min(Camera->PostProcessBlendCache.Num(), Camera->PostProcessBlendCacheWeights.Num());
        for (int32 Index = 0; Index < Count; ++Index)
        {
            View->OverridePostProcessSettings(Camera->PostProcessBlendCache[Index], Camera->PostProcessBlendCacheWeights[Index]);
        }
    }
    // The view point's own post-process settings are applied last, after every camera blend entry.
    View->OverridePostProcessSettings(ViewInfo.PostProcessSettings, ViewInfo.PostProcessBlendWeight);
    View->EndFinalPostprocessSettings();

    // Each non-null extension adjusts the finished view, after post-processing has been settled.
    for (ISceneViewExtension* Extension : ViewFamily->ViewExtensions)
    {
        if (Extension != nullptr)
        {
            Extension->SetupView(*ViewFamily, *View);
        }
    }
    return View;
}

// ---- locked views ----

namespace
{
    void CopyLockedViews()
    {
        FViewLockRegistry::Get().CopyNamedViewsToClipboard();
    }

    // Registers r.CopyLockedViews at static initialisation. Its output is the text that
    // HandleLockViewCommand splits back into named views.
    FAutoConsoleCommand GCopyLockedViewsCommand(TEXT("r.CopyLockedViews"),
        TEXT("Copies all locked views in to a string that r.LockView will accept to reload them."),
        FConsoleCommandDelegate::CreateStatic(&CopyLockedViews));

    // Six values in the order ParseViewPoint reads them: location X, Y, Z, then pitch, yaw, roll.
    FString FormatViewPoint(const FLockedViewInfo& Info)
    {
        return FString::Printf(TEXT("%f %f %f %f %f %f"), Info.Location.X, Info.Location.Y, Info.Location.Z,
                               Info.Rotation.Pitch, Info.Rotation.Yaw, Info.Rotation.Roll);
    }
}

FViewLockRegistry& FViewLockRegistry::Get()
{
    // Never destroyed: its annotation would otherwise leave the object table's listeners
    // after the object table itself is gone.
    static FViewLockRegistry* Registry = new FViewLockRegistry();
    return *Registry;
}

bool FViewLockRegistry::GetLockedViewPoint(ULocalPlayer* Player, FVector& OutLocation, FRotator& OutRotation, float& OutFOV)
{
    // Returns false unless the player's stored annotation has bViewLocked set. In that case only
    // location, rotation and FOV are written.
    const FLockedViewInfo Info = PlayerInfos.GetAnnotation(Player);
    if (!Info.bViewLocked)
    {
        return false;
    }
    OutLocation = Info.Location;
    OutRotation = Info.Rotation;
    OutFOV = Info.FOV;
    return true;
}

FLockedViewInfo FViewLockRegistry::ParseViewPoint(const FString* Strings, int32 Count, FLockedViewInfo InOut)
{
    // Any count other than six leaves InOut unchanged. A parsed view always gets an FOV of 90.
    if (Count != 6)
    {
        return InOut;
    }
    InOut.Location = FVector(FCharStringOps::Atof(*Strings[0]), FCharStringOps::Atof(*Strings[1]), FCharStringOps::Atof(*Strings[2]));
    InOut.Rotation = FRotator(FCharStringOps::Atof(*Strings[3]), FCharStringOps::Atof(*Strings[4]), FCharStringOps::Atof(*Strings[5]));
    InOut.FOV = 90.f;
    return InOut;
}

void FViewLockRegistry::ApplyLockCommand(ULocalPlayer* Player, const TArray<FString>& Words)
{
    if (Player == nullptr)
    {
        return;
    }
    const int32 Count = Words.Num();
    // Words are split on whitespace, so an empty word can only come from unusual input. Either
    // case that uses AnyEmpty drops the whole command when one is found.
    auto AnyEmpty = [&Words]()
    {
        for (const FString& Word : Words)
        {
            if (Word.IsEmpty())
            {
                return true;
            }
        }
        return false;
    };
    auto CurrentView = [Player]()
    {
        FMinimalViewInfo ViewInfo;
        Player->ComputeViewPoint(ViewInfo, eSSP_FULL);
        FLockedViewInfo Info;
        Info.Location = ViewInfo.Location;
        Info.Rotation = ViewInfo.Rotation;
        Info.FOV = ViewInfo.FOV;
        return Info;
    };

    FLockedViewInfo Taken;
    switch (Count)
    {
    case 0:
        // With no words, the command toggles. A locked player is released; otherwise the current
        // view is locked.
        if (PlayerInfos.GetAnnotation(Player).bViewLocked)
        {
            ReleaseLock(Player);
            return;
        }
        Taken = CurrentView();
        break;
    case 1:
        // A single "?" does nothing.
        if (Words[0] == TEXT("?"))
        {
            return;
        }
        // A known name locks its stored view. An unknown name stores the current view under that
        // name and locks it.
        if (const FLockedViewInfo* Named = NamedViews.Find(Words[0]))
        {
            Taken = *Named;
        }
        else
        {
            Taken = CurrentView();
            NamedViews.Add(Words[0], Taken);
        }
        break;
    case 6:
        if (AnyEmpty())
        {
            return;
        }
        // Six words are a bare view point. Seven words are a name followed by a view point, which
        // is also stored under that name.
        Taken = ParseViewPoint(Words.GetData(), 6);
        break;
    case 7:
        if (AnyEmpty())
        {
            return;
        }
        Taken = ParseViewPoint(Words.GetData() + 1, 6);
        NamedViews.Add(Words[0], Taken);
        break;
    // Any other word count is ignored.
    default:
        return;
    }

    // Every accepted case ends here. It stores the lock and copies the six values to the clipboard
    // in the form r.LockView accepts.
    Taken.bViewLocked = true;
    PlayerInfos.AddAnnotation(Player, Taken);
    FPlatformMisc::CopyToClipboard(*FormatViewPoint(Taken));
}

void FViewLockRegistry::ReleaseLock(ULocalPlayer* Player)
{
    PlayerInfos.RemoveAnnotation(Player);
}

void FViewLockRegistry::CopyNamedViewsToClipboard()
{
    FString Text;
    bool bFirst = true;
    // Example output: "A 1 2 3 0 0 0;\nB 4 5 6 0 90 0". Each named view becomes a name plus six
    // values, and the entries are joined by ";\n".
    for (const auto& Entry : NamedViews)
    {
        if (!bFirst)
        {
            Text += TEXT(";\n");
        }
        bFirst = false;
        Text += Entry.Key;
        Text += TEXT(" ");
        Text += FormatViewPoint(Entry.Value);
    }
    FPlatformMisc::CopyToClipboard(*Text);
}

void FViewLockRegistry::HandleLockViewCommand(ULocalPlayer* Player, const TCHAR* Args)
{
    const FString Text(Args);
    TArray<FString> Commands;
    // Commands are split on ';' and empty pieces are dropped. The newline after each ';' in copied
    // text is whitespace and disappears when the words are split.
    if (Text.Contains(TEXT(";")))
    {
        Text.ParseIntoArray(Commands, TEXT(";"), true);
    }
    else
    {
        Commands.Add(Text);
    }
    for (const FString& Command : Commands)
    {
        TArray<FString> Words;
        Command.ParseIntoArrayWhitespace(Words);
        ApplyLockCommand(Player, Words);
    }
    // More than one command is treated as a batch of named views, such as text pasted from
    // r.CopyLockedViews. The player ends it unlocked, whatever the individual commands locked.
    if (Commands.Num() > 1)
    {
        ReleaseLock(Player);
    }
}
