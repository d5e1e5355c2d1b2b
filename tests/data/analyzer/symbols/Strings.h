// Ids of the sample texts.
namespace MyStrings {
const Int32 kX = 300;
static const long kY = 3;
enum { kHello = 100, kWorld, // the next one / after a slash
       kAgain = kHello };
enum Other { kA = 5, kB, kC };
}
