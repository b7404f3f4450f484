#pragma once

#include <memory>
#include <vector>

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

    float getAttackCoef() const { return attackCoef; }
    float getReleaseCoef() const { return releaseCoef; }
    float getEnvelope() const { return envelope; }

private:
    friend class TransientShaper;

    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float envelope = 0.0f;
    float sampleRate = 44100.0f;
    float exponent = 1.0f;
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
