/*
 * Implements the Sockets module. At start-up it starts the Windows subsystem and registers it as
 * the default. It keeps a name-to-subsystem map, which FindSubsystem fills on demand by loading a
 * module named after the subsystem. ShutdownSubsystems tears down the Windows entry first, then
 * stops and releases every other registered subsystem.
 */
#include "SocketsModule.h"

#include "Containers/Array.h"
#include "Modules/ModuleManager.h"
#include "SocketSubsystem.h"
#include "Windows/SocketSubsystemWindows.h"

VT_IMPLEMENT_MODULE(FSocketsModule, Sockets)

namespace
{
    const TCHAR* const WindowsSubsystemName = TEXT("WINDOWS");

    // The module that would bring a subsystem of this name.
    FName SubsystemModuleName(const FName& SubsystemName)
    {
        const FString Name = SubsystemName.ToString();
        // Example: "Foo" becomes "SocketsFoo", while "SocketsFoo" stays as it is. The prefix test
        // is case sensitive, so "socketsFoo" still gets the prefix.
        if (Name.StartsWith(TEXT("Sockets"), ESearchCase::CaseSensitive))
        {
            return SubsystemName;
        }
        return FName(*(FString(TEXT("Sockets")) + Name));
    }
}

void FSocketsModule::OnStartup()
{
    FSocketSubsystemWindows* Windows = FSocketSubsystemWindows::Create();
    FString Error;
    if (Windows->StartNetwork(Error))
    {
        AddSubsystem(FName(WindowsSubsystemName), Windows);
        DefaultSubsystemName = FName(WindowsSubsystemName);
        return;
    }
    // When start-up fails, nothing is registered and DefaultSubsystemName stays unset, so the
    // singleton is stopped and destroyed here.
    Windows->StopNetwork();
    FSocketSubsystemWindows::Destroy();
}

void FSocketsModule::OnShutdown()
{
    ShutdownSubsystems();
}

void FSocketsModule::ShutdownSubsystems()
{
    const FName Windows(WindowsSubsystemName);
    ISocketSubsystem* WindowsSubsystem = Subsystems.FindRef(Windows);
    // The entry is removed before the subsystem is destroyed, so the map never holds a pointer to
    // a deleted object.
    RemoveSubsystem(Windows);
    if (WindowsSubsystem != nullptr)
    {
        WindowsSubsystem->StopNetwork();
        FSocketSubsystemWindows::Destroy();
    }

    // The names are copied first because RemoveSubsystem changes the map, and the map must not
    // change while it is being iterated.
    TArray<FName> Others;
    for (const auto& Pair : Subsystems)
    {
        Others.Add(Pair.Key);
    }
    for (const FName& Name : Others)
    {
        // Each name is looked up again on its pass, and a missing entry is skipped, so an entry
        // that is already gone does not break the loop.
        if (ISocketSubsystem* Subsystem = Subsystems.FindRef(Name))
        {
            Subsystem->StopNetwork();
        }
        FModuleManager::Get().ReleaseModule(SubsystemModuleName(Name), true);
        RemoveSubsystem(Name);
    }
    Subsystems.Empty();
}

ISocketSubsystem* FSocketsModule::FindSubsystem(const FName& SubsystemName)
{
    const FName Name = SubsystemName.IsNone() ? DefaultSubsystemName : SubsystemName;
    if (ISocketSubsystem* const* Found = Subsystems.Find(Name))
    {
        return *Found;
    }
    // A module loaded here can register its subsystem through AddSubsystem while it loads; the
    // second lookup then finds it, or returns null.
    FModuleManager::Get().LoadModule(SubsystemModuleName(Name));
    return Subsystems.FindRef(Name);
}

void FSocketsModule::AddSubsystem(const FName& SubsystemName, ISocketSubsystem* Subsystem, bool bMakeDefault)
{
    if (!Subsystems.Contains(SubsystemName))
    {
        Subsystems.Add(SubsystemName, Subsystem);
    }
    // This applies even when the name was already present and its old entry was kept.
    if (bMakeDefault)
    {
        DefaultSubsystemName = SubsystemName;
    }
}

void FSocketsModule::RemoveSubsystem(const FName& SubsystemName)
{
    Subsystems.Remove(SubsystemName);
}
