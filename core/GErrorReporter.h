// GErrorReporter: the replaceable sink for error texts, a process-wide
// singleton. The base reporter drops every text; an application installs its
// own during start-up. Not locked: install it before other threads report.
#pragma once

#include "core/GString.h"

class GErrorReporter {
public:
    GErrorReporter();
    virtual ~GErrorReporter();

    GErrorReporter(const GErrorReporter&) = delete;
    GErrorReporter& operator=(const GErrorReporter&) = delete;

    // Shows or records the text; the base does nothing.
    virtual void Report(const GString& inText) const;

    // The installed reporter; when there is none, a base reporter is made
    // and installed.
    static GErrorReporter* GetInstance();
    // Deletes the installed reporter and installs this one, which the
    // singleton owns from then on (null: the next GetInstance makes a base
    // reporter). Installing the installed reporter again changes nothing.
    static void SetInstance(GErrorReporter* inReporter);

    static GErrorReporter* sInstance;
};
