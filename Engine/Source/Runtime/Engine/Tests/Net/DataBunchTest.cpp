/*
 * Checks the three kinds of bunch on the NetPairTest fixture's server connection and its control
 * channel. Outgoing bunches take their channel, index, type and package map from the channel and
 * set an error when the reliable window is full. Incoming bunches read bytes built with an
 * FBitWriter and refuse long strings. Copies keep their own export lists, and a header-only copy
 * drops the payload. Control bunches are always reliable and end the process when asked to carry
 * an object or a name.
 */
#include "Net/NetTestSupport.h"

TEST_F(NetPairTest, OutgoingBunchTakesItsChannelAndTheReliableWindow)
{
    OpenControlChannels();
    UChannel* Channel = Server->ChannelTable[0];
    // In every row the bunch is built with NumOutRec outstanding reliable bunches: 254 is fine,
    // 255 is an error unless the bunch closes, and 256 is an error even for a closing bunch.
    struct FCase { int32 NumOutRec; bool bClose; bool bError; };
    const FCase Cases[] = {
        { 254, false, false },
        { 255, false, true },
        { 255, true, false },
        { 256, true, true },
    };
    for (const FCase& C : Cases)
    {
        Channel->NumOutRec = C.NumOutRec;
        FOutgoingBunch Bunch(Channel, C.bClose);
        // The row's values go into the failure message so a failing row can be told apart.
        EXPECT_EQ(Bunch.HasError(), C.bError) << C.NumOutRec << " " << C.bClose;
        EXPECT_EQ(Bunch.bClose, C.bClose ? 1 : 0);
        EXPECT_EQ(Bunch.ChIndex, 0);
        EXPECT_EQ(Bunch.ChType, EChannelType::Control);
        EXPECT_EQ(Bunch.Channel, Channel);
        // 512 bytes are 4096 bits, so the limit is 4096 - 81 = 4015 bits.
        EXPECT_EQ(Bunch.GetMaxBits(), 512 * 8 - 81);
        EXPECT_EQ(Bunch.PackageMap, ServerMap);
    }
    // Empties the window again so the next bunch is built without an error.
    Channel->NumOutRec = 0;

    // The writer may grow beyond one packet; the channel splits such bunches.
    FOutgoingBunch Big(Channel, false);
    TArray<uint8> Bytes;
    Bytes.AddZeroed(600);
    // 600 zero bytes are 600 * 8 = 4800 bits, which is more than the 4015 of GetMaxBits, yet no
    // error is set.
    Big.Serialize(Bytes.GetData(), Bytes.Num());
    EXPECT_FALSE(Big.HasError());
    EXPECT_EQ(Big.GetNumBits(), 4800);
}

TEST_F(NetPairTest, IncomingBunchRefusesStringsOver1024Characters)
{
    // With no swapping, the length written in native order is read back unchanged.
    Server->bNeedsByteSwapping = false;
    for (int32 Length : {1024, 1025})
    {
        FBitWriter Writer(0, true);
        // The string is laid out as an int32 count that includes the terminator, then that many
        // bytes: 1024 gives 1023 'a' and a NUL.
        int32 SaveNum = Length;
        Writer << SaveNum;
        TArray<uint8> Chars;
        for (int32 Index = 0; Index < Length - 1; ++Index)
        {
            Chars.Add(uint8('a'));
        }
        Chars.Add(0);
        Writer.Serialize(Chars.GetData(), Chars.Num());

        FIncomingBunch Bunch(Server, Writer.GetData(), Writer.GetNumBits());
        EXPECT_EQ(Bunch.PackageMap, ServerMap);
        EXPECT_EQ(Bunch.Connection, Server);
        FString Text;
        Bunch << Text;
        EXPECT_EQ(Bunch.HasError(), Length > 1024) << Length;
        if (Length == 1024)
        {
            // Len leaves out the terminator: 1024 - 1 = 1023.
            EXPECT_EQ(Text.Len(), 1023);
        }
    }
}

TEST_F(NetPairTest, BunchCopiesKeepTheirOwnExports)
{
    OpenControlChannels();
    FOutgoingBunch Original(Server->ChannelTable[0], false);
    Original.bReliable = 1;
    Original.ExportNetGUIDs.Add(FNetworkGUID{3});
    uint32 Word = 42;
    Original << Word;
    {
        // The copy lives in its own scope, and the GUID added to it must not show up in the
        // original's exports.
        FOutgoingBunch Copy(Original);
        EXPECT_EQ(Copy.ExportNetGUIDs.Num(), 1);
        EXPECT_EQ(Copy.GetNumBits(), 32);
        EXPECT_EQ(Copy.bReliable, 1);
        Copy.ExportNetGUIDs.Add(FNetworkGUID{5});
    }
    ASSERT_EQ(Original.ExportNetGUIDs.Num(), 1);
    EXPECT_EQ(Original.ExportNetGUIDs[0].Value, 3u);

    // Reads back the original's 32 bits, so First gets the 42 written above.
    FIncomingBunch In(Server, Original.GetData(), Original.GetNumBits());
    In.ChIndex = 4;
    In.bReliable = 1;
    uint32 First = 0;
    In << First;
    // CopyHeader keeps ChIndex and bReliable but no payload, so it has 0 bits.
    FIncomingBunch HeaderOnly = FIncomingBunch::CopyHeader(In);
    EXPECT_EQ(HeaderOnly.ChIndex, 4);
    EXPECT_EQ(HeaderOnly.bReliable, 1);
    EXPECT_EQ(HeaderOnly.GetNumBits(), 0);
    // A full copy keeps the read position, which is 32 after one uint32.
    FIncomingBunch Whole(In);
    EXPECT_EQ(Whole.GetPosBits(), 32);
    EXPECT_EQ(First, 42u);
}

TEST_F(NetPairTest, ControlBunchIsReliableAndRefusesObjectsAndNames)
{
    OpenControlChannels();
    FControlBunch Bunch(Server->ChannelTable[0]);
    EXPECT_EQ(Bunch.bReliable, 1);
    // EXPECT_EXIT runs the block in a child process and needs exit code 3 plus the given text on
    // stderr.
    EXPECT_EXIT(
        {
            UObject* Object = Server;
            Bunch << Object;
        },
        testing::ExitedWithCode(3), "Cannot send Objects on the control channel");
    EXPECT_EXIT(
        {
            FName Name(TEXT("Hello"));
            Bunch << Name;
        },
        testing::ExitedWithCode(3), "Cannot send Names on the control channel");
}
