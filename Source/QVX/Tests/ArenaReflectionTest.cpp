/*
 * Checks through reflection that the arena actor classes are registered under the script package,
 * derive directly from AActor and expose the field, function and parameter names that maps and
 * content bind to. Each class is looked up by name in the package and compared with its static
 * class. Own field names are joined into one lower-case string and compared whole, or as a
 * contiguous run for the pod. The pod's two handlers are then checked for their parameter lists
 * and flags, and a few properties for their editor flags.
 */
#include "QVXTestSupport.h"

#include "DistributionPod.h"
#include "LevelElement.h"
#include "LevelGenerator.h"
#include "LightProj.h"
#include "LittleSpawner.h"
#include "PortionCeinture.h"

#include "UObject/Function.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyIteration.h"

#include <cctype>

namespace
{
    // The names of the structure's own fields, in member order, in lower case: names compare
    // without case and keep the spelling they were first made with ("Mesh_Root" of one class
    // and "mesh_root" of another are one name).
    std::string OwnFieldNames(UStruct* Struct)
    {
        // Names are joined with single spaces in declaration order, so a structure with no own
        // fields yields the empty string; fields named A_B then C give "a_b c".
        std::string Names;
        for (UField* Field = Struct->Children; Field != nullptr; Field = Field->Next)
        {
            Names += (Names.empty() ? "" : " ") + Utf8(Field->GetName());
        }
        // Lower-cases byte by byte; the cast to unsigned char keeps bytes above 127 within the
        // range std::tolower accepts.
        for (char& Letter : Names)
        {
            Letter = char(std::tolower(static_cast<unsigned char>(Letter)));
        }
        return Names;
    }
}

// The maps and the content bind to these names: classes under "/Script/QVX", the pod's and
// the projector's fields, and the parameters of the pod's two event handlers.
TEST(ArenaReflectionTest, ArenaClassesCarryTheNamesTheContentBindsTo)
{
    StartObjectSystemForGameTests();
    UPackage* Package = FindPackageByName(nullptr, TEXT("/Script/QVX"));
    ASSERT_NE(Package, nullptr);
    struct FCase
    {
        const TCHAR* Name;
        UClass* Class;
        const char* Fields;
    };
    // An empty Fields string requires that the class adds no fields of its own, while nullptr
    // skips the exact comparison; the pod uses nullptr because its fields are only checked as a
    // run further down.
    const FCase Cases[] = {
        {TEXT("LevelElement"), ALevelElement::StaticClass(), "mesh_root mesh_body"},
        {TEXT("LevelGenerator"), ALevelGenerator::StaticClass(), ""},
        {TEXT("LittleSpawner"), ALittleSpawner::StaticClass(), ""},
        {TEXT("PortionCeinture"), APortionCeinture::StaticClass(), ""},
        {TEXT("DistributionPod"), ADistributionPod::StaticClass(), nullptr},
        {TEXT("LightProj"), ALightProj::StaticClass(),
         "mesh_root mesh_projo mesh_collision angle_axes duree_avant_changement_secondes"},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(FindObject<UClass>(Package, Case.Name), Case.Class) << Utf8(Case.Name);
        // Only direct subclasses pass: any class between these and AActor fails this check.
        EXPECT_EQ(Case.Class->GetSuperClass(), AActor::StaticClass()) << Utf8(Case.Name);
        if (Case.Fields != nullptr)
        {
            EXPECT_EQ(OwnFieldNames(Case.Class), Case.Fields) << Utf8(Case.Name);
        }
    }

    UClass* const Pod = ADistributionPod::StaticClass();
    const std::string PodFields = OwnFieldNames(Pod);
    // The pod's five fields must appear adjacent and in this order, but other fields may come
    // before or after them.
    EXPECT_NE(PodFields.find("type_collectible mesh_root mesh_pod mesh_collision mesh_position"), std::string::npos)
        << PodFields;
    UFunction* const Overlap = Pod->FindFunctionByName(FName(TEXT("MyEventBeginOverlap")));
    UFunction* const Hit = Pod->FindFunctionByName(FName(TEXT("MyEventOnHit")));
    ASSERT_NE(Overlap, nullptr);
    ASSERT_NE(Hit, nullptr);
    // Handler parameters are compared whole and in declaration order, keeping their spelling as it
    // stands apart from case.
    EXPECT_EQ(OwnFieldNames(Overlap), "p_avec othercomp otherbodyindex bfromsweep sweepresult");
    EXPECT_EQ(OwnFieldNames(Hit), "p_avec othercomp nomalimpulse hitresult");
    for (UFunction* Function : {Overlap, Hit})
    {
        EXPECT_TRUE(Function->FunctionFlags & FUNC_Native);
        // The bit tested here by raw value must be clear on both handlers, as the message says.
        EXPECT_FALSE(Function->FunctionFlags & 0x04000000u) << "not callable from scripts";
    }

    struct FEditable
    {
        UClass* Class;
        const TCHAR* Name;
    };
    const FEditable Editable[] = {
        {Pod, TEXT("Type_Collectible")},
        {ALightProj::StaticClass(), TEXT("Angle_Axes")},
        {ALightProj::StaticClass(), TEXT("Duree_Avant_Changement_Secondes")},
    };
    for (const FEditable& Case : Editable)
    {
        // Properties are looked up by their declared spelling, not the lower-case form used above.
        UProperty* const Property = FindFieldOrFatal(Case.Class, FName(Case.Name));
        EXPECT_TRUE(Property->PropertyFlags & CPF_Edit) << Utf8(Case.Name);
    }
    EXPECT_TRUE(FindFieldOrFatal(Pod, FName(TEXT("Type_Collectible")))->PropertyFlags & CPF_BlueprintVisible);
}
