// The machine of the tests of two or more Linux users (real uids) who share
// one layer root, as users logged on to one Windows machine share its global
// namespace: its children as those users, and the security of objects for
// every user.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sddl.h>
#include <windows.h>

#include "KernelTestSupport.h"
#include "SettingsTestSupport.h"
#include "shim/Win32ShimSystem.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/ShimSettingsScope.h"

namespace UsersTestSupport {

using KernelTestSupport::Wide;

// The security attributes of an object for the local system account and
// every authenticated user ("every"), or none: the default, the creator's
// alone ("own").
class Access {
public:
    explicit Access(const std::string& inWho)
    {
        if (inWho == "every")
            ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:(A;;GA;;;SY)(A;;GA;;;AU)", SDDL_REVISION_1,
                                                                 &fDescriptor, nullptr);
        fAttributes = {sizeof(fAttributes), fDescriptor, FALSE};
    }
    ~Access() { LocalFree(fDescriptor); }
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;

    SECURITY_ATTRIBUTES* Get() { return fDescriptor ? &fAttributes : nullptr; }

private:
    PSECURITY_DESCRIPTOR fDescriptor = nullptr;
    SECURITY_ATTRIBUTES fAttributes;
};

// The users' machine, and the test's starts of children as its users.
class UsersTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string whyNot = GTestSupport::WhyNoOtherUsers();
        if (!whyNot.empty())
            GTEST_SKIP() << "two users need two uids: " << whyNot;
        fMachine.reset(new GTestSupport::SharedMachine({}));
        ASSERT_FALSE(fMachine->Folder().empty());
    }

    // A file the children make as a signal, or look for.
    std::string Signal(const std::string& inName) const { return fMachine->Signals() + "/" + inName; }
    // Waits until the child made the signal of the name or ended: whether it
    // made it. Looked for as every signal: through the held folder, never by
    // its path (SharedMachine::WaitForSignal).
    bool Signalled(const std::string& inName, pid_t inChild) const
    {
        return fMachine->WaitForSignal(inName, inChild);
    }
    // Makes the signal of the name for the children.
    void GiveSignal(const std::string& inName) const { fMachine->GiveSignal(inName); }

    pid_t Start(const std::string& inChild, uid_t inUser, std::vector<std::string> inArguments)
    {
        inArguments.insert(inArguments.begin(), {std::to_string(inUser), fMachine->Root()});
        const pid_t child = GTestSupport::StartChild(inChild, inArguments);
        fChildren.Add(child);
        return child;
    }

    std::unique_ptr<GTestSupport::SharedMachine> fMachine;
    GTestSupport::UserChildren fChildren;  // ended before the machine goes
};

}  // namespace UsersTestSupport
