// Shared set-up of the tests of the game's actors: a world with its persistent level and
// world settings to spawn into, a pawn with a scene root, a collector of log lines, and a
// property transfer that replicates one actor into another as a server's replicator writes
// a fresh channel and a client reads it.
#pragma once

#include "QVXTestSupport.h"

#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/WorldSettings.h"
#include "Misc/LogRedirector.h"
#include "Net/RepLayout.h"
#include "Serialization/BitReader.h"
#include "UObject/CoreNet.h"
#include "UObject/Package.h"
#include "UObject/PropertyIteration.h"

#include <vector>

// A pawn with a scene root, so that it has a place and a rotation.
class AGameTestPawn : public APawn
{
    VT_DECLARE_CLASS(AGameTestPawn, APawn, 0, 0, "/Script/QVXTests", "Game")
public:
    explicit AGameTestPawn(const FObjectInitializer& ObjectInitializer);
};

namespace GameTest
{
    // Collects the log lines written while it lives.
    class FScopedLogLines : public FOutputDevice
    {
    public:
        // Lines still queued by earlier code are flushed first, so they never show up here.
        FScopedLogLines()
        {
            GetGlobalLog()->FlushThreadedLines();
            GetGlobalLog()->AddDevice(this);
        }
        ~FScopedLogLines() override
        {
            GetGlobalLog()->FlushThreadedLines();
            GetGlobalLog()->RemoveDevice(this);
        }
        void Write(const TCHAR* Text, ELogVerbosity::Type, const FName& Category) override
        {
            Lines.push_back(FString(Text));
            Categories.push_back(Category);
        }
        // The lines of one category, in order.
        std::vector<FString> LinesOf(const TCHAR* Category)
        {
            GetGlobalLog()->FlushThreadedLines();
            std::vector<FString> Result;
            for (size_t Index = 0; Index < Lines.size(); ++Index)
            {
                if (Categories[Index] == FName(Category))
                {
                    Result.push_back(Lines[Index]);
                }
            }
            return Result;
        }
        std::vector<FString> Lines;
        std::vector<FName> Categories;
    };

    class GameWorldTest : public testing::Test
    {
    protected:
        static void SetUpTestSuite() { StartObjectSystemForGameTests(); }

        void SetUp() override
        {
            World = NewObject<UWorld>(GetTransientPackageObject());
            ULevel* Level = NewObject<ULevel>(World);
            Level->OwningWorld = World;
            Level->bIsVisible = true;
            World->PersistentLevel = Level;
            World->Levels.Add(Level);
            World->CurrentLevel = Level;
            World->bIsSetUp = true;
            ASSERT_NE(World->SpawnActor<AWorldSettings>(), nullptr);
            // Actors run their events only once the level's actors are prepared for play.
            World->bActorsPrepared = true;
        }

        template <class T>
        T* Spawn(FActorSpawnSettings Settings = FActorSpawnSettings())
        {
            return static_cast<T*>(World->SpawnActor(T::StaticClass(), nullptr, nullptr, Settings));
        }

        UWorld* World = nullptr;
    };

    // Replicates the properties of one object of Class into another, once, as a server
    // writes an actor's first update and a client applies it.
    class FPropertyTransfer
    {
    public:
        explicit FPropertyTransfer(UClass* InClass) : Class(InClass)
        {
            Layout = MakeShared<FRepLayout>();
            Layout->BuildFromClass(Class);
            const TSharedPtr<FRepChangeTracker> SendTracker = MakeShared<FRepChangeTracker>();
            const TSharedPtr<FRepChangeTracker> ReceiveTracker = MakeShared<FRepChangeTracker>();
            Layout->InitChangeTracker(*SendTracker);
            Layout->InitChangeTracker(*ReceiveTracker);
            const uint8* Defaults = reinterpret_cast<const uint8*>(Class->GetDefaultObject());
            Sender.InitObjectState(Layout, Class, Defaults, SendTracker);
            Receiver.InitObjectState(Layout, Class, Defaults, ReceiveTracker);
            Map = NewObject<UPackageMap>(GetTransientPackageObject(), UPackageMap::StaticClass());
            Channel.FieldTable = FieldTables.GetTable(Class);
            Channel.RoleProperty = FindFieldOrFatal(Class, FName(TEXT("Role")));
            Channel.RemoteRoleProperty = FindFieldOrFatal(Class, FName(TEXT("RemoteRole")));
            Channel.ReplicationFrame = 1;
        }

        // False when nothing was sent or the receiver refused the stream.
        bool Transfer(UObject* From, UObject* To)
        {
            FPackageMapBitWriter Writer(Map, 0, true);
            bool bContentBlock = false;
            if (!Sender.ReplicateProperties(From, Class, Channel, Writer, RepFlag_Initial, bContentBlock))
            {
                return false;
            }
            FPackageMapBitReader Reader(Map, Writer.GetData(), Writer.GetNumBits());
            uint32 FieldIndex = 0;
            Reader.SerializeInt(FieldIndex, uint32(Channel.FieldTable->GetMaxIndex() + 1));
            bool bUnmapped = false;
            return Receiver.ReadChangedProperties(To, Reader, bUnmapped) && !Reader.HasError();
        }

    private:
        class FChannel final : public FRepSendChannel
        {
        public:
            void BeginContentBlock(UObject*, FBitWriter&) override {}
        };

        UClass* Class;
        TSharedPtr<FRepLayout> Layout;
        FRepObjectState Sender;
        FRepObjectState Receiver;
        UPackageMap* Map = nullptr;
        FNetFieldTableRegistry FieldTables;
        FChannel Channel;
    };
}
