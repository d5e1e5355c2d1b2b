// The call log of a host's objects: every operation a plug-in calls on them
// (object, interface, operation index, name and arguments in text form), and
// every breach of the host's rules (an unknown interface id, a wrong argument,
// an unbalanced release). Tests read both: the calls for order and arguments,
// the breaches to fail.
#pragma once

#include <string>
#include <vector>

#include "shim/host/PMString.h"

struct HostCall {
    std::string Object;     // the host object's name, as the host calls it
    PMIID Interface;        // the interface the call came through
    int32_t Op;             // the operation's index in that interface
    std::string Operation;  // its name
    std::string Arguments;  // comma-separated, texts in double quotes
};

class HostCallLog {
public:
    void Record(const std::string& inObject, PMIID inInterface, int32_t inOp, const std::string& inOperation,
                const std::string& inArguments = std::string());
    void Breach(const std::string& inWhat);
    void Clear();

    const std::vector<HostCall>& Calls() const { return fCalls; }
    const std::vector<std::string>& Breaches() const { return fBreaches; }
    // The calls of one operation, in order.
    std::vector<HostCall> CallsOf(const std::string& inOperation) const;
    // "Operation(arguments)" of each call of the operations named, in order.
    std::vector<std::string> Trace(const std::vector<std::string>& inOperations) const;
    // Every call as a line "object.operation(arguments)".
    std::string Describe() const;

    // Argument texts.
    static std::string Text(const PMString& inText);  // the UTF-8 text in double quotes
    static std::string Number(double inValue);        // "%g" in the C locale

private:
    std::vector<HostCall> fCalls;
    std::vector<std::string> fBreaches;
};
