// Base of classes whose objects must not be copied: copy construction and
// copy assignment are not available to them or to anyone else.
#pragma once

class GNonCopyable {
protected:
    GNonCopyable() = default;
    ~GNonCopyable() = default;

public:
    GNonCopyable(const GNonCopyable&) = delete;
    GNonCopyable& operator=(const GNonCopyable&) = delete;
};
