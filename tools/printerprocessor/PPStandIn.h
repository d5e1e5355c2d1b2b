// PPStandIn: a printer-processor stand-in built on the printer-processor
// link. It registers its Relvoxes in the shared registry, enters the
// process tables, reads its queues and prints every job (message 145) it
// receives, and optionally writes the jobs to a file; options make it
// misbehave as a peer may (see PPStandInOptions).
#pragma once

#include "tools/printerprocessor/PPStandInOptions.h"

namespace PPStandIn {

// The printer-processor layer (with the framework) for the program's life.
struct Layer {
    Layer();
    ~Layer();
};

// Runs the stand-in in a started layer; the process's exit code.
int Run(const PPStandInOptions& inOptions);

// Inside a catch block: tells the failure being handled on standard error
// ("Printer processor could not run: error <id>: <message>") and gives the
// exit code 1. A layer that could not start (no memory, no descriptors
// left) has rolled the framework back: the message is then what the failure
// itself says (the framework's out-of-memory message for a failed
// allocation, the system's error code for a system error). Allocates
// nothing of its own; never throws.
int TellFailure() noexcept;

// Adds the Relvox actor to the registry, or rewrites the one of that name:
// a plug-in Relvox, active, shown under its own name, with its application
// in cache folder 812 and its package (written anew, encrypted with the
// package password) in a settings folder of its own. A name the registry
// refuses (GPPRegistry::CheckActorName) throws its GLngException before
// anything is written; a package that cannot be written (a full disk) throws
// the system's error under its path, and nothing of it, nor the actor, is
// kept.
void RegisterRelvox(const GString& inName);
// The same in cache folder inCacheNumber, with page adjustments "Key=Value"
// in the package's project preferences.
void RegisterRelvox(const GString& inName, int32_t inCacheNumber, const GTable<GString>& inAdjustments);

}  // namespace PPStandIn
