// The Sockets module: the socket subsystem, its addresses and sockets.
#pragma once

#include "IPAddress.h"
#include "Socket.h"
#include "SocketSubsystem.h"
#include "SocketsModule.h"
#include "SocketTypes.h"
