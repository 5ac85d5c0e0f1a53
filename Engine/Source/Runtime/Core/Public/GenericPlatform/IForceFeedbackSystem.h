// Force feedback (rumble) of game controllers.
#pragma once

#include "CoreTypes.h"

// Motor channel values, 0 to 1. Channels 0..3 are LeftLarge, LeftSmall, RightLarge,
// RightSmall.
struct FForceFeedbackValues
{
    float LeftLarge = 0.0f;
    float LeftSmall = 0.0f;
    float RightLarge = 0.0f;
    float RightSmall = 0.0f;
};

class IForceFeedbackSystem
{
public:
    virtual ~IForceFeedbackSystem() = default;
    // One channel (0..3) of one controller.
    virtual void SetFeedbackChannelValue(int32 ControllerId, int32 ChannelType, float Value) = 0;
    // All channels of one controller.
    virtual void SetFeedbackChannelValues(int32 ControllerId, const FForceFeedbackValues& Values) = 0;
    // A second form of the channel values that the platforms here ignore.
    virtual void SetFeedbackChannelValuesAlternate(int32 ControllerId, const FForceFeedbackValues& Values) = 0;
};
