// GComparatorBase: the root of the comparator objects, which apply a
// relational operator to two values. It holds the operator codes and their
// negation.
#pragma once

#include <cstdint>

class GComparatorBase {
public:
    // Relational operator codes (a 32-bit enumeration). Other codes may be
    // stored by comparators; they compare as false and do not negate.
    enum Operator : int32_t {
        cLess = 1,
        cLessOrEqual = 2,
        cEqual = 3,
        cNotEqual = 4,
        cGreaterOrEqual = 5,
        cGreater = 6
    };

    virtual ~GComparatorBase();

    // The logical negation of the test (not an exchange of operands):
    // < and >=, <= and >, == and != are exchanged; any other code is
    // returned unchanged.
    static Operator InvertOperator(Operator inOperator);
};
