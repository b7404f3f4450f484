// Both channels as two lanes of one register: each lane gives exactly the
// floats of the scalar building block it stands for, with the two channels
// set differently.

#include "ChannelPair.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#if defined(__SSE2__)
namespace
{
using namespace ChannelPair;
using anvelora::test::whiteNoise;

// One rate for every filter, paired and scalar, so both compute their coefficients from the same
// number.
constexpr float rate = 192000.0f;

// Compares the bits, not the values: == would take 0.0f and -0.0f as equal and a NaN as unequal to
// itself.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (a)) == 0;
}

// Runs n samples of two noise signals through a paired step and through two
// scalar ones; every output must have the same bits.
template <typename PairStep, typename LeftStep, typename RightStep>
void expectSameFloats (PairStep pairStep, LeftStep left, RightStep right, float scale, const char* what)
{
    // Two seeds give two different signals, so lanes that were swapped or mixed would not match.
    const auto a = whiteNoise (2048, 1), b = whiteNoise (2048, 2);

    for (std::size_t i = 0; i < a.size(); ++i)
    {
        // scale sets how hard each block is driven (3 for the Sallen-Key, 8 for the soft clip),
        // and the right channel always gets half of it, so the two lanes also differ in level.
        const float l = scale * a[i], r = 0.5f * scale * b[i];
        // The pair step runs before the scalar ones at each i, so settings it changes for sample i
        // are already in place when the scalar twins process that sample.
        const Lanes y = pairStep (static_cast<int> (i), pair (l, r));
        const float expectedLeft = left (static_cast<int> (i), l), expectedRight = right (static_cast<int> (i), r);
        // Lane 0 is held against the left step and lane 1 against the right; ASSERT stops at the
        // first mismatch rather than reporting all 2048 samples.
        ASSERT_TRUE (sameBits (lane0 (y), expectedLeft))
            << what << " sample " << i << ": " << lane0 (y) << " " << expectedLeft;
        ASSERT_TRUE (sameBits (lane1 (y), expectedRight))
            << what << " sample " << i << ": " << lane1 (y) << " " << expectedRight;
    }
}

TEST (ChannelPair, FiltersGiveEachChannelsFloats)
{
    {
        // l and r are loaded into the pair, and l2 and r2 are set the same way and run as the
        // scalar reference, since processing changes a filter's state.
        PeakFilter l, r, l2, r2;
        for (auto* f : { &l, &r, &l2, &r2 })
            f->setSampleRate (rate);
        l.set (2000.0f, 6.0f, 0.15f), l2.set (2000.0f, 6.0f, 0.15f);
        r.set (9000.0f, -4.0f, 0.15f), r2.set (9000.0f, -4.0f, 0.15f);
        PeakPair p;
        p.load (l, r);
        expectSameFloats ([&] (int, Lanes x) { return p.process (x); }, [&] (int, float x) { return l2.process (x); },
                          [&] (int, float x) { return r2.process (x); }, 1.0f, "peak");
        // The checks that follow only pass if store writes the pair's state, after its 2048
        // samples, back into l and r, to match l2 and r2.
        p.store (l, r);
        EXPECT_EQ (l.process (0.25f), l2.process (0.25f));
        EXPECT_EQ (r.process (0.25f), r2.process (0.25f));
    }

    {
        BiquadFilter l (rate, 2), r (rate, 2), l2 (rate, 2), r2 (rate, 2);
        for (auto* f : { &l, &r, &l2, &r2 })
            f->prepare (rate);
        l.set (20.0f, 0.0f, 2, 0.0f, true), l2.set (20.0f, 0.0f, 2, 0.0f, true);
        r.set (15.0f, 0.3f, 2, 0.0f, true), r2.set (15.0f, 0.3f, 2, 0.0f, true);
        BiquadPair p;
        p.load (l, r);
        auto scalar = [] (BiquadFilter& f)
        {
            return [&f] (int, float x)
            {
                x = f.process (x);
                return x;
            };
        };
        expectSameFloats ([&] (int, Lanes x) { return p.process (x); }, scalar (l2), scalar (r2), 1.0f, "biquad");
        p.store (l, r);
        float a = 0.25f, b = 0.25f;
        a = l.process (a), b = l2.process (b);
        EXPECT_EQ (a, b);
    }

    // Sallen-Key, plain and saturated, set anew every fourth sample with
    // cutoffs, feedback and saturation that differ between the channels.
    for (const bool saturated : { false, true })
    {
        SallenKeyFilter l (rate), r (rate), l2 (rate), r2 (rate);
        auto setAll = [&] (int i)
        {
            // cut runs from 300 at i = 0 up to 300 + 37 * 199 = 7663 at i = 199 and then starts
            // again; the right channel gets twice that.
            const float cut = 300.0f + 37.0f * static_cast<float> (i % 200);
            l.set (cut, 1.2f, 1.5f, 1.0f), l2.set (cut, 1.2f, 1.5f, 1.0f);
            // The right channel's second setting switches between 1.9 and 0 every 200 samples, so
            // the channels differ in that setting as well.
            r.set (2.0f * cut, i % 400 < 200 ? 1.9f : 0.0f, 3.0f, 1.0f),
                r2.set (2.0f * cut, i % 400 < 200 ? 1.9f : 0.0f, 3.0f, 1.0f);
        };
        setAll (0);
        SallenKeyPair p;
        p.load (l, r);
        auto pairStep = [&] (int i, Lanes x)
        {
            if (i % 4 == 0)
            {
                setAll (i);
                // l and r never process in this loop, so the samples match only if loadSettings
                // leaves the pair's running state as it is.
                p.loadSettings (l, r);
            }
            return saturated ? p.processSaturated (x) : p.process (x);
        };
        auto scalar = [&] (SallenKeyFilter& f)
        { return [&f, saturated] (int, float x) { return saturated ? f.processSaturated (x) : f.process (x); }; };
        expectSameFloats (pairStep, scalar (l2), scalar (r2), 3.0f, saturated ? "saturated Sallen-Key" : "Sallen-Key");
        p.store (l, r);
        EXPECT_EQ (l.process (0.25f), l2.process (0.25f));
        EXPECT_EQ (r.process (0.25f), r2.process (0.25f));
    }
}

// A plain function, so the default form and the AVX2 form share the TubeForm pointer type.
Lanes tubePasses (const TubePair& tube, Lanes x)
{
    return tube.passes (x);
}

#if defined(ANVELORA_FAST_EXP_AVX2)
// The form the feedback path takes where the processor has AVX2 and FMA.
[[gnu::target ("avx2,fma"), gnu::flatten]] Lanes tubePassesWithFma (const TubePair& tube, Lanes x)
{
    return tube.passes<Lane::Exp<true>> (x);
}
#endif

TEST (ChannelPair, ShapersGiveEachChannelsFloats)
{
    using TubeForm = Lanes (*) (const TubePair&, Lanes);
    // The second slot stays null unless the AVX2 form is built in and the processor has FMA; the
    // loop skips it.
    TubeForm tubeForms[] = { tubePasses, nullptr };
#if defined(ANVELORA_FAST_EXP_AVX2)
    if (FastExp::hasFma)
        tubeForms[1] = tubePassesWithFma;
#endif

    for (const TubeForm passes : tubeForms)
    {
        if (passes == nullptr)
            continue;

        DriveStage::TubeShaper l, r;
        l.update (10.0f, 0.375f, -3.25f);
        r.update (251.0f, 1.875f, -10.0f);
        TubePair tube;
        tube.load (l, r);
        expectSameFloats ([&] (int, Lanes x) { return passes (tube, x); }, [&] (int, float x) { return l.passes (x); },
                          [&] (int, float x) { return r.passes (x); }, 2.0f, "tube");

        // At each working point exactly, and with a working point of 0.
        const Lanes atQ = passes (tube, pair (-3.25f / 10.0f, -10.0f / 251.0f));
        // Each input is the shaper's third update argument over its first: -3.25 / 10 and -10 /
        // 251.
        EXPECT_TRUE (sameBits (lane0 (atQ), l.passes (-3.25f / 10.0f)));
        EXPECT_TRUE (sameBits (lane1 (atQ), r.passes (-10.0f / 251.0f)));
        // With a third argument of 0 the working point is 0, which the input 0.0f hits exactly.
        r.update (3.0f, 1.0f, 0.0f);
        tube.load (l, r);
        const Lanes zeroQ = passes (tube, pair (0.5f, 0.0f));
        EXPECT_TRUE (sameBits (lane0 (zeroQ), l.passes (0.5f)));
        EXPECT_TRUE (sameBits (lane1 (zeroQ), r.passes (0.0f)));
    }

    // The same function name takes Lanes here and a float for each scalar lane, driven up to 8 on
    // the left and 4 on the right.
    expectSameFloats ([&] (int, Lanes x) { return DriveStage::softClip2 (x); },
                      [&] (int, float x) { return DriveStage::softClip2 (x); },
                      [&] (int, float x) { return DriveStage::softClip2 (x); }, 8.0f, "soft clip");
    // The paired clip takes per-lane parameters: lane 0 gets 0.3 and 4, lane 1 gets 1 and 0.7, as
    // the two global scalar calls do.
    expectSameFloats ([&] (int, Lanes x) { return asymmetricAlgebraicClip (x, pair (0.3f, 1.0f), pair (4.0f, 0.7f)); },
                      [&] (int, float x) { return ::asymmetricAlgebraicClip (x, 0.3f, 4.0f); },
                      [&] (int, float x) { return ::asymmetricAlgebraicClip (x, 1.0f, 0.7f); }, 3.0f,
                      "asymmetric clip");
}
} // namespace
#endif
