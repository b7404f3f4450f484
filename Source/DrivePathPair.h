#pragma once

// The drive stage's path for both channels of a stereo main bus at once, as
// the two lanes of one register (ChannelPair.h). The lanes run the steps of
// Path (DrivePath.h), written once over the lane type, in the same order, so
// each channel gets the floats it gets alone; the recursive steps (the
// filters and, with feedback, the whole path) then pay their latency once for
// both. What stays here is the pair's own: its lanes, and how it schedules
// the steps. The transistor stages run on both lanes at once, but with "Alt."
// (its powers are library calls, one per lane either way): then lane by lane
// with the one-channel code, as the tube's passes and level are in the
// run-wise passes.

#include "ChannelPair.h"
#include "DrivePath.h"

#if defined(__SSE2__)

namespace DriveStage
{
// Both channels' values at a host-rate sample.
struct FramePair
{
    const FrameValues& left;
    const FrameValues& right;
};

// Both channels' Sallen-Key filters in the lanes; each channel's own filter
// works out its settings.
struct SallenKeyLanes : ChannelPair::SallenKeyPair
{
    SallenKeyFilter* channels[2];
};

template <>
struct PathLanes<Lane::Two>
{
    using Frame = FramePair;
    using Peak = ChannelPair::PeakPair;
    using Biquad = ChannelPair::BiquadPair;
    using SallenKey = SallenKeyLanes;
};

template <typename Value>
[[gnu::always_inline]] inline Lane::Two laneValues (const FramePair& v, Value&& value)
{
    return Lane::Two (value (v.left), value (v.right));
}

template <typename Step>
[[gnu::always_inline]] inline Lane::Two eachLane (const FramePair& v, Lane::Two x, Step&& step)
{
    return Lane::pair (step (v.left, Lane::lane0 (x)), step (v.right, Lane::lane1 (x)));
}

// The transistor stages' terms of both channels, one in each lane.
[[gnu::always_inline]] inline TransistorTerms<Lane::Two> laneTerms (const FramePair& v)
{
    return TransistorTerms<Lane::Two>::of (v.left.transistor, v.right.transistor);
}

template <typename Set>
[[gnu::always_inline]] inline void setEach (SallenKeyLanes& filter, const FramePair& v, Set&& set)
{
    set (*filter.channels[0], v.left);
    set (*filter.channels[1], v.right);
    filter.loadSettings (*filter.channels[0], *filter.channels[1]);
}

namespace Steps
{
template <typename E>
struct TubePasses<Lane::Two, E>
{
    ChannelPair::TubePair* pair;
    InstructionSet instructions;

    [[gnu::always_inline]] void begin (const FramePair& v) const { pair->load (v.left.tube, v.right.tube); }

    // E: the feedback loop built for FMA takes its own.
    [[gnu::always_inline]] Lane::Two operator() (const FramePair&, Lane::Two x) const
    {
        return pair->template passes<E> (x);
    }

    TubePasses<Lane::One> channel() const { return { {}, instructions }; }

    // A host-rate sample's n oversampled samples of each channel (tubePassesTwo).
    void block (const FramePair& v, float* left, float* right, int n) const
    {
        tubePassesTwo (v.left.tube, left, v.right.tube, right, n, instructions);
    }
};

// Whether a step with a one-lane form runs on the pair's lanes all the same:
// the transistor stages without "Alt.".
template <typename Step>
constexpr bool onLanes (const Step&)
{
    return false;
}

template <bool second>
bool onLanes (const TransistorStage<Lane::Two, second>& step)
{
    return ! step.alt;
}

// A pair filter (or any step of one pair) over n samples of each channel,
// four sample times at a time, from left and right to outLeft and outRight
// (the same buffers or others).
template <typename Process>
[[gnu::always_inline]] inline void overPairs (Process&& process, const float* left, const float* right, float* outLeft,
                                              float* outRight, int n)
{
    using namespace ChannelPair;
    int s = 0;

    for (; s + 4 <= n; s += 4)
    {
        Lanes x[4];
        toPairs (_mm_loadu_ps (left + s), _mm_loadu_ps (right + s), x);

        for (auto& sample : x)
            sample = process (sample);

        Lanes yl, yr;
        fromPairs (x, yl, yr);
        _mm_storeu_ps (outLeft + s, yl);
        _mm_storeu_ps (outRight + s, yr);
    }

    for (; s < n; ++s)
    {
        const Lanes y = process (pair (left[s], right[s]));
        outLeft[s] = lane0 (y);
        outRight[s] = lane1 (y);
    }
}

// A step, set for the host-rate sample, on n oversampled samples of both
// channels in the pair's lanes, in place.
template <typename Step>
[[gnu::always_inline]] inline void onPairs (const Step& step, const FramePair& v, float* left, float* right, int n)
{
    overPairs ([&] (Lane::Two x) [[gnu::always_inline]] { return step (v, x); }, left, right, left, right, n);
}

// A step on a host-rate sample's n oversampled samples of both channels: its
// pair form where it has one, else in the lanes where it runs there, else
// lane by lane, the channels side by side.
template <typename Step>
[[gnu::always_inline]] inline auto runBlock (Step& step, const FramePair& v, float* left, float* right, int n, int)
    -> decltype (step.block (v, left, right, n))
{
    step.block (v, left, right, n);
}

template <typename Step>
[[gnu::always_inline]] inline void runBlock (Step& step, const FramePair& v, float* left, float* right, int n, long)
{
    if (onLanes (step))
    {
        step.begin (v);
        onPairs (step, v, left, right, n);
        return;
    }

    auto l = step.channel(), r = step.channel();
    l.begin (v.left);
    r.begin (v.right);

    for (int s = 0; s < n; ++s)
    {
        left[s] = l (v.left, left[s]);
        right[s] = r (v.right, right[s]);
    }
}

// Whether a step on the pair runs lane by lane (it has a one-lane form).
template <typename Step, typename = void>
constexpr bool runsLaneByLane = false;

template <typename Step>
constexpr bool runsLaneByLane<Step, std::void_t<decltype (std::declval<const Step&>().channel())>> = true;
} // namespace Steps

class PairPath
{
public:
    using Lanes = ChannelPair::Lanes;

    // The filters are the channels' own; their state is taken into the lanes
    // here and written back by finish().
    PairPath (const PathSwitches& pathSwitches, const ChainParameters& p, int oversamplingFactor, PeakFilter& boostLeft,
              PeakFilter& boostRight, SallenKeyFilter& driveLeft, SallenKeyFilter& driveRight,
              BiquadFilter& highPassLeft, BiquadFilter& highPassRight, SallenKeyFilter& postLeft,
              SallenKeyFilter& postRight)
        : sw (pathSwitches),
          parameters (p),
          factor (oversamplingFactor),
          feedback (p.feedback),
          twiceFeedback (2.0f * p.feedback),
          boostFilters { &boostLeft, &boostRight },
          highPassFilters { &highPassLeft, &highPassRight }
    {
        filters.boost.load (boostLeft, boostRight);
        filters.highPass.load (highPassLeft, highPassRight);
        filters.drive.load (driveLeft, driveRight);
        filters.drive.channels[0] = &driveLeft;
        filters.drive.channels[1] = &driveRight;
        filters.post.load (postLeft, postRight);
        filters.post.channels[0] = &postLeft;
        filters.post.channels[1] = &postRight;
    }

    void finish()
    {
        filters.boost.store (*boostFilters[0], *boostFilters[1]);
        filters.highPass.store (*highPassFilters[0], *highPassFilters[1]);
        filters.drive.store (*filters.drive.channels[0], *filters.drive.channels[1]);
        filters.post.store (*filters.post.channels[0], *filters.post.channels[1]);
    }

    // Runs numFrames host-rate samples of both channels in place. last holds
    // the feedback memories; without feedback it is left alone, and the
    // run's last wet samples are returned for it.
    template <bool feedsBack>
    [[gnu::always_inline]] Lanes run (const FrameValues* left, const FrameValues* right, int numFrames,
                                      float* audioLeft, float* audioRight, Lanes& last, float* scratchLeft,
                                      float* scratchRight)
    {
        if (feedsBack)
        {
#if defined(ANVELORA_FAST_EXP_AVX2)
            if (sw.instructions.fma())
                runWithFeedbackFma (left, right, numFrames, audioLeft, audioRight, last);
            else
#endif
                runWithFeedback<Lane::Exp<false>> (left, right, numFrames, audioLeft, audioRight, last);

            return _mm_setzero_ps();
        }

        // Without feedback each step runs over the whole run: the filters and
        // the transistor stages without "Alt." with the channels side by side,
        // the other steps channel by channel; only the drive and post filters,
        // when both are on, run together in one loop with what lies between
        // them (overlapFilters).
        const int n = numFrames * factor;
        std::copy_n (audioLeft, n, scratchLeft);
        std::copy_n (audioRight, n, scratchRight);

        ChannelPair::TubePair tube;
        WetSteps<Lane::Two> steps = stepsOn (filters, tube);
        bool overlapped = false; // the overlap ran the drive filter and every step after it

        forEachStep (sw, steps,
                     [&] (auto& step)
                     {
                         using Step = std::decay_t<decltype (step)>;

                         if (overlapped)
                             return;

                         if constexpr (Steps::isDriveFilter<Step>)
                             if (overlaps())
                             {
                                 withShapingSteps (sw, steps,
                                                   [&] (auto&... shaping) {
                                                       overlapFilters (step, steps, left, right, numFrames, scratchLeft,
                                                                       scratchRight, shaping...);
                                                   });
                                 overlapped = true;
                                 return;
                             }

                         if constexpr (Steps::runsLaneByLane<Step>)
                         {
                             if (Steps::onLanes (step))
                             {
                                 lanePass (step, left, right, numFrames, scratchLeft, scratchRight);
                                 return;
                             }

                             auto channel = step.channel();
                             Steps::runChunk (channel, left, numFrames, scratchLeft, factor, 0);
                             Steps::runChunk (channel, right, numFrames, scratchRight, factor, 0);
                         }
                         else
                         {
                             filterPass (step, left, right, numFrames, scratchLeft, scratchRight);
                         }
                     });

        for (int k = 0; k < numFrames; ++k)
        {
            mixAndClipFrame (left[k], scratchLeft + k * factor, audioLeft + k * factor, factor);
            mixAndClipFrame (right[k], scratchRight + k * factor, audioRight + k * factor, factor);
        }

        return Lane::pair (scratchLeft[n - 1], scratchRight[n - 1]);
    }

private:
    // The filters' lanes.
    struct Filters
    {
        ChannelPair::PeakPair boost;
        ChannelPair::BiquadPair highPass;
        SallenKeyLanes drive, post;
    };

    template <typename E = Lane::Exp<false>>
    WetSteps<Lane::Two, E> stepsOn (Filters& on, ChannelPair::TubePair& tube) const
    {
        return { sw, parameters, { &tube, sw.instructions }, on.boost, on.drive, on.highPass, on.post };
    }

    // With feedback every oversampled sample runs the whole path, and the
    // next one's input waits for its result.
    template <typename E>
    void runWithFeedback (const FrameValues* left, const FrameValues* right, int numFrames, float* audioLeft,
                          float* audioRight, Lanes& last)
    {
        ChannelPair::TubePair tube;
        WetSteps<Lane::Two, E> steps = stepsOn<E> (filters, tube);

        // The next input's feedback term (last feedback) feedback, where
        // last = 2 q: (2 q) feedback and q (2 feedback) are the same
        // product (doubling is exact), so the doubling for last runs
        // beside the chain instead of on it.
        Lanes fed = last * feedback * feedback;

        for (int k = 0; k < numFrames; ++k)
        {
            const FramePair v { left[k], right[k] };
            forEachStep (sw, steps, [&] (auto& step) [[gnu::always_inline]] { step.begin (v); });
            const Lanes wetWeight (left[k].wetWeight, right[k].wetWeight);
            const Lanes dryWeight (left[k].dryWeight, right[k].dryWeight);
            float* frameLeft = audioLeft + k * factor;
            float* frameRight = audioRight + k * factor;

            for (int s = 0; s < factor; ++s)
            {
                const Lanes dry (frameLeft[s], frameRight[s]);
                Lanes x = dry + fed;
                forEachStep (sw, steps, [&] (auto& step) [[gnu::always_inline]] { x = step (v, x); });
                const Lanes q = halfSoftClip2 (x);
                last = Lanes (2.0f) * q;
                fed = q * twiceFeedback * feedback;
                const Lanes y = mixAndClip (wetWeight, dryWeight, x, dry);
                frameLeft[s] = Lane::lane0 (y);
                frameRight[s] = Lane::lane1 (y);
            }
        }
    }

#if defined(ANVELORA_FAST_EXP_AVX2)
    // runWithFeedback built for AVX2 and FMA, everything it calls inlined, so
    // that the tube curve can take fastExp2Fma. With -ffp-contract=off the
    // compiler fuses nothing on its own: the other steps keep their roundings.
    [[gnu::target ("avx2,fma"), gnu::flatten]] void runWithFeedbackFma (const FrameValues* left,
                                                                        const FrameValues* right, int numFrames,
                                                                        float* audioLeft, float* audioRight,
                                                                        Lanes& last)
    {
        runWithFeedback<Lane::Exp<true>> (left, right, numFrames, audioLeft, audioRight, last);
    }
#endif

    // Without feedback the drive filter and the post filter overlap (both
    // are on, and the post filter follows the drive filter's output).
    bool overlaps() const
    {
        return sw.driveFilterRuns && sw.postOn;
    }

    // How many host-rate samples the post filter runs behind the drive filter
    // (two measured no faster than one).
    static constexpr int postLag = 1;

    // The drive and post filters over a run, overlapped: one register holds
    // the drive filter's channels in lanes 0 and 1 and the post filter's in
    // lanes 2 and 3, postLag host-rate samples behind, so the two recursions
    // pay their latency once. Each lane still sees its own filter's
    // operations, inputs and settings in order. Between the two, each
    // host-rate sample's drive output takes its shaping steps (in place, left
    // then right in one buffer) and the high-pass, which leaves the post
    // filter's input in scratch well before the post lanes reach it. The
    // drive filter reads scratch; the post filter works in place in it. Not
    // inlined: run stays as compact as before for the other settings.
    template <bool saturated, typename... Shaping>
    [[gnu::noinline]] void overlapFilters (Steps::DriveFilter<Lane::Two, saturated>& drive, WetSteps<Lane::Two>& steps,
                                           const FrameValues* left, const FrameValues* right, int numFrames,
                                           float* scratchLeft, float* scratchRight, Shaping&... shaping)
    {
        using namespace ChannelPair;
        alignas (16) float driven[2 * maxFactor];
        alignas (16) float idle[maxFactor] = {};
        alignas (16) float unused[maxFactor];
        const auto& post = steps.post;
        const Lanes mix = halves (drive.mix, post.mix), dry = halves (drive.dry, post.dry);
        const Lanes driveLanes = _mm_castsi128_ps (_mm_setr_epi32 (-1, -1, 0, 0));

        SallenKeyPair both = *drive.filter;
        both.joinState (*drive.filter, *post.filter);
        BiquadPair hp = *steps.highPass.filter;

        auto step = [&] (Lanes x)
        {
            const Lanes u = saturated ? select (driveLanes, both.saturate (x), x) : x;
            const Lanes y = both.process (u);
            return Steps::blend (mix, y, dry, x);
        };

        for (int k = 0; k < numFrames + postLag; ++k)
        {
            const int j = k - postLag;
            const bool drives = k < numFrames, posts = j >= 0;

            if (! drives && ! posts)
                continue;

            if (drives)
                drive.begin ({ left[k], right[k] });

            if (posts)
                post.begin ({ left[j], right[j] });

            both.joinSettings (*drive.filter, *post.filter);
            // Idle lanes run on silence; their state is put back afterwards.
            SallenKeyPair before;

            if (! drives || ! posts)
                before = both;

            const float* in[4] = { drives ? scratchLeft + k * factor : idle, drives ? scratchRight + k * factor : idle,
                                   posts ? scratchLeft + j * factor : idle, posts ? scratchRight + j * factor : idle };
            float* out[4] = { driven, driven + factor, posts ? scratchLeft + j * factor : unused,
                              posts ? scratchRight + j * factor : unused };
            int s = 0;

            for (; s + 4 <= factor; s += 4)
            {
                __m128 a = _mm_loadu_ps (in[0] + s), b = _mm_loadu_ps (in[1] + s), c = _mm_loadu_ps (in[2] + s),
                       d = _mm_loadu_ps (in[3] + s);
                _MM_TRANSPOSE4_PS (a, b, c, d);
                a = step (a);
                b = step (b);
                c = step (c);
                d = step (d);
                _MM_TRANSPOSE4_PS (a, b, c, d);
                _mm_storeu_ps (out[0] + s, a);
                _mm_storeu_ps (out[1] + s, b);
                _mm_storeu_ps (out[2] + s, c);
                _mm_storeu_ps (out[3] + s, d);
            }

            for (; s < factor; ++s)
            {
                alignas (16) float y[4];
                _mm_store_ps (y, step (_mm_setr_ps (in[0][s], in[1][s], in[2][s], in[3][s])));

                for (int lane = 0; lane < 4; ++lane)
                    out[lane][s] = y[lane];
            }

            if (! drives)
                both.keepLow (before);

            if (! posts)
                both.keepHigh (before);

            if (drives)
            {
                [[maybe_unused]] const FramePair v { left[k], right[k] };
                (Steps::runBlock (shaping, v, driven, driven + factor, factor, 0), ...);
                Steps::overPairs ([&hp] (Lanes x) [[gnu::always_inline]] { return hp.process (x); }, driven,
                                  driven + factor, scratchLeft + k * factor, scratchRight + k * factor, factor);
            }
        }

        both.splitState (*drive.filter, *post.filter);
        *steps.highPass.filter = hp;
    }

    // A filter step over a run, its filter's state in a local copy: stores to
    // the samples could alias the lanes (an SSE vector may alias any float),
    // so the state would go through memory on every sample.
    template <typename Step>
    [[gnu::always_inline]] void filterPass (const Step& step, const FrameValues* left, const FrameValues* right,
                                            int numFrames, float* scratchLeft, float* scratchRight)
    {
        auto filter = *step.filter;
        Step local = step;
        local.filter = &filter;
        lanePass (local, left, right, numFrames, scratchLeft, scratchRight);
        *step.filter = filter;
    }

    // A step over a run in the pair's lanes, set at each host-rate sample.
    template <typename Step>
    [[gnu::always_inline]] void lanePass (Step& step, const FrameValues* left, const FrameValues* right, int numFrames,
                                          float* scratchLeft, float* scratchRight)
    {
        for (int k = 0; k < numFrames; ++k)
        {
            const FramePair v { left[k], right[k] };
            step.begin (v);
            Steps::onPairs (step, v, scratchLeft + k * factor, scratchRight + k * factor, factor);
        }
    }

    const PathSwitches sw;
    const ChainParameters& parameters;
    const int factor;
    const Lanes feedback, twiceFeedback;
    PeakFilter* boostFilters[2];
    BiquadFilter* highPassFilters[2];
    Filters filters;
};
} // namespace DriveStage
#endif
