// GThreadBase: the base of an object whose Run operation works on a thread
// of its own. Start hands the platform's thread start (Imp::BeginThread) an
// entry function that calls Run on this object.
//
// The object must live until Run has returned: whoever owns it stops the
// work and waits for it before destroying it. An exception that leaves Run
// ends the process (see the platform's thread start).
#pragma once

template <class Imp>
class GThreadBase {
public:
    virtual ~GThreadBase() {}

    // The work of the thread.
    virtual void Run() = 0;

    // Starts a thread that runs Run; throws the platform's thread-start
    // exception when no thread can be started.
    void Start() { Imp::BeginThread(&GThreadBase::RunThread, this); }

protected:
    GThreadBase() {}

private:
    GThreadBase(const GThreadBase&) = delete;
    GThreadBase& operator=(const GThreadBase&) = delete;

    static void RunThread(void* inThread) { static_cast<GThreadBase*>(inThread)->Run(); }
};
