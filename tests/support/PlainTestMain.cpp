// The main of the test programs that use no JUCE: the DSP tests and the
// end-to-end GUI tests, which only drive the test host.

#include "TestDisplay.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    anvelora::test::adoptTestDisplay();
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
