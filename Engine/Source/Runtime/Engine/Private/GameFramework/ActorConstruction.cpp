// Construction of an actor: root placement, the construction scripts of the script classes in
// its class chain, and OnConstruction. While the user construction script runs, the mobility
// guard keeps the actor's scene components movable so that the script may move them; their
// own mobility comes back afterwards.
#include "GameFramework/Actor.h"

#include "Components/ActorComponent.h"
#include "Components/SceneComponent.h"
#include "Containers/Map.h"
#include "Engine/World.h"
#include "GameFramework/ConstructionMobilityGuard.h"
#include "UObject/Class.h"
#include "UObject/ObjectDuplication.h"
#include "UObject/UObjectHash.h"

namespace
{
    // The actor's class chain of script-generated classes, most derived first.
    TArray<UClass*> ScriptClassChain(UClass* Class)
    {
        // Walks up from Class and stops at the first class without CLASS_GeneratedFromAsset, so
        // only the unbroken run of asset-generated classes at the bottom of the hierarchy is
        // collected; a class that is not asset-generated yields an empty array.
        TArray<UClass*> Chain;
        for (UClass* Link = Class; Link != nullptr && Link->HasAnyClassFlags(CLASS_GeneratedFromAsset);
             Link = Link->GetSuperClass())
        {
            Chain.Add(Link);
        }
        return Chain;
    }

    // The component template of that name held by a script class. Templates, simple
    // construction scripts, generated components and dynamic bindings belong to the script
    // classes; no class of this program carries any, so no template is found.
    UActorComponent* FindComponentTemplate(UClass* ScriptClass, FName TemplateName)
    {
        (void)ScriptClass;
        (void)TemplateName;
        return nullptr;
    }

    // "Mesh12" -> ("Mesh", 12); "Mesh" -> ("Mesh", 0).
    void SplitTrailingNumber(const FString& Name, FString& OutBase, int32& OutNumber)
    {
        // Scans backwards over trailing digits: for "Mesh12", Start moves from 6 to 4, giving base
        // "Mesh" and digits "12"; a name made only of digits gives an empty base.
        int32 Start = Name.Len();
        while (Start > 0 && Name[Start - 1] >= TEXT('0') && Name[Start - 1] <= TEXT('9'))
        {
            --Start;
        }
        OutBase = Name.Left(Start);
        OutNumber = 0;
        for (int32 Index = Start; Index < Name.Len(); ++Index)
        {
            // Saturates instead of overflowing on absurdly long digit runs.
            const int32 Digit = int32(Name[Index] - TEXT('0'));
            // The test is true exactly when OutNumber * 10 + Digit would exceed the int32 maximum,
            // so the sum is never formed out of range; for "12" the loop builds 1, then 12.
            OutNumber = OutNumber > (0x7fffffff - Digit) / 10 ? 0x7fffffff : OutNumber * 10 + Digit;
        }
    }
}

void AActor::ExecuteConstruction(const FTransform& Transform, const FComponentInstanceCache* InstanceDataCache,
                                 bool bIsDefaultTransform)
{

    // A default transform leaves the root where it already is; with no root component the
    // transform only reaches OnConstruction.
    if (RootComponent != nullptr && !bIsDefaultTransform)
    {
        RootComponent->SetWorldTransform(Transform);
    }

    // Classes with no asset-generated link skip the world flag, the mobility guard and the cache
    // records, but still reach OnConstruction.
    const TArray<UClass*> ScriptClasses = ScriptClassChain(GetClass());
    if (ScriptClasses.Num() > 0)
    {
        UWorld* const World = GetWorld();
        // The previous value is kept so that a construction started inside another construction
        // script leaves the flag set when it returns.
        const bool bWasRunningConstructionScript = World != nullptr && World->bIsRunningConstructionScript;
        if (World != nullptr)
        {
            World->bIsRunningConstructionScript = true;
        }

        FConstructionMobilityGuard& Guard = FConstructionMobilityGuard::Get();
        // Must precede the user script so every owned scene component is movable while it runs;
        // RestoreActor below undoes it, and the two calls must stay paired or the actor's record
        // stays in the guard.
        Guard.RecordActor(this);
        // Records captured before a re-run are applied after each of the two scripts.
        if (InstanceDataCache != nullptr)
        {
            InstanceDataCache->ApplyRecords(this, ECacheApplyPhase::PostSimpleConstructionScript);
        }
        // AddComponent reads this flag to record the components the script creates, so they are
        // made movable and restored with the rest.
        bRunningUserConstructionScript = true;
        UserConstructionScript();
        bRunningUserConstructionScript = false;
        if (InstanceDataCache != nullptr)
        {
            InstanceDataCache->ApplyRecords(this, ECacheApplyPhase::PostUserConstructionScript);
        }
        Guard.RestoreActor(this);

        if (World != nullptr)
        {
            World->bIsRunningConstructionScript = bWasRunningConstructionScript;
        }
    }

    OnConstruction(Transform);
}

UActorComponent* AActor::AddComponent(FName TemplateName, bool bManualAttachment, const FTransform& RelativeTransform,
                                      const UObject* ComponentTemplateContext)
{
    UActorComponent* Template = nullptr;
    // A context object redirects the template search to its own class chain instead of the
    // actor's.
    UClass* const StartClass = ComponentTemplateContext != nullptr ? ComponentTemplateContext->GetClass() : GetClass();
    for (UClass* ScriptClass : ScriptClassChain(StartClass))
    {
        // Classes are tried most derived first, so a template in a subclass shadows one of the
        // same name further up.
        Template = FindComponentTemplate(ScriptClass, TemplateName);
        if (Template != nullptr)
        {
            break;
        }
    }

    UActorComponent* const NewComponent = DuplicateComponentTemplate(Template, NAME_None);
    if (NewComponent == nullptr)
    {
        return nullptr;
    }

    NewComponent->OnComponentCreated();

    if (USceneComponent* const NewSceneComponent = Cast<USceneComponent>(NewComponent))
    {
        if (!bManualAttachment)
        {
            // The first unattached scene component added to a rootless actor becomes the root and
            // later ones attach under it; with bManualAttachment the component is left unattached.
            if (RootComponent == nullptr)
            {
                RootComponent = NewSceneComponent;
            }
            else
            {
                NewSceneComponent->AttachTo(RootComponent);
            }
        }
        NewSceneComponent->SetRelativeTransform(RelativeTransform);
    }

    if (UWorld* const World = GetWorld())
    {
        NewComponent->RegisterComponentWithWorld(World);
    }

    // Only components created while the user construction script runs join the guard's record for
    // this actor.
    if (bRunningUserConstructionScript)
    {
        FConstructionMobilityGuard::Get().RecordComponent(this, NewComponent);
    }
    return NewComponent;
}

UActorComponent* AActor::DuplicateComponentTemplate(UActorComponent* TemplateComponent, FName InName)
{
    if (TemplateComponent == nullptr)
    {
        return nullptr;
    }

    if (InName != NAME_None)
    {
        // A component added by hand to this instance gives its name up to the template's copy.
        UActorComponent* const Existing = Cast<UActorComponent>(FindInnerObject(this, nullptr, InName));
        if (Existing != nullptr && Existing->CreationMethod == EComponentCreationMethod::Instance)
        {
            FString Base;
            int32 Number = 0;
            // Example: an instance component named "Mesh12" is tried as "Mesh13", "Mesh14" and so
            // on; one named "Mesh" starts at "Mesh1". The loop stops at the first name no inner
            // object of this actor uses.
            SplitTrailingNumber(InName.ToString(), Base, Number);
            FString Candidate;
            do
            {
                ++Number;
                Candidate = Base + FString::Printf(TEXT("%d"), Number);
            } while (FindInnerObject(this, nullptr, FName(*Candidate)) != nullptr);
            // Renamed before cloning so the template's copy can take InName.
            Existing->Rename(*Candidate, this);
        }
    }

    const FString NameText = InName != NAME_None ? InName.ToString() : FString();
    UActorComponent* const NewComponent =
        Cast<UActorComponent>(CloneObjectDeep(TemplateComponent, this, NameText.Len() > 0 ? *NameText : nullptr));
    if (NewComponent == nullptr)
    {
        return nullptr;
    }
    NewComponent->CreationMethod = EComponentCreationMethod::UserConstructionScript;
    BlueprintCreatedComponents.Add(NewComponent);
    return NewComponent;
}

void AActor::RegisterCreatedComponent(UActorComponent* Component)
{
    if (Component == nullptr)
    {
        return;
    }
    if (UWorld* const World = GetWorld())
    {
        Component->RegisterComponentWithWorld(World);
    }
    BlueprintCreatedComponents.Add(Component);
}

// ---- mobility guard ----

FConstructionMobilityGuard& FConstructionMobilityGuard::Get()
{
    // One guard for the whole process, created on first call; all actors share its Records map,
    // keyed by actor.
    static FConstructionMobilityGuard* Instance = new FConstructionMobilityGuard();
    return *Instance;
}

void FConstructionMobilityGuard::RecordComponent(AActor* Actor, UActorComponent* Component)
{
    TArray<FEntry>& Entries = Records.FindOrAdd(Actor);
    uint8 SavedMobility = 0;
    if (USceneComponent* const SceneComponent = Cast<USceneComponent>(Component))
    {
        // Non-scene components are stored with 0 and skipped on restore, because the cast there
        // fails.
        SavedMobility = SceneComponent->Mobility;
        // Directly: the component is not re-registered for the length of the script.
        SceneComponent->Mobility = EComponentMobility::Movable;
    }
    Entries.Add(FEntry{TWeakObjectPtr<UActorComponent>(Component), SavedMobility});
}

void FConstructionMobilityGuard::RecordActor(AActor* Actor)
{
    // Iterates a copy of OwnedComponents, so the loop is unaffected if the owned list changes
    // meanwhile.
    const TArray<UActorComponent*> Components = Actor->OwnedComponents;
    for (UActorComponent* Component : Components)
    {
        RecordComponent(Actor, Component);
    }
}

void FConstructionMobilityGuard::RestoreActor(AActor* Actor)
{
    TArray<FEntry> Entries;
    // RemoveAndCopyValue drops the record before restoring, so an actor never recorded, or
    // restored twice, returns here.
    if (!Records.RemoveAndCopyValue(Actor, Entries))
    {
        return;
    }
    for (const FEntry& Entry : Entries)
    {
        // The weak pointer gives null for components destroyed during the script; those are
        // skipped.
        USceneComponent* const SceneComponent = Cast<USceneComponent>(Entry.Component.Get());
        if (SceneComponent == nullptr)
        {
            continue;
        }
        SceneComponent->Mobility = Entry.SavedMobility;
        const USceneComponent* const Parent = SceneComponent->AttachParent;
        // After the direct write-back, a child whose saved mobility ranks below its attach
        // parent's, by the enum's numeric order, is raised to the parent's value through
        // SetMobility.
        if (Parent != nullptr && Parent->Mobility > Entry.SavedMobility)
        {
            SceneComponent->SetMobility(EComponentMobility::Type(Parent->Mobility));
        }
    }
}

int32 FConstructionMobilityGuard::NumRecordedActors() const
{
    // Counts actors whose records were taken but not yet restored.
    return Records.Num();
}
