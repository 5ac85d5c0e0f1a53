// Stands in for the menu logic of the game's maps, placed in the entry map and the arena by
// the map writer. It acts on command-line switches only, so that a match can be played by
// processes without a user:
//   -QVXAdvertise         a listen server advertises its map on the LAN (name = the map's
//                         name, the player count and the game mode's join limit);
//   -QVXJoin              a client listens for hosts and travels to the first one listed,
//                         with "?Name=" and the name of -QVXName;
//   -QVXName=<name>       the player name sent on joining;
//   -QVXQuitAfterRestart[=<seconds>]  the process ends (exit code 0) the given seconds
//                         (default 0) after the level it played in has been restarted, i.e.
//                         after the second time a map other than the entry map comes up.
// Without switches it does nothing.
#pragma once

#include "GameFramework/Actor.h"
#include "StandIns/ContentStandIn.h"

class ABP_Session_Launcher_C : public AActor
{
    QVX_DECLARE_STAND_IN(ABP_Session_Launcher_C, AActor, "/Game/Maps/BP_Session_Launcher", "Game")
public:
    explicit ABP_Session_Launcher_C(const FObjectInitializer& ObjectInitializer);

    // Acts on the switches when its level comes up in a game world.
    void PostInitializeComponents() override;

    // The URL a client travels to for a listed host: "<address>?Name=<name>", the name
    // left out when empty. Characters that would start another option or a portal are
    // dropped from the name.
    static FString JoinURL(const FString& Address, const FString& PlayerName);
};
