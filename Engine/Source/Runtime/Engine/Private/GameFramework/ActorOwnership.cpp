// What relates an actor to other objects: attachment of its root to other actors and
// components (with the record replication carries), the cinematics that drive it, the
// bookkeeping of components made by construction scripts and the re-run of those scripts,
// its input component on player controllers' input stacks, and the view it gives a camera.
#include "GameFramework/Actor.h"

#include "Camera/CameraComponent.h"
#include "ComponentInstanceDataCache.h"
#include "Components/ActorComponent.h"
#include "Components/InputComponent.h"
#include "Components/PrimitiveComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/Level.h"
#include "Engine/LevelStreaming.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "UObject/Class.h"
#include "UObject/GarbageCollection.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/PropertyBase.h"

// ---------------------------------------------------------------- references

void AActor::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    // InThis is taken to be an AActor; every entry of OwnedComponents is reported to the collector
    // with this actor as referencer, which keeps those components alive across garbage collection.
    AActor* const This = static_cast<AActor*>(InThis);
    Collector.AddReferencedObjects(This->OwnedComponents, This);
}

bool AActor::VerifyDefaultSubobjectsInternal()
{
    // Starts from the parent class's result; the checks below can only turn it false, never back
    // to true.
    bool bResult = Super::VerifyDefaultSubobjectsInternal();
    const bool bIsTemplate = IsTemplate();
    auto CheckComponent = [this, bIsTemplate, &bResult](UActorComponent* Component) {
        // Null entries and components whose outer is some other object are not judged.
        if (Component == nullptr || Component->GetOuter() != this)
        {
            return;
        }
        // The archetype is found from the component's class, outer and name, so only the
        // template mismatch can fail here.
        if (Component->IsTemplate() && !bIsTemplate)
        {
            bResult = false;
        }
    };
    for (UActorComponent* Component : OwnedComponents)
    {
        CheckComponent(Component);
    }
    // BlueprintCreatedComponents is checked with the same rule, so a component in both lists is
    // judged twice with the same outcome.
    for (UActorComponent* Component : BlueprintCreatedComponents)
    {
        CheckComponent(Component);
    }
    return bResult;
}

void AActor::RecreateOwnerDependentRenderState()
{
    for (UActorComponent* Component : OwnedComponents)
    {
        UPrimitiveComponent* const Primitive = Cast<UPrimitiveComponent>(Component);
        // Only primitives whose visibility depends on who owns them are asked to rebuild render
        // state; other components are left alone.
        if (Primitive != nullptr && (Primitive->bOnlyOwnerSee || Primitive->bOwnerNoSee))
        {
            Primitive->RequestRenderStateRecreate();
        }
    }
}

// ---------------------------------------------------------------- attachment

void AActor::AttachRootComponentTo(USceneComponent* InParent, FName InSocketName, EAttachLocation::Type AttachLocationType,
                                   bool bWeldSimulatedBodies)
{
    // A missing root or parent makes this a no-op, leaving the previous attachment record
    // untouched.
    if (RootComponent == nullptr || InParent == nullptr)
    {
        return;
    }
    RootComponent->AttachTo(InParent, InSocketName, AttachLocationType, bWeldSimulatedBodies);
    // The record is filled after AttachTo so that the offsets and scale are the relative values
    // AttachTo left on the root; AttachParent holds the parent's top owner, while AttachComponent
    // keeps the exact component.
    AttachmentReplication.AttachParent = InParent->GetAttachTopOwner();
    AttachmentReplication.LocationOffset = RootComponent->RelativeLocation;
    AttachmentReplication.RotationOffset = RootComponent->RelativeRotation;
    AttachmentReplication.RelativeScale3D = RootComponent->RelativeScale3D;
    AttachmentReplication.AttachSocket = InSocketName;
    AttachmentReplication.AttachComponent = InParent;
}

void AActor::K2_AttachRootComponentTo(USceneComponent* InParent, FName InSocketName, uint8 AttachLocationType,
                                      bool bWeldSimulatedBodies)
{
    // Script passes the location type as a byte; it is converted to EAttachLocation::Type and
    // forwarded unchanged.
    AttachRootComponentTo(InParent, InSocketName, EAttachLocation::Type(AttachLocationType), bWeldSimulatedBodies);
}

void AActor::AttachRootComponentToActor(AActor* InParentActor, FName InSocketName, EAttachLocation::Type AttachLocationType,
                                        bool bWeldSimulatedBodies)
{
    if (RootComponent == nullptr || InParentActor == nullptr)
    {
        return;
    }
    // The root attaches to the other actor's root, so a parent actor without a root also makes
    // this a no-op.
    USceneComponent* const ParentRoot = InParentActor->GetRootComponent();
    if (ParentRoot == nullptr)
    {
        return;
    }
    RootComponent->AttachTo(ParentRoot, InSocketName, AttachLocationType, bWeldSimulatedBodies);
    AttachmentReplication.AttachParent = InParentActor;
    AttachmentReplication.LocationOffset = RootComponent->RelativeLocation;
    AttachmentReplication.RotationOffset = RootComponent->RelativeRotation;
    AttachmentReplication.RelativeScale3D = RootComponent->RelativeScale3D;
    AttachmentReplication.AttachSocket = InSocketName;
    // Clearing AttachComponent sets this record apart from the one AttachRootComponentTo writes,
    // which names the component.
    AttachmentReplication.AttachComponent = nullptr;
}

void AActor::K2_AttachRootComponentToActor(AActor* InParentActor, FName InSocketName, uint8 AttachLocationType,
                                           bool bWeldSimulatedBodies)
{
    AttachRootComponentToActor(InParentActor, InSocketName, EAttachLocation::Type(AttachLocationType), bWeldSimulatedBodies);
}

void AActor::DetachRootComponentFromParent(bool bMaintainWorldPosition)
{
    if (RootComponent == nullptr)
    {
        return;
    }
    RootComponent->DetachFromParent(bMaintainWorldPosition);
    // Only AttachParent is cleared; offsets, socket and component keep their last values.
    AttachmentReplication.AttachParent = nullptr;
}

void AActor::DetachSceneComponentsFromParent(USceneComponent* InParentComponent, bool bMaintainWorldPosition)
{
    if (InParentComponent == nullptr)
    {
        return;
    }
    // Gathered first: detaching changes the parent's child list.
    TArray<USceneComponent*> Attached;
    // Only this actor's own scene components whose direct parent is the given one are collected;
    // deeper descendants are not.
    for (UActorComponent* Component : OwnedComponents)
    {
        USceneComponent* const SceneComponent = Cast<USceneComponent>(Component);
        if (SceneComponent != nullptr && SceneComponent->GetAttachParent() == InParentComponent)
        {
            Attached.Add(SceneComponent);
        }
    }
    for (USceneComponent* SceneComponent : Attached)
    {
        SceneComponent->DetachFromParent(bMaintainWorldPosition);
    }
}

namespace
{
    // The nearest actor among the component's outers.
    AActor* OwningActorOf(const UObject* Object)
    {
        // The walk begins at the outer, not at the object itself, and yields null for a null
        // object or when no outer is an actor.
        for (UObject* Outer = Object != nullptr ? Object->GetOuter() : nullptr; Outer != nullptr; Outer = Outer->GetOuter())
        {
            if (AActor* Actor = Cast<AActor>(Outer))
            {
                return Actor;
            }
        }
        return nullptr;
    }

    // The attachment step where the root's chain first reaches another actor: that parent and
    // the child whose socket it is. Walks at most as many steps as there are links, so a
    // cycle in loaded data ends the walk.
    USceneComponent* FindForeignAttachParent(const AActor* Actor, const USceneComponent*& OutChild)
    {
        OutChild = nullptr;
        const USceneComponent* Child = Actor->GetRootComponent();
        TArray<const USceneComponent*> Seen;
        // Stops at a component with no attach parent and returns null, which is the case for a
        // root attached to nothing or only to its own actor's components.
        while (Child != nullptr && Child->GetAttachParent() != nullptr && !Seen.Contains(Child))
        {
            Seen.Add(Child);
            USceneComponent* const Parent = Child->GetAttachParent();
            // A parent with no actor among its outers also counts as foreign, since null differs
            // from Actor. Example: root R hangs on this actor's component C, and C hangs on
            // component P of actor B; the walk returns P, with OutChild set to C.
            if (OwningActorOf(Parent) != Actor)
            {
                OutChild = Child;
                return Parent;
            }
            Child = Parent;
        }
        return nullptr;
    }
}

AActor* AActor::GetAttachParentActor() const
{
    const USceneComponent* Child = nullptr;
    USceneComponent* const Parent = FindForeignAttachParent(this, Child);
    // This is the foreign parent's actor, which can still be null when that parent has no actor
    // outer.
    return Parent != nullptr ? OwningActorOf(Parent) : nullptr;
}

FName AActor::GetAttachParentSocketName() const
{
    const USceneComponent* Child = nullptr;
    // The socket is the one of the child at the crossing step; in the R, C, P chain it is C's
    // socket, not R's.
    return FindForeignAttachParent(this, Child) != nullptr ? Child->AttachSocketName : NAME_None;
}

bool AActor::IsAttachedTo(const AActor* Other) const
{
    // Both actors need a root; the answer is whatever the root components' IsAttachedTo reports.
    if (Other == nullptr || RootComponent == nullptr || Other->RootComponent == nullptr)
    {
        return false;
    }
    return RootComponent->IsAttachedTo(Other->RootComponent);
}

bool AActor::IsBasedOnActor(const AActor* Other) const
{
    // Gives the same answer as IsAttachedTo for every input.
    return IsAttachedTo(Other);
}

void AActor::DetachRootFromOtherPackage()
{
    if (RootComponent == nullptr || RootComponent->GetAttachParent() == nullptr)
    {
        return;
    }
    // Compares outermost objects, so a parent in another package is dropped without keeping world
    // position, while a parent in the same package stays.
    if (RootComponent->GetAttachParent()->GetOutermost() != GetOutermost())
    {
        RootComponent->DetachFromParent(false);
    }
}

bool AActor::IsInPersistentLevel(bool bIncludeLevelStreamingPersistent) const
{
    ULevel* const MyLevel = GetLevel();
    UWorld* const World = GetWorld();
    if (World == nullptr || MyLevel == nullptr)
    {
        return false;
    }
    if (MyLevel == World->PersistentLevel)
    {
        return true;
    }
    // Only the first streaming level entry is examined, and only when it is a
    // ULevelStreamingPersistent whose loaded level is this actor's level.
    if (bIncludeLevelStreamingPersistent && World->StreamingLevels.Num() > 0)
    {
        const ULevelStreamingPersistent* const First = Cast<ULevelStreamingPersistent>(World->StreamingLevels[0]);
        return First != nullptr && First->LoadedLevel == MyLevel;
    }
    return false;
}

// ---------------------------------------------------------------- cinematics

void AActor::AddControllingVorurevActor(AActor* InVorurevActor)
{
    // Adds the other actor's tick as a prerequisite of this actor's tick and, when there is a
    // root, of the root's component tick, so both run after it; the list keeps one entry per
    // actor.
    if (InVorurevActor == nullptr)
    {
        return;
    }
    if (RootComponent != nullptr)
    {
        RootComponent->PrimaryComponentTick.AddPrerequisite(InVorurevActor, InVorurevActor->PrimaryActorTick);
    }
    PrimaryActorTick.AddPrerequisite(InVorurevActor, InVorurevActor->PrimaryActorTick);
    ControllingVorurevActors.AddUnique(InVorurevActor);
}

void AActor::RemoveControllingVorurevActor(AActor* InVorurevActor)
{
    if (InVorurevActor == nullptr)
    {
        return;
    }
    if (RootComponent != nullptr)
    {
        // Mirrors AddControllingVorurevActor by dropping both prerequisites.
        RootComponent->PrimaryComponentTick.DropPrerequisite(InVorurevActor, InVorurevActor->PrimaryActorTick);
    }
    PrimaryActorTick.DropPrerequisite(InVorurevActor, InVorurevActor->PrimaryActorTick);
    const int32 Index = ControllingVorurevActors.Find(InVorurevActor);
    if (Index != INDEX_NONE)
    {
        // RemoveAtSwap moves the last entry into the gap, so the list's order is not kept.
        ControllingVorurevActors.RemoveAtSwap(Index);
    }
}

bool AActor::IsVorurevControlled() const
{
    // No cinematic actor of this program holds group instances or move tracks.
    return false;
}

// ---------------------------------------------------------------- construction helpers

void AActor::AddInstanceComponent(UActorComponent* Component)
{
    if (Component == nullptr)
    {
        return;
    }
    // Marking the component Instance keeps IsMadeByConstructionScript false for it, so
    // DestroyConstructedComponents spares it unless it sits inside a constructed component.
    Component->CreationMethod = EComponentCreationMethod::Instance;
    InstanceComponents.AddUnique(Component);
}

namespace
{
    bool IsMadeByConstructionScript(const UActorComponent* Component)
    {
        // Only the two construction-script methods count; Instance and any other method do not.
        return Component->CreationMethod == EComponentCreationMethod::SimpleConstructionScript ||
               Component->CreationMethod == EComponentCreationMethod::UserConstructionScript;
    }

    // The component, or any actor component among its outers, was made by a construction script.
    bool IsInsideConstructedComponent(const UActorComponent* Component)
    {
        // The walk includes the component itself. Example: an Instance component whose outer is a
        // UserConstructionScript component counts, while one with no constructed component up its
        // outer chain does not.
        for (const UObject* Object = Component; Object != nullptr; Object = Object->GetOuter())
        {
            const UActorComponent* const Outer = Cast<UActorComponent>(Object);
            if (Outer != nullptr && IsMadeByConstructionScript(Outer))
            {
                return true;
            }
        }
        return false;
    }

    // Orders the components so that every scene component comes before the component it is
    // attached to (children first), keeping the given order otherwise.
    TArray<UActorComponent*> ChildrenBeforeParents(const TArray<UActorComponent*>& Components)
    {
        // Example: A is a root, B hangs on A and C on B, given as A, B, C. Pass one places only C,
        // pass two places B and pass three places A, giving C, B, A.
        TArray<UActorComponent*> Ordered;
        TArray<UActorComponent*> Pending = Components;
        // Each pass places every pending component that has no pending child, and passes repeat
        // until none remain.
        while (Pending.Num() > 0)
        {
            bool bPlacedAny = false;
            // Index is advanced only when a component waits, because RemoveAt shifts the next one
            // into the same slot.
            for (int32 Index = 0; Index < Pending.Num();)
            {
                // A component waits while one of its pending children is not placed yet.
                bool bHasPendingChild = false;
                if (const USceneComponent* const Scene = Cast<USceneComponent>(Pending[Index]))
                {
                    for (UActorComponent* Other : Pending)
                    {
                        const USceneComponent* const OtherScene = Cast<USceneComponent>(Other);
                        if (Other != Pending[Index] && OtherScene != nullptr && OtherScene->GetAttachParent() == Scene)
                        {
                            bHasPendingChild = true;
                            break;
                        }
                    }
                }
                if (bHasPendingChild)
                {
                    ++Index;
                    continue;
                }
                Ordered.Add(Pending[Index]);
                Pending.RemoveAt(Index);
                bPlacedAny = true;
            }
            if (!bPlacedAny)
            {
                // An attachment cycle among them: the rest in the given order.
                Ordered.Append(Pending);
                break;
            }
        }
        return Ordered;
    }

    // Actors whose root hangs on one of the actor's components.
    TArray<AActor*> AttachedActorsOf(const AActor* Actor)
    {
        TArray<AActor*> Attached;
        for (UActorComponent* Component : Actor->OwnedComponents)
        {
            const USceneComponent* const Scene = Cast<USceneComponent>(Component);
            if (Scene == nullptr)
            {
                continue;
            }
            // Only children that are some other actor's root count, and each such actor is listed
            // once.
            for (USceneComponent* Child : Scene->AttachChildren)
            {
                AActor* const ChildOwner = Child != nullptr ? Child->GetOwner() : nullptr;
                if (ChildOwner != nullptr && ChildOwner != Actor && ChildOwner->GetRootComponent() == Child)
                {
                    Attached.AddUnique(ChildOwner);
                }
            }
        }
        return Attached;
    }

    // Set while an actor re-runs its construction scripts.
    bool GIsRerunningConstructionScripts = false;
}

void AActor::DestroyConstructedComponents()
{
    TArray<UActorComponent*> Components;
    // Null entries are dropped before ordering.
    for (UActorComponent* Component : OwnedComponents)
    {
        if (Component != nullptr)
        {
            Components.Add(Component);
        }
    }
    const TArray<UActorComponent*> Ordered = ChildrenBeforeParents(Components);
    // Components are destroyed children first, so each is destroyed before the component it hangs
    // on.
    for (UActorComponent* Component : Ordered)
    {
        // Components made some other way, with no constructed component among their outers,
        // survive the rerun.
        if (!IsInsideConstructedComponent(Component))
        {
            continue;
        }
        // The root pointer is cleared before destroying, so the actor never points at a destroyed
        // root.
        if (Component == RootComponent)
        {
            RootComponent = nullptr;
        }
        Component->DestroyComponent();
        // Frees the old name for the component that construction makes again.
        const FString BaseName = FString::Printf(TEXT("TRASH_%s"), *Component->GetClass()->GetName());
        // Example: a destroyed component of class StaticMeshComponent gets a name made unique
        // under this actor from the base TRASH_StaticMeshComponent.
        const FName TrashName = MakeUniqueObjectName(this, GetClass(), FName(*BaseName));
        Component->Rename(*TrashName.ToString(), this, 49);
    }
}

void AActor::ResetPropertiesForConstruction()
{
    // Only classes made from assets declare properties reset here; nothing is reset for a
    // level script actor or the class default object.
    static const FName LevelScriptActorName(TEXT("LevelScriptActor"));
    bool bIsLevelScriptActor = false;
    // Matches by class name anywhere in the chain, so any subclass of the class named
    // LevelScriptActor also counts.
    for (const UClass* Class = GetClass(); Class != nullptr; Class = Class->GetSuperClass())
    {
        bIsLevelScriptActor = bIsLevelScriptActor || Class->GetFName() == LevelScriptActorName;
    }
    if (bIsLevelScriptActor || HasAnyFlags(RF_ClassDefaultObject))
    {
        return;
    }
    const UObject* const Default = GetClass()->GetDefaultObject();
    for (UClass* Class = GetClass(); Class != nullptr; Class = Class->GetSuperClass())
    {
        // Only classes in the chain that are flagged as generated from an asset are examined.
        if (!Class->HasAnyClassFlags(CLASS_GeneratedFromAsset))
        {
            continue;
        }
        for (UField* Field = Class->Children; Field != nullptr; Field = Field->Next)
        {
            UProperty* const Property = Cast<UProperty>(Field);
            // A property is reset only when it is flagged CPF_DisableEditOnInstance and is not a
            // delegate; its value is copied whole from the class default object onto this
            // instance.
            if (Property == nullptr || !Property->HasAnyPropertyFlags(CPF_DisableEditOnInstance) ||
                Property->GetClass()->HasAnyCastFlag(CASTCLASS_UDelegateProperty | CASTCLASS_UMulticastDelegateProperty))
            {
                continue;
            }
            Property->CopyCompleteValue(Property->ContainerPtrToValuePtr<void>(this),
                                        Property->ContainerPtrToValuePtr<void>(Default));
        }
    }
}

void AActor::RerunConstructionScripts()
{
    // An actor on its way out is left as it is: no components are destroyed and nothing is
    // rebuilt.
    if (IsPendingKill() || bPendingKillPending)
    {
        return;
    }
    FEditorScriptGuard ScriptGuard;
    // The previous flag value is restored at the end, so a nested rerun does not clear the flag
    // for an outer one.
    const bool bWasRerunning = GIsRerunningConstructionScripts;
    GIsRerunningConstructionScripts = true;

    // The cache is made from this actor before any component is destroyed, handed to
    // ExecuteConstruction, and deleted at the end of this function.
    FComponentInstanceCache* const InstanceDataCache = new FComponentInstanceCache(this);

    // Actors hanging on components that construction remakes come off first.
    struct FAttachedActorRecord
    {
        AActor* Actor;
        USceneComponent* ParentComponent;
        FName SocketName;
    };
    TArray<FAttachedActorRecord> AttachedActors;
    for (AActor* Attached : AttachedActorsOf(this))
    {
        USceneComponent* const AttachedRoot = Attached->GetRootComponent();
        USceneComponent* const Parent = AttachedRoot->GetAttachParent();
        // Only actors whose root hangs on a construction-made component are recorded and detached,
        // keeping world position; other attached actors stay as they are.
        if (Parent != nullptr && IsMadeByConstructionScript(Parent))
        {
            AttachedActors.Add(FAttachedActorRecord{Attached, Parent, AttachedRoot->AttachSocketName});
            Attached->Modify();
            AttachedRoot->DetachFromParent(true);
        }
    }

    // So does this actor's root when it hangs on a component construction remakes.
    AActor* ParentActor = nullptr;
    USceneComponent* ParentComponent = nullptr;
    FName SocketName;
    if (RootComponent != nullptr && RootComponent->GetAttachParent() != nullptr &&
        IsMadeByConstructionScript(RootComponent->GetAttachParent()))
    {
        ParentComponent = RootComponent->GetAttachParent();
        ParentActor = ParentComponent->GetOwner();
        // When the parent belongs to this actor, ParentActor is cleared and reattachment uses the
        // saved ParentComponent; for another actor, it uses that actor's root as it stands after
        // construction.
        if (ParentActor == this)
        {
            ParentActor = nullptr;
        }
        SocketName = RootComponent->AttachSocketName;
        RootComponent->DetachFromParent(true);
    }

    FTransform OldTransform = FTransform::Identity;
    if (RootComponent != nullptr)
    {
        // Read after the detach, with world position kept, and passed to ExecuteConstruction;
        // identity when there is no root.
        OldTransform = RootComponent->GetComponentTransform();
    }

    DestroyConstructedComponents();
    ResetPropertiesForConstruction();

    UWorld* const World = GetWorld();
    // On a client the roles are swapped once per actor, and bExchangedRoles stops later reruns
    // from swapping them back. Example: Role ROLE_SimulatedProxy with RemoteRole ROLE_Authority
    // becomes Role ROLE_Authority with RemoteRole ROLE_SimulatedProxy.
    if (World != nullptr && !World->IsServer() && !bExchangedRoles)
    {
        const ENetRole Swap = Role;
        Role = RemoteRole;
        RemoteRole = Swap;
        bExchangedRoles = true;
    }

    ExecuteConstruction(OldTransform, InstanceDataCache);

    if (RootComponent != nullptr && (ParentActor != nullptr || ParentComponent != nullptr))
    {
        USceneComponent* const NewParent = ParentActor != nullptr ? ParentActor->GetRootComponent() : ParentComponent;
        if (NewParent != nullptr)
        {
            RootComponent->AttachTo(NewParent, SocketName, EAttachLocation::KeepWorldPosition);
        }
    }

    for (const FAttachedActorRecord& Record : AttachedActors)
    {
        AActor* const Attached = Record.Actor;
        USceneComponent* const AttachedRoot = Attached->GetRootComponent();
        // An attached actor is skipped if it is being killed, already hangs on some other actor's
        // component, has no root or is already on this root, and all are skipped if this actor has
        // no root.
        if (Attached->IsPendingKill() || Attached->GetAttachParentActor() != nullptr || AttachedRoot == nullptr ||
            RootComponent == nullptr || AttachedRoot->IsAttachedTo(RootComponent))
        {
            continue;
        }
        // It is reattached to the new root with the saved socket, not to the component it hung on,
        // and its world transform is updated at once.
        AttachedRoot->AttachTo(RootComponent, Record.SocketName, EAttachLocation::KeepWorldPosition);
        AttachedRoot->UpdateComponentToWorld();
    }

    delete InstanceDataCache;
    GIsRerunningConstructionScripts = bWasRerunning;
}

// ---------------------------------------------------------------- input

void AActor::EnableInput(APlayerController* PlayerController)
{
    if (PlayerController == nullptr)
    {
        return;
    }
    // An existing component is reused for every controller, so bBlockInput and InputPriority are
    // copied only when it is first made.
    if (InputComponent != nullptr)
    {
        // Never on the stack twice.
        PlayerController->RemoveInputComponentFromStack(InputComponent);
    }
    else
    {
        InputComponent = NewObject<UInputComponent>(this);
        // If creation fails, no controller stack changes.
        if (InputComponent == nullptr)
        {
            return;
        }
        // Registered only when the actor has a world.
        if (UWorld* const World = GetWorld())
        {
            InputComponent->RegisterComponentWithWorld(World);
        }
        InputComponent->bBlockInput = bBlockInput;
        InputComponent->Priority = InputPriority;
        // Input events declared by script classes are bound by the script classes; no class of
        // this program declares any.
    }
    PlayerController->AddInputComponentToStack(InputComponent);
}

void AActor::DisableInput(APlayerController* PlayerController)
{
    if (InputComponent == nullptr)
    {
        return;
    }
    // With a controller, only that controller's stack loses the component; with null, every
    // controller still alive in the world does. The component itself is kept for a later
    // EnableInput.
    if (PlayerController != nullptr)
    {
        PlayerController->RemoveInputComponentFromStack(InputComponent);
        return;
    }
    if (UWorld* const World = GetWorld())
    {
        for (const TWeakObjectPtr<APlayerController>& Ref : World->PlayerControllerRefs)
        {
            if (APlayerController* const Controller = Ref.Get())
            {
                Controller->RemoveInputComponentFromStack(InputComponent);
            }
        }
    }
}

// ---------------------------------------------------------------- view

void AActor::BecomeViewTarget(APlayerController* PC)
{
    K2_OnBecomeViewTarget(PC);
}

void AActor::EndViewTarget(APlayerController* PC)
{
    K2_OnEndViewTarget(PC);
}

void AActor::K2_OnBecomeViewTarget(APlayerController* PC)
{
    // The script parameter block is the single controller pointer, passed by address.
    APlayerController* Parms = PC;
    CallScriptEvent(FName(TEXT("K2_OnBecomeViewTarget")), &Parms);
}

void AActor::K2_OnEndViewTarget(APlayerController* PC)
{
    APlayerController* Parms = PC;
    CallScriptEvent(FName(TEXT("K2_OnEndViewTarget")), &Parms);
}

void AActor::ComputeCameraView(float DeltaTime, FMinimalViewInfo& OutResult)
{
    // When the flag is set, the first active camera in OwnedComponents order supplies the whole
    // view.
    if (bFindCameraComponentWhenViewTarget)
    {
        for (UActorComponent* Component : OwnedComponents)
        {
            UCameraComponent* const Camera = Cast<UCameraComponent>(Component);
            if (Camera != nullptr && Camera->IsActive())
            {
                Camera->GetCameraView(DeltaTime, OutResult);
                return;
            }
        }
    }
    // Otherwise, or when no camera is active, only Location and Rotation are written; other
    // OutResult fields are left as the caller passed them.
    GetActorEyesViewPoint(OutResult.Location, OutResult.Rotation);
}
