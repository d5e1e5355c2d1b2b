// GCommand: a deferred action with a single Execute. GInvoker: the holder
// that runs a command it is given, without owning it.
//
// Commands are what GUserMessageHandler queues for the next idle signal: work
// that must not run inside the current call.
#pragma once

class GCommand {
public:
    GCommand();
    GCommand(const GCommand& inOther);  // nothing to copy
    GCommand& operator=(const GCommand& inOther) = default;
    virtual ~GCommand();

    virtual void Execute() = 0;
};

class GInvoker {
public:
    // Runs inCommand when invoked; null: nothing to run. Not owned.
    explicit GInvoker(GCommand* inCommand);

    // Replaces the command (not owned; null allowed). The previous one is not
    // deleted.
    void SetCommand(GCommand* inCommand);

protected:
    // No command.
    GInvoker();

    // Executes the command when there is one, else does nothing.
    void Invoke();

private:
    GCommand* fCommand;  // not owned, may be null
};
