/*
 * Implements the envelope followers and the two-follower transient detector built on them. Each
 * EnvelopeFollower turns attack and release times into one-pole coefficients for its sample rate,
 * then runs FollowerSteps<float> on each sample. TransientShaper owns two followers, fast at index
 * 0 and slow at index 1, and keeps their times in step with its speed. It turns their floored
 * levels into a signed gain in dB. processPair runs two shapers' four followers side by side on
 * SSE2 lanes, then writes envelopes and last values back, so a later per-sample call carries on
 * from where the pair stopped.
 */
#include "TransientShaper.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// exp(-1 / (t fs)): the quotient in single precision, the exponential in double.
float onePoleCoefficient (float seconds, float sampleRate)
{
    // For 0.03 s at 44100 Hz the exponent is -1/1323, about -0.000756, which gives a coefficient
    // of about 0.99924. A time or rate of zero gives -1/0 = -inf and a coefficient of 0, so the
    // envelope then jumps straight to each level.
    const float exponent = -1.0f / (seconds * sampleRate);
    return static_cast<float> (std::exp (static_cast<double> (exponent)));
}

constexpr float defaultTime = 0.03f;
} // namespace

EnvelopeFollower::EnvelopeFollower()
    : EnvelopeFollower (44100.0f)
{
}

EnvelopeFollower::EnvelopeFollower (float rate)
    : sampleRate (rate)
{
    setTimes (defaultTime, defaultTime);
}

void EnvelopeFollower::setSampleRate (float rate)
{
    sampleRate = rate;
    // This drops any times set earlier and goes back to the 30 ms defaults, which is why
    // TransientShaper calls applyTimes after it.
    setTimes (defaultTime, defaultTime);
    // The envelope restarts from silence at the new rate.
    steps.envelope = 0.0f;
}

void EnvelopeFollower::setTimes (float attackSeconds, float releaseSeconds)
{
    steps.attack = onePoleCoefficient (attackSeconds, sampleRate);
    steps.release = onePoleCoefficient (releaseSeconds, sampleRate);
    steps.attackRest = 1.0f - steps.attack;
    steps.releaseRest = 1.0f - steps.release;
}

void EnvelopeFollower::setExponent (float p)
{
    steps.exponent = p;
}

float EnvelopeFollower::processSample (float x, bool toDb)
{
    const float envelope = steps.process (x);
    // No floor is added here, unlike TransientShaper's detectorLevel, so a zero envelope goes to
    // decibels as it is.
    return toDb ? toDecibels (envelope) : envelope;
}

void EnvelopeFollower::processBlock (const float* in, float* out, int n, bool toDb)
{
    for (int i = 0; i < n; ++i)
        out[i] = processSample (in[i], toDb);
}

float EnvelopeFollower::toDecibels (float v)
{
    return decibels (v);
}

TransientShaper::TransientShaper()
    : TransientShaper (44100.0f)
{
}

TransientShaper::TransientShaper (float rate)
    : sampleRate (rate)
{
    // The order matters: applyTimes, processSample and processPair all treat index 0 as the fast
    // follower and index 1 as the slow one.
    followers.push_back (std::make_unique<EnvelopeFollower> (rate));
    followers.push_back (std::make_unique<EnvelopeFollower> (rate));
    applyTimes();
}

void TransientShaper::applyTimes()
{
    followers[0]->setTimes (fastAttackTime, fastReleaseTime);
    followers[1]->setTimes (slowAttackTime, slowReleaseTime);
}

void TransientShaper::setSampleRate (float rate)
{
    sampleRate = rate;
    followers[0]->setSampleRate (rate);
    followers[1]->setSampleRate (rate);
    // The followers' own setSampleRate has just put both back to their default times, so the
    // shaper's times must be applied again here.
    applyTimes();
}

void TransientShaper::setSpeed (float x)
{
    // At x = 0 the times are 0.105 ms and 3.75 ms attack, 5 ms and 0.25 s release. At x = 0.3 they
    // are about 31.6 ms and 1.13 s attack, 20 ms and 1 s release. The slow times stay 35.7 times
    // (attack) and 50 times (release) the fast ones.
    fastAttackTime = 0.105f * (0.001f + x);
    slowAttackTime = 3.75f * (0.001f + x);
    fastReleaseTime = 0.049999997f * (0.1f + x);
    slowReleaseTime = 2.5f * (0.1f + x);
    applyTimes();
}

void TransientShaper::setGains (float attack, float sustain)
{
    attackGain = attack;
    // The gains are only read per sample, so nothing has to be recomputed here.
    sustainGain = sustain;
}

void TransientShaper::setDetectorExponent (float p)
{
    detectorExponent = p;
    followers[0]->setExponent (p);
    followers[1]->setExponent (p);
}

float TransientShaper::processSample (float x)
{
    const float fast = followers[0]->processSample (x, false);
    const float slow = followers[1]->processSample (x, false);

    // lastEnvelope keeps the floored fast level, not the follower's raw envelope.
    const float a = detectorLevel (fast);
    const float b = detectorLevel (slow);
    lastEnvelope = a;
    // If fast is 0.1 and slow is 0.01, the dB values are about -10 and -20, subject to fastLog10's
    // error. With an attack gain of 0.5 that gives about +5. When slow is above fast, the sustain
    // gain weights slowDb - fastDb instead.
    lastGainDb = detectorGain (a, decibels (a), b, decibels (b), attackGain, sustainGain);
    return lastGainDb;
}

void TransientShaper::processBlock (const float* in, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = processSample (in[i]);
}

void TransientShaper::processPair (TransientShaper& left, TransientShaper& right, const float* inLeft,
                                   const float* inRight, float* outLeft, float* outRight, int n)
{
#if defined(__SSE2__)
    // Returning here leaves every envelope and every last value untouched, as the loop in
    // processBlock would for n <= 0.
    if (n <= 0)
        return;

    // Lanes: left fast, right fast, left slow, right slow.
    using Four = Lane::Four;
    EnvelopeFollower* const f[4] = { left.followers[0].get(), right.followers[0].get(), left.followers[1].get(),
                                     right.followers[1].get() };
    FollowerSteps<Four> followers;
    auto load = [] (Four& x, float a, float b, float c, float d) { x = _mm_setr_ps (a, b, c, d); };
    // load takes each setting field in turn from the four followers, in f's order, so every lane
    // runs exactly that follower's coefficients.
    FollowerSteps<float>::eachSetting (load, followers, f[0]->steps, f[1]->steps, f[2]->steps, f[3]->steps);
    FollowerSteps<float>::eachState (load, followers, f[0]->steps, f[1]->steps, f[2]->steps, f[3]->steps);
    // Lanes 2 and 3 get zero gains: their results come from the slow lanes and are never stored.
    const Four attackGains = _mm_setr_ps (left.attackGain, right.attackGain, 0.0f, 0.0f);
    const Four sustainGains = _mm_setr_ps (left.sustainGain, right.sustainGain, 0.0f, 0.0f);
    // The slow followers' lanes onto the fast ones'.
    auto slowOf = [] (Four x) -> Four { return _mm_movehl_ps (x, x); };
    Four levels = _mm_setzero_ps(), gain = _mm_setzero_ps();

    for (int i = 0; i < n; ++i)
    {
        // Each input feeds two lanes: left goes to lanes 0 and 2, right to lanes 1 and 3.
        const Four envelope = followers.process (_mm_setr_ps (inLeft[i], inRight[i], inLeft[i], inRight[i]));
        levels = detectorLevel (envelope);
        const Four db = decibels (levels);
        gain = detectorGain (levels, db, slowOf (levels), slowOf (db), attackGains, sustainGains);
        outLeft[i] = _mm_cvtss_f32 (gain);
        // Shuffle index 1 moves the right fast lane to the bottom so that _mm_cvtss_f32 can read
        // it.
        outRight[i] = _mm_cvtss_f32 (_mm_shuffle_ps (gain, gain, 1));
    }

    // Because n > 0, levels and gain hold the last sample's values here. Storing them keeps later
    // per-sample calls continuous with this block.
    alignas (16) float env[4], level[4], last[4];
    _mm_store_ps (env, followers.envelope);
    _mm_store_ps (level, levels);
    _mm_store_ps (last, gain);

    for (int j = 0; j < 4; ++j)
        f[j]->steps.envelope = env[j];

    left.lastEnvelope = level[0];
    right.lastEnvelope = level[1];
    left.lastGainDb = last[0];
    right.lastGainDb = last[1];
#else
    left.processBlock (inLeft, outLeft, n);
    right.processBlock (inRight, outRight, n);
#endif
}

float TransientShaper::toDecibels (float v)
{
    return decibels (v);
}
