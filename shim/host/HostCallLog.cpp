#include "shim/host/HostCallLog.h"

#include <cstdio>

void HostCallLog::Record(const std::string& inObject, PMIID inInterface, int32_t inOp, const std::string& inOperation,
                         const std::string& inArguments)
{
    fCalls.push_back(HostCall{inObject, inInterface, inOp, inOperation, inArguments});
}

void HostCallLog::Breach(const std::string& inWhat)
{
    fBreaches.push_back(inWhat);
}

void HostCallLog::Clear()
{
    fCalls.clear();
    fBreaches.clear();
}

std::vector<HostCall> HostCallLog::CallsOf(const std::string& inOperation) const
{
    std::vector<HostCall> result;
    for (const HostCall& call : fCalls)
        if (call.Operation == inOperation)
            result.push_back(call);
    return result;
}

std::vector<std::string> HostCallLog::Trace(const std::vector<std::string>& inOperations) const
{
    std::vector<std::string> result;
    for (const HostCall& call : fCalls)
        for (const std::string& operation : inOperations)
            if (call.Operation == operation)
                result.push_back(call.Operation + "(" + call.Arguments + ")");
    return result;
}

std::string HostCallLog::Describe() const
{
    std::string result;
    for (const HostCall& call : fCalls)
        result += call.Object + "." + call.Operation + "(" + call.Arguments + ")\n";
    return result;
}

std::string HostCallLog::Text(const PMString& inText)
{
    return "\"" + inText.GetUTF8String() + "\"";
}

std::string HostCallLog::Number(double inValue)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%g", inValue);
    return buffer;
}
