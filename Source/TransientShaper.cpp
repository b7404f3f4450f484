#include "TransientShaper.h"

#include "Waveshapers.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
namespace
{
// toDecibels on four lanes: fastLog2's operations for normal numbers, the
// scalar function for the others.
__m128 toDecibels4 (__m128 v)
{
    const __m128i bits = _mm_and_si128 (_mm_castps_si128 (v), _mm_set1_epi32 (0x7fffffff));
    const __m128i normal = _mm_and_si128 (_mm_cmpgt_epi32 (bits, _mm_set1_epi32 (0x007fffff)),
                                          _mm_cmplt_epi32 (bits, _mm_set1_epi32 (0x7f800000)));
    const __m128 exponent = _mm_cvtepi32_ps (_mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (126)));
    const __m128 m = _mm_castsi128_ps (
        _mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007fffff)), _mm_set1_epi32 (0x3f000000)));
    __m128 p = _mm_sub_ps (_mm_mul_ps (_mm_set1_ps (1.2314959f), m), _mm_set1_ps (4.118525f));
    p = _mm_add_ps (_mm_mul_ps (p, m), _mm_set1_ps (6.0219703f));
    p = _mm_sub_ps (_mm_mul_ps (p, m), _mm_set1_ps (3.1339645f));
    __m128 db = _mm_mul_ps (_mm_set1_ps (10.0f), _mm_mul_ps (_mm_add_ps (p, exponent), _mm_set1_ps (0.30103f)));

    if (_mm_movemask_ps (_mm_castsi128_ps (normal)) != 0xf)
    {
        alignas (16) float in[4], out[4];
        _mm_store_ps (in, v);
        _mm_store_ps (out, db);
        const int mask = _mm_movemask_ps (_mm_castsi128_ps (normal));

        for (int i = 0; i < 4; ++i)
            if ((mask & (1 << i)) == 0)
                out[i] = TransientShaper::toDecibels (in[i]);

        db = _mm_load_ps (out);
    }

    return db;
}

__m128 select (__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
}
} // namespace
#endif

void TransientShaper::processPair (TransientShaper& left, TransientShaper& right, const float* inLeft,
                                   const float* inRight, float* outLeft, float* outRight, int n)
{
#if defined(__SSE2__)
    if (n <= 0)
        return;

    // Lanes: left fast, right fast, left slow, right slow.
    EnvelopeFollower* const f[4] = { left.followers[0].get(), right.followers[0].get(), left.followers[1].get(),
                                     right.followers[1].get() };
    auto lanes = [&f] (float EnvelopeFollower::*member)
    { return _mm_setr_ps (f[0]->*member, f[1]->*member, f[2]->*member, f[3]->*member); };

    __m128 envelope = lanes (&EnvelopeFollower::envelope);
    const __m128 attack = lanes (&EnvelopeFollower::attackCoef);
    const __m128 release = lanes (&EnvelopeFollower::releaseCoef);
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 attackRest = _mm_sub_ps (one, attack), releaseRest = _mm_sub_ps (one, release);
    const __m128 unitExponent = _mm_cmpeq_ps (lanes (&EnvelopeFollower::exponent), one);
    const __m128 attackGains = _mm_setr_ps (left.attackGain, right.attackGain, 0.0f, 0.0f);
    const __m128 sustainGains = _mm_setr_ps (left.sustainGain, right.sustainGain, 0.0f, 0.0f);
    const __m128d floor = _mm_set1_pd (1e-7);
    __m128 levels = _mm_setzero_ps(), gain = _mm_setzero_ps();

    for (int i = 0; i < n; ++i)
    {
        const __m128 x = _mm_setr_ps (inLeft[i], inRight[i], inLeft[i], inRight[i]);
        const __m128 a = _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));

        // EnvelopeFollower::processSample's level: |x| where that is powf (|x|, 1).
        const __m128i bits = _mm_castps_si128 (a);
        const __m128i zeroOrNormal = _mm_or_si128 (_mm_cmpeq_epi32 (bits, _mm_setzero_si128()),
                                                   _mm_and_si128 (_mm_cmpgt_epi32 (bits, _mm_set1_epi32 (0x007fffff)),
                                                                  _mm_cmplt_epi32 (bits, _mm_set1_epi32 (0x7f800000))));
        const int plain = _mm_movemask_ps (_mm_and_ps (unitExponent, _mm_castsi128_ps (zeroOrNormal)));
        __m128 v = a;

        if (plain != 0xf)
        {
            alignas (16) float level[4];
            _mm_store_ps (level, a);

            for (int j = 0; j < 4; ++j)
                if ((plain & (1 << j)) == 0)
                    level[j] = std::pow (level[j], f[j]->exponent);

            v = _mm_load_ps (level);
        }

        // Both branches' envelopes, then the one the level picks: the same
        // operations, but the comparison is off the recursion's path. A NaN
        // level compares false and so takes the release branch.
        const __m128 attacked = _mm_add_ps (_mm_mul_ps (envelope, attack), _mm_mul_ps (attackRest, v));
        const __m128 released = _mm_add_ps (_mm_mul_ps (envelope, release), _mm_mul_ps (releaseRest, v));
        envelope = select (_mm_cmpge_ps (v, envelope), attacked, released);

        // Lanes: left fast, right fast, left slow, right slow, each plus the floor.
        levels = _mm_movelh_ps (_mm_cvtpd_ps (_mm_add_pd (_mm_cvtps_pd (envelope), floor)),
                                _mm_cvtpd_ps (_mm_add_pd (_mm_cvtps_pd (_mm_movehl_ps (envelope, envelope)), floor)));
        const __m128 db = toDecibels4 (levels);
        const __m128 slowDb = _mm_movehl_ps (db, db);
        const __m128 rising = _mm_cmpge_ps (levels, _mm_movehl_ps (levels, levels));
        gain = select (rising, _mm_mul_ps (attackGains, _mm_sub_ps (db, slowDb)),
                       _mm_mul_ps (sustainGains, _mm_sub_ps (slowDb, db)));
        outLeft[i] = _mm_cvtss_f32 (gain);
        outRight[i] = _mm_cvtss_f32 (_mm_shuffle_ps (gain, gain, 1));
    }

    alignas (16) float env[4], level[4], last[4];
    _mm_store_ps (env, envelope);
    _mm_store_ps (level, levels);
    _mm_store_ps (last, gain);

    for (int j = 0; j < 4; ++j)
        f[j]->envelope = env[j];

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
    return 10.0f * fastLog10 (v);
}
