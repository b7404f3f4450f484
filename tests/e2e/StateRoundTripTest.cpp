// The host saves the plug-in's state and gives it back to a new instance.

#include "HostRunner.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using anvelora::e2e::runHost;
using anvelora::e2e::workPath;

namespace
{
std::map<std::string, double> valuesFrom (const anvelora::e2e::HostResult& result)
{
    std::map<std::string, double> values;
    for (const auto& line : result.linesStartingWith ("value "))
    {
        std::istringstream in (line.substr (6));
        std::string id;
        double value = 0;
        in >> id >> value;
        values[id] = value;
    }
    return values;
}

bool isDiscrete (int index)
{
    for (int i : { 4, 9, 10, 14, 17, 24, 28, 29 })
        if (i == index)
            return true;
    return false;
}
} // namespace

TEST (HostState, RoundTripRestoresEveryParameter)
{
    const auto stateFile = workPath ("round-trip.state");
    std::vector<std::string> args = { "--state-out", stateFile, "--print-values" };
    // Every parameter gets a value that is neither its default nor the initial preset's.
    // Switches go on, "Boost Amount" lands on one of its 0.01 dB steps, the rest get arbitrary values.
    for (int i = 0; i < 30; ++i)
        for (const auto& a : { std::string ("--set"), std::to_string (i) + "="
                                                          + (isDiscrete (i) ? std::string ("1")
                                                             : i == 6       ? std::string ("0.75")
                                                                            : std::to_string (0.03 * i + 0.011)) })
            args.push_back (a);

    const auto saved = runHost (args);
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    const auto before = valuesFrom (saved);
    ASSERT_EQ (before.size(), 31u);

    const auto restored = runHost ({ "--state-in", stateFile, "--print-values" });
    ASSERT_EQ (restored.exitCode, 0) << restored.output;
    const auto after = valuesFrom (restored);
    ASSERT_EQ (after.size(), before.size());
    for (const auto& [id, value] : before)
        EXPECT_NEAR (after.at (id), value, 1e-6) << "parameter " << id;

    // The restore did the work: a fresh instance differs almost everywhere.
    const auto fresh = valuesFrom (runHost ({ "--print-values" }));
    int differing = 0;
    for (const auto& [id, value] : before)
        differing += std::abs (fresh.at (id) - value) > 1e-3 ? 1 : 0;
    EXPECT_GE (differing, 25);
}
