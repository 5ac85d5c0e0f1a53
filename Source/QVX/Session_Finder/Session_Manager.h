// The LAN session finder's script functions. A host advertises its game with a small
// datagram to a multicast group every 2 s; a player listening on the group keeps the hosts
// heard in the last 3 s. Each side runs on its own worker thread; all state is process-wide.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Scripting/BlueprintFunctionLibrary.h"
#include "UObject/ObjectMacros.h"

class USession_Manager : public UBlueprintFunctionLibrary
{
    VT_DECLARE_CLASS(USession_Manager, UBlueprintFunctionLibrary, 0, 0, "/Script/QVX", "Engine")
public:
    // One host of the server list.
    struct FServer_Info
    {
        FString Name;
        // Dotted decimal for IPv4, the system's text for other families, "::" when the
        // system cannot format it.
        FString Address;
        // The IPv4 address as a number, first octet most significant; 0 for other
        // families. The key of the list.
        uint32 Address_as_int = 0;
        int32 Players_count = 0;
        int32 Max_players = 0;
        // Seconds left before the entry is dropped; 3.0 after each datagram of the host.
        float Timer = 0.0f;
    };

    explicit USession_Manager(const FObjectInitializer& ObjectInitializer);

    // Empties the server list; workers and sorting state stay.
    static void Initialize_Session_Manager();
    // Stops the advertiser, then the auditor; the list stays.
    static void Deinitialize_Session_Manager();
    // False, changing nothing, when an advertiser runs or the advertiser could not start
    // (socket or thread; logged).
    static bool Start_Advertiser(FString server_name, int32 players_count, int32 max_players_count);
    // Rebuilds the advertisement with a new count; false when no advertiser runs.
    static bool Update_Advertiser(int32 players_count);
    static bool Stop_Advertiser();
    // False, changing nothing, when an auditor runs or it could not start (socket, event,
    // binding, group membership or thread; logged).
    static bool Start_Auditor();
    static bool Stop_Auditor();
    // Sorts the list by the sorting state, then returns a copy.
    static TArray<FServer_Info> Get_Servers();
    static int32 Get_Servers_Count();
    // 1 sorts by address, 2 by players count, any other value by name.
    static void Set_Sorting_Mode(int32 sorting_mode);
    // Order 0 (unsorted) becomes 1 (ascending), 1 becomes 2 (descending), anything else 1.
    static void Switch_Sorting_Order();
};
