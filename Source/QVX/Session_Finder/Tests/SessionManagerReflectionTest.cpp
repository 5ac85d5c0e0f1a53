// The finder's script functions and its server entry under "/Script/QVX".
#include "SessionTestSupport.h"

#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/ScriptStruct.h"

// The masks in the checks below are the flag bits the messages name, static and script-callable.
// Every listed function must carry both.
TEST(SessionManagerReflection, ElevenStaticScriptFunctionsAndTheServerEntryOfTheClass)
{
    StartObjectSystemForGameTests();
    UClass* Class = USession_Manager::StaticClass();
    ASSERT_NE(Class, nullptr);
    EXPECT_EQ(Utf8(Class->GetPathName()), "/Script/QVX.Session_Manager");
    EXPECT_EQ(Utf8(Class->GetSuperClass()->GetName()), "BlueprintFunctionLibrary");

    const char* const Functions[] = {
        "Initialize_Session_Manager", "Deinitialize_Session_Manager", "Start_Advertiser", "Update_Advertiser",
        "Stop_Advertiser", "Start_Auditor", "Stop_Auditor", "Get_Servers", "Get_Servers_Count",
        "Set_Sorting_Mode", "Switch_Sorting_Order",
    };
    for (const char* Name : Functions)
    {
        // The false limits the lookup to the class's own functions, not ones inherited from its
        // superclass.
        UFunction* Function = Class->FindFunctionByName(FName(Name), false);
        ASSERT_NE(Function, nullptr) << Name;
        EXPECT_NE(Function->FunctionFlags & 0x00002000u, 0u) << Name << " is static";
        EXPECT_NE(Function->FunctionFlags & 0x04000000u, 0u) << Name << " is script-callable";
    }

    std::vector<std::string> Parameters;
    // The parameters are walked as the function's children, and the expected list puts the return
    // value last.
    for (UField* Field = Class->FindFunctionByName(FName("Start_Advertiser"), false)->Children; Field; Field = Field->Next)
    {
        // Names compare without case: a name keeps the spelling it was first made with.
        Parameters.push_back(Utf8(Field->GetName().ToLower()));
    }
    EXPECT_EQ(Parameters, (std::vector<std::string>{ "server_name", "players_count", "max_players_count", "returnvalue" }));

    UScriptStruct* Entry = VtReflection::FindReflectedStruct(TEXT("Server_Info"));
    ASSERT_NE(Entry, nullptr);
    // An outer equal to the class means the struct was declared within Session_Manager.
    EXPECT_EQ(Entry->GetOuter(), Class) << "the entry belongs to the class";
    std::vector<std::string> Fields;
    for (UField* Field = Entry->Children; Field != nullptr; Field = Field->Next)
    {
        Fields.push_back(Utf8(Field->GetName()));
    }
    // The comparison is exact and ordered, so renaming or reordering a field of the entry fails
    // here.
    EXPECT_EQ(Fields, (std::vector<std::string>{ "Name", "Address", "Address_as_int", "Players_count", "Max_players", "Timer" }));
}
