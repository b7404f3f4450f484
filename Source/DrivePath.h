#pragma once

// The drive stage's path through one run of a sub-block, written once: the
// values worked out per host-rate sample (FrameControl), the audio steps at
// the oversampled rate (boost, shaping, drive filter, high-pass, post filter,
// mix and soft clips), and the two schedules that run those steps.
//
// With feedback every sample depends on the previous one's output, so the
// whole path runs sample by sample. Without it no sample depends on another's
// output, so each step runs over the whole run before the next: every sample
// still sees the same operations in the same order and every filter the same
// inputs and settings, so both give the same floats, but the loops are short
// and independent from sample to sample.

#include "DriveStage.h"
#include "Filters.h"

#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace DriveStage
{
constexpr int maxFrames = 32; // host-rate samples worked out at once
constexpr int maxFactor = 8;

// The block's switches, as the path uses them, and the instruction sets it
// may use.
struct PathSwitches
{
    PathSwitches (const ChainParameters& p, InstructionSet instructionSet)
        : tube (p.tube),
          x2 (p.x2),
          alt (p.alt),
          bypass (! p.tube && p.bypassDrive),
          postOn (p.postFilterOn),
          driveFilterRuns (x2 || bypass),
          feedsBack (p.feedback != 0.0f),
          instructions (instructionSet)
    {
    }

    bool tube, x2, alt;
    bool bypass; // the transistor circuit bypassed: the drive filter alone
    bool postOn;
    bool driveFilterRuns; // only then does the drive filter need coefficients
    bool feedsBack;       // "Feedback" 0 feeds nothing back (x + 0 is x)
    InstructionSet instructions;
};

// What the stage works out once per host-rate sample, for the factor
// oversampled samples that follow it.
struct FrameValues
{
    TubeShaper tube;
    TransistorShaper transistor;
    float driveCut, driveRes, driveSaturation;
    float postCut, postRes;
    float wetWeight, dryWeight;
};

// The ramps' values at one host-rate sample: the same for every channel.
struct RampValues
{
    float tubeBias, tubeDrive, transistorDriveA, transistorDriveB, transistorBias, morph, driveCut, driveRes, toneCut,
        mix;
};

// The tube curves' inputs at one host-rate sample: gain, distortion and
// working point.
struct TubeInputs
{
    float G, D, Q;
};

// What the channels of a run share: the block's parameters and the ramps.
class FrameRamps
{
public:
    FrameRamps (const ChainParameters& parameters, const PathSwitches& pathSwitches, Ramps& chainRamps,
                float cutoffCeiling)
        : p (parameters),
          sw (pathSwitches),
          ramps (chainRamps),
          ceiling (cutoffCeiling),
          drive2 (p.drive * p.drive)
    {
    }

    // Advances the ramps the switches use to t.
    void advance (RampValues& r, float t)
    {
        if (sw.tube)
        {
            r.tubeBias = ramps.tubeBiasRamp.advanceInDouble (0.25 * static_cast<double> (p.bias), t);
            r.tubeDrive = ramps.tubeDriveRamp.advance (14.0f * drive2 + 10.0f, t);
            r.morph = ramps.morphRamp.advance (p.morph, t);
            r.driveCut = ramps.driveFilterCutRamp.advance (p.driveFilterCut, t);
        }
        else
        {
            r.transistorDriveA = ramps.transistorDriveRampA.advance (20.0f * drive2, t);
            r.transistorDriveB = ramps.transistorDriveRampB.advance (20.9921f * drive2, t);
            r.morph = ramps.morphRamp.advance (p.morph, t);
            r.transistorBias = ramps.transistorBiasRamp.advance (p.bias, t);
            r.driveCut = ramps.driveFilterCutRamp.advance (p.driveFilterCut, t);
            r.driveRes = ramps.driveFilterResRamp.advance (1.9f * p.driveFilterRes, t);
        }

        if (sw.postOn)
            r.toneCut = ramps.toneFilterCutRamp.advance (p.toneFilterCut, t);

        r.mix = ramps.mixRamp.advance (p.mix, t);
    }

    const ChainParameters& p;
    const PathSwitches sw;
    Ramps& ramps;
    const float ceiling;
    const float drive2;
};

// One channel's values at each host-rate sample, from the ramps' values and
// its detector gain g (dB) with its power ratio e. Keeps the channel's tube
// curves and powers, worked out again only when their inputs move.
class ChannelFrames
{
public:
    explicit ChannelFrames (const FrameRamps& frameRamps)
        : shared (frameRamps),
          tb (tubeStart())
    {
    }

    // The tube model's inputs; in host-rate sample order (the powers remember
    // their last result).
    TubeInputs tubeInputs (const RampValues& r, float g, float e)
    {
        const auto& p = shared.p;
        const float c = tubeBias (r.tubeBias, p.biasModAmount, e);
        const float G = tubeGain.ofExponent (tubeGainExponent (g, p.driveModDepth, r.tubeDrive));
        const float D = tubeDistortion (r.morph, p.morphModDepth, e);
        return { G, D, tubeWorkingPoint (c) };
    }

#if defined(__SSE2__)
    // tubeInputs for four host-rate samples at once, from the ramps' values
    // and the gains with their power ratios: the same operations lane by lane.
    void tubeInputs4 (const float* biasRamp, const float* driveRamp, const float* morphRamp, const float* g,
                      const float* e, TubeInputs* in)
    {
        using L = Lane::Four;
        const auto& p = shared.p;
        const L e4 = _mm_loadu_ps (e);
        const L c = tubeBias (L (_mm_loadu_ps (biasRamp)), p.biasModAmount, e4);
        const L D = tubeDistortion (L (_mm_loadu_ps (morphRamp)), p.morphModDepth, e4);
        const L Q = tubeWorkingPoint (c);

        // tubeGain's exponents; its powers in order (it remembers the last).
        const L exponents = tubeGainExponent (L (_mm_loadu_ps (g)), p.driveModDepth, L (_mm_loadu_ps (driveRamp)));

        alignas (16) float x[4], d[4], q[4];
        _mm_store_ps (x, exponents);
        _mm_store_ps (d, D);
        _mm_store_ps (q, Q);

        for (int j = 0; j < 4; ++j)
            in[j] = { tubeGain.ofExponent (x[j]), d[j], q[j] };
    }
#endif

    const TubeShaper& tube() const
    {
        return tb;
    }

    // The tube model's values once its shaper is up to date.
    void tubeFrame (FrameValues& v, const RampValues& r)
    {
        // The tube model does not ramp the feedback.
        if (shared.sw.driveFilterRuns)
            setDriveFilter (v, r.driveCut, 1.9f * shared.p.driveFilterRes, 1.5f);

        v.tube = tb;
    }

    void tube (FrameValues& v, const RampValues& r, float g, float e)
    {
        const TubeInputs in = tubeInputs (r, g, e);
        tb.update (in.G, in.D, in.Q);
        tubeFrame (v, r);
    }

    // With the curves' exponentials worked out elsewhere, when they moved.
    void tube (FrameValues& v, const RampValues& r, const TubeInputs& in, const float* curveExps)
    {
        if (curveExps != nullptr)
            tb.update (in.G, in.D, in.Q, curveExps[0], curveExps[1]);
        else
            tb.setOthers (in.G, in.D, in.Q);

        // tubeFrame, but the values just stored are not read back at once
        // (a wider load of narrower stores waits for them).
        if (shared.sw.driveFilterRuns)
            setDriveFilter (v, r.driveCut, 1.9f * shared.p.driveFilterRes, 1.5f);

        v.tube.forward = tb.forward;
        v.tube.mirrored = tb.mirrored;
        v.tube.G = in.G;
        v.tube.D = in.D;
        v.tube.Q = in.Q;
        v.tube.level = tb.level;
    }

    void transistor (FrameValues& v, const RampValues& r, float g, float e)
    {
        const auto& p = shared.p;
        const float gd = g * p.driveModDepth;
        // Every value is set here; worked out in a local, so that the frame's
        // copy does not read back what was just stored.
        TransistorShaper t;
        t.A = shapingGain (gd, r.transistorDriveA);
        t.B = foldGain (gd, r.transistorDriveB);
        t.setMorph (transistorMorph (r.morph, p.morphModDepth, g));
        t.P = positiveSideFactor (transistorBias (r.transistorBias, p.biasModDepth, e));

        if (shared.sw.driveFilterRuns)
            setDriveFilter (v, r.driveCut, r.driveRes, shared.sw.bypass ? t.A : 1.5f);

        v.transistor = t;
    }

    // The post filter and the mix, for either model.
    void finish (FrameValues& v, const RampValues& r, float e, float& toneCut) const
    {
        const auto& p = shared.p;

        if (shared.sw.postOn)
        {
            toneCut = clampTo (30.0f, shared.ceiling, r.toneCut + (p.toneFilterCutMod - 0.5f) * 2.0f * 100.0f * e);
            v.postCut = toneCut;
            v.postRes = 1.9f * p.toneFilterRes;
        }

        v.wetWeight = r.mix * 0.9f;
        v.dryWeight = 1.0f - r.mix;
    }

private:
    void setDriveFilter (FrameValues& v, float cut, float res, float saturation) const
    {
        v.driveCut = clampTo (30.0f, shared.ceiling, cut);
        v.driveRes = clampTo (0.019f, 1.9f, res);
        v.driveSaturation = saturation;
    }

    // Every run starts from the same tube values; their curves are worked out once.
    static const TubeShaper& tubeStart()
    {
        static const TubeShaper start;
        return start;
    }

    const FrameRamps& shared;
    TubeShaper tb;
    DecibelGain tubeGain, shapingGain, foldGain;
};

// Advances the ramps and works out each host-rate sample's values from the
// detector gain, for one channel. Lives for one run.
class FrameControl
{
public:
    FrameControl (const ChainParameters& parameters, const PathSwitches& pathSwitches, Ramps& chainRamps,
                  float& modulatedToneFilterCut, float cutoffCeiling)
        : shared (parameters, pathSwitches, chainRamps, cutoffCeiling),
          channel (shared),
          toneCut (modulatedToneFilterCut)
    {
    }

    FrameControl (const FrameControl&) = delete;
    FrameControl& operator= (const FrameControl&) = delete;

    // g: the detector gain in dB; t: the ramp position.
    void next (FrameValues& v, float g, float t)
    {
        const float e = fastPow10 (g / 10.0f);
        RampValues r;
        shared.advance (r, t);

        if (shared.sw.tube)
            channel.tube (v, r, g, e);
        else
            channel.transistor (v, r, g, e);

        channel.finish (v, r, e, toneCut);
    }

private:
    FrameRamps shared;
    ChannelFrames channel;
    float& toneCut;
};

// FrameControl for the two channels of a stereo bus over a run: the ramps
// advance once per host-rate sample for both, and the exponentials of both
// channels' host-rate samples are worked out together (FastExp gives the
// library's floats). Leaves the ramps and the post filter cutoff as two
// FrameControls run left then right leave them: the ramps' values do not
// depend on the channel, and the right channel's come last.
class FrameControlPair
{
public:
    FrameControlPair (const ChainParameters& parameters, const PathSwitches& pathSwitches, Ramps& chainRamps,
                      float& modulatedToneFilterCut, float cutoffCeiling)
        : shared (parameters, pathSwitches, chainRamps, cutoffCeiling),
          channels { ChannelFrames (shared), ChannelFrames (shared) },
          toneCut (modulatedToneFilterCut)
    {
    }

    FrameControlPair (const FrameControlPair&) = delete;
    FrameControlPair& operator= (const FrameControlPair&) = delete;

    // numFrames (up to maxFrames) host-rate samples: gains[ch] the detector
    // gains in dB, t the ramp positions.
    // Out of line, so that the caller stays small enough to take in the
    // audio path's code whole.
    [[gnu::noinline]] void run (FrameValues* const frames[2], const float* const gains[2], const float* t,
                                int numFrames)
    {
        RampValues r[maxFrames];

        for (int k = 0; k < numFrames; ++k)
            shared.advance (r[k], t[k]);

        // fastPow10 (g / 10) of every gain.
        float e[2][maxFrames];

        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < numFrames; ++k)
                e[ch][k] = fastPow10Exponent (gains[ch][k] / 10.0f);

        FastExp::fastExp (e[0], numFrames, shared.sw.instructions);
        FastExp::fastExp (e[1], numFrames, shared.sw.instructions);

        if (shared.sw.tube)
            tubeFrames (frames, gains, r, e, numFrames);
        else
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < numFrames; ++k)
                    channels[ch].transistor (frames[ch][k], r[k], gains[ch][k], e[ch][k]);

        float leftToneCut = toneCut;

        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < numFrames; ++k)
                channels[ch].finish (frames[ch][k], r[k], e[ch][k], ch == 0 ? leftToneCut : toneCut);
    }

private:
    // The tube model: first each host-rate sample's curve inputs, then the
    // exponentials of the curves that moved, all at once, then the shapers.
    void tubeFrames (FrameValues* const frames[2], const float* const gains[2], const RampValues* r,
                     const float (*e)[maxFrames], int numFrames)
    {
        TubeInputs in[2][maxFrames];
        int at[2][maxFrames]; // where a host-rate sample's exponentials are, or -1
        float exps[2 * 2 * maxFrames];
        int n = 0;

        int k4 = 0;

#if defined(__SSE2__)
        alignas (16) float biasRamp[maxFrames], driveRamp[maxFrames], morphRamp[maxFrames];

        for (int k = 0; k < numFrames; ++k)
        {
            biasRamp[k] = r[k].tubeBias;
            driveRamp[k] = r[k].tubeDrive;
            morphRamp[k] = r[k].morph;
        }

        for (; k4 + 4 <= numFrames; k4 += 4)
            for (int ch = 0; ch < 2; ++ch)
                channels[ch].tubeInputs4 (biasRamp + k4, driveRamp + k4, morphRamp + k4, gains[ch] + k4, e[ch] + k4,
                                          in[ch] + k4);
#endif

        for (int ch = 0; ch < 2; ++ch)
        {
            ChannelFrames& channel = channels[ch];

            for (int k = 0; k < numFrames; ++k)
            {
                if (k >= k4)
                    in[ch][k] = channel.tubeInputs (r[k], gains[ch][k], e[ch][k]);

                const TubeInputs& x = in[ch][k];
                // A curve is worked out again when its inputs differ from the
                // previous host-rate sample's.
                const bool holds = k == 0 ? channel.tube().curvesHold (x.D, x.Q)
                                          : sameBits (x.D, in[ch][k - 1].D) && sameBits (x.Q, in[ch][k - 1].Q);
                at[ch][k] = holds ? -1 : n;

                if (! holds)
                {
                    exps[n++] = TubeCurve::offsetExponent (x.D, x.Q);
                    exps[n++] = TubeCurve::offsetExponent (-x.D, x.Q);
                }
            }
        }

        FastExp::fastExp (exps, n, shared.sw.instructions);

        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < numFrames; ++k)
                channels[ch].tube (frames[ch][k], r[k], in[ch][k], at[ch][k] < 0 ? nullptr : exps + at[ch][k]);
    }

    FrameRamps shared;
    ChannelFrames channels[2];
    float& toneCut;
};

//==============================================================================
// The steps of the wet path, written once over the lanes they run on: one
// channel (Lane::One) or both channels of the bus (Lane::Two, DrivePathPair.h).
// PathLanes<L> names what a step reads at a host-rate sample (its frame) and
// the filters on L's lanes. Each step sets its filter, if it has one, at the
// start of a host-rate sample (begin), then takes one oversampled sample.
// The steps' per-sample work and their visitors are always inlined: GCC's
// flatten (the paired feedback loop built for FMA) does not reach through the
// generic visitors on its own, and a call per sample would cost more than the
// step.
template <typename L>
struct PathLanes;

template <>
struct PathLanes<Lane::One>
{
    using Frame = FrameValues;
    using Peak = PeakFilter;
    using Biquad = BiquadFilter;
    using SallenKey = SallenKeyFilter;
};

// A value of the frame in each lane.
template <typename Value>
[[gnu::always_inline]] inline float laneValues (const FrameValues& v, Value&& value)
{
    return value (v);
}

// A step that runs on one lane at a time, on each lane.
template <typename Step>
[[gnu::always_inline]] inline float eachLane (const FrameValues& v, float x, Step&& step)
{
    return step (v, x);
}

// A Sallen-Key filter set from each channel's values: set works out the
// channel filter's settings.
template <typename Set>
[[gnu::always_inline]] inline void setEach (SallenKeyFilter& filter, const FrameValues& v, Set&& set)
{
    set (filter, v);
}

// Two tube shapers' passes on n samples each, a's at xa and b's at xb (two
// host-rate samples of a channel, or both channels at one): at factor 4 with
// AVX2 in one go where b's samples follow a's and both working points allow
// it (TubeShaper::passes8).
[[gnu::always_inline]] inline void tubePassesTwo (const TubeShaper& a, float* xa, const TubeShaper& b, float* xb, int n,
                                                  InstructionSet instructions)
{
#if defined(ANVELORA_FAST_EXP_AVX2)
    if (n == 4 && instructions.avx2() && a.Q != 0.0f && b.Q != 0.0f && xb == xa + 4)
    {
        TubeShaper::passes8 (a, b, xa);
        return;
    }
#endif

    a.passes (xa, n, instructions);
    b.passes (xb, n, instructions);
}

// A step (a struct in Steps over the lane type L) has:
// - begin (frame): sets it up for a host-rate sample (its filter's settings,
//   values it loads once);
// - operator() (frame, x): one oversampled sample, x on L's lanes.
// operator() is always inlined, and begin wherever it does work. The
// schedules look for these optional members:
// - block (frame, x, n) (on the pair: (frame, left, right, n)): a host-rate
//   sample's n samples at once (runBlock);
// - chunk (frames, numFrames, x, factor): one channel's whole run at once
//   (runChunk);
// - channel(): the step's one-lane form, which the pair then runs channel by
//   channel (runsLaneByLane), unless onLanes (step) says it runs on the lanes
//   all the same;
// - filter: a pointer to the lanes' filter; a step without channel() needs
//   it, as the pair's run-wise pass takes the filter into a local for the
//   run (filterPass);
// - the drive filter's type (isDriveFilter): the pair overlaps it with the
//   post filter, reading both steps' filter, mix and dry (overlapFilters).
// A new step: written here, added to WetSteps and placed in forEachStep
// (in withShapingSteps if it shapes the drive filter's output).
namespace Steps
{
template <typename L>
using Frame = typename PathLanes<L>::Frame;

struct NoSetting
{
    template <typename F>
    void begin (const F&) const
    {
    }
};

// A filter with nothing to set per host-rate sample: the boost, the high-pass.
template <typename L, typename Filter>
struct PlainFilter : NoSetting
{
    Filter* filter;
    [[gnu::always_inline]] L operator() (const Frame<L>&, L x) const { return filter->process (x); }
};

// The tube's passes, with the exponential E: their forms differ by lane type
// (the pair's are in DrivePathPair.h).
template <typename L, typename E = Lane::Exp<false>>
struct TubePasses;

template <>
struct TubePasses<Lane::One> : NoSetting
{
    InstructionSet instructions;

    [[gnu::always_inline]] float operator() (const FrameValues& v, float x) const { return v.tube.passes (x); }

    // A host-rate sample's oversampled ones at once: eight or four at a time.
    void block (const FrameValues& v, float* x, int n) const { v.tube.passes (x, n, instructions); }

    // A run's: at factor 4 with AVX2 two host-rate samples at a time
    // (tubePassesTwo, its tests then known to hold but for the curves').
    void chunk (const FrameValues* frames, int numFrames, float* x, int factor) const
    {
        int k = 0;

#if defined(ANVELORA_FAST_EXP_AVX2)
        const InstructionSet local = instructions;

        if (factor == 4 && local.avx2())
            for (; k + 2 <= numFrames; k += 2)
                tubePassesTwo (frames[k].tube, x + k * 4, frames[k + 1].tube, x + k * 4 + 4, 4, local);
#endif

        for (; k < numFrames; ++k)
            frames[k].tube.passes (x + k * factor, factor, instructions);
    }
};

// The second passes, after the drive filter: the curves the first set.
template <typename L, typename E = Lane::Exp<false>>
struct TubeSecondPasses : TubePasses<L, E>
{
    template <typename F>
    void begin (const F&) const
    {
    }
};

template <typename L>
struct TubeLevel
{
    L level;

    [[gnu::always_inline]] void begin (const Frame<L>& v)
    {
        level = laneValues (v, [] (const FrameValues& c) [[gnu::always_inline]] { return c.tube.level; });
    }

    [[gnu::always_inline]] L operator() (const Frame<L>&, L x) const { return level * x; }

    // The step on one channel at a time.
    TubeLevel<Lane::One> channel() const { return {}; }
};

// The transistor circuit's first or second stage. On the pair's lanes the
// fold runs on both lanes at once, its terms loaded once per host-rate
// sample; "Alt." runs lane by lane (its powers are library calls, one per
// lane either way, and cost more on the lanes).
template <typename L, bool second>
struct TransistorStage
{
    static constexpr bool oneLane = std::is_same_v<L, Lane::One>;

    bool alt, x2;
    TransistorTerms<L> terms {}; // the lanes' terms without "Alt."

    [[gnu::always_inline]] void begin (const Frame<L>& v)
    {
        if constexpr (! oneLane)
            if (! alt)
                terms = laneTerms (v);
    }

    [[gnu::always_inline]] L operator() (const Frame<L>& v, L x) const
    {
        if constexpr (! oneLane)
            if (! alt)
                return stage (terms, x, false);

        return eachLane (v, x,
                         [this] (const FrameValues& c, float y) [[gnu::always_inline]]
                         { return stage (c.transistor, y, oneLane ? alt : true); });
    }

    TransistorStage<Lane::One, second> channel() const { return { alt, x2 }; }

private:
    template <typename Terms, typename X>
    [[gnu::always_inline]] X stage (const Terms& t, X x, bool withAlt) const
    {
        return second ? t.secondStage (x, withAlt) : t.firstStage (x, withAlt, x2);
    }
};

// A filter's output y blended with its input x. Either operand order of the
// sum gives the same floats (an IEEE sum commutes).
template <typename L>
[[gnu::always_inline]] inline L blend (L mix, L y, L dry, L x)
{
    return mix * y + dry * x;
}

// A Sallen-Key filter blended with its input: the drive filter (saturated
// where it stands in for the bypassed transistor circuit) or the post filter.
template <typename L, bool post, bool saturated = false>
struct BlendedFilter
{
    typename PathLanes<L>::SallenKey* filter;
    L mix, dry;

    // The fourth setting is not used.
    [[gnu::always_inline]] void begin (const Frame<L>& v) const
    {
        setEach (*filter, v,
                 [] (SallenKeyFilter& f, const FrameValues& c) [[gnu::always_inline]]
                 {
                     if constexpr (post)
                         f.set (c.postCut, c.postRes, 1.5f, 1.0f);
                     else
                         f.set (c.driveCut, c.driveRes, c.driveSaturation, 1.0f);
                 });
    }

    [[gnu::always_inline]] L operator() (const Frame<L>&, L x) const
    {
        const L y = saturated ? filter->processSaturated (x) : filter->process (x);
        return blend (mix, y, dry, x);
    }
};

template <typename L, bool saturated>
using DriveFilter = BlendedFilter<L, false, saturated>;

template <typename Step>
constexpr bool isDriveFilter = false;

template <typename L, bool saturated>
constexpr bool isDriveFilter<BlendedFilter<L, false, saturated>> = true;

// A step over a whole run: its run form where it has one, else host-rate
// sample by host-rate sample, setting its filter at each.
template <typename Step>
auto runChunk (Step& step, const FrameValues* frames, int numFrames, float* x, int factor, int)
    -> decltype (step.chunk (frames, numFrames, x, factor))
{
    step.chunk (frames, numFrames, x, factor);
}

// A step over a host-rate sample's n oversampled samples: its block form
// where it has one, else sample by sample.
template <typename Step>
[[gnu::always_inline]] inline auto runBlock (Step& step, const FrameValues& v, float* x, int n, int)
    -> decltype (step.block (v, x, n))
{
    step.block (v, x, n);
}

template <typename Step>
[[gnu::always_inline]] inline void runBlock (Step& step, const FrameValues& v, float* x, int n, long)
{
    for (int s = 0; s < n; ++s)
        x[s] = step (v, x[s]);
}

template <typename Step>
void runChunk (Step& step, const FrameValues* frames, int numFrames, float* x, int factor, long)
{
    for (int k = 0; k < numFrames; ++k)
    {
        step.begin (frames[k]);
        runBlock (step, frames[k], x + k * factor, factor, 0);
    }
}
} // namespace Steps

// The wet path's steps on the lanes of L, over the filters they run.
template <typename L, typename E = Lane::Exp<false>>
struct WetSteps
{
    using Types = PathLanes<L>;

    WetSteps (const PathSwitches& sw, const ChainParameters& p, Steps::TubePasses<L, E> tubeSteps,
              typename Types::Peak& boostFilter, typename Types::SallenKey& driveFilter,
              typename Types::Biquad& highPassFilter, typename Types::SallenKey& postFilter)
        : boost { {}, &boostFilter },
          tube (tubeSteps),
          tubeAgain { tubeSteps },
          first { sw.alt, sw.x2 },
          second { sw.alt, sw.x2 },
          drive { &driveFilter, L (p.driveFilterMix), L (1.0f - p.driveFilterMix) },
          bypass { &driveFilter, L (p.driveFilterMix), L (1.0f - p.driveFilterMix) },
          highPass { {}, &highPassFilter },
          post { &postFilter, L (p.toneFilterMix), L (1.0f - p.toneFilterMix) }
    {
    }

    Steps::PlainFilter<L, typename Types::Peak> boost;
    Steps::TubePasses<L, E> tube;
    Steps::TubeSecondPasses<L, E> tubeAgain;
    Steps::TubeLevel<L> level {};
    Steps::TransistorStage<L, false> first;
    Steps::TransistorStage<L, true> second;
    Steps::DriveFilter<L, false> drive;
    Steps::DriveFilter<L, true> bypass;
    Steps::PlainFilter<L, typename Types::Biquad> highPass;
    Steps::BlendedFilter<L, true> post;
};

// The steps between the drive filter and the high-pass, which shape the
// drive filter's output (or, without it, the first shaping stage's), handed
// to then all at once: a schedule can choose its loop for them once.
template <typename L, typename E, typename Then>
[[gnu::always_inline]] inline void withShapingSteps (const PathSwitches& sw, WetSteps<L, E>& steps, Then&& then)
{
    if (sw.tube && sw.x2)
        then (steps.tubeAgain, steps.level);
    else if (sw.tube)
        then (steps.level);
    else if (sw.x2 && ! sw.bypass)
        then (steps.second);
    else
        then();
}

// The wet path's steps in order for the block's switches: the boost, the
// first shaping stage, the drive filter where it runs ("x2" puts it between
// two shaping stages; it alone stands in for the bypassed transistor
// circuit, on which "Alt.", "x2" and the morph do not act), the shaping
// after it, the high-pass and the post filter.
template <typename L, typename E, typename Visit>
[[gnu::always_inline]] inline void forEachStep (const PathSwitches& sw, WetSteps<L, E>& steps, Visit&& visit)
{
    visit (steps.boost);

    if (sw.tube)
        visit (steps.tube);
    else if (! sw.bypass)
        visit (steps.first);

    if (sw.bypass)
        visit (steps.bypass);
    else if (sw.x2)
        visit (steps.drive);

    withShapingSteps (sw, steps, [&] (auto&... shaping) [[gnu::always_inline]] { (visit (shaping), ...); });
    visit (steps.highPass);

    if (sw.postOn)
        visit (steps.post);
}

// The feedback input: the memory, scaled by "Feedback" squared.
inline float withFeedback (float x, float last, float feedback)
{
    return x + (last * feedback) * feedback;
}

// Dry/wet mix and the two soft clips in series.
template <typename L>
L mixAndClip (L wetWeight, L dryWeight, L wet, L dry)
{
    return softClip2 (softClip2 (wetWeight * wet + dryWeight * dry));
}

#if defined(__SSE2__)
// mixAndClip on four samples, with the same single-precision operations
// (sqrtps and divps round exactly as their scalar forms), so the same floats;
// the scalar loop cannot be vectorised because of std::sqrt's errno check.
inline void mixAndClip4 (const FrameValues& v, const float* wet, float* io)
{
    using Lane::Four;
    _mm_storeu_ps (
        io, mixAndClip (Four (v.wetWeight), Four (v.dryWeight), Four (_mm_loadu_ps (wet)), Four (_mm_loadu_ps (io))));
}
#endif

// mixAndClip over a host-rate sample's factor oversampled samples: the wet
// samples with the dry ones in io, in place.
[[gnu::always_inline]] inline void mixAndClipFrame (const FrameValues& v, const float* wet, float* io, int factor)
{
    int s = 0;

#if defined(__SSE2__)
    for (; s + 4 <= factor; s += 4)
        mixAndClip4 (v, wet + s, io + s);
#endif

    for (; s < factor; ++s)
        io[s] = mixAndClip (v.wetWeight, v.dryWeight, wet[s], io[s]);
}

//==============================================================================
// One channel's wet path for one run, over the chain's filters (the boost and
// the high-pass may be local copies, written back by the caller).
class Path
{
public:
    Path (const PathSwitches& pathSwitches, const ChainParameters& p, int oversamplingFactor, PeakFilter& boost,
          SallenKeyFilter& driveFilter, BiquadFilter& highPass, SallenKeyFilter& postFilter)
        : sw (pathSwitches),
          factor (oversamplingFactor),
          feedback (p.feedback),
          steps (sw, p, { {}, sw.instructions }, boost, driveFilter, highPass, postFilter)
    {
    }

    // Runs numFrames host-rate samples of audio in place. last is the
    // feedback memory; without feedback it is left alone, and the run's last
    // wet sample is returned for it.
    template <bool feedsBack>
    [[gnu::always_inline]] float run (const FrameValues* frames, int numFrames, float* audio, float& last,
                                      float* scratch)
    {
        if (feedsBack)
        {
            for (int k = 0; k < numFrames; ++k)
            {
                const FrameValues& v = frames[k];
                float* frame = audio + k * factor;
                forEachStep (sw, steps, [&] (auto& step) { step.begin (v); });

                for (int s = 0; s < factor; ++s)
                {
                    const float dry = frame[s];
                    float x = withFeedback (dry, last, feedback);
                    forEachStep (sw, steps, [&] (auto& step) { x = step (v, x); });
                    last = softClip2 (x);
                    frame[s] = mixAndClip (v.wetWeight, v.dryWeight, x, dry);
                }
            }

            return 0.0f;
        }

        const int n = numFrames * factor;
        std::copy_n (audio, n, scratch);

        forEachStep (sw, steps, [&] (auto& step) { Steps::runChunk (step, frames, numFrames, scratch, factor, 0); });

        for (int k = 0; k < numFrames; ++k)
            mixAndClipFrame (frames[k], scratch + k * factor, audio + k * factor, factor);

        return scratch[n - 1];
    }

private:
    const PathSwitches sw;
    const int factor;
    const float feedback;
    WetSteps<Lane::One> steps;
};
} // namespace DriveStage
