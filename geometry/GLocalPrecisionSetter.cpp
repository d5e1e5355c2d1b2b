#include "geometry/GLocalPrecisionSetter.h"

double GLocalPrecisionSetter::sReal_Epsilon = 1.6e-05;
GLocalPrecisionSetter::PrecisionType GLocalPrecisionSetter::sPrecisionType = GLocalPrecisionSetter::cAbsolute;

GLocalPrecisionSetter::GLocalPrecisionSetter(double inEpsilon)
    : fSavedEpsilon(sReal_Epsilon), fSavedPrecisionType(sPrecisionType)
{
    sReal_Epsilon = inEpsilon;
    sPrecisionType = cAbsolute;
}

GLocalPrecisionSetter::GLocalPrecisionSetter(double inEpsilon, PrecisionType inType)
    : fSavedEpsilon(sReal_Epsilon), fSavedPrecisionType(sPrecisionType)
{
    sReal_Epsilon = inEpsilon;
    sPrecisionType = inType;
}

GLocalPrecisionSetter::~GLocalPrecisionSetter()
{
    sReal_Epsilon = fSavedEpsilon;
    sPrecisionType = fSavedPrecisionType;
}
