// A player sitting at this machine: the game instance keeps one per person playing, and the
// game viewport client lays them out on its viewport. The local player spawns its controller
// in each world, asks a server to let a split-screen guest join, carries its online identity,
// answers its own console commands and computes the view the viewport draws for it.
#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Math/IntRect.h"
#include "Math/Matrix.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Templates/SharedPointer.h"
#include "UObject/WeakObjectPtrTemplates.h"

#include "Engine/Player.h"
#include "Rendering/SceneView.h"
#include "UObject/ClassFlags.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/UObjectAnnotation.h"

class APlayerController;
class FEngineViewport;
class FReferenceCollector;
class FUniqueNetId;
class UGameViewportClient;
class UNetDriver;
class UOnlineSession;
class UWorld;
struct FMinimalViewInfo;

// Which field of view a player's projection keeps when its area is not square.
enum EAspectRatioAxisConstraint : uint8
{
    AspectRatio_MaintainYFOV = 0,
    AspectRatio_MaintainXFOV = 1,
    AspectRatio_MajorAxisFOV = 2,
};
VT_REFLECTED_ENUM(EAspectRatioAxisConstraint)

// Stereo passes of a view.
enum EStereoscopicPass : int32
{
    eSSP_FULL = 0,
    eSSP_LEFT_EYE = 1,
    eSSP_RIGHT_EYE = 2,
};

class ULocalPlayer : public UPlayer
{
    VT_DECLARE_CLASS(ULocalPlayer, UPlayer, CLASS_Transient | CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    // Every field empty or zero; the placeholder controller class is the player controller's.
    explicit ULocalPlayer(const FObjectInitializer& ObjectInitializer);
    ~ULocalPlayer() override;

    // ---- reflected data ----

    // The viewport client the player is shown in; null while it is not on a viewport.
    UGameViewportClient* ViewportClient = nullptr;
    // An EAspectRatioAxisConstraint (config).
    uint8 AspectRatioAxisConstraint = AspectRatio_MaintainXFOV;
    // The controller spawned on clients until the server's replicated controller replaces it.
    UClass* PendingLevelPlayerControllerClass = nullptr;
    // The player has asked the server to join as a split-screen player.
    bool bSentSplitJoin = false;
    // The player's online session object; null until made.
    UOnlineSession* OnlineSession = nullptr;

    // ---- data ----

    // The player's area of the viewport, as fractions of its size.
    FVector2D ScreenOrigin = FVector2D(0.0f, 0.0f);
    FVector2D ScreenSize = FVector2D(0.0f, 0.0f);
    // The renderer's persistent state of the player's view (and of the right eye's).
    FSceneViewStateReference MainViewState;
    FSceneViewStateReference RightEyeViewState;
    // An id set by the game; used while it reports itself valid.
    TSharedPtr<const FUniqueNetId> CachedNetId;

    // ---- object overrides ----

    // Allocates the view state of a player that is not a template and listens for
    // controllers connecting and disconnecting.
    void PostInitProperties() override;
    // Stops listening for controller connections.
    void BeginDestroy() override;
    // Releases the view states of a player that is not a template.
    void FinishDestroy() override;
    // The viewport client's world, or null without one.
    UWorld* GetWorld() const override;
    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);

    // ---- virtual operations added after the player's, in slot order ----

    // Hands a lost connection to the online session, or to the engine without one.
    void HandleNetworkDisconnect(UWorld* InWorld, UNetDriver* NetDriver) override;
    virtual UClass* GetOnlineSessionClass();
    // Stores the viewport client and the controller id.
    virtual void OnAddedToViewport(UGameViewportClient* InViewportClient, int32 InControllerId);
    // Makes the online session object once.
    virtual void CreateOnlineSession();
    // Drops the online session after it cleared its delegates.
    virtual void OnRemovedFromViewport();
    // Spawns the player's controller in InWorld: through the game mode's login on a server,
    // a placeholder on a client. True when the player now has a controller.
    virtual bool SpawnPlayerController(const FString& URL, FString& OutError, UWorld* InWorld);
    // Asks the server of a client world, once, to let this split-screen player join.
    virtual void SendSplitscreenJoin();
    // Takes NewControllerId, giving the old id to a player that held the new one.
    virtual void ChangeControllerId(int32 NewControllerId);
    // The online nickname; empty without an identity service or a valid id.
    virtual FString GetPlayerNickname() const;
    // Game-specific login options added to the URL; empty here.
    virtual FString GetExtraLoginOptions() const;

    // ---- console ----

    // The local player's own commands first, then the viewport client's, then the player's
    // chain of handlers.
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override;

    // ---- identity ----

    // CachedNetId while valid, else the identity service's id for ControllerId (null when
    // there is no world or no identity service).
    TSharedPtr<const FUniqueNetId> GetPreferredNetId() const;
    // The input device of this player; -1 before one is assigned.
    int32 GetControllerId() const { return ControllerId; }
    void SetControllerId(int32 NewControllerId) { ControllerId = NewControllerId; }
    // A controller was connected or disconnected: a disconnected one of this player flushes
    // the keys its player input holds down.
    void OnControllerConnectionChanged(bool bConnected, int32 UserId, int32 InControllerId);

    // ---- view ----

    // Where the player looks from for a stereo pass: a locked view, else the camera's.
    void ComputeViewPoint(FMinimalViewInfo& OutViewInfo, EStereoscopicPass StereoPass);
    // View and projection matrices and view rectangles of the player's area of InViewport;
    // false without a viewport or controller, or for an empty viewport.
    bool ComputeProjectionData(FEngineViewport* InViewport, EStereoscopicPass StereoPass, FViewProjectionData& OutProjectionData);
    // The player's scene view, appended to ViewFamily; null without a controller, an area or
    // a viewport.
    FSceneView* BuildSceneView(FSceneViewGroup* ViewFamily, FVector& OutViewLocation, FRotator& OutViewRotation,
                               FEngineViewport* InViewport, FViewElementDrawer* ViewDrawer = nullptr,
                               EStereoscopicPass StereoPass = eSSP_FULL);

    // ---- map loading (LocalPlayerTravel.cpp) ----

    // Spawns the player's controller in InWorld for URL (options included); false with
    // OutError when the game refuses the player.
    bool SpawnPlayActor(const FString& URL, FString& OutError, UWorld* InWorld);

private:
    // Runs the lines of a command file through Exec; files that run files nest at most
    // MaxExecFileDepth deep.
    void ExecCommandFile(UWorld* InWorld, const FString& FileName, FOutputDevice& Ar);
    void ToggleStreamingVolumes(UWorld* InWorld, const TCHAR* Args);
    void CancelCinematics(const TCHAR* Args);

    int32 ControllerId = -1;
    // Subscription to the controller-connection event; 0 when not subscribed.
    uint64 ControllerConnectionHandle = 0;
};

// One locked view: where a player's view is frozen.
struct FLockedViewInfo
{
    FVector Location = FVector(0.f, 0.f, 0.f);
    float FOV = 90.f;
    FRotator Rotation = FRotator(0.f, 0.f, 0.f);
    bool bViewLocked = false;

    bool operator==(const FLockedViewInfo& Other) const
    {
        return Location == Other.Location && FOV == Other.FOV && Rotation == Other.Rotation && bViewLocked == Other.bViewLocked;
    }
};

// The process-wide registry of locked and named views behind "r.LockView" and
// "r.CopyLockedViews". Game thread only.
class FViewLockRegistry
{
public:
    static FViewLockRegistry& Get();

    // True with the player's locked location, rotation and field of view.
    bool GetLockedViewPoint(ULocalPlayer* Player, FVector& OutLocation, FRotator& OutRotation, float& OutFOV);
    // One lock command: no words toggles the lock at the current view, a name takes or
    // defines a named view, six numbers lock there, a name and six numbers define and take.
    void ApplyLockCommand(ULocalPlayer* Player, const TArray<FString>& Words);
    // Unlocks the player.
    void ReleaseLock(ULocalPlayer* Player);
    // Puts every named view on the clipboard in the form "r.LockView" accepts.
    void CopyNamedViewsToClipboard();
    // Six decimal texts: X Y Z pitch yaw roll, FOV 90. Another count returns InOut unchanged.
    static FLockedViewInfo ParseViewPoint(const FString* Strings, int32 Count, FLockedViewInfo InOut = FLockedViewInfo());
    // Runs the text after "r.LockView" for the player: ';' separates commands; after more
    // than one command the player is left unlocked.
    void HandleLockViewCommand(ULocalPlayer* Player, const TCHAR* Args);

private:
    TMap<FString, FLockedViewInfo> NamedViews;
    // Players whose view differs from the unlocked default.
    FObjectAnnotationSparse<FLockedViewInfo> PlayerInfos;
};

// A reference to a local player that other code reaches its controller and world through.
class FLocalPlayerRef
{
public:
    FLocalPlayerRef() = default;
    FLocalPlayerRef(const ULocalPlayer* InLocalPlayer);
    FLocalPlayerRef(const TWeakObjectPtr<ULocalPlayer>& InLocalPlayer);
    // The controller's player.
    FLocalPlayerRef(const APlayerController* PlayerController);

    APlayerController* GetPlayerController() const;
    UWorld* GetWorld() const;
    // The player lives and has a world and a controller.
    bool IsValid() const;

private:
    TWeakObjectPtr<ULocalPlayer> LocalPlayer;
};
