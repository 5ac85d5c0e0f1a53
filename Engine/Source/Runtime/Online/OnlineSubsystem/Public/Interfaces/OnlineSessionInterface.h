// The session interface of an online subsystem. Asynchronous operations report through
// completion delegates, each added with a returned handle and removed by that handle.
#pragma once

#include "CoreTypes.h"
#include "Delegates/Delegate.h"
#include "OnlineSessionSettings.h"
#include "Templates/SharedPointer.h"
#include "UObject/NameTypes.h"

class FUniqueNetId;

// Session name, success.
typedef FSingleDelegate<void(FName, bool)> FOnDestroySessionCompleteDelegate;
typedef FSingleDelegate<void(FName, bool)> FOnEndSessionCompleteDelegate;
// Success, controller id, the invited user, the session invited to.
typedef FSingleDelegate<void(bool, int32, TSharedPtr<const FUniqueNetId>, const FSessionSearchResult&)>
    FOnSessionInviteAcceptedDelegate;

class IOnlineSession
{
public:
    virtual ~IOnlineSession() = default;

    // Whether the operation started; completion comes through the delegates.
    virtual bool EndSession(FName SessionName) = 0;
    virtual bool DestroySession(FName SessionName) = 0;

    virtual uint64 AddOnEndSessionCompleteDelegate_Handle(const FOnEndSessionCompleteDelegate& Delegate) = 0;
    virtual void ClearOnEndSessionCompleteDelegate_Handle(uint64& Handle) = 0;
    virtual uint64 AddOnDestroySessionCompleteDelegate_Handle(const FOnDestroySessionCompleteDelegate& Delegate) = 0;
    virtual void ClearOnDestroySessionCompleteDelegate_Handle(uint64& Handle) = 0;
    virtual uint64 AddOnSessionInviteAcceptedDelegate_Handle(int32 LocalUserNum,
                                                             const FOnSessionInviteAcceptedDelegate& Delegate) = 0;
    virtual void ClearOnSessionInviteAcceptedDelegate_Handle(int32 LocalUserNum, uint64& Handle) = 0;
};
