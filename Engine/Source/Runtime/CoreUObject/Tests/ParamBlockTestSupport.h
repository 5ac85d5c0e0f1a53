// Parameter blocks of reflected functions for tests that call natives with filled blocks.
#pragma once

#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/PropertyBase.h"

#include <gtest/gtest.h>

#include <cstring>

// The member Name of Struct; a test failure when there is none.
inline UProperty* Member(const UStruct* Struct, const TCHAR* Name)
{
    UProperty* Property = Struct->LookUpProperty(FName(Name));
    EXPECT_NE(Property, nullptr) << "no member " << FString(Name).Len();
    return Property;
}

// A parameter block for Function with every parameter value constructed.
struct FParamBlock
{
    alignas(16) uint8 Bytes[2048];
    UFunction* Function;

    explicit FParamBlock(UFunction* InFunction) : Function(InFunction)
    {
        EXPECT_LE(int32(Function->ParamBlockSize), int32(sizeof(Bytes)));
        std::memset(Bytes, 0, sizeof(Bytes));
        ForEachParameter([this](UProperty* Property) { Property->InitializeValue(Bytes + Property->Offset); });
    }
    ~FParamBlock()
    {
        ForEachParameter([this](UProperty* Property) { Property->DestroyValue(Bytes + Property->Offset); });
    }
    FParamBlock(const FParamBlock&) = delete;
    FParamBlock& operator=(const FParamBlock&) = delete;

    template <class F>
    void ForEachParameter(F&& Visit)
    {
        for (UField* Field = Function->Children; Field; Field = Field->Next)
        {
            UProperty* Property = Cast<UProperty>(Field);
            if (Property == nullptr || !Property->HasAnyPropertyFlags(CPF_Parm))
            {
                break;
            }
            Visit(Property);
        }
    }

    template <class T>
    T& At(const TCHAR* Name)
    {
        return *reinterpret_cast<T*>(Bytes + Member(Function, Name)->Offset);
    }
};
