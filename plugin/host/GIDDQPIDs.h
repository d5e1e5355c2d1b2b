// The plug-in's ids in the host, all numbered from its prefix 0x198C00.
#pragma once

#include "shim/host/HostTypes.h"

const PluginID kGIDDQPPrefix = 0x198C00;  // 1674240

// Implementations.
const ImplementationID kGIDDQPActionComponentImpl = kGIDDQPPrefix + 0;  // 1674240
const ImplementationID kGIDDQPStartupShutdownImpl = kGIDDQPPrefix + 3;  // 1674243

// Actions.
const ActionID kGIDDQPAboutActionID = kGIDDQPPrefix + 0;           // 1674240: the about box
const ActionID kGIDDQPExportDocumentActionID = kGIDDQPPrefix + 4;  // 1674244: export the front document
const ActionID kGIDDQPExportBookActionID = kGIDDQPPrefix + 6;      // 1674246: export the active book
