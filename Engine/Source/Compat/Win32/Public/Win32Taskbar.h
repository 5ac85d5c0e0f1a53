// The taskbar list interface as the engine uses it: created through CoCreateInstance and
// released. No taskbar exists here, so no class is registered and creation fails with
// REGDB_E_CLASSNOTREG unless a test registers one.
#pragma once

#include "Win32Com.h"

// {56FDF344-FD6D-11D0-958A-006097C9A090}
constexpr CLSID CLSID_TaskbarList = { 0x56FDF344, 0xFD6D, 0x11D0, { 0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90 } };
// {EA1AFB91-9E28-4B86-90E9-9E9F8A5EEFAF}
constexpr IID IID_ITaskbarList3 = { 0xEA1AFB91, 0x9E28, 0x4B86, { 0x90, 0xE9, 0x9E, 0x9F, 0x8A, 0x5E, 0xEF, 0xAF } };

// Only IUnknown's operations are called on it.
struct ITaskbarList3 : IUnknown
{
protected:
    ~ITaskbarList3() = default;
};
