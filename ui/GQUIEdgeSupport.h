// GQUIEdgeSupport: the edge between Qt's event loop and the library's code.
// Qt calls the event filters, event handlers and slots of the library's
// widgets from its event loop, and an exception may not pass back into it:
// Qt does not unwind its loop, so a dialog whose hiding an exception cut
// short never ends its modal loop, and the host waits for good. Each such
// entry whose work can throw (the framework's failures, memory running out,
// a host hook) runs that work through Guard, which stops the exception there
// and tells it to the user; the entry then returns as it does after its
// work, and Qt goes on with the event.
#pragma once

#include <utility>

class GQUIEdgeSupport {
public:
    // Runs the work; an exception it throws is told (TellCurrentException)
    // and goes no further. True when the work ran to its end.
    template <class Work>
    static bool Guard(Work&& inWork) noexcept
    {
        try {
            inWork();
            return true;
        } catch (...) {
            TellCurrentException();
            return false;
        }
    }

    // A member slot as a functor that runs it through Guard, for connect():
    //   connect(button, &QPushButton::clicked, this, GQUIEdgeSupport::Guarded(this, &Pane::Add));
    // The slot stays as it is for those who call it directly, who get its
    // exceptions.
    template <class Object, class... Args>
    static auto Guarded(Object* inObject, void (Object::*inSlot)(Args...))
    {
        return [inObject, inSlot](Args... inArguments) {
            Guard([&] { (inObject->*inSlot)(std::forward<Args>(inArguments)...); });
        };
    }

    // Inside a catch block: tells the exception being handled, through the
    // teller installed (SetTeller), or else in an error box of the
    // framework's user-message service titled with the application's name:
    // a framework exception's full description (context and message), for a
    // failed allocation the framework's out-of-memory message (2451), for
    // anything else the framework's general message (2450). A user's cancel
    // (GAbortException) is not told. Never throws: when even the telling
    // fails, the exception is dropped.
    static void TellCurrentException() noexcept;

    // A way of telling that an owner of the library's windows (a plug-in
    // with boxes and titles of its own) puts in place of the library's own;
    // it is called inside the catch block and must not throw. Null: the
    // library's own.
    typedef void (*Teller)();
    static void SetTeller(Teller inTeller);

private:
    static Teller sTeller;
};
