// What the stand-ins for the arena's content (asteroids and collectibles) share: a static
// mesh root, so that scale, rotation, collision and overlaps have a component to act on, and
// their log lines.
#pragma once

#include "GameFramework/Actor.h"

namespace QVXArenaContent
{
    // Creates the stand-in's root mesh "Mesh" under Actor and makes it the root.
    void CreateRootMesh(AActor& Actor, const FObjectInitializer& ObjectInitializer);
    // "<name>: placed at X=.. Y=.. Z=.."
    void LogPlaced(const AActor& Actor);
    // "<name>: hidden" or "<name>: shown", once per change of bHidden.
    void LogVisibility(const AActor& Actor, bool bNewHidden);
    // "<name>: removed"
    void LogRemoved(const AActor& Actor);
}

// The body shared by the asteroid and collectible stand-ins: a root mesh and a tick, as the
// content's classes have; begin-play, visibility changes and destruction each write one line.
#define QVX_ARENA_CONTENT_BODY(TClass)                                                      \
    explicit TClass(const FObjectInitializer& ObjectInitializer) : AActor(ObjectInitializer) \
    {                                                                                       \
        PrimaryActorTick.bCanEverTick = true;                                               \
        ::QVXArenaContent::CreateRootMesh(*this, ObjectInitializer);                        \
    }                                                                                       \
    void BeginPlay() override                                                               \
    {                                                                                       \
        Super::BeginPlay();                                                                 \
        ::QVXArenaContent::LogPlaced(*this);                                                \
    }                                                                                       \
    void SetActorHiddenInGame(bool bNewHidden) override                                     \
    {                                                                                       \
        if (bNewHidden != bHidden)                                                          \
        {                                                                                   \
            ::QVXArenaContent::LogVisibility(*this, bNewHidden);                            \
        }                                                                                   \
        Super::SetActorHiddenInGame(bNewHidden);                                            \
    }                                                                                       \
    void Destroyed() override                                                               \
    {                                                                                       \
        ::QVXArenaContent::LogRemoved(*this);                                               \
        Super::Destroyed();                                                                 \
    }
