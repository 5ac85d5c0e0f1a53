// INavAgentInterface: what navigation asks of an agent that moves along paths (its size and
// abilities, where it stands, how near it must come to a goal). Implemented by pawns and
// forwarded by their controllers.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"

class AActor;
class UObject;

// The size and movement abilities of a navigation agent.
struct FNavAgentProperties
{
    float AgentRadius = -1.f;
    float AgentHeight = -1.f;
    float AgentStepHeight = -1.f;
    float NavWalkingSearchHeightScale = 0.5f;
    bool bCanCrouch = false;
    bool bCanJump = false;
    bool bCanWalk = false;
    bool bCanSwim = false;
    bool bCanFly = false;

    bool operator==(const FNavAgentProperties& Other) const
    {
        return AgentRadius == Other.AgentRadius && AgentHeight == Other.AgentHeight &&
               AgentStepHeight == Other.AgentStepHeight &&
               NavWalkingSearchHeightScale == Other.NavWalkingSearchHeightScale && bCanCrouch == Other.bCanCrouch &&
               bCanJump == Other.bCanJump && bCanWalk == Other.bCanWalk && bCanSwim == Other.bCanSwim &&
               bCanFly == Other.bCanFly;
    }
};

class INavAgentInterface
{
public:
    virtual ~INavAgentInterface() = default;

    // The agent's size and abilities; the defaults for an agent that has none.
    virtual FNavAgentProperties GetNavAgentProperties() const { return FNavAgentProperties(); }
    // Where the agent stands; the origin for one that has no place.
    virtual FVector GetNavAgentLocation() const { return FVector(0.f); }
    // How close the agent must come to MovingActor's goal: offset, radius and half height.
    virtual void GetMoveGoalReachTest(const AActor* MovingActor, const FVector& MoveOffset, FVector& GoalOffset,
                                      float& GoalRadius, float& GoalHalfHeight) const
    {
        (void)MovingActor;
        (void)MoveOffset;
        GoalOffset = FVector(0.f);
        GoalRadius = 0.f;
        GoalHalfHeight = 0.f;
    }
    // Whether path updates should wait (for example while the agent falls).
    virtual bool ShouldPostponePathUpdates() const { return false; }
    virtual bool IsFollowingAPath() const { return false; }
    // The object that is the agent.
    virtual const UObject* GetNavAgentOwner() const { return nullptr; }
};
