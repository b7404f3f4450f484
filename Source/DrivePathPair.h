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
    [[gnu::always_inline]] Lanes run (const FrameValues* left, const FrameValues* right, int numFrames,
                                      float* audioLeft, float* audioRight, Lanes& last, float* scratchLeft,
                                      float* scratchRight)
    {
        using namespace ChannelPair;

        if (feedsBack)
        {
#if defined(ANVELORA_FAST_EXP_AVX2)
            if (sw.instructions.fma())
                runWithFeedbackFma (left, right, numFrames, audioLeft, audioRight, last);
            else
#endif
                runWithFeedback<ChannelPair::PlainExp> (left, right, numFrames, audioLeft, audioRight, last);

            return _mm_setzero_ps();
        }

        // Without feedback each step runs over the whole run: the filters with
        // the channels side by side, the tube passes four samples at a time
        // per channel; only the drive and post filters, when both are on, run
        // together in one loop (overlapFilters).
        const int n = numFrames * factor;
        std::copy_n (audioLeft, n, scratchLeft);
        std::copy_n (audioRight, n, scratchRight);

        auto filterPass = [&] (auto& filter, auto&& begin, auto&& step)
        { this->filterPass (left, right, numFrames, scratchLeft, scratchRight, filter, begin, step); };
        auto noSetting = [] (auto&, const FrameValues&, const FrameValues&) {};
        auto setDrive = [&] (SallenKeyPair& f, const FrameValues& l, const FrameValues& r)
        { setDriveFilter (l, r, f); };
        auto tubePasses = [&]
        {
            const Steps::TubePasses step { {}, sw.instructions };
            step.chunk (left, numFrames, scratchLeft, factor);
            step.chunk (right, numFrames, scratchRight, factor);
        };

        filterPass (boost, noSetting, [] (PeakPair& f, Lanes x) { return f.process (x); });

        if (sw.tube && overlaps())
        {
            tubePasses();
            overlapFilters<false> (left, right, numFrames, scratchLeft, scratchRight,
                                   [&] (int k, float* l, float* r) { tubeShape (left[k], right[k], l, r); });
        }
        else if (sw.tube)
        {
            tubePasses();

            if (sw.x2)
            {
                filterPass (drive, setDrive, [&] (SallenKeyPair& f, Lanes x) { return driveStep (f, x); });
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

        if (! overlaps())
        {
            filterPass (highPass, noSetting, [] (BiquadPair& f, Lanes x) { return f.process (x); });

            if (sw.postOn)
                filterPass (
                    post,
                    [&] (SallenKeyPair& f, const FrameValues& l, const FrameValues& r) { setPostFilter (l, r, f); },
                    [&] (SallenKeyPair& f, Lanes x) { return postStep (f, x); });
        }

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
            filterPass (
                left, right, numFrames, scratchLeft, scratchRight, drive,
                [&] (SallenKeyPair& f, const FrameValues& l, const FrameValues& r) { setDriveFilter (l, r, f); }, step);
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
            if (overlaps())
                overlapFilters<true> (left, right, numFrames, scratchLeft, scratchRight, [] (int, float*, float*) {});
            else
                driveFilterPass ([&] (SallenKeyPair& f, Lanes x) { return bypassStep (f, x); });

            return;
        }

        const bool alt = sw.alt, x2 = sw.x2;
        transistorPass ([alt, x2] (const TransistorShaper& t, float x) { return t.firstStage (x, alt, x2); });

        if (x2)
        {
            if (overlaps())
            {
                overlapFilters<false> (left, right, numFrames, scratchLeft, scratchRight,
                                       [&] (int k, float* l, float* r)
                                       {
                                           for (int s = 0; s < factor; ++s)
                                           {
                                               l[s] = left[k].transistor.secondStage (l[s], alt);
                                               r[s] = right[k].transistor.secondStage (r[s], alt);
                                           }
                                       });
                return;
            }

            driveFilterPass ([&] (SallenKeyPair& f, Lanes x) { return driveStep (f, x); });
            transistorPass ([alt] (const TransistorShaper& t, float x) { return t.secondStage (x, alt); });
        }
    }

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
    // host-rate sample's drive output takes shape (in place, left then right
    // in one buffer) and the high-pass, which leaves the post filter's input
    // in scratch well before the post lanes reach it. The drive filter reads
    // scratch; the post filter works in place in it. Not inlined: run stays
    // as compact as before for the other settings.
    template <bool saturated, typename Shape>
    [[gnu::noinline]] void overlapFilters (const FrameValues* left, const FrameValues* right, int numFrames,
                                           float* scratchLeft, float* scratchRight, Shape&& shape)
    {
        using namespace ChannelPair;
        alignas (16) float driven[2 * maxFactor];
        alignas (16) float idle[maxFactor] = {};
        alignas (16) float unused[maxFactor];
        const Lanes mix = halves (driveMix, postMix), dry = halves (driveDry, postDry);
        const Lanes driveLanes = _mm_castsi128_ps (_mm_setr_epi32 (-1, -1, 0, 0));

        SallenKeyPair both = drive;
        both.joinState (drive, post);
        BiquadPair hp = highPass;

        auto step = [&] (Lanes x)
        {
            const Lanes u = saturated ? select (driveLanes, both.saturate (x), x) : x;
            const Lanes y = both.process (u);
            return _mm_add_ps (_mm_mul_ps (mix, y), _mm_mul_ps (dry, x));
        };

        for (int k = 0; k < numFrames + postLag; ++k)
        {
            const int j = k - postLag;
            const bool drives = k < numFrames, posts = j >= 0;

            if (! drives && ! posts)
                continue;

            if (drives)
                setDriveFilter (left[k], right[k], drive);

            if (posts)
                setPostFilter (left[j], right[j], post);

            both.joinSettings (drive, post);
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
                Lanes a = _mm_loadu_ps (in[0] + s), b = _mm_loadu_ps (in[1] + s), c = _mm_loadu_ps (in[2] + s),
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
                shape (k, driven, driven + factor);
                float* wl = scratchLeft + k * factor;
                float* wr = scratchRight + k * factor;

                int i = 0;

                for (; i + 4 <= factor; i += 4)
                {
                    Lanes x[4];
                    toPairs (_mm_load_ps (driven + i), _mm_loadu_ps (driven + factor + i), x);

                    for (auto& sample : x)
                        sample = hp.process (sample);

                    Lanes yl, yr;
                    fromPairs (x, yl, yr);
                    _mm_storeu_ps (wl + i, yl);
                    _mm_storeu_ps (wr + i, yr);
                }

                for (; i < factor; ++i)
                {
                    const Lanes y = hp.process (pair (driven[i], driven[factor + i]));
                    wl[i] = lane0 (y);
                    wr[i] = lane1 (y);
                }
            }
        }

        both.splitState (drive, post);
        highPass = hp;
    }

    // The tube's second passes and level on a host-rate sample's drive
    // output, left and right one after the other in x.
    void tubeShape (const FrameValues& l, const FrameValues& r, float* xl, float* xr) const
    {
        const TubeShaper &tl = l.tube, &tr = r.tube;
#if defined(ANVELORA_FAST_EXP_AVX2)
        if (factor == 4 && sw.instructions.avx2() && tl.Q != 0.0f && tr.Q != 0.0f && xr == xl + 4)
            TubeShaper::passes8 (tl, tr, xl);
        else
#endif
        {
            tl.passes (xl, factor, sw.instructions);
            tr.passes (xr, factor, sw.instructions);
        }

        for (int s = 0; s < factor; ++s)
        {
            xl[s] = tl.level * xl[s];
            xr[s] = tr.level * xr[s];
        }
    }

    // A filter pair over a run, its state in a local copy: stores to the
    // samples could alias the member (an SSE vector may alias any float), so
    // the state would go through memory on every sample.
    template <typename Filter, typename Begin, typename Step>
    [[gnu::always_inline]] void filterPass (const FrameValues* left, const FrameValues* right, int numFrames,
                                            float* scratchLeft, float* scratchRight, Filter& member, Begin&& begin,
                                            Step&& step)
    {
        using namespace ChannelPair;
        Filter filter = member;

        for (int k = 0; k < numFrames; ++k)
        {
            begin (filter, left[k], right[k]);
            float* wl = scratchLeft + k * factor;
            float* wr = scratchRight + k * factor;
            int s = 0;

            for (; s + 4 <= factor; s += 4)
            {
                Lanes x[4];
                toPairs (_mm_loadu_ps (wl + s), _mm_loadu_ps (wr + s), x);

                for (auto& sample : x)
                    sample = step (filter, sample);

                Lanes yl, yr;
                fromPairs (x, yl, yr);
                _mm_storeu_ps (wl + s, yl);
                _mm_storeu_ps (wr + s, yr);
            }

            for (; s < factor; ++s)
            {
                const Lanes y = step (filter, pair (wl[s], wr[s]));
                wl[s] = lane0 (y);
                wr[s] = lane1 (y);
            }
        }

        member = filter;
    }

    // The steps below on a local copy of the filter (see filterPass).
    void setDriveFilter (const FrameValues& l, const FrameValues& r, ChannelPair::SallenKeyPair& into)
    {
        driveFilters[0]->set (l.driveCut, l.driveRes, l.driveSaturation, 1.0f);
        driveFilters[1]->set (r.driveCut, r.driveRes, r.driveSaturation, 1.0f);
        into.loadSettings (*driveFilters[0], *driveFilters[1]);
    }

    void setPostFilter (const FrameValues& l, const FrameValues& r, ChannelPair::SallenKeyPair& into)
    {
        postFilters[0]->set (l.postCut, l.postRes, 1.5f, 1.0f);
        postFilters[1]->set (r.postCut, r.postRes, 1.5f, 1.0f);
        into.loadSettings (*postFilters[0], *postFilters[1]);
    }

    Lanes driveStep (ChannelPair::SallenKeyPair& filter, Lanes x) const
    {
        const Lanes y = filter.process (x);
        return _mm_add_ps (_mm_mul_ps (driveMix, y), _mm_mul_ps (driveDry, x));
    }

    Lanes bypassStep (ChannelPair::SallenKeyPair& filter, Lanes x) const
    {
        const Lanes y = filter.processSaturated (x);
        return _mm_add_ps (_mm_mul_ps (driveMix, y), _mm_mul_ps (driveDry, x));
    }

    Lanes postStep (ChannelPair::SallenKeyPair& filter, Lanes pre) const
    {
        const Lanes x = filter.process (pre);
        return _mm_add_ps (_mm_mul_ps (postDry, pre), _mm_mul_ps (postMix, x));
    }

    void setDriveFilter (const FrameValues& l, const FrameValues& r)
    {
        driveFilters[0]->set (l.driveCut, l.driveRes, l.driveSaturation, 1.0f);
        driveFilters[1]->set (r.driveCut, r.driveRes, r.driveSaturation, 1.0f);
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
