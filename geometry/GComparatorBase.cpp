#include "geometry/GComparatorBase.h"

GComparatorBase::~GComparatorBase() = default;

GComparatorBase::Operator GComparatorBase::InvertOperator(Operator inOperator)
{
    switch (inOperator) {
    case cLess:
        return cGreaterOrEqual;
    case cLessOrEqual:
        return cGreater;
    case cEqual:
        return cNotEqual;
    case cNotEqual:
        return cEqual;
    case cGreaterOrEqual:
        return cLess;
    case cGreater:
        return cLessOrEqual;
    }
    return inOperator;
}
