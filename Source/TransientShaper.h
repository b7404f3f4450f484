#pragma once

#include "Lanes.h"
#include "Waveshapers.h"

#include <memory>
#include <vector>

// An envelope follower's per-sample step on any lane type, a follower a lane
// (Lanes.h): the level |x|^exponent, then the one-pole recursion with the
// attack coefficient where the level is at or above the envelope, else the
// release one. rest = 1 - coefficient.
template <typename L>
struct FollowerSteps
{
    L attack, release, attackRest, releaseRest, exponent;
    L envelope;

    template <typename F, typename... S>
    static constexpr void eachSetting (F&& f, S&... s)
    {
        f (s.attack...), f (s.release...), f (s.attackRest...), f (s.releaseRest...), f (s.exponent...);
    }

    template <typename F, typename... S>
    static constexpr void eachState (F&& f, S&... s)
    {
        f (s.envelope...);
    }

    L process (L x)
    {
        const L v = Lane::pow (Lane::abs (x), exponent);
        // Both branches' envelopes, then the one the level picks: the same
        // operations, but the comparison is off the recursion's path. A NaN
        // level compares false and so takes the release branch.
        const L attacked = envelope * attack + attackRest * v;
        const L released = envelope * release + releaseRest * v;
        envelope = Lane::select (v >= envelope, attacked, released);
        return envelope;
    }
};

// The transient detector's step after its followers, on any lane type: the
// fast and slow envelopes' levels (the floor, in double, keeps silence at
// -70 dB instead of log(0)), their difference in dB weighted by the attack
// gain where the fast one is at or above the slow one, else by the sustain
// gain.
template <typename L>
L detectorLevel (L envelope)
{
    return Lane::narrow (Lane::widen (envelope) + Lane::Wide<L> (1e-7));
}

template <typename L>
L decibels (L level)
{
    return L (10.0f) * fastLog10 (level);
}

template <typename L>
L detectorGain (L fast, L fastDb, L slow, L slowDb, L attackGain, L sustainGain)
{
    return Lane::select (fast >= slow, attackGain * (fastDb - slowDb), sustainGain * (slowDb - fastDb));
}

// One-pole envelope follower with separate attack and release coefficients
// and a power-law level detector (exponent 1 tracks magnitude, 2 power).
class EnvelopeFollower
{
public:
    EnvelopeFollower();
    explicit EnvelopeFollower (float sampleRate);

    void setSampleRate (float sampleRate);
    void setTimes (float attackSeconds, float releaseSeconds);
    void setExponent (float p);

    float processSample (float x, bool toDb);
    void processBlock (const float* in, float* out, int n, bool toDb);

    static float toDecibels (float v);

    float getAttackCoef() const { return steps.attack; }
    float getReleaseCoef() const { return steps.release; }
    float getEnvelope() const { return steps.envelope; }

private:
    friend class TransientShaper;

    FollowerSteps<float> steps { 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f };
    float sampleRate = 44100.0f;
};

// Transient detector: a fast and a slow follower over the same signal; their
// level difference in dB, weighted by the attack or the sustain gain, is the
// signed modulation gain the drive stage uses. It never touches the audio.
class TransientShaper
{
public:
    TransientShaper();
    explicit TransientShaper (float sampleRate);

    void setSampleRate (float sampleRate);
    void setSpeed (float x);
    void setGains (float attack, float sustain);
    void setDetectorExponent (float p);

    float processSample (float x);
    void processBlock (const float* in, float* out, int n);

    // processBlock on two detectors at once (a stereo bus's), their four
    // followers side by side: the same floats as each alone.
    static void processPair (TransientShaper& left, TransientShaper& right, const float* inLeft, const float* inRight,
                             float* outLeft, float* outRight, int n);

    static float toDecibels (float v);

    float getLastEnvelope() const { return lastEnvelope; }
    float getLastGainDb() const { return lastGainDb; }

    float getFastAttackTime() const { return fastAttackTime; }
    float getSlowAttackTime() const { return slowAttackTime; }
    float getFastReleaseTime() const { return fastReleaseTime; }
    float getSlowReleaseTime() const { return slowReleaseTime; }
    const EnvelopeFollower& getFollower (int index) const { return *followers[static_cast<std::size_t> (index)]; }

private:
    void applyTimes();

    std::vector<std::unique_ptr<EnvelopeFollower>> followers;
    float fastAttackTime = 0.007f;
    float slowAttackTime = 0.15f;
    float fastReleaseTime = 0.005f;
    float slowReleaseTime = 0.15f;
    float attackGain = 0.0f;
    float sustainGain = 0.0f;
    float sampleRate = 44100.0f;
    float lastEnvelope = 0.0f;
    float lastGainDb = 0.0f;
    float detectorExponent = 1.0f;
};
