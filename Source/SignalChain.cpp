// The processor's signal chain: preparation, quality selection, reset, and the
// per-block frame around the oversampled drive stage.

#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

using DriveStage::ChainParameters;
using DriveStage::clampTo;
using DriveStage::softClip2;

namespace
{
constexpr int resamplerSubBlock = 32;

template <typename Typed>
Typed* typed (juce::RangedAudioParameter* parameter)
{
    auto* result = dynamic_cast<Typed*> (parameter);
    jassert (result != nullptr);
    return result;
}

void prepareResamplers (Upsampler& up, Downsampler& down, int factor, int taps)
{
    up.prepare (factor, taps, resamplerSubBlock, true);
    down.prepare (factor, taps, resamplerSubBlock, true);
}
} // namespace

void AnveloraAudioProcessor::bindChainParameters()
{
    auto& t = typedParameters;
    using F = juce::AudioParameterFloat;
    using B = juce::AudioParameterBool;
    using I = juce::AudioParameterInt;

    t.attackTime = typed<F> (attackTimeParam);
    t.releaseTime = typed<F> (releaseTimeParam);
    t.speed = typed<F> (transientShaperSpeedParam);
    t.character = typed<F> (transientShaperCharacterParam);
    t.drive = typed<F> (driveParam);
    t.driveModAmount = typed<F> (driveModAmountParam);
    t.morph = typed<F> (morphParam);
    t.morphModAmount = typed<F> (morphModAmountParam);
    t.bias = typed<F> (biasParam);
    t.biasModAmount = typed<F> (biasModAmountParam);
    t.boostFreq = typed<F> (boostFreqParam);
    t.boostAmount = typed<F> (boostAmountParam);
    t.mix = typed<F> (mixParam);
    t.volume = typed<F> (volumeParam);
    t.feedback = typed<F> (feedbackParam);
    t.driveFilterCut = typed<F> (driveFilterCutParam);
    t.driveFilterRes = typed<F> (driveFilterResParam);
    t.driveFilterMix = typed<F> (driveFilterMixParam);
    t.toneFilterCut = typed<F> (toneFilterCutParam);
    t.toneFilterCutMod = typed<F> (toneFilterCutModParam);
    t.toneFilterRes = typed<F> (toneFilterResParam);
    t.toneFilterMix = typed<F> (toneFilterMixParam);
    t.x2 = typed<B> (x2Param);
    t.bypassDrive = typed<B> (bypassDriveParam);
    t.toneFilterOnOff = typed<B> (toneFilterOnOffParam);
    t.extSideChain = typed<B> (extSideChainParam);
    t.enablePuncher2 = typed<B> (enablePuncher2Param);
    t.driveModel = typed<I> (driveModelParam);
    t.playbackQ = typed<I> (playbackQParam);
    t.renderQ = typed<I> (renderQParam);
}

ChainParameters AnveloraAudioProcessor::readChainParameters() const
{
    const auto& t = typedParameters;
    ChainParameters p;

    p.boostFrequency = t.boostFreq->get();
    p.boostAmount = t.boostAmount->get();
    p.driveModDepth = static_cast<float> (2.0 * (static_cast<double> (t.driveModAmount->get()) - 0.5));
    p.biasModDepth = static_cast<float> (static_cast<double> (2.0f * (t.biasModAmount->get() - 0.5f)) * 0.25);
    p.morphModDepth = static_cast<float> (2.0 * (static_cast<double> (t.morphModAmount->get()) - 0.5));
    p.punch = 2.0f * (t.attackTime->get() - 0.5f);
    p.body = 2.0f * (t.releaseTime->get() - 0.5f);
    p.speed = t.speed->get();
    p.character = t.character->get();

    p.drive = t.drive->get();
    p.morph = t.morph->get();
    p.bias = t.bias->get();
    p.biasModAmount = t.biasModAmount->get();
    p.driveFilterCut = t.driveFilterCut->get();
    p.driveFilterRes = t.driveFilterRes->get();
    p.driveFilterMix = t.driveFilterMix->get();
    p.toneFilterCut = t.toneFilterCut->get();
    p.toneFilterCutMod = t.toneFilterCutMod->get();
    p.toneFilterRes = t.toneFilterRes->get();
    p.toneFilterMix = t.toneFilterMix->get();
    p.feedback = t.feedback->get();
    p.mix = t.mix->get();
    p.volume = t.volume->get();

    p.tube = t.driveModel->get() != 0;
    p.x2 = t.x2->get();
    p.alt = t.enablePuncher2->get();
    p.bypassDrive = t.bypassDrive->get();
    p.postFilterOn = t.toneFilterOnOff->get();
    p.extSideChain = t.extSideChain->get();
    return p;
}

double AnveloraAudioProcessor::chainSampleRate() const
{
    // Before the host's first preparation JUCE reports a rate of 0, which
    // would give the filters undefined coefficients.
    const double rate = getSampleRate();
    return rate > 0.0 ? rate : preparedSampleRate;
}

//==============================================================================
void AnveloraAudioProcessor::prepareToPlay (double sampleRate, int)
{
    bindChainParameters();
    preparedSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;

    for (auto* ramp : { &transistorDriveRampA, &transistorDriveRampB, &tubeDriveRamp, &transistorBiasRamp, &tubeBiasRamp })
        ramp->set (0.0f);

    driveFilterCutRamp.set (22050.0f);
    toneFilterCutRamp.set (22050.0f);
    outputGain.set (1.0f);
    mixRamp.set (0.8f);

    oversamplingFactor = 4;
    resamplerTaps = 9;
    fifoPosition[0] = fifoPosition[1] = 0;

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto c = static_cast<std::size_t> (ch);
        lastOutput[ch] = 0.0f;
        inputFifo[c].assign (static_cast<std::size_t> (subBlockSize), 0.0f);
        outputBlock[c].assign (static_cast<std::size_t> (subBlockSize), 0.0f);
        detectorFifo[c].assign (static_cast<std::size_t> (subBlockSize), 0.0f);

        oversampledBuffers[c].reset();
        oversampledBuffers[c].reset (new float[static_cast<std::size_t> (oversampledCapacity)]());
    }

    // updateQuality prepares every building block for the factor in force.
    updateQuality();

    // The playback quality just applied, so the first real-time block does not
    // prepare again. Prepared offline, the render quality was applied: the
    // first real-time block must then apply the playback quality.
    currentPlaybackQuality = isNonRealtime() ? -1 : typedParameters.playbackQ->get();
    requestedPlaybackQuality = currentPlaybackQuality;
}

void AnveloraAudioProcessor::updateQuality()
{
    resamplerTaps = 9;
    const int quality = isNonRealtime() ? typedParameters.renderQ->get() : typedParameters.playbackQ->get();
    const double rate = chainSampleRate();
    const int factor = (quality == 1 && rate < 96000.0) ? 8 : 4;

    oversamplingFactor = factor;
    activeFactor = factor;
    hostRate = static_cast<float> (rate);
    oversampledRate = static_cast<float> (factor) * hostRate;
    cutoffCeiling = std::min (22050.0f, 0.45f * oversampledRate);

    for (int ch = 0; ch < 2; ++ch)
        prepareChannel (ch);
}

// Clears and prepares one channel's building blocks for the current rates.
// Allocates nothing, so the audio thread may run it.
void AnveloraAudioProcessor::prepareChannel (int ch)
{
    const auto c = static_cast<std::size_t> (ch);
    lastOutput[ch] = 0.0f;

    if (oversampledBuffers[c] != nullptr)
        std::fill_n (oversampledBuffers[c].get(), oversampledCapacity, 0.0f);

    outputHighPassA[c]->prepare (hostRate);
    outputHighPassB[c]->prepare (hostRate);
    boostFilters[c]->setSampleRate (oversampledRate);
    prepareResamplers (*upsamplers[c], *downsamplers[c], activeFactor, resamplerTaps);
    transientShapers[c]->setSampleRate (hostRate);
    driveFilters[c]->setSampleRate (oversampledRate);
    postFilters[c]->setSampleRate (oversampledRate);
    driveHighPass[c]->prepare (oversampledRate);

    outputHighPassA[c]->set (15.0f, 0.0f, 2, 0.0f, true);
    outputHighPassB[c]->set (15.0f, 0.0f, 2, 0.0f, true);
    driveHighPass[c]->set (20.0f, 0.0f, 2, 0.0f, true);
}

void AnveloraAudioProcessor::reset()
{
    for (auto* ramp : { &transistorDriveRampA, &transistorDriveRampB, &tubeDriveRamp, &transistorBiasRamp, &tubeBiasRamp })
        ramp->set (0.0f);

    driveModDisplay = 0.0f;
    morphModDisplay = 0.0f;
    biasModDisplay = 0.0f;
    toneFilterCutModDisplay = 0.0f;
    fifoPosition[0] = fifoPosition[1] = 0;

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto c = static_cast<std::size_t> (ch);
        lastOutput[ch] = 0.0f;
        driveFilters[c]->reset();
        postFilters[c]->reset();

        std::fill (inputFifo[c].begin(), inputFifo[c].end(), 0.0f);
        std::fill (outputBlock[c].begin(), outputBlock[c].end(), 0.0f);
        std::fill (detectorFifo[c].begin(), detectorFifo[c].end(), 0.0f);
    }
}

void AnveloraAudioProcessor::releaseResources()
{
    reset();
}

// After a non-finite sub-block: the channel starts afresh, with the block's
// settings, so that finite input gives finite output again.
void AnveloraAudioProcessor::clearChannel (int ch, const ChainParameters& p)
{
    const auto c = static_cast<std::size_t> (ch);
    prepareChannel (ch);
    driveFilters[c]->reset();
    postFilters[c]->reset();
    boostFilters[c]->set (p.boostFrequency, p.boostAmount, 0.15f);
}

//==============================================================================
void AnveloraAudioProcessor::processChannels (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    auto mainBus = getBusBuffer (buffer, true, 0);
    auto sideBus = getBusBuffer (buffer, true, 1);
    const int nMain = std::min (mainBus.getNumChannels(), 2);
    const int nSide = sideBus.getNumChannels();
    const int numSamples = mainBus.getNumSamples();

    requestedPlaybackQuality = typedParameters.playbackQ->get();

    if (requestedPlaybackQuality != currentPlaybackQuality && ! isNonRealtime())
    {
        currentPlaybackQuality = requestedPlaybackQuality;
        updateQuality();
    }

    for (int ch = mainBus.getNumChannels(); ch < std::min (getTotalNumOutputChannels(), buffer.getNumChannels()); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    const ChainParameters p = readChainParameters();

    for (auto* ramp : { &transistorDriveRampA, &transistorDriveRampB, &tubeDriveRamp, &transistorBiasRamp,
                        &tubeBiasRamp, &morphRamp, &driveFilterCutRamp, &driveFilterResRamp, &toneFilterCutRamp,
                        &mixRamp, &outputGain })
        ramp->previous = ramp->current;

    transistorShaper = DriveStage::TransistorShaper {};
    channelClearedThisBlock.fill (false);

    float driveSum = 0.0f, biasSum = 0.0f, morphSum = 0.0f, toneSum = 0.0f;
    const float blockLength = static_cast<float> (numSamples);

    for (int ch = 0; ch < nMain; ++ch)
    {
        const auto c = static_cast<std::size_t> (ch);
        float* in = mainBus.getWritePointer (ch);
        const float* sc = in;

        if (nSide > 0)
            sc = sideBus.getReadPointer (ch < nSide - 1 ? ch : 0);

        boostFilters[c]->set (p.boostFrequency, p.boostAmount, 0.15f);
        auto& detector = *transientShapers[c];
        detector.setSpeed (p.speed);
        detector.setGains (p.punch, p.body);
        detector.setDetectorExponent (p.character);

        const float* det = p.extSideChain ? sc : in;

        // Whole sub-blocks as they come; a shorter run at the end of the
        // block is processed there too, so no sample waits for the next
        // block and no output lands outside this one.
        for (int start = 0; start < numSamples; start += subBlockSize)
        {
            const int length = std::min (subBlockSize, numSamples - start);
            const bool whole = length == subBlockSize;
            // A whole sub-block ramps from the index that completed it; the
            // closing run of a block from the block's end.
            const float rampOrigin = static_cast<float> (whole ? start + subBlockSize - 1 : numSamples);

            if (! processSubBlock (ch, in + start, det + start, length, rampOrigin, blockLength, p))
                continue;

            const float gLast = detector.getLastGainDb();

            driveSum += gLast * p.driveModDepth;
            biasSum += gLast * p.biasModDepth * 0.1f;
            morphSum += gLast * p.morphModDepth * 0.5f;

            if (p.postFilterOn)
                toneSum += 2.0f * (p.toneFilterCutMod - 0.5f) * gLast;
        }
    }

    driveModDisplay = driveSum;
    biasModDisplay = biasSum;
    morphModDisplay = morphSum;
    toneFilterCutModDisplay = toneSum;
}

// Returns false when the run's output was not finite and was silenced.
bool AnveloraAudioProcessor::processSubBlock (int ch, float* audio, const float* detector, int length,
                                              float rampOrigin, float blockLength, const ChainParameters& p)
{
    const auto c = static_cast<std::size_t> (ch);
    float* inFifo = inputFifo[c].data();
    float* outBlock = outputBlock[c].data();
    float* oversampled = oversampledBuffers[c].get();

    // Non-finite input never enters the chain: the run is silenced and the
    // state stays clean, so nothing needs clearing when finite input returns.
    float poison = 0.0f;

    for (int m = 0; m < length; ++m)
        poison += audio[m] * 0.0f + detector[m] * 0.0f;

    if (! std::isfinite (poison))
    {
        std::fill_n (audio, length, 0.0f);
        return false;
    }

    std::copy_n (audio, length, inFifo);
    std::copy_n (detector, length, detectorFifo[c].data());
    fifoPosition[ch] = length;

    upsamplers[c]->process (inFifo, oversampled, length);
    runDriveStage (ch, oversampled, length, rampOrigin, blockLength, p);
    downsamplers[c]->processDirect (oversampled, outBlock, length);
    outputHighPassA[c]->processBlock (outBlock, outBlock, length);
    outputHighPassB[c]->processBlock (outBlock, outBlock, length);

    outputGain.current = static_cast<float> (1.15 * static_cast<double> (p.volume));

    float sum = 0.0f;

    for (int m = 0; m < length; ++m)
        sum += outBlock[m];

    if (! std::isfinite (sum))
    {
        // Finite input overflowed somewhere: start the channel afresh (once a
        // block: clearing is not cheap) and give silence for this run.
        if (! channelClearedThisBlock[c])
            clearChannel (ch, p);

        channelClearedThisBlock[c] = true;
        std::fill_n (audio, length, 0.0f);
        fifoPosition[ch] = 0;
        return false;
    }

    for (int m = 0; m < length; ++m)
        audio[m] = outBlock[m] * outputGain.current;

    fifoPosition[ch] = 0;
    return true;
}

//==============================================================================
namespace
{
// What the drive stage works out once per host-rate sample, for the factor
// oversampled samples that follow it.
struct FrameValues
{
    DriveStage::TubeShaper tube;
    DriveStage::TransistorShaper transistor;
    float driveCut, driveRes, driveSaturation, driveUnused;
    float postCut, postRes;
    float wetWeight, dryWeight;
};

constexpr int maxFrames = 32;
constexpr int maxFactor = 8;

#if defined(__SSE2__)
// Four samples of the dry/wet mix and both soft clips, with the same
// single-precision operations as softClip2 (sqrtps and divps round exactly
// as their scalar forms), so the same floats; the scalar loop cannot be
// vectorised because of std::sqrt's errno check.
void mixAndClip4 (const float* wet, float* io, float wetWeight, float dryWeight)
{
    const __m128 half = _mm_set1_ps (0.5f), one = _mm_set1_ps (1.0f), two = _mm_set1_ps (2.0f);

    auto clip = [&] (__m128 x)
    {
        const __m128 h = _mm_mul_ps (half, x);
        return _mm_mul_ps (two, _mm_div_ps (h, _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (h, h), one))));
    };

    const __m128 mixed = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (wetWeight), _mm_loadu_ps (wet)),
                                     _mm_mul_ps (_mm_set1_ps (dryWeight), _mm_loadu_ps (io)));
    _mm_storeu_ps (io, clip (clip (mixed)));
}
#endif
} // namespace

// The drive stage over one run of length host-rate samples (length x factor
// oversampled ones), in place, in chunks of up to maxFrames host-rate samples.
// Values that change once per host-rate sample are worked out first for the
// whole chunk, then the audio runs through the path. Without feedback no
// sample depends on the previous one's output, so each step of the path runs
// over the whole chunk before the next: every sample still sees the same
// operations in the same order and every filter the same sequence of inputs
// and settings, but the loops are short and independent from sample to
// sample.
void AnveloraAudioProcessor::runDriveStage (int ch, float* samples, int length, float rampOrigin,
                                            float blockLength, const ChainParameters& p)
{
    const auto c = static_cast<std::size_t> (ch);
    const int factor = activeFactor;
    jassert (factor <= maxFactor);

    auto& detector = *transientShapers[c];
    // The per-sample filters work on local copies, written back at the end:
    // their state then stays in registers instead of being reloaded after
    // every store into the sample buffer.
    PeakFilter boost = *boostFilters[c];
    auto& driveFilter = *driveFilters[c];
    auto& postFilter = *postFilters[c];
    BiquadFilter highPass = *driveHighPass[c];

    const float feedback = p.feedback;
    const float filterMix = p.driveFilterMix;
    const float postMix = p.toneFilterMix;
    const float drive2 = p.drive * p.drive;
    const bool tube = p.tube;
    const bool x2 = p.x2;
    const bool alt = p.alt;
    const bool bypass = ! tube && p.bypassDrive;
    const bool postOn = p.postFilterOn;
    // The drive filter runs, and so needs its coefficients, only here.
    const bool driveFilterRuns = x2 || bypass;

    DriveStage::TransistorShaper& tr = transistorShaper;
    tr.A = 0.0f;
    tr.B = 0.0f;
    // Every sub-block starts from the same working values; their curves are
    // worked out once.
    static const DriveStage::TubeShaper tubeStart;
    DriveStage::TubeShaper tb = tubeStart;
    DriveStage::DecibelGain tubeGain, shapingGain, foldGain;

    float last = lastOutput[ch];
    // Without feedback the memory feeds nothing back: leaving it out of the
    // per-sample path lets the path run step by step over the chunk, and
    // only the run's last value needs its soft clip. (x + 0 is x.)
    const bool feedsBack = feedback != 0.0f;
    float lastWet = 0.0f;

    FrameValues frames[maxFrames];
    float wet[maxFrames * maxFactor];

    for (int k0 = 0; k0 < length; k0 += maxFrames)
    {
        const int numFrames = std::min (maxFrames, length - k0);
        const int n = numFrames * factor;
        const float* detectorSamples = detectorFifo[c].data() + k0;
        float* chunk = samples + k0 * factor;

        for (int k = 0; k < numFrames; ++k)
        {
            FrameValues& v = frames[k];
            const float t = (static_cast<float> (k0 + k) + rampOrigin) / blockLength;

            const float g = detector.processSample (detectorSamples[k]);
            const float e = fastPow10 (g / 10.0f);
            const float gd = g * p.driveModDepth;

            if (tube)
            {
                const float cBias = DriveStage::tubeBias (
                    tubeBiasRamp.advanceInDouble (0.25 * static_cast<double> (p.bias), t), p.biasModAmount, e);
                const float G = tubeGain (gd, tubeDriveRamp.advance (14.0f * drive2 + 10.0f, t));
                const float D = DriveStage::tubeDistortion (morphRamp.advance (p.morph, t), p.morphModDepth, e);
                tb.update (G, D, DriveStage::tubeWorkingPoint (cBias));
                const float cut = driveFilterCutRamp.advance (p.driveFilterCut, t);

                if (driveFilterRuns)
                {
                    v.driveCut = clampTo (30.0f, cutoffCeiling, cut);
                    v.driveRes = clampTo (0.019f, 1.9f, 1.9f * p.driveFilterRes);
                    v.driveSaturation = 1.5f;
                    v.driveUnused = 1.0f;
                }

                v.tube = tb;
            }
            else
            {
                tr.A = shapingGain (gd, transistorDriveRampA.advance (20.0f * drive2, t));
                tr.B = foldGain (gd, transistorDriveRampB.advance (20.9921f * drive2, t));
                tr.setMorph (DriveStage::transistorMorph (morphRamp.advance (p.morph, t), p.morphModDepth, g));
                tr.P = DriveStage::positiveSideFactor (
                    DriveStage::transistorBias (transistorBiasRamp.advance (p.bias, t), p.biasModDepth, e));
                const float cut = driveFilterCutRamp.advance (p.driveFilterCut, t);
                const float res = driveFilterResRamp.advance (1.9f * p.driveFilterRes, t);

                if (driveFilterRuns)
                {
                    v.driveCut = clampTo (30.0f, cutoffCeiling, cut);
                    v.driveRes = clampTo (0.019f, 1.9f, res);
                    v.driveSaturation = bypass ? tr.A : 1.5f;
                    v.driveUnused = tr.P;
                }

                v.transistor = tr;
            }

            if (postOn)
            {
                const float cut = toneFilterCutRamp.advance (p.toneFilterCut, t);
                modulatedToneFilterCut = clampTo (30.0f, cutoffCeiling,
                                                  cut + (p.toneFilterCutMod - 0.5f) * 2.0f * 100.0f * e);
                v.postCut = modulatedToneFilterCut;
                v.postRes = 1.9f * p.toneFilterRes;
            }

            const float mix = mixRamp.advance (p.mix, t);
            v.wetWeight = mix * 0.9f;
            v.dryWeight = 1.0f - mix;
        }

        // Each filter is set at the start of a host-rate sample, before it
        // runs that sample's oversampled ones, as the per-sample order has it.
        auto setDriveFilter = [&] (const FrameValues& v)
        { driveFilter.set (v.driveCut, v.driveRes, v.driveSaturation, v.driveUnused); };
        auto setPostFilter = [&] (const FrameValues& v) { postFilter.set (v.postCut, v.postRes, 1.5f, 1.0f); };

        if (feedsBack)
        {
            for (int k = 0; k < numFrames; ++k)
            {
                const FrameValues& v = frames[k];
                float* frame = chunk + k * factor;

                if (driveFilterRuns)
                    setDriveFilter (v);

                if (postOn)
                    setPostFilter (v);

                for (int s = 0; s < factor; ++s)
                {
                    float x = frame[s];
                    const float dry = x;
                    x = x + (last * feedback) * feedback;
                    x = boost.processSample (x);

                    if (tube)
                    {
                        x = v.tube.passes (x);

                        if (x2)
                        {
                            const float y = driveFilter.processSample (x);
                            x = filterMix * y + (1.0f - filterMix) * x;
                            x = v.tube.passes (x);
                        }

                        x = v.tube.level * x;
                    }
                    else if (bypass)
                    {
                        const float y = driveFilter.processSampleSaturated (x);
                        x = filterMix * y + (1.0f - filterMix) * x;
                    }
                    else
                    {
                        x = v.transistor.firstStage (x, alt, x2);

                        if (x2)
                        {
                            const float y = driveFilter.processSample (x);
                            x = filterMix * y + (1.0f - filterMix) * x;
                            x = v.transistor.secondStage (x, alt);
                        }
                    }

                    highPass.processSample (x, &x);

                    if (postOn)
                    {
                        const float pre = x;
                        x = postFilter.processSample (x);
                        x = (1.0f - postMix) * pre + postMix * x;
                    }

                    last = softClip2 (x);
                    x = softClip2 (v.wetWeight * x + v.dryWeight * dry);
                    frame[s] = softClip2 (x);
                }
            }

            continue;
        }

        for (int i = 0; i < n; ++i)
            wet[i] = boost.processSample (chunk[i]);

        // The drive filter with its mix, over the chunk.
        auto driveFilterPass = [&] (bool saturated)
        {
            for (int k = 0; k < numFrames; ++k)
            {
                setDriveFilter (frames[k]);
                float* w = wet + k * factor;

                for (int s = 0; s < factor; ++s)
                {
                    const float x = w[s];
                    const float y = saturated ? driveFilter.processSampleSaturated (x) : driveFilter.processSample (x);
                    w[s] = filterMix * y + (1.0f - filterMix) * x;
                }
            }
        };

        if (tube)
        {
            auto tubePass = [&]
            {
                for (int k = 0; k < numFrames; ++k)
                    frames[k].tube.passes (wet + k * factor, factor);
            };

            tubePass();

            if (x2)
            {
                driveFilterPass (false);
                tubePass();
            }

            for (int k = 0; k < numFrames; ++k)
            {
                const float level = frames[k].tube.level;
                float* w = wet + k * factor;

                for (int s = 0; s < factor; ++s)
                    w[s] = level * w[s];
            }
        }
        else if (bypass)
        {
            driveFilterPass (true);
        }
        else
        {
            for (int k = 0; k < numFrames; ++k)
            {
                const DriveStage::TransistorShaper& shaper = frames[k].transistor;
                float* w = wet + k * factor;

                for (int s = 0; s < factor; ++s)
                    w[s] = shaper.firstStage (w[s], alt, x2);
            }

            if (x2)
            {
                driveFilterPass (false);

                for (int k = 0; k < numFrames; ++k)
                {
                    const DriveStage::TransistorShaper& shaper = frames[k].transistor;
                    float* w = wet + k * factor;

                    for (int s = 0; s < factor; ++s)
                        w[s] = shaper.secondStage (w[s], alt);
                }
            }
        }

        for (int i = 0; i < n; ++i)
            highPass.processSample (wet[i], &wet[i]);

        if (postOn)
        {
            for (int k = 0; k < numFrames; ++k)
            {
                setPostFilter (frames[k]);
                float* w = wet + k * factor;

                for (int s = 0; s < factor; ++s)
                {
                    const float pre = w[s];
                    const float x = postFilter.processSample (pre);
                    w[s] = (1.0f - postMix) * pre + postMix * x;
                }
            }
        }

        lastWet = wet[n - 1];

        for (int k = 0; k < numFrames; ++k)
        {
            const float wetWeight = frames[k].wetWeight;
            const float dryWeight = frames[k].dryWeight;
            const float* w = wet + k * factor;
            float* frame = chunk + k * factor;
            int s = 0;

#if defined(__SSE2__)
            for (; s + 4 <= factor; s += 4)
                mixAndClip4 (w + s, frame + s, wetWeight, dryWeight);
#endif

            for (; s < factor; ++s)
                frame[s] = softClip2 (softClip2 (wetWeight * w[s] + dryWeight * frame[s]));
        }
    }

    lastOutput[ch] = feedsBack || length == 0 ? last : softClip2 (lastWet);
    *boostFilters[c] = boost;
    *driveHighPass[c] = highPass;
}
