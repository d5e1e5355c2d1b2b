// The numeric ids the host answers. The numbers are the host's own; the
// names are this layer's.
#pragma once

#include "shim/host/HostTypes.h"

// ---- Interfaces ------------------------------------------------------------
const PMIID IID_IUNKNOWN = 0;
const PMIID IID_ISTARTUPSHUTDOWN = 306;
const PMIID IID_IDOCUMENT = 3586;
const PMIID IID_IOUTPUTFILE = 3587;             // the output file of an export command
const PMIID IID_IPAGELIST = 1324;
const PMIID IID_IUNITPREFERENCES = 4610;        // the measurement preferences of a context
const PMIID IID_IMEASUREMENTSYSTEM = 4611;
const PMIID IID_IPDFEXPORTPREFS = 9479;
const PMIID IID_IUSEDFONTLIST = 44804;
const PMIID IID_IACTIONCOMPONENT = 53760;
const PMIID IID_ISHORTCUTMANAGER = 53763;
const PMIID IID_IMENUMANAGER = 53764;
const PMIID IID_IBOOKMANAGER = 65537;
const PMIID IID_IBOOKCONTENTMGR = 65540;
const PMIID IID_IBOOKCONTENT = 65541;
const PMIID IID_IBOOKEXPORTDATA = 65554;
const PMIID IID_IOUTPUTPAGES = 90904;
const PMIID IID_IPACKAGEDATA = 80393;
const PMIID IID_IBOOKPACKAGEDATA = 80401;
const PMIID IID_IPACKAGEREPORT = 80396;

// ---- Utilities (UtilsBoss::QueryUtils) --------------------------------------
const PMIID IID_IDOCUMENTUTILS = 351;           // save and close documents
const PMIID IID_IMODALDIALOGUTILS = 1665;       // modal-dialog notifications
const PMIID IID_IBOOKUTILS = 65561;
const PMIID IID_ISHORTCUTUTILS = 90379;         // shortcut text parsing
const PMIID IID_IOPENDOCUMENTUTILS = 90889;
const PMIID IID_ILAYOUTUIUTILS = 118846;        // the front document

// ---- Classes -------------------------------------------------------------------
const ClassID kPDFExportCmdBoss = 9477;
const ClassID kPDFExportPrefsCmdBoss = 9479;
const ClassID kBookExportCmdBoss = 65563;
const ClassID kDocumentPackageBoss = 80393;
const ClassID kBookPackageBoss = 80400;
const ClassID kPackageReportBoss = 80395;

// Horizontal measurement units, as the unit preferences report them.
const ClassID kPointsBoss = 4609;
const ClassID kPicasBoss = 4610;
const ClassID kInchesBoss = 4611;
const ClassID kInchesDecimalBoss = 4612;
const ClassID kMillimetersBoss = 4613;
const ClassID kCentimetersBoss = 4614;

// Encodings of PMString::ReadPlatformWriteUnicode.
const int32_t kEncodingUTF8 = 3;
