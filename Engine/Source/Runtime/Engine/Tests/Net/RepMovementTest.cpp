// The replicated movement record: its wire form over the bit archives, what a receiver keeps
// when the record carries no physics state, non-finite input, and its reflected form.
#include "EngineTestSupport.h"

#include "Engine/RepMovement.h"
#include "Serialization/BitReader.h"
#include "Serialization/BitWriter.h"
#include "UObject/ScriptStruct.h"

#include <limits>

namespace
{
    // What one round trip through Send observed: the success flag each NetSerialize call wrote to
    // its out-parameter, the number of bits written, and whether the reader ended in error or with
    // bits unread.
    struct FSent
    {
        bool bWriteSuccess = false;
        bool bReadSuccess = false;
        int64 NumBits = 0;
        bool bReaderError = false;
        int64 BitsLeft = 0;
    };

    // Serializes Out into a bit writer, then reads exactly the written bits back into In. Both
    // NetSerialize calls are expected to return true, so a rejected record shows up only in the
    // flags. In keeps any field the record does not carry, which is how the tests see what
    // travels.
    FSent Send(FRepMovement& Out, FRepMovement& In)
    {
        FSent Result;
        FBitWriter Writer(0, true);
        EXPECT_TRUE(Out.NetSerialize(Writer, nullptr, Result.bWriteSuccess));
        Result.NumBits = Writer.GetNumBits();
        // Bounding the reader to the written bit count lets a BitsLeft of 0 prove that reading
        // consumed the record exactly.
        FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
        EXPECT_TRUE(In.NetSerialize(Reader, nullptr, Result.bReadSuccess));
        Result.bReaderError = Reader.HasError();
        Result.BitsLeft = Reader.GetBitsLeft();
        return Result;
    }

    // Every vector is non-zero and the yaw is negative, so each field and the rotation's range are
    // visible on arrival; the flags stay at their constructed false.
    FRepMovement Moving()
    {
        FRepMovement Movement;
        Movement.Location = FVector(100.25f, -3.5f, 7.0f);
        Movement.Rotation = FRotator(90.0f, -45.0f, 0.0f);
        Movement.LinearVelocity = FVector(0.0f, 250.0f, -12.75f);
        Movement.AngularVelocity = FVector(1.0f, 2.0f, 3.0f);
        return Movement;
    }
}

TEST(RepMovement, ConstructionClearsEverything)
{
    const FRepMovement Movement;
    EXPECT_EQ(FVector(Movement.Location), FVector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(FVector(Movement.LinearVelocity), FVector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(FVector(Movement.AngularVelocity), FVector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Movement.Rotation, FRotator(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(Movement.bSimulatedPhysicSleep);
    EXPECT_FALSE(Movement.bRepPhysics);

    // A default rigid body state holds the identity rotation (W of 1) and no flags.
    const FRigidBodyState State;
    EXPECT_EQ(State.Quaternion.W, 1.0f);
    EXPECT_EQ(State.Flags, 0);
}

// Without the physics flag no angular velocity travels: the receiver keeps its own.
TEST(RepMovement, RecordWithoutPhysicsKeepsTheReceiversAngularVelocity)
{
    // Out marks sleep but not physics, while In starts with its own angular velocity and the
    // physics flag set, so the assertions separate what is overwritten from what is kept.
    FRepMovement Out = Moving();
    Out.bRepPhysics = false;
    Out.bSimulatedPhysicSleep = true;
    FRepMovement In;
    In.AngularVelocity = FVector(9.0f, 9.0f, 9.0f);
    In.bRepPhysics = true;
    const FSent Sent = Send(Out, In);
    EXPECT_TRUE(Sent.bWriteSuccess);
    EXPECT_TRUE(Sent.bReadSuccess);
    EXPECT_FALSE(Sent.bReaderError);
    EXPECT_EQ(Sent.BitsLeft, 0);

    EXPECT_EQ(FVector(In.Location), FVector(100.25f, -3.5f, 7.0f));
    EXPECT_EQ(FVector(In.LinearVelocity), FVector(0.0f, 250.0f, -12.75f));
    // Yaw is sent as -45 and arrives as 315: the rotation comes back in the 0 to 360 range.
    EXPECT_EQ(In.Rotation, FRotator(90.0f, 315.0f, 0.0f));
    EXPECT_EQ(FVector(In.AngularVelocity), FVector(9.0f, 9.0f, 9.0f));
    // The sleep flag and the physics flag both take the sender's values, even though the angular
    // velocity does not.
    EXPECT_TRUE(In.bSimulatedPhysicSleep);
    EXPECT_FALSE(In.bRepPhysics);

    // The same record with the physics flag is longer by exactly the angular velocity.
    FRepMovement WithPhysics = Moving();
    WithPhysics.bRepPhysics = true;
    FRepMovement Received;
    const FSent Physics = Send(WithPhysics, Received);
    EXPECT_EQ(FVector(Received.AngularVelocity), FVector(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(Received.bRepPhysics);
    // (1, 2, 3) in hundredths: 9 bits per component plus 5 for the width.
    EXPECT_EQ(Physics.NumBits - Sent.NumBits, 5 + 3 * 10);
}

TEST(RepMovement, NonFiniteLocationGoesOutAsZeroAndFails)
{
    FRepMovement Out = Moving();
    Out.Location = FVector(std::numeric_limits<float>::quiet_NaN(), 1.0f, 2.0f);
    FRepMovement In;
    In.Location = FVector(5.0f, 5.0f, 5.0f);
    const FSent Sent = Send(Out, In);
    EXPECT_FALSE(Sent.bWriteSuccess);
    EXPECT_TRUE(Sent.bReadSuccess);
    // The receiver does not keep its own (5, 5, 5): a zero location went on the wire, and the
    // velocity that followed still arrived intact.
    EXPECT_EQ(FVector(In.Location), FVector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(FVector(In.LinearVelocity), FVector(0.0f, 250.0f, -12.75f));

    // A clamped velocity fails the record as well.
    FRepMovement Fast = Moving();
    // A Z velocity of 1e9 is too large for the velocity encoding, so it is clamped and the write
    // reports failure.
    Fast.LinearVelocity = FVector(0.0f, 0.0f, 1.0e9f);
    FRepMovement Target;
    EXPECT_FALSE(Send(Fast, Target).bWriteSuccess);
}

// A record cut short leaves the reader failed; the record reports success and the connection
// sees the reader's error.
TEST(RepMovement, TruncatedRecordFailsTheReader)
{
    FRepMovement Out = Moving();
    FBitWriter Writer(0, true);
    bool bSuccess = false;
    Out.NetSerialize(Writer, nullptr, bSuccess);
    // The reader gets nine bits fewer than were written, so reading the last field runs past the
    // end.
    FBitReader Reader(Writer.GetData(), Writer.GetNumBits() - 9);
    FRepMovement In;
    // Deserializing still returns true; the failure is visible only as the reader's error state.
    EXPECT_TRUE(In.NetSerialize(Reader, nullptr, bSuccess));
    EXPECT_TRUE(Reader.HasError());
}

TEST(RepMovement, FillFromARigidBodyState)
{
    FRigidBodyState State;
    State.Position = FVector(1.0f, 2.0f, 3.0f);
    // Only yaw is set, and the comparison allows for the round trip through a quaternion.
    State.Quaternion = FRotator(0.0f, 90.0f, 0.0f).Quaternion();
    State.LinVel = FVector(4.0f, 5.0f, 6.0f);
    State.AngVel = FVector(7.0f, 8.0f, 9.0f);
    // The sleeping flag becomes bSimulatedPhysicSleep, and filling from a body state also turns
    // bRepPhysics on.
    State.Flags = RigidBody_Sleeping;
    FRepMovement Movement;
    Movement.FillFrom(State);
    EXPECT_EQ(FVector(Movement.Location), State.Position);
    EXPECT_NEAR(Movement.Rotation.Yaw, 90.0f, 1e-3f);
    EXPECT_EQ(FVector(Movement.LinearVelocity), State.LinVel);
    EXPECT_EQ(FVector(Movement.AngularVelocity), State.AngVel);
    EXPECT_TRUE(Movement.bSimulatedPhysicSleep);
    EXPECT_TRUE(Movement.bRepPhysics);
}

TEST(RepMovement, ReflectedWithItsOwnNetworkForm)
{
    // Reflected structs can be looked up only once the object system is running.
    StartObjectSystemForEngineTests();
    UScriptStruct* Struct = VtReflection::FindReflectedStruct(TEXT("RepMovement"));
    ASSERT_NE(Struct, nullptr);
    EXPECT_TRUE(Struct->HasAnyStructFlags(STRUCT_NetSerializeNative));
    // The reflected size must equal the C++ type's, because the structure's operations below work
    // directly on an FRepMovement passed by address.
    EXPECT_EQ(Struct->GetStructureSize(), int32(sizeof(FRepMovement)));

    // The native form runs through the structure's operations.
    FRepMovement Out = Moving();
    FRepMovement In;
    FBitWriter Writer(0, true);
    bool bSuccess = false;
    // Writes through the structure's operations and reads back into a separate instance, which is
    // checked by its location.
    ASSERT_TRUE(Struct->GetNativeOps()->NetSerialize(Writer, nullptr, bSuccess, &Out));
    FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
    ASSERT_TRUE(Struct->GetNativeOps()->NetSerialize(Reader, nullptr, bSuccess, &In));
    EXPECT_EQ(FVector(In.Location), FVector(Out.Location));
}
