// The Qt bridge runs as a Windows program whose local 8-bit encoding is the
// ANSI code page: windows-1252 stands in for it in these tests.
#include <gtest/gtest.h>

#include <QTextCodec>

namespace {

class LocalCodecEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        QTextCodec* codec = QTextCodec::codecForName("windows-1252");
        ASSERT_NE(codec, nullptr);
        QTextCodec::setCodecForLocale(codec);
    }
};

const testing::Environment* const sLocalCodec =
    testing::AddGlobalTestEnvironment(new LocalCodecEnvironment);

}  // namespace
