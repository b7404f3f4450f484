#pragma once

// Both channels of the main bus as two lanes of one SSE register (Lane::Two,
// LaneTypes.h: lane 0 is channel 0, lane 1 channel 1). The steps written over a
// lane type run here on both channels; what stays below is what only the
// pair has: the loads and stores between the channels' own filters and the
// lanes, and the moves between lanes.

#include "DriveStage.h"
#include "Filters.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace ChannelPair
{
using Lanes = Lane::Two;
using Lane::lane0;
using Lane::lane1;
using Lane::pair;
using Lane::select;

// Four samples of each channel as the pairs of the four sample times (each
// repeated in lanes 2 and 3), and back.
inline void toPairs (Lanes left, Lanes right, Lanes (&pairs)[4])
{
    const Lanes low = _mm_unpacklo_ps (left, right), high = _mm_unpackhi_ps (left, right);
    pairs[0] = _mm_movelh_ps (low, low);
    pairs[1] = _mm_movehl_ps (low, low);
    pairs[2] = _mm_movelh_ps (high, high);
    pairs[3] = _mm_movehl_ps (high, high);
}

inline void fromPairs (const Lanes (&pairs)[4], Lanes& left, Lanes& right)
{
    const Lanes first = _mm_unpacklo_ps (pairs[0], pairs[1]), second = _mm_unpacklo_ps (pairs[2], pairs[3]);
    left = _mm_movelh_ps (first, second);
    right = _mm_movehl_ps (second, first);
}

// Two pairs in one register: lanes 0 and 1 of low, then lanes 0 and 1 of high.
inline Lanes halves (Lanes low, Lanes high)
{
    return _mm_movelh_ps (low, high);
}

// Lanes 0 and 1 of v, or lanes 2 and 3, as a pair (repeated in lanes 2 and 3).
inline Lanes lowHalf (Lanes v)
{
    return _mm_movelh_ps (v, v);
}

inline Lanes highHalf (Lanes v)
{
    return _mm_movehl_ps (v, v);
}

// Lanes 0 and 1 of low with lanes 2 and 3 of high.
inline Lanes blendHalves (Lanes low, Lanes high)
{
    return _mm_shuffle_ps (low, high, _MM_SHUFFLE (3, 2, 1, 0));
}

//==============================================================================
// Each member of the two channels' filters' steps into its lanes, and back.
struct Load
{
    template <typename P, typename T>
    void operator() (P& pairMember, const T& left, const T& right) const
    {
        pairMember = pair (left, right);
    }
};

struct Store
{
    template <typename P, typename T>
    void operator() (const P& pairMember, T& left, T& right) const
    {
        left = lane0 (pairMember);
        right = lane1 (pairMember);
    }
};

struct PeakPair : PeakSteps<Lanes>
{
    void load (const PeakFilter& l, const PeakFilter& r)
    {
        eachSetting (Load {}, *this, l.steps, r.steps);
        eachState (Load {}, *this, l.steps, r.steps);
    }

    void store (PeakFilter& l, PeakFilter& r) const { eachState (Store {}, *this, l.steps, r.steps); }
};

struct BiquadPair : BiquadSteps<Lanes>
{
    void load (const BiquadFilter& l, const BiquadFilter& r)
    {
        eachSetting (Load {}, *this, l.steps, r.steps);
        eachState (Load {}, *this, l.steps, r.steps);
    }

    void store (BiquadFilter& l, BiquadFilter& r) const { eachState (Store {}, *this, l.steps, r.steps); }
};

struct SallenKeyPair : SallenKeySteps<Lanes>
{
    // The settings that set() worked out in each filter.
    void loadSettings (const SallenKeyFilter& l, const SallenKeyFilter& r)
    {
        eachSetting (Load {}, *this, l.steps, r.steps);
    }

    void load (const SallenKeyFilter& l, const SallenKeyFilter& r)
    {
        loadSettings (l, r);
        eachState (Load {}, *this, l.steps, r.steps);
    }

    void store (SallenKeyFilter& l, SallenKeyFilter& r) const { eachState (Store {}, *this, l.steps, r.steps); }

    // Two filters' pairs as one: low's lanes 0 and 1 in lanes 0 and 1, high's
    // in lanes 2 and 3. Each lane still runs its own filter's operations.
    void joinSettings (const SallenKeyPair& low, const SallenKeyPair& high)
    {
        eachSetting ([] (Lanes& x, Lanes l, Lanes h) { x = halves (l, h); }, *this, low, high);
    }

    void joinState (const SallenKeyPair& low, const SallenKeyPair& high)
    {
        eachState ([] (Lanes& x, Lanes l, Lanes h) { x = halves (l, h); }, *this, low, high);
    }

    void splitState (SallenKeyPair& low, SallenKeyPair& high) const
    {
        eachState (
            [] (Lanes x, Lanes& l, Lanes& h)
            {
                l = lowHalf (x);
                h = highHalf (x);
            },
            *this, low, high);
    }

    // Puts back lanes 0 and 1 (keepLow) or 2 and 3 of an earlier state: for
    // steps where those lanes only ran to keep the others company.
    void keepLow (const SallenKeyPair& earlier)
    {
        eachState ([] (Lanes& x, Lanes e) { x = blendHalves (e, x); }, *this, earlier);
    }

    void keepHigh (const SallenKeyPair& earlier)
    {
        eachState ([] (Lanes& x, Lanes e) { x = blendHalves (x, e); }, *this, earlier);
    }
};

struct TubePair
{
    Lanes G;
    // Each lane's own working point and distortion.
    DriveStage::TubeCurveLanes<Lanes> forward, mirrored;
    // Whether both working points allow the lanes' form: one of 0 takes the
    // general curve, lane by lane.
    bool laneForm = true;
    const DriveStage::TubeShaper *left = nullptr, *right = nullptr;

    void load (const DriveStage::TubeShaper& l, const DriveStage::TubeShaper& r)
    {
        G = Lanes (l.G, r.G);
        forward = forward.of (l.forward, r.forward);
        mirrored = mirrored.of (l.mirrored, r.mirrored);
        laneForm = l.Q != 0.0f && r.Q != 0.0f;
        left = &l;
        right = &r;
    }

    template <typename E = Lane::Exp<false>>
    Lanes passes (Lanes x) const
    {
        if (! laneForm)
            return pair (left->passes (lane0 (x)), right->passes (lane1 (x)));

        return DriveStage::tubePasses<E> (forward, mirrored, G, x);
    }
};
} // namespace ChannelPair
#endif
