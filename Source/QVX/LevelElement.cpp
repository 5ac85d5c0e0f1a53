/*
 * Builds an arena piece from two static meshes: mesh_root is the actor's root and mesh_body is
 * attached under it, so moving the root moves both. BeginPlay and Tick only defer to the actor's
 * own.
 */
#include "LevelElement.h"

#include "Components/StaticMeshComponent.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

ALevelElement::ALevelElement(const FObjectInitializer& ObjectInitializer) : AActor(ObjectInitializer)
{
    PrimaryActorTick.bCanEverTick = true;
    mesh_root = ObjectInitializer.CreateDefaultSubobject<UStaticMeshComponent>(this, FName(TEXT("mesh_root")));
    RootComponent = mesh_root;
    // The second argument leaves the children's visibility alone, so mesh_body keeps its own
    // setting.
    mesh_root->SetVisibility(true, false);
    mesh_body = ObjectInitializer.CreateDefaultSubobject<UStaticMeshComponent>(this, FName(TEXT("mesh_body")));
    mesh_body->AttachTo(mesh_root);
}

void ALevelElement::BeginPlay()
{
    Super::BeginPlay();
}

void ALevelElement::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
}

namespace
{
    // Both meshes are registered as editable, script-visible, instanced subobjects with these
    // flags.
    constexpr uint64 MeshField =
        CPF_Edit | CPF_BlueprintVisible | CPF_ExportObject | CPF_InstancedReference | CPF_Protected;
}

VT_IMPLEMENT_CLASS(ALevelElement, UObject,
    VT_PROPERTY(mesh_root, MeshField)
    VT_PROPERTY(mesh_body, MeshField))
