/*
 * Gathers calls and breaches in two separate lists, each in order of arrival, and turns the calls
 * into text that can be compared. Text and Number format single values for the argument string
 * that Record stores unchanged. CallsOf and Trace return copies, which stay valid after Clear.
 */
#include "shim/host/HostCallLog.h"

#include <charconv>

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
    // Calls form the outer loop, so the result follows call order, not the order of the names. A
    // name listed twice yields its calls twice; an empty list yields nothing.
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
    // "%g" as the C locale writes it: the log reads the same under every
    // locale of the process.
    char buffer[64];
    // Six significant digits fit the buffer easily: 1234567 becomes "1.23457e+06".
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof(buffer), inValue, std::chars_format::general, 6);
    // to_chars writes no ending zero, so written.ptr marks the end.
    return std::string(buffer, written.ptr);
}
