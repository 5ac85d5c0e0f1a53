// Shared pieces of the WinSock layer's tests: a started layer and loopback sockets on
// ports the system picks.
#pragma once

#include "WinSock2.h"

#include <gtest/gtest.h>

// Starts the layer for the test and stops it after; closes the sockets it made.
class FWinSockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA Data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &Data), 0);
    }

    void TearDown() override
    {
        for (int Index = 0; Index < NumSockets; ++Index)
        {
            closesocket(Sockets[Index]);
        }
        EXPECT_EQ(WSACleanup(), 0);
    }

    SOCKET Track(SOCKET Socket)
    {
        EXPECT_NE(Socket, INVALID_SOCKET) << WSAGetLastError();
        Sockets[NumSockets++] = Socket;
        return Socket;
    }

    // Closes a socket the test made and forgets it; the result of closesocket.
    int CloseTracked(SOCKET Socket)
    {
        for (int Index = 0; Index < NumSockets; ++Index)
        {
            if (Sockets[Index] == Socket)
            {
                Sockets[Index] = Sockets[--NumSockets];
                break;
            }
        }
        return closesocket(Socket);
    }

    static sockaddr_in Loopback(u_short Port)
    {
        sockaddr_in Address = {};
        Address.sin_family = AF_INET;
        Address.sin_port = htons(Port);
        Address.sin_addr.s_addr = htonl(0x7F000001u);
        return Address;
    }

    static u_short LocalPort(SOCKET Socket)
    {
        sockaddr_in Address = {};
        int Length = sizeof(Address);
        EXPECT_EQ(getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length), 0) << WSAGetLastError();
        return ntohs(Address.sin_port);
    }

    // A UDP socket bound to 127.0.0.1 on a port the system chose.
    SOCKET BoundDatagram()
    {
        SOCKET Socket = Track(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
        const sockaddr_in Address = Loopback(0);
        EXPECT_EQ(bind(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)), 0) << WSAGetLastError();
        return Socket;
    }

    // A listening TCP socket on 127.0.0.1.
    SOCKET Listener()
    {
        SOCKET Socket = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        const sockaddr_in Address = Loopback(0);
        EXPECT_EQ(bind(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)), 0) << WSAGetLastError();
        EXPECT_EQ(listen(Socket, 4), 0) << WSAGetLastError();
        return Socket;
    }

    // A connected pair: the client end and the accepted end.
    void ConnectedPair(SOCKET& OutClient, SOCKET& OutServer)
    {
        SOCKET Listening = Listener();
        OutClient = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        const sockaddr_in Address = Loopback(LocalPort(Listening));
        ASSERT_EQ(connect(OutClient, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)), 0) << WSAGetLastError();
        OutServer = Track(accept(Listening, nullptr, nullptr));
    }

    // True when the socket became readable within five seconds.
    static bool WaitReadable(SOCKET Socket)
    {
        fd_set Set;
        FD_ZERO(&Set);
        FD_SET(Socket, &Set);
        const timeval Timeout = { 5, 0 };
        const int Ready = select(0, &Set, nullptr, nullptr, &Timeout);
        EXPECT_NE(Ready, SOCKET_ERROR) << WSAGetLastError();
        return Ready == 1 && FD_ISSET(Socket, &Set);
    }

    SOCKET Sockets[32] = {};
    int NumSockets = 0;
};

// A started layer and one event object for event selection, closed after the test.
class FWinSockEventFixture : public FWinSockTest
{
protected:
    void SetUp() override
    {
        FWinSockTest::SetUp();
        Event = WSACreateEvent();
        ASSERT_NE(Event, WSA_INVALID_EVENT);
    }

    void TearDown() override
    {
        FWinSockTest::TearDown();
        EXPECT_TRUE(WSACloseEvent(Event));
    }

    WSAEVENT Event = WSA_INVALID_EVENT;
};
