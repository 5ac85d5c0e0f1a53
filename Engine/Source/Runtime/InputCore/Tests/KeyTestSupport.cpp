/*
 * Builds the key table once, under a test keyboard layout holding one OEM key, then restores the
 * layout that was active before.
 */
#include "KeyTestSupport.h"

#include "Win32User.h"
#include "Win32UserTest.h"

void EnsureKeyTableBuilt()
{
    static bool bBuilt = false;
    if (bBuilt)
    {
        return;
    }
    bBuilt = true;
    const HKL Previous = GetKeyboardLayout(0);
    const Win32Compat::FLayoutKey Keys[] = {{TestLayoutOemKey, TestLayoutOemCharacter, TestLayoutOemCharacter}};
    Win32Compat::SetKeyboardLayout(reinterpret_cast<HKL>(uintptr_t(0x04070407)), Keys, 1);
    EKeys::BuildKeyTable();
    Win32Compat::SetKeyboardLayout(Previous, nullptr, 0);
}
