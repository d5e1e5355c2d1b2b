// Whether a received job is one the printer processor can take: the user,
// job path, printer and port present, a copy count above 0, and a job path
// that names what is there: an existing file (a PDF), an existing folder (a
// package), or a "file" URL of an existing folder with the query item
// "isinddpkg" = "true" (a package sent in its URL form).
#pragma once

#include "core/GBuffer.h"
#include "core/GDict.h"
#include "core/GString.h"

namespace PPJobCheck {

// True for a valid job; otherwise false with the reason in outReason.
bool IsValid(const GDict<GBuffer, GString>& inJob, GString& outReason);

}  // namespace PPJobCheck
