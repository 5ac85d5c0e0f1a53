// The finder's process-wide state and the script functions over it. The game thread alone
// creates and destroys the advertiser, the auditor and their threads; stopping a worker
// clears its running flag and waits for its thread before freeing what the thread uses.
#include "Session_Finder/Session_Manager.h"

#include "Misc/CharStringOps.h"
#include "Session_Finder/Pass_Clock.h"
#include "Session_Finder/Session_Finder_Hooks.h"
#include "Session_Finder/Thread.h"
#include "Session_Finder/lan/Advertisement.h"
#include "Session_Finder/lan/Lan_Advertiser.h"
#include "Session_Finder/lan/Lan_Auditor.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace
{
    // The advertiser sends to this group and port and the auditor binds to the same pair, so a
    // host and a listener meet only while both use these values.
    constexpr const ANSICHAR* Session_Group = "226.162.53.46";
    constexpr uint16 Session_Port = 15502;

    // Holds the advertiser by reference, so the Lan_Advertiser must outlive the thread;
    // Stop_Advertiser keeps this by waiting for the thread before deleting it.
    class Advertiser_Thread : public Thread
    {
    public:
        explicit Advertiser_Thread(Lan_Advertiser& Advertiser) : m_Advertiser(Advertiser) {}

        void Run() override
        {
            // The flag is tested before each pass, so once a stop clears it, at most the current
            // pass and clock wait finish before Run returns.
            while (m_bRunning.load(std::memory_order_acquire))
            {
                m_Advertiser.Pass();
                // The clock is handed the running flag so that a wait between passes can end as
                // soon as a stop is requested.
                Get_Pass_Clock().Between_Passes(Session_Worker::Advertiser, m_bRunning);
            }
        }

        Lan_Advertiser& m_Advertiser;
        // Starts true so the loop runs from the first call of Run; the release store in the stop
        // functions pairs with the acquire load in Run.
        std::atomic<bool> m_bRunning{true};
    };

    // Same loop as the advertiser's, over the auditor; the same lifetime rule holds, kept by
    // Stop_Auditor.
    class Auditor_Thread : public Thread
    {
    public:
        explicit Auditor_Thread(Lan_Auditor& Auditor) : m_Auditor(Auditor) {}

        void Run() override
        {
            while (m_bRunning.load(std::memory_order_acquire))
            {
                m_Auditor.Pass();
                Get_Pass_Clock().Between_Passes(Session_Worker::Auditor, m_bRunning);
            }
        }

        Lan_Auditor& m_Auditor;
        std::atomic<bool> m_bRunning{true};
    };

    // The lock guards only m_Server_List, which the auditor is handed by reference together with
    // the lock; the sorting fields and worker pointers are read and written without it.
    struct Session_Finder_State
    {
        std::mutex m_Server_List_Lock;
        TArray<USession_Manager::FServer_Info> m_Server_List;
        int32 m_Sorting_Key = 0;
        int32 m_Sorting_Order = 0;
        // Each worker and its thread are set and cleared together, so the null test on
        // m_Advertiser or m_Auditor alone decides whether that worker runs.
        Lan_Advertiser* m_Advertiser = nullptr;
        Advertiser_Thread* m_Advertiser_Thread = nullptr;
        // Kept so that Update_Advertiser can rebuild the datagram with only a new player count.
        FString m_Advertised_Name;
        int32 m_Advertised_Maximum = 0;
        Lan_Auditor* m_Auditor = nullptr;
        Auditor_Thread* m_Auditor_Thread = nullptr;

        // A worker still running at exit would use what is freed here.
        ~Session_Finder_State() { USession_Manager::Deinitialize_Session_Manager(); }
    };

    // As a static object its destructor runs at process exit and stops any running worker before
    // the list, lock and name members are destroyed.
    Session_Finder_State GState;

    // Reads the name and maximum from GState, so callers must store them before building; only the
    // player count comes from the argument.
    Net_Buffer Build_Datagram(int32 Players_count)
    {
        Net_Buffer Datagram(16);
        Write_Advertisement(Datagram, GState.m_Advertised_Name, Players_count, GState.m_Advertised_Maximum);
        return Datagram;
    }
}

USession_Manager::USession_Manager(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

void USession_Manager::Initialize_Session_Manager()
{
    // Locked because the auditor's thread may be writing the list at the same moment.
    std::lock_guard<std::mutex> Lock(GState.m_Server_List_Lock);
    GState.m_Server_List.Empty();
}

void USession_Manager::Deinitialize_Session_Manager()
{
    Stop_Advertiser();
    Stop_Auditor();
}

bool USession_Manager::Start_Advertiser(FString server_name, int32 players_count, int32 max_players_count)
{
    // One advertiser at a time: a second call returns false without touching the running one or
    // the stored name and maximum.
    if (GState.m_Advertiser != nullptr)
    {
        return false;
    }
    Lan_Advertiser* Advertiser = new Lan_Advertiser(Session_Group, Session_Port);
    // The advertiser is deleted before GState changes, so this failure leaves the stored name and
    // maximum as they were.
    if (!Advertiser->Is_Ready())
    {
        VT_LOG(LogSession_Finder, Warning, TEXT("Cannot advertise the session %s: no socket or no group address"), *server_name);
        delete Advertiser;
        return false;
    }
    // The old values are saved because Build_Datagram reads GState, which must therefore be
    // written first; they are put back if the thread cannot start, so a failed call changes
    // nothing.
    const FString Previous_Name = GState.m_Advertised_Name;
    const int32 Previous_Maximum = GState.m_Advertised_Maximum;
    GState.m_Advertised_Name = server_name;
    GState.m_Advertised_Maximum = max_players_count;
    Advertiser->Set_Datagram(Build_Datagram(players_count));

    // The datagram is set before the worker exists, so no pass can overlap this first
    // Set_Datagram.
    Advertiser_Thread* Worker = new Advertiser_Thread(*Advertiser);
    if (!Worker->Start())
    {
        VT_LOG(LogSession_Finder, Warning, TEXT("Cannot advertise the session %s: no thread"), *server_name);
        delete Worker;
        delete Advertiser;
        GState.m_Advertised_Name = Previous_Name;
        GState.m_Advertised_Maximum = Previous_Maximum;
        return false;
    }
    // Published only after the socket, datagram and thread have all succeeded.
    GState.m_Advertiser = Advertiser;
    GState.m_Advertiser_Thread = Worker;
    return true;
}

bool USession_Manager::Update_Advertiser(int32 players_count)
{
    if (GState.m_Advertiser == nullptr)
    {
        return false;
    }
    GState.m_Advertiser->Set_Datagram(Build_Datagram(players_count));
    return true;
}

bool USession_Manager::Stop_Advertiser()
{
    if (GState.m_Advertiser == nullptr)
    {
        return false;
    }
    // The order matters: clear the flag, wake the clock so a holding test clock lets the worker
    // return, wait for the thread to end, and only then delete the advertiser its loop uses.
    GState.m_Advertiser_Thread->m_bRunning.store(false, std::memory_order_release);
    Get_Pass_Clock().Wake(Session_Worker::Advertiser);
    GState.m_Advertiser_Thread->Wait();
    delete GState.m_Advertiser;
    delete GState.m_Advertiser_Thread;
    GState.m_Advertiser = nullptr;
    GState.m_Advertiser_Thread = nullptr;
    return true;
}

bool USession_Manager::Start_Auditor()
{
    if (GState.m_Auditor != nullptr)
    {
        return false;
    }
    // The auditor writes GState's list directly under the same lock that Get_Servers and
    // Get_Servers_Count take.
    Lan_Auditor* Auditor = new Lan_Auditor(GState.m_Server_List, GState.m_Server_List_Lock);
    Socket_Address Group;
    // Checked in turn: socket ready, group address resolved, bound to it; any failure deletes the
    // auditor before a thread exists.
    if (!Auditor->Is_Ready() || !Group.From_Host(Session_Group, Session_Port) || !Auditor->Bind(Group))
    {
        VT_LOG(LogSession_Finder, Warning, TEXT("Cannot listen for sessions on %hs port %u"), Session_Group, uint32(Session_Port));
        delete Auditor;
        return false;
    }
    Auditor_Thread* Worker = new Auditor_Thread(*Auditor);
    if (!Worker->Start())
    {
        VT_LOG(LogSession_Finder, Warning, TEXT("Cannot listen for sessions: no thread"));
        delete Worker;
        delete Auditor;
        return false;
    }
    GState.m_Auditor = Auditor;
    GState.m_Auditor_Thread = Worker;
    return true;
}

bool USession_Manager::Stop_Auditor()
{
    if (GState.m_Auditor == nullptr)
    {
        return false;
    }
    // Same order as Stop_Advertiser, for the same reason: the auditor is freed only after its
    // thread has ended.
    GState.m_Auditor_Thread->m_bRunning.store(false, std::memory_order_release);
    Get_Pass_Clock().Wake(Session_Worker::Auditor);
    GState.m_Auditor_Thread->Wait();
    delete GState.m_Auditor;
    delete GState.m_Auditor_Thread;
    GState.m_Auditor = nullptr;
    GState.m_Auditor_Thread = nullptr;
    return true;
}

TArray<USession_Manager::FServer_Info> USession_Manager::Get_Servers()
{
    std::lock_guard<std::mutex> Lock(GState.m_Server_List_Lock);
    TArray<FServer_Info>& List = GState.m_Server_List;
    // The shared list is sorted in place under the lock, so the stored order changes too; with
    // order 0, or fewer than two entries, it is returned as stored. Example: key 2, order 2,
    // counts 3,1,2 sort to 1,2,3 and reverse to 3,2,1.
    if (GState.m_Sorting_Order != 0 && List.Num() > 1)
    {
        FServer_Info* First = List.GetData();
        FServer_Info* Last = First + List.Num();
        switch (GState.m_Sorting_Key)
        {
        case 1:
            // std::sort is not stable, so entries with equal keys may come out in any order, in
            // either direction.
            std::sort(First, Last, [](const FServer_Info& A, const FServer_Info& B) { return A.Address_as_int < B.Address_as_int; });
            break;
        case 2:
            std::sort(First, Last, [](const FServer_Info& A, const FServer_Info& B) { return A.Players_count < B.Players_count; });
            break;
        default:
            // Also covers key 0 and any unknown key; Stricmp compares the names without regard to
            // case.
            std::sort(First, Last, [](const FServer_Info& A, const FServer_Info& B) { return FCharStringOps::Stricmp(*A.Name, *B.Name) < 0; });
            break;
        }
        if (GState.m_Sorting_Order == 2)
        {
            // Descending order is the ascending result reversed.
            std::reverse(First, Last);
        }
    }
    // The copy is taken while the lock is still held, so the caller gets a consistent snapshot.
    return List;
}

int32 USession_Manager::Get_Servers_Count()
{
    std::lock_guard<std::mutex> Lock(GState.m_Server_List_Lock);
    return GState.m_Server_List.Num();
}

void USession_Manager::Set_Sorting_Mode(int32 sorting_mode)
{
    // Stored without a range check or lock; a value other than 1 or 2 falls to name order in
    // Get_Servers.
    GState.m_Sorting_Key = sorting_mode;
}

void USession_Manager::Switch_Sorting_Order()
{
    GState.m_Sorting_Order = GState.m_Sorting_Order == 1 ? 2 : 1;
}

namespace Session_Finder_Hooks
{
    WSAEVENT Auditor_Event()
    {
        // Reads the auditor pointer without a lock, which is why this is limited to the game
        // thread.
        return GState.m_Auditor != nullptr ? GState.m_Auditor->Get_Event() : WSA_INVALID_EVENT;
    }

    void Reset_Sorting()
    {
        GState.m_Sorting_Key = 0;
        GState.m_Sorting_Order = 0;
    }
}

// ---- registration ----

// The server entry is a structure of the finder's class, not of the package: its outer is
// the class object, built first.
template <>
struct VtReflection::TReflectedStruct<USession_Manager::FServer_Info>
{
    // Reflection knows the type as Server_Info, without the F of its C++ name.
    static constexpr const TCHAR* Name = TEXT("Server_Info");
};

template <>
struct VtReflection::TReflectedStructRegistration<USession_Manager::FServer_Info>
{
    // Null until Get first builds the struct; afterwards returned as is.
    static inline UScriptStruct* Cache = nullptr;

    static const FClassDeclarations& Declarations()
    {
        // Built once through a static local; Address_as_int and Timer are declared with no flags,
        // unlike the four blueprint-visible fields.
        static FClassDeclarations Result = [] {
            FClassDeclarations Declared;
            FClassDeclarationBuilder Builder(Declared);
            using ReflectedType [[maybe_unused]] = USession_Manager::FServer_Info;
            VT_PROPERTY(Name, CPF_BlueprintVisible)
            VT_PROPERTY(Address, CPF_BlueprintVisible)
            VT_PROPERTY(Address_as_int, 0)
            VT_PROPERTY(Players_count, CPF_BlueprintVisible)
            VT_PROPERTY(Max_players, CPF_BlueprintVisible)
            VT_PROPERTY(Timer, 0)
            return Declared;
        }();
        return Result;
    }

    static UScriptStruct* Get()
    {
        if (Cache == nullptr)
        {
            UClass* Outer = USession_Manager::StaticClass();
            // Getting the class object may itself have filled the cache, in which case that struct
            // is returned instead of a second one.
            if (Cache != nullptr)
            {
                return Cache;
            }
            const EObjectFlags ObjectFlags = EObjectFlags(RF_Public | RF_Native | RF_Transient);
            // Created inside the class object, with size and alignment taken from the C++ type so
            // the reflected layout matches it.
            UScriptStruct* Struct = new (Outer, FName(TEXT("Server_Info")), uint32(ObjectFlags))
                UScriptStruct(FObjectInitializer(), nullptr, nullptr, STRUCT_Native,
                              int32(sizeof(USession_Manager::FServer_Info)), int32(alignof(USession_Manager::FServer_Info)));
            // The cache is set before properties are created and linked, so a Get re-entered
            // during that work returns this struct.
            Cache = Struct;
            CreatePropertiesFromDeclarations(Struct, Declarations().Properties);
            // Linked only after all properties exist.
            Struct->StaticLink(false);
        }
        return Cache;
    }
};

// Registers Server_Info in /Script/QVX with Get as its builder and native struct operations for
// the C++ type.
static ::VtReflection::FReflectedStructRegistrant Server_Info_Registrant(
    TEXT("Server_Info"), TEXT("/Script/QVX"),
    &::VtReflection::TReflectedStructRegistration<USession_Manager::FServer_Info>::Get,
    new TNativeStructOps<USession_Manager::FServer_Info>());

namespace
{
    // Script-callable static functions of a function library.
    constexpr uint32 Library_Function = 0x00000001u | 0x00002000u | 0x00020000u | 0x04000000u;
}

// The quoted names are each function's parameter names, listed in the order of its parameters.
VT_IMPLEMENT_CLASS(USession_Manager, UObject,
    VT_FUNCTION(Deinitialize_Session_Manager, Library_Function)
    VT_FUNCTION(Get_Servers, Library_Function)
    VT_FUNCTION(Get_Servers_Count, Library_Function)
    VT_FUNCTION(Initialize_Session_Manager, Library_Function)
    VT_FUNCTION(Set_Sorting_Mode, Library_Function, "sorting_mode")
    VT_FUNCTION(Start_Advertiser, Library_Function, "server_name", "players_count", "max_players_count")
    VT_FUNCTION(Start_Auditor, Library_Function)
    VT_FUNCTION(Stop_Advertiser, Library_Function)
    VT_FUNCTION(Stop_Auditor, Library_Function)
    VT_FUNCTION(Switch_Sorting_Order, Library_Function)
    VT_FUNCTION(Update_Advertiser, Library_Function, "players_count"))
