// GDQPUDialogOptions: the numbered show/enable options of the export dialog,
// built per export by the action component and lent to the dialog through
// the save-as tool.
#pragma once

#include <cstdint>

#include "core/GDict.h"

// 0 slug-area box, 1 print-spreads box, 2 bleed-marks box, 3 mark weight,
// 4 file-package box, 5 page-range choice.
enum {
    kShowSlugArea = 0,
    kShowPrintSpreads = 1,
    kShowBleedMarks = 2,
    kShowMarkWeight = 3,
    kShowFilePackage = 4,
    kEnablePageRange = 5,
};

class GDQPUDialogOptions {
public:
    // Options 0-4 false, 5 true.
    GDQPUDialogOptions();
    ~GDQPUDialogOptions();

    // An option never set reads false.
    bool Get(uint32_t inOption) const;
    void Set(uint32_t inOption, bool inValue);

private:
    GDict<uint32_t, bool> fOptions;
};
