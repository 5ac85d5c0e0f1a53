// Network GUIDs and the client package map: assignment, path exports and their
// acknowledgement, references by path in both directions, and what a client refuses to
// resolve from the wire.
#include "Net/NetTestSupport.h"
#include "World/WorldTestSupport.h"

#include "Engine/PackageMapClient.h"
#include "GameFramework/OnlineReplStructs.h"
#include "Misc/Guid.h"
#include "UObject/AsyncLoading.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"

// An object the network may name: by path when it was loaded, else only by a dynamic GUID.
class UNetGuidTestObject : public UObject
{
    VT_DECLARE_CLASS(UNetGuidTestObject, UObject, CLASS_Transient, 0, "/Script/NetTests", "Engine")
public:
    explicit UNetGuidTestObject(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    bool IsSupportedForNetworking() const override { return true; }
};

VT_IMPLEMENT_CLASS(UNetGuidTestObject, UObject)

namespace
{
    // Fake time in seconds, read only through TestClock; the cleaning test installs TestClock as
    // the cache's clock and moves this value by hand, so the ninety-second window is checked
    // without waiting.
    double GTestClockSeconds = 1000.0;
    // A plain function so that its address can be stored in a cache's Clock pointer.
    double TestClock()
    {
        return GTestClockSeconds;
    }

    // Writes one reference of the export-bunch form by hand.
    void WriteExportRef(FBitWriter& Writer, uint32 Guid, uint8 Flags)
    {
        // The GUID is written as 32 bits and the flags as 8, so each call adds 40 bits; the caller
        // writes any outer reference and names after it, in the order the reader takes them.
        Writer << Guid;
        Writer << Flags;
    }
}

class PackageMapTest : public ::testing::Test
{
protected:
    // Builds a server/client connection pair with no sockets. The server driver holds Server among
    // its client connections and the client driver holds Client as its server connection, and the
    // client's cache is expected not to be authority.
    void SetUp() override
    {
        // Must run before the first NewObject below.
        StartObjectSystemForEngineTests();
        ServerDriver = NewObject<UNetTestDriver>(GetTransientPackageObject());
        ClientDriver = NewObject<UNetTestDriver>(GetTransientPackageObject());
        Server = NewObject<UNetTestConnection>(GetTransientPackageObject());
        Client = NewObject<UNetTestConnection>(GetTransientPackageObject());
        Server->InitWithoutSocket(ServerDriver, USOCK_Ready, FURL(), 10000);
        Client->InitWithoutSocket(ClientDriver, USOCK_Ready, FURL(), 10000);
        ServerDriver->ClientConnections.Add(Server);
        ClientDriver->ServerConnection = Client;
        // Cast yields null if a connection's package map is not a UPackageMapClient; every test
        // dereferences both maps, so a fatal assert here stops the test before its body runs.
        ServerMap = Cast<UPackageMapClient>(Server->PackageMap);
        ClientMap = Cast<UPackageMapClient>(Client->PackageMap);
        ASSERT_NE(ServerMap, nullptr);
        ASSERT_NE(ClientMap, nullptr);

        // Unique per test run, so repeated and shuffled runs never share objects.
        static int32 Counter = 0;
        ++Counter;
        // For example, the third test in a run gets /Game/NetGuidTest/Pkg3.
        Package = CreatePackage(nullptr, *FString::Printf(TEXT("/Game/NetGuidTest/Pkg%d"), Counter));
        // The last component is the counter, so each test's package has its own GUID. The path
        // test sends this GUID to the client as the package's expected GUID.
        Package->SetGuid(FGuid(1, 2, 3, uint32(Counter)));
        // Created inside Package with RF_LoadedFromPackage, so the caches treat it as a loaded
        // object with a path and give it an odd GUID. Dynamic below sits in the transient package
        // without the flag and gets an even GUID.
        Asset = NewObject<UNetGuidTestObject>(Package, UNetGuidTestObject::StaticClass(), FName(TEXT("Asset")),
                                              RF_LoadedFromPackage);
        Dynamic = NewObject<UNetGuidTestObject>(GetTransientPackageObject());
    }

    void TearDown() override
    {
        // Only the connections are cleaned up; the drivers and objects are not destroyed here.
        Server->Cleanup();
        Client->Cleanup();
    }

    // The finished export bunches of Map.
    static TArray<FOutgoingBunch*> TakeExports(UPackageMapClient* Map)
    {
        TArray<FOutgoingBunch*> Bunches;
        Map->AppendExportBunches(Bunches);
        return Bunches;
    }

    static void DeleteAll(TArray<FOutgoingBunch*>& Bunches)
    {
        // Deletes each bunch, then empties the array so no dangling pointers remain in it.
        for (FOutgoingBunch* Bunch : Bunches)
        {
            delete Bunch;
        }
        Bunches.Empty();
    }

    // A reference to Object written by Map into a fresh content bunch; returns its bit count.
    static int64 WriteReference(UPackageMapClient* Map, UObject* Object, FNetworkGUID* OutGuid = nullptr)
    {
        FOutgoingBunch Content(Map, 1024);
        Map->SerializeObject(Content, UObject::StaticClass(), Object, OutGuid);
        return Content.GetNumBits();
    }

    UNetTestDriver* ServerDriver = nullptr;
    UNetTestDriver* ClientDriver = nullptr;
    UNetTestConnection* Server = nullptr;
    UNetTestConnection* Client = nullptr;
    UPackageMapClient* ServerMap = nullptr;
    UPackageMapClient* ClientMap = nullptr;
    // Recreated by every SetUp: Asset is the loaded object inside Package, and Dynamic is the
    // transient one.
    UPackage* Package = nullptr;
    UObject* Asset = nullptr;
    UObject* Dynamic = nullptr;
};

TEST_F(PackageMapTest, GUIDsAreEvenForDynamicAndOddForStaticObjects)
{
    FNetGUIDCache& Cache = *ServerDriver->NetGuidCache;
    // Dynamic and static GUIDs count by two from separate starts: the dynamic ones here are 2,
    // then 4, and the static ones are 3, then 5.
    EXPECT_EQ(Cache.AcquireGUID(Dynamic).Value, 2u);
    EXPECT_EQ(Cache.AcquireGUID(Asset).Value, 3u);
    EXPECT_EQ(Cache.AcquireGUID(Package).Value, 5u);
    // A second dynamic object takes the next even value, 4, which does not collide with the odd
    // values already issued.
    EXPECT_EQ(Cache.AcquireGUID(NewObject<UNetGuidTestObject>(GetTransientPackageObject())).Value, 4u);
    EXPECT_EQ(Cache.AcquireGUID(Asset).Value, 3u) << "an object keeps its GUID";
    // A null object maps to GUID 0, the value that the null reference below writes.
    EXPECT_EQ(Cache.AcquireGUID(nullptr).Value, 0u);
    // The lookup goes by value back to the same object.
    EXPECT_EQ(Cache.GetObjectFromNetGUID(FNetworkGUID{3}), Asset);

    // A client issues nothing: an object the server has not named is the default GUID.
    EXPECT_FALSE(ClientDriver->NetGuidCache->IsAuthority());
    EXPECT_EQ(ClientDriver->NetGuidCache->AcquireGUID(Asset).Value, 1u);
}

TEST_F(PackageMapTest, NullReferenceIsThirtyTwoZeroBits)
{
    UObject* Null = nullptr;
    FOutgoingBunch Content(ServerMap, 1024);
    // Null is passed as a named variable rather than a literal, so the call gets an lvalue.
    EXPECT_TRUE(ServerMap->SerializeObject(Content, UObject::StaticClass(), Null));
    ASSERT_EQ(Content.GetNumBits(), 32);
    // The first four bytes of the bunch are read as one uint32; all of them must be zero.
    EXPECT_EQ(*reinterpret_cast<const uint32*>(Content.GetData()), 0u);
    // A null reference queues no export.
    EXPECT_FALSE(ServerMap->HasExportBatch());

    FIncomingBunch Reader(Client, Content.GetData(), Content.GetNumBits());
    // Read starts out as Asset, so the null result proves the reader overwrote it.
    UObject* Read = Asset;
    EXPECT_TRUE(ClientMap->SerializeObject(Reader, UObject::StaticClass(), Read));
    EXPECT_EQ(Read, nullptr);
}

TEST_F(PackageMapTest, StaticReferenceExportsItsPathUntilAcknowledged)
{
    FNetworkGUID AssetGuid;
    // The path goes into the map's export batch, not into the content bunch.
    EXPECT_EQ(WriteReference(ServerMap, Asset, &AssetGuid), 32) << "the content bunch carries the GUID alone";
    ASSERT_TRUE(ServerMap->HasExportBatch());
    TArray<FOutgoingBunch*> Exports = TakeExports(ServerMap);
    ASSERT_EQ(Exports.Num(), 1);
    EXPECT_TRUE(Exports[0]->bHasNetGUIDs);
    // AcquireGUID returns the GUID the export already gave the outer package, so the two Contains
    // checks compare equal values.
    const FNetworkGUID PackageGuid = ServerDriver->NetGuidCache->AcquireGUID(Package);
    EXPECT_TRUE(Exports[0]->ExportNetGUIDs.Contains(AssetGuid));
    EXPECT_TRUE(Exports[0]->ExportNetGUIDs.Contains(PackageGuid));
    // The leading int32 counts references, not GUIDs. The package travels as the asset's outer
    // inside that single reference, so the count is 1 while the bunch carries two GUIDs.
    EXPECT_EQ(*reinterpret_cast<const int32*>(Exports[0]->GetData()), 1) << "one export in the bunch";

    // The client learns the path and finds the object by it.
    FIncomingBunch Incoming(Client, Exports[0]->GetData(), Exports[0]->GetNumBits());
    ClientMap->ReceiveNetGUIDBunch(Incoming);
    EXPECT_FALSE(Incoming.HasError());
    // This resolves because Asset already exists in memory under the exported path.
    EXPECT_EQ(ClientDriver->NetGuidCache->GetObjectFromNetGUID(AssetGuid), Asset);
    EXPECT_EQ(ClientDriver->NetGuidCache->GetObjectFromNetGUID(PackageGuid), Package);

    // In flight in 10, exported again and sent in 12: it stays at 10.
    ServerMap->NoteExportsSent(10, Exports[0]->ExportNetGUIDs);
    // While an export is in flight, AckStatus holds the packet number that carries it.
    EXPECT_EQ(ServerMap->AckStatus.FindChecked(AssetGuid), 10);
    WriteReference(ServerMap, Asset);
    TArray<FOutgoingBunch*> Again = TakeExports(ServerMap);
    ASSERT_EQ(Again.Num(), 1) << "not acknowledged yet: exported again";
    ServerMap->NoteExportsSent(12, Again[0]->ExportNetGUIDs);
    // A later send of the same GUID leaves the first packet number in place, so only an
    // acknowledgement of packet 10 settles it.
    EXPECT_EQ(ServerMap->AckStatus.FindChecked(AssetGuid), 10);

    ServerMap->NotePacketAcked(10);
    // After the acknowledgement, the status becomes -1 and CountAckStates counts the GUID as
    // acknowledged.
    EXPECT_EQ(ServerMap->AckStatus.FindChecked(AssetGuid), -1);
    int32 Acked = 0, Unacked = 0, Pending = 0;
    ServerMap->CountAckStates(Acked, Unacked, Pending);
    // Two GUIDs are counted: the asset and its outer package, which were exported together.
    EXPECT_EQ(Acked, 2);
    EXPECT_EQ(Pending, 0);

    WriteReference(ServerMap, Asset);
    EXPECT_FALSE(ServerMap->HasExportBatch()) << "acknowledged: the GUID alone from now on";
    DeleteAll(Exports);
    DeleteAll(Again);
}

TEST_F(PackageMapTest, LostExportIsExportedAgainAndLaterAcksDoNotCountIt)
{
    FNetworkGUID AssetGuid;
    WriteReference(ServerMap, Asset, &AssetGuid);
    TArray<FOutgoingBunch*> Exports = TakeExports(ServerMap);
    ASSERT_EQ(Exports.Num(), 1);
    ServerMap->NoteExportsSent(10, Exports[0]->ExportNetGUIDs);
    WriteReference(ServerMap, Asset);
    TArray<FOutgoingBunch*> Again = TakeExports(ServerMap);
    ServerMap->NoteExportsSent(12, Again[0]->ExportNetGUIDs);

    // The loss of packet 10 sets the status to -2, which differs from the -1 of an acknowledged
    // GUID.
    ServerMap->NotePacketLost(10);
    EXPECT_EQ(ServerMap->AckStatus.FindChecked(AssetGuid), -2);
    // The acknowledgement of packet 12 is ignored for this GUID, because its status still names
    // only packet 10.
    ServerMap->NotePacketAcked(12);
    EXPECT_EQ(ServerMap->AckStatus.FindChecked(AssetGuid), -2) << "packet 12 arrived, but the GUID was no longer in flight";

    WriteReference(ServerMap, Asset);
    // Because of the loss the GUID counts as unacknowledged again, so the next reference queues a
    // new export.
    EXPECT_TRUE(ServerMap->HasExportBatch()) << "the next reference exports the path again";
    TArray<FOutgoingBunch*> Third = TakeExports(ServerMap);
    EXPECT_TRUE(Third[0]->ExportNetGUIDs.Contains(AssetGuid));
    DeleteAll(Exports);
    DeleteAll(Again);
    DeleteAll(Third);
}

TEST_F(PackageMapTest, ExportThatDoesNotFitGoesIntoAFreshBunch)
{
    // For example, Pkg7 gets a sibling Pkg7B. The object inside keeps the name Asset, so both
    // exports differ only by one character of package name and are close in size.
    UPackage* OtherPackage = CreatePackage(nullptr, *(Package->GetName() + TEXT("B")));
    UObject* Other = NewObject<UNetGuidTestObject>(OtherPackage, UNetGuidTestObject::StaticClass(), FName(TEXT("Asset")),
                                                   RF_LoadedFromPackage);

    // The size of one export, measured with a map of its own.
    UPackageMapClient* Probe = NewObject<UPackageMapClient>(GetTransientPackageObject());
    // The probe has a cache of its own, so measuring here gives ServerMap and its cache no GUIDs
    // or export state.
    Probe->Initialize(Server, MakeShared<FNetGUIDCache>(ServerDriver));
    WriteReference(Probe, Asset);
    TArray<FOutgoingBunch*> Measured = TakeExports(Probe);
    ASSERT_EQ(Measured.Num(), 1);
    const int64 OneExportBits = Measured[0]->GetNumBits();
    DeleteAll(Measured);

    // Room for one and a half exports.
    Server->MaxPacket = int32((OneExportBits + OneExportBits / 2 + MaxBunchHeaderBits + 7) / 8);
    FNetworkGUID AssetGuid, OtherGuid;
    WriteReference(ServerMap, Asset, &AssetGuid);
    WriteReference(ServerMap, Other, &OtherGuid);
    TArray<FOutgoingBunch*> Exports = TakeExports(ServerMap);
    ASSERT_EQ(Exports.Num(), 2);
    EXPECT_TRUE(Exports[0]->ExportNetGUIDs.Contains(AssetGuid));
    EXPECT_FALSE(Exports[0]->ExportNetGUIDs.Contains(OtherGuid));
    EXPECT_TRUE(Exports[1]->ExportNetGUIDs.Contains(OtherGuid));
    // Every bunch must be well formed, hold exactly one reference and stay within the payload left
    // after the bunch header.
    for (FOutgoingBunch* Bunch : Exports)
    {
        EXPECT_FALSE(Bunch->HasError());
        EXPECT_EQ(*reinterpret_cast<const int32*>(Bunch->GetData()), 1);
        EXPECT_LE(Bunch->GetNumBits(), int64(Server->MaxPacket) * 8 - MaxBunchHeaderBits);
    }
    EXPECT_EQ(ServerMap->ExportCounts.FindChecked(AssetGuid), 1);
    EXPECT_EQ(ServerMap->ExportCounts.FindChecked(OtherGuid), 1) << "the failed attempt is not counted";
    DeleteAll(Exports);
}

TEST_F(PackageMapTest, ExportBunchAnnouncingMoreThan2048ReferencesIsMalformed)
{
    // 2048 is the largest count accepted; 2049 must be rejected.
    for (const int32 Count : {2048, 2049})
    {
        FBitWriter Writer(0, true);
        // The count is written as an int32; the client reads it before any reference.
        int32 Announced = Count;
        Writer << Announced;
        for (int32 Index = 0; Index < Count; ++Index)
        {
            // The GUIDs 2, 4, … 2·Count are even, so they are dynamic, and with flags 0 no path
            // follows. The 2048 case therefore has 4 + 2048 × 5 = 10244 bytes.
            WriteExportRef(Writer, 2 * uint32(Index + 1), 0);
        }
        FIncomingBunch Incoming(Client, Writer.GetData(), Writer.GetNumBits());
        ClientMap->ReceiveNetGUIDBunch(Incoming);
        if (Count == 2048)
        {
            EXPECT_FALSE(Incoming.HasError());
            EXPECT_TRUE(Incoming.AtEnd()) << "every reference was read";
        }
        else
        {
            EXPECT_TRUE(Incoming.HasError());
            // The rejection happens right after the 32-bit count, before any reference is read.
            EXPECT_EQ(Incoming.GetPosBits(), 32) << "nothing read past the count";
        }
        // Export mode must be off again after both the accepted and the rejected bunch.
        EXPECT_FALSE(ClientDriver->NetGuidCache->ExportMode);
    }
}

TEST_F(PackageMapTest, ReferenceNestedTooDeepIsMalformed)
{
    struct FCase { int32 PathLevels; bool bError; };
    const FCase Cases[] = { { 16, false }, { 17, true } };
    for (const FCase& C : Cases)
    {
        FBitWriter Writer(0, true);
        int32 Announced = 1;
        Writer << Announced;
        // Each level: GUID, find-only path flags, the outer reference, then the name; the
        // outermost level ends with an outer GUID of 0 and its package GUID.
        const uint32 FirstGuid = 1001 + 2 * uint32(C.PathLevels);
        for (int32 Level = 0; Level < C.PathLevels; ++Level)
        {
            // Level 0 is written first and is the innermost; each later level is the outer of the
            // one before it.
            WriteExportRef(Writer, FirstGuid + 2 * uint32(Level), 3);
        }
        uint32 NoOuter = 0;
        Writer << NoOuter;
        // Names go from the outermost level inward, because each nested read finishes its outer
        // before it reads its own name. For 16 levels the order is /Game/Deep, then L14 down to
        // L0.
        for (int32 Level = C.PathLevels - 1; Level >= 0; --Level)
        {
            FString Name = Level == C.PathLevels - 1 ? FString(TEXT("/Game/Deep")) : FString::Printf(TEXT("L%d"), Level);
            Writer << Name;
            if (Level == C.PathLevels - 1)
            {
                uint32 Zero = 0;
                Writer << Zero << Zero << Zero << Zero;
            }
        }
        FIncomingBunch Incoming(Client, Writer.GetData(), Writer.GetNumBits());
        ClientMap->ReceiveNetGUIDBunch(Incoming);
        // The count of nested path levels decides the result: 16 is accepted and 17 is flagged as
        // malformed.
        EXPECT_EQ(Incoming.HasError(), C.bError) << C.PathLevels;
        if (!C.bError)
        {
            // A 16-level reference is read to its very last bit.
            EXPECT_TRUE(Incoming.AtEnd());
        }
    }
}

TEST_F(PackageMapTest, ClientReferenceByPathIsAnsweredWithAnExport)
{
    // This reference is written by the client map, so it has no authority to assign a GUID.
    FOutgoingBunch Content(ClientMap, 4096);
    UObject* Object = Asset;
    FNetworkGUID SentGuid;
    EXPECT_TRUE(ClientMap->SerializeObject(Content, UObject::StaticClass(), Object, &SentGuid));
    EXPECT_EQ(SentGuid.Value, 1u) << "the client has no GUID for it";
    EXPECT_GT(Content.GetNumBits(), 32) << "the path travels inline";
    EXPECT_FALSE(ClientMap->HasExportBatch()) << "clients never export";

    FIncomingBunch Incoming(Server, Content.GetData(), Content.GetNumBits());
    UObject* Read = nullptr;
    FNetworkGUID Assigned;
    // The server reads the inline path, finds Asset in memory and gives it a GUID of its own.
    EXPECT_TRUE(ServerMap->SerializeObject(Incoming, UObject::StaticClass(), Read, &Assigned));
    EXPECT_EQ(Read, Asset);
    // The assigned GUID is odd and not the default 1, so it is a real static GUID.
    EXPECT_EQ(Assigned.Value % 2, 1u);
    EXPECT_GT(Assigned.Value, 1u);

    TArray<FOutgoingBunch*> Exports = TakeExports(ServerMap);
    ASSERT_EQ(Exports.Num(), 1) << "the server names the object back";
    EXPECT_TRUE(Exports[0]->ExportNetGUIDs.Contains(Assigned));
    FIncomingBunch Answer(Client, Exports[0]->GetData(), Exports[0]->GetNumBits());
    ClientMap->ReceiveNetGUIDBunch(Answer);
    EXPECT_EQ(ClientDriver->NetGuidCache->GetObjectFromNetGUID(Assigned), Asset);
    // The client first sent the default GUID 1. After the answer, its cache maps Asset to the
    // server's GUID.
    EXPECT_EQ(ClientDriver->NetGuidCache->AcquireGUID(Asset), Assigned);
    DeleteAll(Exports);
}

TEST_F(PackageMapTest, ClientResolvesOnlyPlainNamesUnderMountedRoots)
{
    // A refused name is logged and broken before anything is searched or loaded; a script
    // package is searched in memory only.
    struct FCase { const TCHAR* PackageName; const TCHAR* ObjectName; bool bResolves; bool bNameRefused; };
    // Held in a named string so that *Existing stays valid while the table is in use.
    const FString Existing = Package->GetName();
    const FCase Cases[] = {
        { *Existing, TEXT("Asset"), true, false },
        { TEXT("/Game/../../Secret"), TEXT("Asset"), false, true },
        { TEXT("/Game/NetGuidTest/.."), TEXT("Asset"), false, true },
        { TEXT("/NotARoot/Pkg"), TEXT("Asset"), false, true },
        { TEXT("Game/NoSlash"), TEXT("Asset"), false, true },
        { *Existing, TEXT("Other.Asset"), false, true },
        { *Existing, TEXT("/Game/Elsewhere"), false, true },
        { TEXT("/Script/NoSuchModule"), TEXT("Asset"), false, false },
    };
    // The client's cache; this cache resolves names received from the wire.
    FNetGUIDCache& Cache = *ClientDriver->NetGuidCache;
    FNetLogCapture Log;
    // Each case uses its own GUIDs, 4 apart: case i has package 101 + 4i and object 103 + 4i, both
    // odd, so earlier entries cannot interfere.
    uint32 NextGuid = 101;
    for (const FCase& C : Cases)
    {
        const FNetworkGUID PackageGuid{NextGuid};
        const FNetworkGUID ObjectGuid{NextGuid + 2};
        NextGuid += 4;
        // Every package entry expects Package's GUID. Only the Existing rows also name Package, so
        // only they can match.
        Cache.RegisterNetGUIDFromPath_Client(PackageGuid, C.PackageName, FNetworkGUID(), Package->GetGuid(), false, false);
        Cache.RegisterNetGUIDFromPath_Client(ObjectGuid, C.ObjectName, PackageGuid, FGuid(), false, false);
        // The first lookup resolves the package as the object's outer and then the object.
        UObject* Resolved = Cache.GetObjectFromNetGUID(ObjectGuid);
        EXPECT_EQ(Resolved == Asset, C.bResolves) << Utf8(C.PackageName) << " " << Utf8(C.ObjectName);
        // Only rejected names log a line containing "names no". The /Script row is not rejected,
        // yet it still fails to resolve.
        EXPECT_EQ(Log.CountLines({TEXT("names no")}), C.bNameRefused ? 1 : 0) << Utf8(C.PackageName);
        // Cleared so that each case counts only its own lines.
        Log.Lines.Empty();
        // A refused package breaks its own entry (the object follows at its next try); a
        // refused object name breaks the object's.
        const bool bBroken = Cache.IsGUIDMarkedBroken(PackageGuid, false) || Cache.IsGUIDMarkedBroken(ObjectGuid, false);
        EXPECT_EQ(bBroken, !C.bResolves) << Utf8(C.PackageName);
        if (!C.bResolves)
        {
            // This second lookup is the "next try" from the comment above: a rejected package now
            // also leaves its object broken.
            EXPECT_EQ(Cache.GetObjectFromNetGUID(ObjectGuid), nullptr);
            EXPECT_TRUE(Cache.IsGUIDMarkedBroken(ObjectGuid, false));
        }
    }
}

TEST_F(PackageMapTest, CircularOuterEntriesEndAsBroken)
{
    FNetGUIDCache& Cache = *ClientDriver->NetGuidCache;
    // GUID 5's outer is 7 and GUID 7's outer is 5, so following outers never reaches a package.
    Cache.RegisterNetGUIDFromPath_Client(FNetworkGUID{5}, TEXT("A"), FNetworkGUID{7}, FGuid(), false, false);
    Cache.RegisterNetGUIDFromPath_Client(FNetworkGUID{7}, TEXT("B"), FNetworkGUID{5}, FGuid(), false, false);
    // The lookup must end with null instead of following the cycle forever.
    EXPECT_EQ(Cache.GetObjectFromNetGUID(FNetworkGUID{5}), nullptr);
    EXPECT_TRUE(Cache.IsGUIDMarkedBroken(FNetworkGUID{5}, false) || Cache.IsGUIDMarkedBroken(FNetworkGUID{7}, false));
}

TEST_F(PackageMapTest, UnresolvableOutersBreakTheirInners)
{
    FNetGUIDCache& Cache = *ClientDriver->NetGuidCache;
    // An unregistered static outer breaks the entry; an unregistered dynamic one only fails.
    Cache.RegisterNetGUIDFromPath_Client(FNetworkGUID{21}, TEXT("A"), FNetworkGUID{23}, FGuid(), false, false);
    Cache.RegisterNetGUIDFromPath_Client(FNetworkGUID{25}, TEXT("B"), FNetworkGUID{24}, FGuid(), false, false);
    EXPECT_EQ(Cache.GetObjectFromNetGUID(FNetworkGUID{21}), nullptr);
    EXPECT_EQ(Cache.GetObjectFromNetGUID(FNetworkGUID{25}), nullptr);
    EXPECT_TRUE(Cache.IsGUIDMarkedBroken(FNetworkGUID{21}, false));
    EXPECT_FALSE(Cache.IsGUIDMarkedBroken(FNetworkGUID{25}, false));

    // A missing object that may be missing stays unbroken; a package GUID mismatch breaks.
    Cache.RegisterNetGUIDFromPath_Client(FNetworkGUID{31}, Package->GetName(), FNetworkGUID(), Package->GetGuid(), false, false);
    // Both extra flags are set here, unlike every other registration in this file.
    Cache.RegisterNetGUIDFromPath_Client(FNetworkGUID{33}, TEXT("Missing"), FNetworkGUID{31}, FGuid(), true, true);
    EXPECT_EQ(Cache.GetObjectFromNetGUID(FNetworkGUID{33}), nullptr);
    EXPECT_FALSE(Cache.IsGUIDMarkedBroken(FNetworkGUID{33}, false));
    // FGuid(9,9,9,9) differs from Package's GUID in its first component, since SetUp always uses
    // (1, 2, 3, Counter).
    Cache.RegisterNetGUIDFromPath_Client(FNetworkGUID{35}, Package->GetName(), FNetworkGUID(), FGuid(9, 9, 9, 9), false, false);
    EXPECT_EQ(Cache.GetObjectFromNetGUID(FNetworkGUID{35}), nullptr);
    EXPECT_TRUE(Cache.IsGUIDMarkedBroken(FNetworkGUID{35}, false));
}

TEST_F(PackageMapTest, AsyncLoadCompletionClearsPendingOrBreaks)
{
    FNetGUIDCache& Cache = *ClientDriver->NetGuidCache;
    Cache.RegisterNetGUIDFromPath_Client(FNetworkGUID{41}, TEXT("/Game/NetGuidTest/Later"), FNetworkGUID(), FGuid(), false, false);
    Cache.RegisterNetGUIDFromPath_Client(FNetworkGUID{43}, TEXT("/Game/NetGuidTest/Failed"), FNetworkGUID(), FGuid(), false, false);
    for (const FNetworkGUID Guid : {FNetworkGUID{41}, FNetworkGUID{43}})
    {
        // This reproduces what a load in flight leaves behind: the pending bit, and a
        // PackagesLoading entry keyed by path and pointing back to the GUID.
        Cache.ObjectLookup.FindChecked(Guid).bPending = 1;
        Cache.PackagesLoading.Add(Cache.ObjectLookup.FindChecked(Guid).PathName, Guid);
        EXPECT_EQ(Cache.GetObjectFromNetGUID(Guid), nullptr) << "pending: not tried";
    }
    UPackage* Loaded = CreatePackage(nullptr, TEXT("/Game/NetGuidTest/Later"));
    // A loaded package clears the pending bit without breaking the entry; a null package, as on
    // the next line, breaks it.
    Cache.AsyncPackageCallback(FName(TEXT("/Game/NetGuidTest/Later")), Loaded);
    Cache.AsyncPackageCallback(FName(TEXT("/Game/NetGuidTest/Failed")), nullptr);
    EXPECT_FALSE(Cache.ObjectLookup.FindChecked(FNetworkGUID{41}).bPending);
    EXPECT_FALSE(Cache.IsGUIDMarkedBroken(FNetworkGUID{41}, false));
    EXPECT_TRUE(Cache.IsGUIDMarkedBroken(FNetworkGUID{43}, false));
    // Both callbacks remove their entries, whether the load succeeded or failed.
    EXPECT_EQ(Cache.PackagesLoading.Num(), 0);
}

TEST_F(PackageMapTest, AsynchronousLoadingMarksPendingUntilTheLoaderAnswers)
{
    // Scoped: the console value applies only until this test returns.
    FScopedConsoleValue Async(TEXT("net.AllowAsyncLoading"), TEXT("1"));
    FNetGUIDCache& Cache = *ClientDriver->NetGuidCache;
    const FNetworkGUID Missing{51};
    // A failed load may leave its package object behind: a fresh name each run.
    const FString MissingName = Package->GetName() + TEXT("NowhereOnDisk");
    Cache.RegisterNetGUIDFromPath_Client(Missing, MissingName, FNetworkGUID(), FGuid(), false, false);
    EXPECT_EQ(Cache.GetObjectFromNetGUID(Missing), nullptr);
    // The lookup started a load instead of resolving, so the entry waits as pending and its path
    // is listed in PackagesLoading.
    EXPECT_TRUE(Cache.ObjectLookup.FindChecked(Missing).bPending);
    EXPECT_TRUE(Cache.PackagesLoading.Contains(FName(*MissingName)));
    // This completes the outstanding load. Since the package is not on disk, the callback reports
    // failure.
    FlushAsyncLoading();
    EXPECT_FALSE(Cache.ObjectLookup.FindChecked(Missing).bPending);
    EXPECT_TRUE(Cache.IsGUIDMarkedBroken(Missing, false)) << "the load failed";

    // The server notes each static GUID a bunch needs loaded, once.
    FNetworkGUID AssetGuid;
    WriteReference(ServerMap, Asset, &AssetGuid);
    // Writing the same reference again adds no second entry to LoadRequiredGUIDs.
    WriteReference(ServerMap, Asset);
    EXPECT_EQ(ServerMap->LoadRequiredGUIDs.Num(), 1);
    EXPECT_TRUE(ServerMap->LoadRequiredGUIDs.Contains(AssetGuid));
    WriteReference(ServerMap, Dynamic);
    EXPECT_EQ(ServerMap->LoadRequiredGUIDs.Num(), 1) << "dynamic GUIDs are never loaded";
    // Taken only so the queued bunches are freed.
    TArray<FOutgoingBunch*> Exports = TakeExports(ServerMap);
    DeleteAll(Exports);
}

TEST_F(PackageMapTest, CleanedStaticGUIDsResolveForNinetySecondsWhileTheObjectGetsANewOne)
{
    FNetGUIDCache& Cache = *ServerDriver->NetGuidCache;
    // From here on the cache reads time from GTestClockSeconds.
    Cache.Clock = &TestClock;
    GTestClockSeconds = 1000.0;
    const FNetworkGUID Old = Cache.AcquireGUID(Asset);
    // Pruning makes Old read-only from time 1000, which is the value the check compares with 0.
    ServerDriver->PruneGuidCache();
    EXPECT_GT(Cache.ObjectLookup.FindChecked(Old).ReadOnlySince, 0.0);

    // A read-only GUID is not handed out again, so Asset gets a new one.
    const FNetworkGUID Fresh = Cache.AcquireGUID(Asset);
    EXPECT_NE(Fresh, Old);
    EXPECT_EQ(Cache.GetObjectFromNetGUID(Old), Asset) << "old references still resolve";

    // At 1089, 89 seconds have passed, which is inside the window; at 1091 it is 91, which is past
    // it.
    GTestClockSeconds = 1089.0;
    Cache.CleanReferences();
    EXPECT_TRUE(Cache.ObjectLookup.Contains(Old));
    GTestClockSeconds = 1091.0;
    Cache.CleanReferences();
    EXPECT_FALSE(Cache.ObjectLookup.Contains(Old));
    EXPECT_EQ(Cache.GetObjectFromNetGUID(Old), nullptr);
    // Reset before returning, so the cache no longer holds this file's clock function.
    Cache.Clock = nullptr;
}

TEST_F(PackageMapTest, DumpListsEveryKnownGUID)
{
    const FNetworkGUID AssetGuid = ServerDriver->NetGuidCache->AcquireGUID(Asset);
    const FNetworkGUID DynamicGuid = ServerDriver->NetGuidCache->AcquireGUID(Dynamic);
    // Sending Asset in packet 4 without an acknowledgement makes it Pending. Dynamic is never
    // exported, so it is listed as Unused.
    ServerMap->NoteExportsSent(4, {AssetGuid});
    FNetLogCapture Out;
    ServerMap->DumpGUIDTable(Out);
    // Exactly one dump line must match all of the given fragments: value, state, kind and the
    // object's path.
    EXPECT_EQ(Out.CountLines({*FString::Printf(TEXT("%u [Pending] [Static] - "), AssetGuid.Value), *Asset->GetPathName()}), 1);
    EXPECT_EQ(Out.CountLines({*FString::Printf(TEXT("%u [Unused] [Dynamic] - "), DynamicGuid.Value)}), 1);
}

namespace
{
    // An identity whose text is its whole content: it is valid when the text is not empty, and its
    // size is the character count.
    class FTestUniqueNetId : public FUniqueNetId
    {
    public:
        explicit FTestUniqueNetId(const FString& InText) : Text(InText) {}
        bool IsValid() const override { return !Text.IsEmpty(); }
        int32 GetSize() const override { return Text.Len(); }
        FString ToString() const override { return Text; }
        FString Text;
    };

    // Has the shape of the GCreateUniquePlayerId factory, so the received text can be turned into
    // an FTestUniqueNetId.
    TSharedPtr<const FUniqueNetId> MakeTestUniqueNetId(const FString& Text)
    {
        return MakeShared<FTestUniqueNetId>(Text);
    }
}

TEST(UniqueNetIdRepl, TravelsAsSizeAndTextAndIsRebuiltByTheIdentityInterface)
{
    const FUniqueNetIdRepl Sent(MakeShared<FTestUniqueNetId>(FString(TEXT("Player-42"))));
    FBitWriter Writer(0, true);
    bool bOk = false;
    // NetSerialize is not const, so Sent, declared const, is cast for the write.
    const_cast<FUniqueNetIdRepl&>(Sent).NetSerialize(Writer, nullptr, bOk);
    EXPECT_TRUE(bOk);
    // "Player-42" is 9 characters, so the leading int32 size is 9, which matches GetSize.
    EXPECT_EQ(*reinterpret_cast<const int32*>(Writer.GetData()), 9);

    // The global factory is saved here and restored at the end of the test.
    const FCreateUniquePlayerIdFunction Saved = GCreateUniquePlayerId;
    {
        // Without an identity interface the value stays as it was.
        GCreateUniquePlayerId = nullptr;
        FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
        FUniqueNetIdRepl Received;
        Received.NetSerialize(Reader, nullptr, bOk);
        EXPECT_FALSE(Received.IsValid());
        EXPECT_EQ(Received.ToString(), FString(TEXT("INVALID")));
        EXPECT_TRUE(Reader.AtEnd()) << "the text is read all the same";
    }
    {
        GCreateUniquePlayerId = &MakeTestUniqueNetId;
        FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
        FUniqueNetIdRepl Received;
        Received.NetSerialize(Reader, nullptr, bOk);
        ASSERT_TRUE(Received.IsValid());
        EXPECT_EQ(Received.ToString(), FString(TEXT("Player-42")));
        FString Exported;
        // Exported against a default value, the text output is just the id's text.
        Received.ExportTextItem(Exported, FUniqueNetIdRepl(), nullptr, 0, nullptr);
        EXPECT_EQ(Exported, FString(TEXT("Player-42")));
    }
    {
        // Size 0: nothing follows and the value is kept.
        FBitWriter Empty(0, true);
        FUniqueNetIdRepl None;
        None.Serialize(Empty);
        // An empty value writes only its 32-bit size, 0.
        EXPECT_EQ(Empty.GetNumBits(), 32);
        FBitReader Reader(Empty.GetData(), Empty.GetNumBits());
        // Starts as a copy of Sent, so keeping "Player-42" shows that a size-0 read left the value
        // alone.
        FUniqueNetIdRepl Kept = Sent;
        Kept.Serialize(Reader);
        EXPECT_EQ(Kept.ToString(), FString(TEXT("Player-42")));
    }
    GCreateUniquePlayerId = Saved;
}

// Spawn data of a new actor, read into a world.
class SpawnDataTest : public WorldTestBase
{
protected:
    // The client driver gets the test world so that it can spawn actors. Server is not listed
    // among the server driver's connections here; the destroy test adds it itself.
    void SetUp() override
    {
        WorldTestBase::SetUp();
        ServerDriver = NewObject<UNetTestDriver>(GetTransientPackageObject());
        ClientDriver = NewObject<UNetTestDriver>(GetTransientPackageObject());
        Server = NewObject<UNetTestConnection>(GetTransientPackageObject());
        Client = NewObject<UNetTestConnection>(GetTransientPackageObject());
        Server->InitWithoutSocket(ServerDriver, USOCK_Ready, FURL(), 10000);
        Client->InitWithoutSocket(ClientDriver, USOCK_Ready, FURL(), 10000);
        ClientDriver->ServerConnection = Client;
        ClientDriver->World = World;
        ServerMap = Cast<UPackageMapClient>(Server->PackageMap);
        ClientMap = Cast<UPackageMapClient>(Client->PackageMap);
    }

    void TearDown() override
    {
        // Cleared before the base class tears the world down.
        ClientDriver->World = nullptr;
        Server->Cleanup();
        Client->Cleanup();
        WorldTestBase::TearDown();
    }

    UNetTestDriver* ServerDriver = nullptr;
    UNetTestDriver* ClientDriver = nullptr;
    UNetTestConnection* Server = nullptr;
    UNetTestConnection* Client = nullptr;
    UPackageMapClient* ServerMap = nullptr;
    UPackageMapClient* ClientMap = nullptr;
};

TEST_F(SpawnDataTest, DynamicActorIsSpawnedFromItsArchetypeAndRegistered)
{
    AActor* Original = World->SpawnActor<AActorTestActor>();
    ASSERT_NE(Original, nullptr);
    FOutgoingBunch Bunch(ServerMap, 4096);
    AActor* Written = Original;
    // On the writing side SerializeNewActor returns false; only the reading side that spawns
    // returns true.
    EXPECT_FALSE(ServerMap->SerializeNewActor(Bunch, nullptr, Written));
    const FNetworkGUID Guid = ServerDriver->NetGuidCache->AcquireGUID(Original);
    ASSERT_EQ(Guid.Value % 2, 0u) << "a spawned actor is dynamic";
    EXPECT_GT(Bunch.GetNumBits(), 32) << "archetype, location, rotation and velocity follow";

    // The archetype's path reaches the client ahead of the spawn data.
    TArray<FOutgoingBunch*> Exports;
    ServerMap->AppendExportBunches(Exports);
    // Each export is delivered to the client and then freed, so that the archetype resolves when
    // the spawn data is read.
    for (FOutgoingBunch* Export : Exports)
    {
        FIncomingBunch Incoming(Client, Export->GetData(), Export->GetNumBits());
        ClientMap->ReceiveNetGUIDBunch(Incoming);
        delete Export;
    }

    const int32 ActorsBefore = World->CountActors();
    FIncomingBunch Reader(Client, Bunch.GetData(), Bunch.GetNumBits());
    AActor* Spawned = nullptr;
    // The reader spawns a new actor of the same class and registers it under the server's dynamic
    // GUID.
    EXPECT_TRUE(ClientMap->SerializeNewActor(Reader, nullptr, Spawned));
    EXPECT_FALSE(Reader.HasError());
    ASSERT_NE(Spawned, nullptr);
    EXPECT_NE(Spawned, Original);
    EXPECT_EQ(Spawned->GetClass(), Original->GetClass());
    EXPECT_EQ(World->CountActors(), ActorsBefore + 1);
    EXPECT_EQ(ClientDriver->NetGuidCache->GetObjectFromNetGUID(Guid), Spawned);

    // Known now: the same data spawns nothing more.
    FIncomingBunch Again(Client, Bunch.GetData(), Bunch.GetNumBits());
    AActor* Existing = nullptr;
    // This time the GUID is already known, so nothing is spawned; the call returns false and hands
    // back the actor spawned before.
    EXPECT_FALSE(ClientMap->SerializeNewActor(Again, nullptr, Existing));
    EXPECT_EQ(Existing, Spawned);
    EXPECT_EQ(World->CountActors(), ActorsBefore + 1);
}

TEST_F(SpawnDataTest, DynamicGUIDWithoutSpawnDataIsMalformed)
{
    FBitWriter Writer(0, true);
    // 40 is even, so it is a dynamic GUID the client has never seen, and nothing follows it.
    uint32 Guid = 40;
    Writer << Guid;
    FIncomingBunch Reader(Client, Writer.GetData(), Writer.GetNumBits());
    AActor* Actor = nullptr;
    EXPECT_FALSE(ClientMap->SerializeNewActor(Reader, nullptr, Actor));
    // The reader needs spawn data for a new dynamic GUID; when it is missing, the bunch is flagged
    // and the call returns false.
    EXPECT_TRUE(Reader.HasError());
}

TEST_F(SpawnDataTest, DestroyedDormantActorIsAnnouncedByItsGUID)
{
    ServerDriver->ClientConnections.Add(Server);
    AActor* Dormant = World->SpawnActor<AActorTestActor>();
    AActor* Plain = World->SpawnActor<AActorTestActor>();
    // Plain is a net-temporary actor that was already sent, and it is not held dormant.
    Plain->bNetTemporary = true;
    Server->DormantSet.Add(Dormant);
    Server->OwnerOnlyCandidates.Add(Dormant);
    Server->SentTemporaries.Add(Plain);

    ServerDriver->NotifyActorDestroyed(Plain);
    EXPECT_FALSE(Server->SentTemporaries.Contains(Plain));
    EXPECT_EQ(Server->PendingDestroyGuids.Num(), 0) << "a spawned actor nobody holds dormant needs no record";
    EXPECT_EQ(ServerDriver->DestroyedStartupActors.Num(), 0);

    ServerDriver->NotifyActorDestroyed(Dormant);
    // This returns the GUID that was used when the destruction was recorded, since the Contains
    // check must find it.
    const FNetworkGUID Guid = ServerDriver->NetGuidCache->AcquireGUID(Dormant);
    EXPECT_TRUE(Server->PendingDestroyGuids.Contains(Guid));
    const FActorDestructionInfo* Record = ServerDriver->DestroyedStartupActors.Find(Guid);
    ASSERT_NE(Record, nullptr);
    // The record holds the actor's bare name, not its full path name.
    EXPECT_EQ(Record->PathName, Dormant->GetName());
    EXPECT_TRUE(Record->StreamingLevelName.IsNone()) << "the persistent level";
    // The destroyed actor is also removed from the connection's dormant and owner-only sets.
    EXPECT_FALSE(Server->DormantSet.Contains(Dormant));
    EXPECT_FALSE(Server->OwnerOnlyCandidates.Contains(Dormant));
}
