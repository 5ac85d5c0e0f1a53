// Configuration properties of objects: CPF_Config properties read from and written to the
// ini files of the configuration cache.
//
// An ordinary object keeps its values in the section named by the path of its class (the
// declaring class for CPF_GlobalConfig properties); an instance of a per-object-configuration
// class has a section of its own, "<object path> <class name>". Dynamic arrays take one
// line per element under the property's name; fixed arrays take "Name[i]" keys.
#include "UObject/Object.h"

#include "HAL/OutputDevices.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/FatalError.h"
#include "Misc/Paths.h"
#include "UObject/Class.h"
#include "UObject/ClassFlags.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyContainer.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

namespace
{
    // Instances (never default objects) of per-object-configuration classes.
    bool UsesPerObjectConfig(const UObject* Object)
    {
        // Default objects of a per-object-configuration class still use the class section and the
        // class file; only other instances get a section of their own and, inside a named package,
        // a file of their own.
        return Object->GetClass()->HasAnyClassFlags(CLASS_PerObjectConfig) &&
               !Object->HasAnyFlags(RF_ClassDefaultObject);
    }

    // "<object path> <class name>": the object path is the name inside the transient package
    // and the path below the outermost package elsewhere.
    FString GetPerObjectConfigSection(const UObject* Object)
    {
        const UPackage* Outermost = Object->GetOutermost();
        // Example: an object Settings of class MyClass inside the transient package gets the
        // section "Settings MyClass". The same object under a level package uses its path below
        // that package in place of the bare name.
        const FString ObjectPath =
            Outermost == GetTransientPackageObject() ? Object->GetName() : Object->GetPathName(Outermost);
        return FString::Printf(TEXT("%s %s"), *ObjectPath, *Object->GetClass()->GetName());
    }

    FString GetPropertySection(const UClass* ConfigClass, const UProperty* Property, bool bPerObject,
                               const FString& PerObjectSection)
    {
        // Every property of a per-object instance shares that one section. Otherwise a
        // CPF_GlobalConfig property uses the path of its declaring class, so all subclasses share
        // one section for it. Any other property uses ConfigClass, so each subclass keeps its own
        // section.
        if (bPerObject)
        {
            return PerObjectSection;
        }
        const UClass* SectionClass =
            Property->HasAnyPropertyFlags(CPF_GlobalConfig) ? Property->GetOwnerClass() : ConfigClass;
        return SectionClass->GetPathName();
    }

    FString GetPropertyFile(const UProperty* Property, const TCHAR* GivenFile, const FString& ObjectFile)
    {
        // A CPF_GlobalConfig property goes to its declaring class's config file only when no file
        // was given; an explicit file wins for every property.
        if (GivenFile == nullptr && Property->HasAnyPropertyFlags(CPF_GlobalConfig))
        {
            return Property->GetOwnerClass()->GetConfigName();
        }
        return ObjectFile;
    }

    // A file whose base name starts with "Default" outside the saved folders: its array
    // lines are written as "+Key" so that the layered merge adds them.
    bool IsDefaultIniFile(const FString& File)
    {
        // The test is a case-insensitive substring match on the whole path, so a Default*.ini
        // anywhere under either saved folder is written as an ordinary file.
        const bool bInSavedFolder = File.Contains(FPathHelpers::GameSavedDir(), ESearchCase::IgnoreCase) ||
                                    File.Contains(FPathHelpers::EngineSavedDir(), ESearchCase::IgnoreCase);
        return !bInSavedFolder &&
               FPathHelpers::GetBaseFilename(File).StartsWith(TEXT("Default"), ESearchCase::IgnoreCase);
    }

    FOutputDevice* GetImportErrorDevice()
    {
        // Import errors of every value loaded in this file are reported to this one device.
        return GWarningContext;
    }

    void LoadArrayProperty(UObject* Object, const UArrayProperty* ArrayProperty, const FString& Section,
                           const FString& File, FConfigCacheIni& Config)
    {
        // Without a section nothing changes, and the array keeps whatever the constructor or an
        // earlier load put in it.
        const FIniSection* IniSection = Config.FindSection(*Section, false, true, File);
        if (IniSection == nullptr)
        {
            return;
        }
        const FString Key = ArrayProperty->GetName();
        FScriptArrayHelper Helper(ArrayProperty, ArrayProperty->ContainerPtrToValuePtr<void>(Object));

        TArray<FString> Lines;
        // Repeated Key lines are read in file order. For example, lines "Paths=a" and "Paths=b"
        // reset the array to two elements and make it {a, b}, dropping its earlier contents.
        IniSection->FindAllInOrder(FName(*Key), Lines);
        if (Lines.Num() > 0)
        {
            Helper.ResetToElements(Lines.Num());
            for (int32 Index = 0; Index < Lines.Num(); ++Index)
            {
                ArrayProperty->Inner->ImportTextChecked(*Lines[Index], Helper.GetRawPtr(Index), PORT_None, Object,
                                                        GetImportErrorDevice());
            }
            return;
        }

        // Indexed keys "Key[i]": a key name that was never made cannot be in any section.
        for (int32 Index = 0;; ++Index)
        {
            // Fallback for "Key[i]" lines. The array is not reset, so elements without a key keep
            // their value. Example, starting from an empty array with Paths[0] and Paths[2] in the
            // file: index 0 grows the array to one element, then index 1 has no value and 1 >=
            // Num() ends the loop, so Paths[2] is never read. Had the array already held three
            // elements, index 1 would be skipped and index 2 loaded.
            const FString IndexedKey = FString::Printf(TEXT("%s[%i]"), *Key, Index);
            const FName KeyName(*IndexedKey, ENameFindMode::Find);
            if (KeyName == NAME_None)
            {
                break;
            }
            const FString* Value = IniSection->Find(KeyName);
            if (Value != nullptr)
            {
                Helper.GrowToIndex(Index);
                ArrayProperty->Inner->ImportTextChecked(**Value, Helper.GetRawPtr(Index), PORT_None, Object,
                                                        GetImportErrorDevice());
            }
            else if (Index >= Helper.Num())
            {
                break;
            }
        }
    }

    void LoadProperty(UObject* Object, const UProperty* Property, const FString& Section, const FString& File,
                      FConfigCacheIni& Config)
    {
        const FString Name = Property->GetName();
        // With ArrayDim 1 the bare name is the key. A fixed array of 3 reads "Name[0]" to
        // "Name[2]", and each missing key leaves that element unchanged.
        for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
        {
            const FString Key = Property->ArrayDim != 1 ? FString::Printf(TEXT("%s[%i]"), *Name, Index) : Name;
            FString Value;
            if (Config.GetString(*Section, *Key, Value, File))
            {
                Property->ImportTextChecked(*Value, Property->ContainerPtrToValuePtr<void>(Object, Index), PORT_None,
                                            Object, GetImportErrorDevice());
            }
        }
    }

    // Every class that is Base or derives from it, collected before any default object is
    // made (making one adds objects to the table being walked).
    TArray<UClass*> CollectClassesDerivedFrom(UClass* Base)
    {
        TArray<UClass*> Classes;
        for (TObjectIterator<UClass> It; It; ++It)
        {
            if (It->IsChildOf(Base))
            {
                Classes.Add(*It);
            }
        }
        return Classes;
    }

    void LoadIntoChildDefaults(UClass* ConfigClass, uint32 PropagationFlags, UProperty* PropertyToLoad)
    {
        for (UClass* Class : CollectClassesDerivedFrom(ConfigClass))
        {
            UObject* Defaults = Class->GetDefaultObject(true);
            if (Defaults != nullptr)
            {
                // The mask drops ToChildDefaults and ReadParentSections, so a default object
                // reached here starts no second walk over its subclasses or its parents.
                // ToInstances and Reloading still pass on.
                Defaults->LoadConfig(Class, nullptr, PropagationFlags & (CONFIGLOAD_ToInstances | CONFIGLOAD_Reloading),
                                     PropertyToLoad);
            }
        }
    }

    void LoadIntoInstances(UClass* ConfigClass, bool bExactClass, bool bUseInstanceClass, uint32 PropagationFlags,
                           UProperty* PropertyToLoad)
    {
        TArray<UObject*> Instances;
        // bExactClass is passed negated to CollectObjectsOfClass, so the caller chooses between
        // instances of ConfigClass alone and instances of its subclasses as well.
        CollectObjectsOfClass(ConfigClass, Instances, !bExactClass);
        for (UObject* Instance : Instances)
        {
            // Only Reloading is kept, so each instance loads and gets PostReloadConfig without
            // propagating any further. bUseInstanceClass decides whether the instance's own class
            // or ConfigClass chooses the sections and the property chain.
            Instance->LoadConfig(bUseInstanceClass ? Instance->GetClass() : ConfigClass, nullptr,
                                 PropagationFlags & CONFIGLOAD_Reloading, PropertyToLoad);
        }
    }
} // namespace

FString UClass::GetConfigName() const
{
    // A class without a config name has no file, and asking for one is fatal rather than yielding
    // an empty path.
    if (ConfigFileName == NAME_None)
    {
        VT_FATAL_ERROR(TEXT("UObject::GetConfigName() called on class with config name 'None'. Class flags = %d"),
                       int32(ClassFlags));
    }
    // These three names map to global paths instead of generated file names.
    if (ConfigFileName == FName(TEXT("Engine")))
    {
        return GEngineIniPath;
    }
    if (ConfigFileName == FName(TEXT("Game")))
    {
        return GGameIniPath;
    }
    if (ConfigFileName == FName(TEXT("Input")))
    {
        return GInputIniPath;
    }
    // "Editor" and "EditorGameAgnostic" have no global file here: they take their generated
    // file like every other base name.
    return GetGeneratedIniName(*ConfigFileName.ToString(), nullptr, FPathHelpers::GeneratedConfigDir());
}

FString UObject::GetConfigFileOfObject(const UObject* Object)
{
    // A per-object instance inside a real package gets a generated ini named after that package.
    // In the transient package, or as a default object, it uses its class's file.
    if (UsesPerObjectConfig(Object))
    {
        const UPackage* Outermost = Object->GetOutermost();
        if (Outermost != nullptr && Outermost != GetTransientPackageObject())
        {
            return GetGeneratedIniName(*Outermost->GetName(), nullptr, FPathHelpers::GeneratedConfigDir());
        }
    }
    return Object->GetClass()->GetConfigName();
}

// Empty hook that LoadConfig runs only when CONFIGLOAD_Reloading is set.
void UObject::PostReloadConfig(UProperty* /*PropertyThatWasLoaded*/)
{
}

void UObject::LoadConfig(UClass* ConfigClass, const TCHAR* Filename, uint32 PropagationFlags, UProperty* PropertyToLoad)
{
    // A null ConfigClass means the object's own class. ConfigClass also chooses which property
    // chain is walked, so passing a parent class loads only the properties in the parent's chain.
    if (ConfigClass == nullptr)
    {
        ConfigClass = GetClass();
    }
    // Classes without CLASS_Config are skipped entirely, even when PropagationFlags ask for
    // children or instances.
    if (!ConfigClass->HasAnyClassFlags(CLASS_Config))
    {
        return;
    }

    UClass* ParentClass = ConfigClass->GetSuperClass();
    if (ParentClass != nullptr && ParentClass != ConfigClass)
    {
        if (ParentClass->HasAnyClassFlags(CLASS_Config))
        {
            // With a configurable parent, ReadParentSections first loads the parent's sections
            // into this object through the recursive call; this class's own sections, read below,
            // then override them.
            if ((PropagationFlags & CONFIGLOAD_ReadParentSections) != 0)
            {
                LoadConfig(ParentClass, nullptr, PropagationFlags, PropertyToLoad);
                // The propagation of the parent's call loads this object too.
                if ((PropagationFlags & (CONFIGLOAD_ToChildDefaults | CONFIGLOAD_ToInstances)) != 0)
                {
                    return;
                }
            }
            else if ((PropagationFlags & CONFIGLOAD_ToChildDefaults) != 0)
            {
                // Propagating to child defaults returns before this object's own load. This object
                // is loaded there only if it is one of those default objects.
                LoadIntoChildDefaults(ConfigClass, PropagationFlags, PropertyToLoad);
                return;
            }
            else if ((PropagationFlags & CONFIGLOAD_ToInstances) != 0)
            {
                // Instances are loaded before this object. Because the parent is configurable,
                // derived instances are included and each one loads with its own class.
                LoadIntoInstances(ConfigClass, false, true, PropagationFlags, PropertyToLoad);
            }
        }
        else if ((PropagationFlags & CONFIGLOAD_ToChildDefaults) != 0)
        {
            LoadIntoChildDefaults(ConfigClass, PropagationFlags, PropertyToLoad);
            return;
        }
        else if ((PropagationFlags & CONFIGLOAD_ToInstances) != 0)
        {
            // Under a parent that is not configurable, only exact instances of ConfigClass are
            // loaded, and they load with ConfigClass.
            LoadIntoInstances(ConfigClass, true, false, PropagationFlags, PropertyToLoad);
        }
    }

    // Without a configuration cache (early start-up) nothing can be found.
    FConfigCacheIni* Config = GConfig;
    if (Config != nullptr)
    {
        // When given, Filename replaces the object's file for every property, CPF_GlobalConfig
        // ones included.
        const FString ObjectFile = Filename != nullptr ? FString(Filename) : GetConfigFileOfObject(this);
        const bool bPerObject = UsesPerObjectConfig(this);
        const FString PerObjectSection = bPerObject ? GetPerObjectConfigSection(this) : FString();

        for (UProperty* Property = ConfigClass->PropertyChain; Property != nullptr;
             Property = Property->NextInPropertyChain)
        {
            // Editor-only properties are never loaded here. A non-null PropertyToLoad limits the
            // pass to that single property.
            if (!Property->HasAnyPropertyFlags(CPF_Config) || Property->HasAnyPropertyFlags(CPF_EditorOnly) ||
                (PropertyToLoad != nullptr && Property != PropertyToLoad))
            {
                continue;
            }
            const FString Section = GetPropertySection(ConfigClass, Property, bPerObject, PerObjectSection);
            const FString File = GetPropertyFile(Property, Filename, ObjectFile);
            // Dynamic arrays read repeated lines; every other property, fixed arrays included,
            // reads one key per element.
            if (Property->GetClass()->HasAnyCastFlag(CASTCLASS_UArrayProperty))
            {
                LoadArrayProperty(this, static_cast<UArrayProperty*>(Property), Section, File, *Config);
            }
            else
            {
                LoadProperty(this, Property, Section, File, *Config);
            }
        }
    }

    if ((PropagationFlags & CONFIGLOAD_Reloading) != 0)
    {
        // The hook receives PropertyToLoad unchanged, so null means that every config property was
        // reloaded.
        PostReloadConfig(PropertyToLoad);
    }
}

void UObject::SaveConfig(uint64 RequiredPropertyFlags, const TCHAR* Filename, FConfigCacheIni* Config)
{
    // Saving always uses the object's own class and has no propagation, unlike LoadConfig.
    UClass* Class = GetClass();
    if (!Class->HasAnyClassFlags(CLASS_Config))
    {
        return;
    }
    // This is decided before Config is replaced by GConfig. Only saves into the global cache copy
    // values into the class default object and flush the file. A null Config with no global cache
    // saves nothing.
    const bool bGlobalCache = Config == nullptr || Config == GConfig;
    if (Config == nullptr)
    {
        Config = GConfig;
        if (Config == nullptr)
        {
            return;
        }
    }

    const FString ObjectFile = Filename != nullptr ? FString(Filename) : GetConfigFileOfObject(this);
    // Decided once from ObjectFile, so array lines written to another file for a CPF_GlobalConfig
    // property use the form chosen for the object's file.
    const bool bDefaultIniWrite = IsDefaultIniFile(ObjectFile);
    const bool bPerObject = UsesPerObjectConfig(this);
    const FString PerObjectSection = bPerObject ? GetPerObjectConfigSection(this) : FString();

    UObject* ClassDefaults = Class->GetDefaultObject(true);
    // The default object is never copied onto itself.
    const bool bCopyToDefaults = ClassDefaults != nullptr && ClassDefaults != this && bGlobalCache;
    UClass* ParentClass = Class->GetSuperClass();
    UObject* ParentDefaults = ParentClass != nullptr ? ParentClass->GetDefaultObject(true) : nullptr;

    for (UProperty* Property = Class->PropertyChain; Property != nullptr; Property = Property->NextInPropertyChain)
    {
        if (!Property->HasAnyPropertyFlags(CPF_Config) || !Property->HasAllPropertyFlags(RequiredPropertyFlags))
        {
            continue;
        }
        const FString Section = GetPropertySection(Class, Property, bPerObject, PerObjectSection);
        const FString File = GetPropertyFile(Property, Filename, ObjectFile);
        const FString Key = Property->GetName();
        // An inherited property whose value equals the parent class's default is removed from the
        // section instead of written, so the file holds only differences. Properties declared by
        // Class itself, per-object instances and CLASS_ConfigSaveAll classes always write their
        // values.
        const bool bCompareWithParent = !Class->HasAnyClassFlags(CLASS_ConfigSaveAll) && !bPerObject &&
                                        Property->GetOwnerClass() != Class && ParentDefaults != nullptr;

        if (Property->GetClass()->HasAnyCastFlag(CASTCLASS_UArrayProperty))
        {
            const UArrayProperty* ArrayProperty = static_cast<const UArrayProperty*>(Property);
            const void* Value = Property->ContainerPtrToValuePtr<void>(this);
            // A default file keeps the lines as "+Key"; both forms are cleared so that saving
            // again replaces the lines instead of adding a second copy.
            const FString PlusKey = FString::Printf(TEXT("+%s"), *Key);
            if (bCompareWithParent && Property->Identical(Value, Property->ContainerPtrToValuePtr<void>(ParentDefaults)))
            {
                // The section is looked up without being created, so an unchanged value never adds
                // an empty section.
                if (FIniSection* IniSection = Config->FindSection(*Section, false, false, File))
                {
                    IniSection->Remove(FName(*Key));
                    IniSection->Remove(FName(*PlusKey));
                }
            }
            else
            {
                // For example, saving {a, b} into a Default ini writes "+Paths=a" and "+Paths=b";
                // into any other file it writes "Paths=a" and "Paths=b". An empty array only
                // clears the old lines.
                FIniSection* IniSection = Config->FindSection(*Section, true, false, File);
                IniSection->Remove(FName(*Key));
                IniSection->Remove(FName(*PlusKey));
                const FName LineKey(bDefaultIniWrite ? *PlusKey : *Key);
                FScriptArrayHelper Helper(ArrayProperty, Value);
                for (int32 Index = 0; Index < Helper.Num(); ++Index)
                {
                    FString Text;
                    ArrayProperty->Inner->ExportTextItem(Text, Helper.GetRawPtr(Index), nullptr, this, PORT_None);
                    IniSection->Add(LineKey, Text);
                }
            }
        }
        else
        {
            for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
            {
                const FString ElementKey =
                    Property->ArrayDim != 1 ? FString::Printf(TEXT("%s[%i]"), *Key, Index) : Key;
                const void* Value = Property->ContainerPtrToValuePtr<void>(this, Index);
                // Elements are compared one by one, so "Name[1]" may be written while "Name[0]" is
                // removed.
                if (bCompareWithParent &&
                    Property->Identical(Value, Property->ContainerPtrToValuePtr<void>(ParentDefaults, Index)))
                {
                    if (FIniSection* IniSection = Config->FindSection(*Section, false, false, File))
                    {
                        IniSection->Remove(FName(*ElementKey));
                    }
                }
                else
                {
                    FString Text;
                    Property->ExportTextItem(Text, Value, nullptr, this, PORT_None);
                    Config->SetString(*Section, *ElementKey, *Text, File);
                }
            }
        }

        // Copying into the default object lets objects constructed later, which copy from their
        // archetype, start from the saved value.
        if (bCopyToDefaults)
        {
            Property->CopyCompleteValue(Property->ContainerPtrToValuePtr<void>(ClassDefaults),
                                        Property->ContainerPtrToValuePtr<void>(this));
        }
    }

    if (bGlobalCache)
    {
        // Only ObjectFile is flushed here, not the other files written for CPF_GlobalConfig
        // properties. Saves into a cache other than GConfig are not flushed.
        Config->Flush(false, ObjectFile);
    }
}
