// The plug-in's edge. The host calls into the plug-in (the create and
// destroy functions, the startup service, the action component) and Qt calls
// the plug-in's slots and event handlers from its event loop; a C++
// exception may cross neither: the host would go down with the user's
// unsaved documents, and Qt cannot unwind its event loop. Every such entry
// runs its work through GIDDQPEdgeSupport::Guard, which stops any exception
// there and shows it to the user in the plug-in's error box, leaving the
// host and the plug-in's windows as they are.
#pragma once

#include "core/GString.h"

class GIDDQPEdgeSupport {
public:
    // Runs the work; an exception it throws is shown (ShowCurrentException)
    // and goes no further. True when the work ran to its end.
    template <class Work>
    static bool Guard(Work&& inWork) noexcept
    {
        try {
            inWork();
            return true;
        } catch (...) {
            ShowCurrentException();
            return false;
        }
    }

    // Inside a catch block: shows the exception being handled in an error
    // box titled "Export to Relvox error" with its text (DescribeException),
    // through the user-message service the plug-in installs, or, while the
    // plug-in's own is not installed (a start that failed, or one ended), in
    // the host's alert: never through another service left installed, whose
    // boxes the plug-in does not own. A user's cancel shows nothing. When the
    // framework cannot describe the exception (it is not running), the
    // host's alert says in its own words that the plug-in is not available.
    // A box of the plug-in's own that cannot be shown (no room for it) is
    // told in the host's alert instead. Never throws: when even the alert
    // fails, the exception is dropped.
    static void ShowCurrentException() noexcept;
    // Inside a catch block: shows the exception in the host's alert, whatever
    // message service is installed; for a start of the plug-in that failed,
    // whose own boxes are not to be relied on. At a request of the host's
    // own (its refreshes, its start-up), once per cause in the host's
    // session: the host asks for the plug-in at each of them, and a start
    // that fails again as the one told tells nothing more. At an action the
    // user chose (inUsersAction), each time: she asked for something that
    // cannot run, and reads why. Whether the alert was shown. Never throws.
    static bool AlertHostOfFailedStart(bool inUsersAction = false) noexcept;
    // A host's load of the plug-in (a session), or a start that went: the
    // next failed start is told again, whatever it was told before.
    static void ForgetFailedStart() noexcept;
    // Inside a catch block: the text of the exception being handled. A
    // framework exception's full description (context and message); for a
    // failed allocation (std::bad_alloc) the framework's out-of-memory
    // message (2451), for any other standard exception the plug-in's
    // message of an unexpected error (30060024), never the exception's own
    // technical text; else the framework's general message. Empty for a
    // user's cancel and for a failure already told.
    static GString DescribeException();
    // Whether the plug-in's own message boxes are installed; the plug-in's
    // user-interface module says so when it installs and removes them.
    static void SetOwnMessagesInstalled(bool inInstalled);
    // Whether they are the message service in use.
    static bool AreOwnMessagesUp();

    // Thrown on after a failure has been shown (ShowCurrentException) where it
    // happened: the edge it reaches shows nothing more.
    struct Told {};

private:
    static bool sOwnMessagesInstalled;
};
