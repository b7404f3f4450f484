// The drive path's two schedules run the same steps: with "Feedback" 0 the
// sample-by-sample schedule (used with feedback) must give the same floats as
// the step-by-step one, for every arrangement of the switches.

#include "DrivePath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace DriveStage;

namespace
{
constexpr float rate = 192000.0f;

struct Switches
{
    bool tube, x2, alt, bypass, post;
};

// The chain's filters for one channel, as the chain prepares them.
struct Filters
{
    PeakFilter boost;
    SallenKeyFilter drive { rate }, post { rate };
    BiquadFilter highPass { rate, 2 };

    Filters()
    {
        boost.setSampleRate (rate);
        boost.set (2000.0f, 6.0f, 0.15f);
        highPass.prepare (rate);
        highPass.set (20.0f, 0.0f, 2, 0.0f, true);
    }
};

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

TEST (DrivePath, BothSchedulesGiveTheSameFloatsWithoutFeedback)
{
    for (const int factor : { 4, 8 })
        for (int bits = 0; bits < 32; ++bits)
        {
            const Switches s { (bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0 };
            SCOPED_TRACE ("factor " + std::to_string (factor) + ", switches " + std::to_string (bits));

            ChainParameters p;
            p.tube = s.tube;
            p.x2 = s.x2;
            p.alt = s.alt;
            p.bypassDrive = s.bypass;
            p.postFilterOn = s.post;
            p.drive = 0.6f;
            p.morph = 0.4f;
            p.bias = 0.3f;
            p.driveModDepth = 0.6f;
            p.morphModDepth = -0.4f;
            p.biasModDepth = 0.1f;
            p.driveFilterCut = 3000.0f;
            p.driveFilterRes = 0.6f;
            p.driveFilterMix = 0.7f;
            p.toneFilterCut = 2500.0f;
            p.toneFilterCutMod = 0.8f;
            p.toneFilterRes = 0.5f;
            p.toneFilterMix = 0.6f;
            p.feedback = 0.0f;
            const PathSwitches switches (p);

            // One set of per-sample values, with a moving detector gain and ramps.
            Ramps ramps;
            TransistorShaper transistor;
            float toneCut = 30.0f;
            FrameControl control (p, switches, ramps, transistor, toneCut, 22050.0f);
            FrameValues frames[maxFrames];

            for (int k = 0; k < maxFrames; ++k)
                control.next (frames[k], 6.0f * std::sin (0.3f * static_cast<float> (k)),
                              static_cast<float> (k + 1) / 32.0f);

            std::mt19937 random (static_cast<unsigned> (bits));
            std::uniform_real_distribution<float> level (-1.5f, 1.5f);
            std::vector<float> input (static_cast<size_t> (maxFrames * factor));

            for (auto& x : input)
                x = level (random);

            float scratch[maxFrames * maxFactor];
            auto perSample = input, stepwise = input;
            auto filtersA = std::make_unique<Filters>(), filtersB = std::make_unique<Filters>();
            float lastA = 0.0f, lastB = 0.0f;

            Path (switches, p, factor, filtersA->boost, filtersA->drive, filtersA->highPass, filtersA->post)
                .run<true> (frames, maxFrames, perSample.data(), lastA, scratch);
            const float lastWet =
                Path (switches, p, factor, filtersB->boost, filtersB->drive, filtersB->highPass, filtersB->post)
                    .run<false> (frames, maxFrames, stepwise.data(), lastB, scratch);

            EXPECT_TRUE (sameBits (perSample, stepwise));
            EXPECT_EQ (lastA, softClip2 (lastWet));
            EXPECT_NE (perSample, input);
        }
}
} // namespace
