#include "TransientShaper.h"

#include "Waveshapers.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// exp(-1 / (t fs)): the quotient in single precision, the exponential in double.
float onePoleCoefficient (float seconds, float sampleRate)
{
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
    setTimes (defaultTime, defaultTime);
    envelope = 0.0f;
}

void EnvelopeFollower::setTimes (float attackSeconds, float releaseSeconds)
{
    attackCoef = onePoleCoefficient (attackSeconds, sampleRate);
    releaseCoef = onePoleCoefficient (releaseSeconds, sampleRate);
}

void EnvelopeFollower::setExponent (float p)
{
    exponent = p;
}

float EnvelopeFollower::processSample (float x, bool toDb)
{
    // powf (a, 1) is a for every normal a and for +0; other levels (told
    // apart by their bits: with denormals off a subnormal compares equal to
    // 0) and other exponents take the library call.
    const float a = std::fabs (x);
    std::uint32_t bits = 0;
    std::memcpy (&bits, &a, sizeof (bits));
    const bool plain = exponent == 1.0f && (bits == 0u || (bits >= 0x00800000u && bits < 0x7f800000u));
    const float v = plain ? a : std::pow (a, exponent);
    // A NaN level compares false and so takes the release branch.
    const float c = v >= envelope ? attackCoef : releaseCoef;
    envelope = envelope * c + (1.0f - c) * v;
    return toDb ? toDecibels (envelope) : envelope;
}

void EnvelopeFollower::processBlock (const float* in, float* out, int n, bool toDb)
{
    for (int i = 0; i < n; ++i)
        out[i] = processSample (in[i], toDb);
}

float EnvelopeFollower::toDecibels (float v)
{
    return 10.0f * fastLog10 (v);
}

TransientShaper::TransientShaper()
    : TransientShaper (44100.0f)
{
}

TransientShaper::TransientShaper (float rate)
    : sampleRate (rate)
{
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
    applyTimes();
}

void TransientShaper::setSpeed (float x)
{
    fastAttackTime = 0.105f * (0.001f + x);
    slowAttackTime = 3.75f * (0.001f + x);
    fastReleaseTime = 0.049999997f * (0.1f + x);
    slowReleaseTime = 2.5f * (0.1f + x);
    applyTimes();
}

void TransientShaper::setGains (float attack, float sustain)
{
    attackGain = attack;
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

    // The floor keeps silence at -70 dB instead of log(0).
    const float a = static_cast<float> (static_cast<double> (fast) + 1e-7);
    const float b = static_cast<float> (static_cast<double> (slow) + 1e-7);
    lastEnvelope = a;

    const float gain =
        a >= b ? attackGain * (toDecibels (a) - toDecibels (b)) : sustainGain * (toDecibels (b) - toDecibels (a));
    lastGainDb = gain;
    return gain;
}

void TransientShaper::processBlock (const float* in, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = processSample (in[i]);
}

float TransientShaper::toDecibels (float v)
{
    return 10.0f * fastLog10 (v);
}
