// The guess whether bytes of unknown origin are Mac Roman text rather than
// Windows Latin-1 text: every byte from 0x80 up scores how plausible it is as a
// character of each (0 implausible, 1 punctuation, 2 common signs, 3 capital
// accented letters, 4 small accented letters); bytes below 0x80 do not count.
#pragma once

#include <QByteArray>

namespace GBQCMacRomanGuess {

// The sum of the Mac Roman scores minus the Windows Latin-1 scores of the bytes
// from 0x80 up. Above 1 the bytes seem to be Mac Roman.
int Score(const QByteArray& inBytes);

// The score of one byte (0x80 to 0xFF) in either table; 0 below 0x80.
int MacRomanScore(unsigned char inByte);
int WinLatin1Score(unsigned char inByte);

}  // namespace GBQCMacRomanGuess
