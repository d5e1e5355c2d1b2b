// Pumps that drive the framework's idle-time work (signal 100) and periodic
// work (signal 101) from a Qt event loop: a timer whose timeout sends the
// signal, guarded so that a handler running a nested event loop is not
// entered again by the next timeout. One process-wide pump of each kind is
// started and stopped on the thread whose event loop runs it.
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>

// The common pump: a timer of the given interval in seconds (milliseconds
// truncated toward zero) and the framework function it calls.
class GQSenderHelper : public QObject {
    Q_OBJECT

public:
    ~GQSenderHelper() override;

    int GetIntervalMilliseconds() const { return fTimer.interval(); }

public Q_SLOTS:
    // Sends the signal unless a send of this pump is already running.
    void Execute();

protected:
    typedef void (*SendFunction)();
    GQSenderHelper(double inSeconds, SendFunction inSend);

private:
    QTimer fTimer;
    int32_t fRecursionCounter;
    SendFunction fSend;
};

// Sends signal 100 (GBasicSignals::DevoteTimeToIdlers).
class GQIdleSenderHelper : public GQSenderHelper {
    Q_OBJECT

public:
    explicit GQIdleSenderHelper(double inSeconds);
};

// Sends signal 101 (GBasicSignals::DevoteTimeToRepeaters).
class GQRepeaterSenderHelper : public GQSenderHelper {
    Q_OBJECT

public:
    explicit GQRepeaterSenderHelper(double inSeconds);
};

// Starting a pump replaces the running one of its kind (its interval starts
// anew); the pumps are owned here. Stopping when none runs does nothing.
GQIdleSenderHelper* GQStartIdleSender(double inSeconds);
void GQStopIdleSender();
GQRepeaterSenderHelper* GQStartRepeaterSender(double inSeconds);
void GQStopRepeaterSender();
// Both pumps, idle first.
void GQStopSenders();
