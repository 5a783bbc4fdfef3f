/*
 * The plugin entry point hands the host a default TestProduct.
 */
#include "TestProduct.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new corvel::test::TestProduct();
}
