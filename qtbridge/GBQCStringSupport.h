// Text helpers of the Qt utility library.
#pragma once

#include <QString>

namespace GBQCStringSupport {

// Tooltip text: trimmed, CR LF and lone CR made LF, and every line longer than
// 80 characters broken at the first blank (which becomes the line break) or
// after the first punctuation, backslash or slash past its 80th character;
// never inside a word.
QString FormatToolTip(const QString& inText);

}  // namespace GBQCStringSupport
