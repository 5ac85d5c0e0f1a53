/*
 * Defines storage for FMapLoadDelegates' two argumentless multicast delegates.
 */
#include "UObject/MapLoadDelegates.h"

FMulticastDelegate<void()> FMapLoadDelegates::PreLoadMap;
FMulticastDelegate<void()> FMapLoadDelegates::PostLoadMap;
