#pragma once

// The drive stage's path for both channels of a stereo main bus at once, as
// the two lanes of one register (ChannelPair.h). Each lane runs exactly the
// steps of Path (DrivePath.h) in the same order, so each channel gets the
// floats it gets alone; the recursive steps (the filters and, with feedback,
// the whole path) then pay their latency once for both. The transistor
// curves run lane by lane with the scalar code.

#include "ChannelPair.h"
#include "DrivePath.h"

#if defined(__SSE2__)

namespace DriveStage
{
// Where the processor has AVX2 and FMA the feedback path takes its form built
// for them (the same floats); tests clear this to run the SSE2 form there too.
inline bool feedbackMayUseFma = true;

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
          factor (oversamplingFactor),
          feedback (ChannelPair::broadcast (p.feedback)),
          twiceFeedback (ChannelPair::broadcast (2.0f * p.feedback)),
          driveMix (ChannelPair::broadcast (p.driveFilterMix)),
          driveDry (ChannelPair::broadcast (1.0f - p.driveFilterMix)),
          postMix (ChannelPair::broadcast (p.toneFilterMix)),
          postDry (ChannelPair::broadcast (1.0f - p.toneFilterMix)),
          boostFilters { &boostLeft, &boostRight },
          driveFilters { &driveLeft, &driveRight },
          highPassFilters { &highPassLeft, &highPassRight },
          postFilters { &postLeft, &postRight }
    {
        boost.load (boostLeft, boostRight);
        highPass.load (highPassLeft, highPassRight);
        drive.load (driveLeft, driveRight);
        post.load (postLeft, postRight);
    }

    void finish()
    {
        boost.store (*boostFilters[0], *boostFilters[1]);
        highPass.store (*highPassFilters[0], *highPassFilters[1]);
        drive.store (*driveFilters[0], *driveFilters[1]);
        post.store (*postFilters[0], *postFilters[1]);
    }

    // Runs numFrames host-rate samples of both channels in place. last holds
    // the feedback memories; without feedback it is left alone, and the
    // run's last wet samples are returned for it.
    template <bool feedsBack>
    Lanes run (const FrameValues* left, const FrameValues* right, int numFrames, float* audioLeft, float* audioRight,
               Lanes& last, float* scratchLeft, float* scratchRight)
    {
        using namespace ChannelPair;

        if (feedsBack)
        {
#if defined(ANVELORA_FAST_EXP_AVX2)
            if (FastExp::hasFma && feedbackMayUseFma)
                runWithFeedbackFma (left, right, numFrames, audioLeft, audioRight, last);
            else
#endif
                runWithFeedback<ChannelPair::PlainExp> (left, right, numFrames, audioLeft, audioRight, last);

            return _mm_setzero_ps();
        }

        // Without feedback each step runs over the whole run: the filters with
        // the channels side by side, the tube passes four samples at a time
        // per channel.
        const int n = numFrames * factor;
        std::copy_n (audioLeft, n, scratchLeft);
        std::copy_n (audioRight, n, scratchRight);

        auto filterPass = [&] (auto&& begin, auto&& step)
        {
            for (int k = 0; k < numFrames; ++k)
            {
                begin (left[k], right[k]);
                float* wl = scratchLeft + k * factor;
                float* wr = scratchRight + k * factor;

                for (int s = 0; s < factor; ++s)
                {
                    const Lanes y = step (pair (wl[s], wr[s]));
                    wl[s] = lane0 (y);
                    wr[s] = lane1 (y);
                }
            }
        };
        auto noSetting = [] (const FrameValues&, const FrameValues&) {};
        auto tubePasses = [&]
        {
            const Steps::TubePasses step;
            step.chunk (left, numFrames, scratchLeft, factor);
            step.chunk (right, numFrames, scratchRight, factor);
        };

        filterPass (noSetting, [&] (Lanes x) { return boost.process (x); });

        if (sw.tube)
        {
            tubePasses();

            if (sw.x2)
            {
                filterPass ([&] (const FrameValues& l, const FrameValues& r) { setDriveFilter (l, r); },
                            [&] (Lanes x) { return driveStep (x); });
                tubePasses();
            }

            for (int k = 0; k < numFrames; ++k)
                for (const auto* side : { &left[k], &right[k] })
                {
                    float* w = (side == &left[k] ? scratchLeft : scratchRight) + k * factor;

                    for (int s = 0; s < factor; ++s)
                        w[s] = side->tube.level * w[s];
                }
        }
        else
        {
            transistorSteps (left, right, numFrames, scratchLeft, scratchRight);
        }

        filterPass (noSetting, [&] (Lanes x) { return highPass.process (x); });

        if (sw.postOn)
            filterPass ([&] (const FrameValues& l, const FrameValues& r) { setPostFilter (l, r); },
                        [&] (Lanes x) { return postStep (x); });

        for (int k = 0; k < numFrames; ++k)
        {
            int s = 0;

            for (; s + 4 <= factor; s += 4)
            {
                mixAndClip4 (left[k], scratchLeft + k * factor + s, audioLeft + k * factor + s);
                mixAndClip4 (right[k], scratchRight + k * factor + s, audioRight + k * factor + s);
            }

            for (; s < factor; ++s)
            {
                const int i = k * factor + s;
                audioLeft[i] = mixAndClip (left[k], scratchLeft[i], audioLeft[i]);
                audioRight[i] = mixAndClip (right[k], scratchRight[i], audioRight[i]);
            }
        }

        return pair (scratchLeft[n - 1], scratchRight[n - 1]);
    }

private:
    // With feedback every oversampled sample runs the whole path, and the
    // next one's input waits for its result.
    template <typename E>
    void runWithFeedback (const FrameValues* left, const FrameValues* right, int numFrames, float* audioLeft,
                          float* audioRight, Lanes& last)
    {
        using namespace ChannelPair;

        // The next input's feedback term (last feedback) feedback, where
        // last = 2 q: (2 q) feedback and q (2 feedback) are the same
        // product (doubling is exact), so the doubling for last runs
        // beside the chain instead of on it.
        Lanes fed = _mm_mul_ps (_mm_mul_ps (last, feedback), feedback);

        for (int k = 0; k < numFrames; ++k)
        {
            beginFrame (left[k], right[k]);
            frameValues[0] = &left[k];
            frameValues[1] = &right[k];
            const Lanes wetWeight = pair (left[k].wetWeight, right[k].wetWeight);
            const Lanes dryWeight = pair (left[k].dryWeight, right[k].dryWeight);
            float* frameLeft = audioLeft + k * factor;
            float* frameRight = audioRight + k * factor;

            for (int s = 0; s < factor; ++s)
            {
                const Lanes dry = pair (frameLeft[s], frameRight[s]);
                // withFeedback
                const Lanes x = wetPath<E> (_mm_add_ps (dry, fed));
                const Lanes q = ChannelPair::halfSoftClip2 (x);
                last = _mm_mul_ps (ChannelPair::broadcast (2.0f), q);
                fed = _mm_mul_ps (_mm_mul_ps (q, twiceFeedback), feedback);
                const Lanes y = ChannelPair::softClip2 (
                    ChannelPair::softClip2 (_mm_add_ps (_mm_mul_ps (wetWeight, x), _mm_mul_ps (dryWeight, dry))));
                frameLeft[s] = lane0 (y);
                frameRight[s] = lane1 (y);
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
        runWithFeedback<ChannelPair::Exp<true>> (left, right, numFrames, audioLeft, audioRight, last);
    }
#endif

    // The transistor model's steps between the boost and the high-pass over a
    // run, without feedback. Kept out of run so that the tube model's code
    // stays as compact as before.
    [[gnu::noinline]] void transistorSteps (const FrameValues* left, const FrameValues* right, int numFrames,
                                            float* scratchLeft, float* scratchRight)
    {
        using namespace ChannelPair;

        auto driveFilterPass = [&] (auto&& step)
        {
            for (int k = 0; k < numFrames; ++k)
            {
                setDriveFilter (left[k], right[k]);
                float* wl = scratchLeft + k * factor;
                float* wr = scratchRight + k * factor;

                for (int s = 0; s < factor; ++s)
                {
                    const Lanes y = step (pair (wl[s], wr[s]));
                    wl[s] = lane0 (y);
                    wr[s] = lane1 (y);
                }
            }
        };

        // The transistor curves: channel by channel, sample by sample.
        auto transistorPass = [&] (auto&& stage)
        {
            for (int k = 0; k < numFrames; ++k)
                for (int s = 0; s < factor; ++s)
                {
                    const int i = k * factor + s;
                    scratchLeft[i] = stage (left[k].transistor, scratchLeft[i]);
                    scratchRight[i] = stage (right[k].transistor, scratchRight[i]);
                }
        };

        if (sw.bypass)
        {
            driveFilterPass ([&] (Lanes x) { return bypassStep (x); });
            return;
        }

        const bool alt = sw.alt, x2 = sw.x2;
        transistorPass ([alt, x2] (const TransistorShaper& t, float x) { return t.firstStage (x, alt, x2); });

        if (x2)
        {
            driveFilterPass ([&] (Lanes x) { return driveStep (x); });
            transistorPass ([alt] (const TransistorShaper& t, float x) { return t.secondStage (x, alt); });
        }
    }

    void setDriveFilter (const FrameValues& l, const FrameValues& r)
    {
        driveFilters[0]->set (l.driveCut, l.driveRes, l.driveSaturation, l.driveUnused);
        driveFilters[1]->set (r.driveCut, r.driveRes, r.driveSaturation, r.driveUnused);
        drive.loadSettings (*driveFilters[0], *driveFilters[1]);
    }

    void setPostFilter (const FrameValues& l, const FrameValues& r)
    {
        postFilters[0]->set (l.postCut, l.postRes, 1.5f, 1.0f);
        postFilters[1]->set (r.postCut, r.postRes, 1.5f, 1.0f);
        post.loadSettings (*postFilters[0], *postFilters[1]);
    }

    // Each filter is set at the start of a host-rate sample, before it runs
    // that sample's oversampled ones.
    void beginFrame (const FrameValues& l, const FrameValues& r)
    {
        if (sw.driveFilterRuns)
            setDriveFilter (l, r);

        if (sw.postOn)
            setPostFilter (l, r);

        if (sw.tube)
            tube.load (l.tube, r.tube);
    }

    Lanes driveStep (Lanes x)
    {
        const Lanes y = drive.process (x);
        return _mm_add_ps (_mm_mul_ps (driveMix, y), _mm_mul_ps (driveDry, x));
    }

    // The drive filter in place of the bypassed transistor circuit.
    Lanes bypassStep (Lanes x)
    {
        const Lanes y = drive.processSaturated (x);
        return _mm_add_ps (_mm_mul_ps (driveMix, y), _mm_mul_ps (driveDry, x));
    }

    Lanes postStep (Lanes pre)
    {
        const Lanes x = post.process (pre);
        return _mm_add_ps (_mm_mul_ps (postDry, pre), _mm_mul_ps (postMix, x));
    }

    Lanes firstStage (Lanes x) const
    {
        return ChannelPair::pair (frameValues[0]->transistor.firstStage (ChannelPair::lane0 (x), sw.alt, sw.x2),
                                  frameValues[1]->transistor.firstStage (ChannelPair::lane1 (x), sw.alt, sw.x2));
    }

    Lanes secondStage (Lanes x) const
    {
        return ChannelPair::pair (frameValues[0]->transistor.secondStage (ChannelPair::lane0 (x), sw.alt),
                                  frameValues[1]->transistor.secondStage (ChannelPair::lane1 (x), sw.alt));
    }

    // Path's steps for one oversampled sample of both channels.
    template <typename E>
    Lanes wetPath (Lanes x)
    {
        x = boost.process (x);

        if (sw.tube)
        {
            x = tube.passes<E> (x);

            if (sw.x2)
            {
                x = driveStep (x);
                x = tube.passes<E> (x);
            }

            x = _mm_mul_ps (tube.level, x);
        }
        else if (sw.bypass)
        {
            x = bypassStep (x);
        }
        else
        {
            x = firstStage (x);

            if (sw.x2)
            {
                x = driveStep (x);
                x = secondStage (x);
            }
        }

        x = highPass.process (x);

        if (sw.postOn)
            x = postStep (x);

        return x;
    }

    const PathSwitches sw;
    const int factor;
    const Lanes feedback, twiceFeedback, driveMix, driveDry, postMix, postDry;
    PeakFilter* boostFilters[2];
    SallenKeyFilter* driveFilters[2];
    BiquadFilter* highPassFilters[2];
    SallenKeyFilter* postFilters[2];
    ChannelPair::PeakPair boost;
    ChannelPair::BiquadPair highPass;
    ChannelPair::SallenKeyPair drive, post;
    ChannelPair::TubePair tube;
    const FrameValues* frameValues[2] = {}; // the host-rate sample's, with feedback
};
} // namespace DriveStage
#endif
