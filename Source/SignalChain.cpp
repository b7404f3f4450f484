// The processor's signal chain: preparation, quality selection, reset, and the
// per-block frame around the oversampled drive stage.

#include "PluginProcessor.h"

#include "DrivePath.h"
#include "DrivePathPair.h"
#include "ParameterLayout.h"

#include <algorithm>
#include <cmath>

using DriveStage::ChainParameters;

namespace
{
constexpr int resamplerSubBlock = 32;

void prepareResamplers (Upsampler& up, Downsampler& down, int factor, int taps)
{
    up.prepare (factor, taps, resamplerSubBlock, true);
    down.prepare (factor, taps, resamplerSubBlock, true);
}
} // namespace

// The block's snapshot: the plain values the table names, then what the
// chain derives from the others.
ChainParameters AnveloraAudioProcessor::readChainParameters() const
{
    ChainParameters p;

    for (const auto& row : parameterTable)
    {
        const auto* parameter = this->*row.member;

        if (row.snapshot.value != nullptr)
            p.*row.snapshot.value = plainFloat (parameter);
        else if (row.snapshot.on != nullptr)
            p.*row.snapshot.on = isOn (parameter);
    }

    p.driveModDepth = static_cast<float> (2.0 * (static_cast<double> (plainFloat (driveModAmountParam)) - 0.5));
    p.biasModDepth = static_cast<float> (static_cast<double> (2.0f * (p.biasModAmount - 0.5f)) * 0.25);
    p.morphModDepth = static_cast<float> (2.0 * (static_cast<double> (plainFloat (morphModAmountParam)) - 0.5));
    p.punch = 2.0f * (plainFloat (attackTimeParam) - 0.5f);
    p.body = 2.0f * (plainFloat (releaseTimeParam) - 0.5f);
    p.tube = plainInt (driveModelParam) != 0;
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
    preparedSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;

    ramps.zeroDriveAndBias();
    ramps.driveFilterCutRamp.set (22050.0f);
    ramps.toneFilterCutRamp.set (22050.0f);
    outputGain.set (1.0f);
    ramps.mixRamp.set (0.8f);

    oversamplingFactor = 4;
    resamplerTaps = 9;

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
    currentPlaybackQuality = isNonRealtime() ? renderQualityInForce : plainInt (playbackQParam);
    requestedPlaybackQuality = currentPlaybackQuality;
}

void AnveloraAudioProcessor::updateQuality()
{
    resamplerTaps = 9;
    const int quality = isNonRealtime() ? plainInt (renderQParam) : plainInt (playbackQParam);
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
    ramps.zeroDriveAndBias();

    driveModDisplay = 0.0f;
    morphModDisplay = 0.0f;
    biasModDisplay = 0.0f;
    toneFilterCutModDisplay = 0.0f;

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

    requestedPlaybackQuality = plainInt (playbackQParam);

    // Some hosts export without preparing again and only mark the blocks
    // offline: the first offline block applies the render quality, the first
    // real-time block after it the playback quality.
    const int wantedQuality = isNonRealtime() ? renderQualityInForce : requestedPlaybackQuality;

    if (wantedQuality != currentPlaybackQuality)
    {
        currentPlaybackQuality = wantedQuality;
        updateQuality();
    }

    for (int ch = mainBus.getNumChannels(); ch < std::min (getTotalNumOutputChannels(), buffer.getNumChannels()); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    const ChainParameters p = readChainParameters();

    ramps.startBlock();
    outputGain.previous = outputGain.current;

    channelClearedThisBlock.fill (false);

    float driveSum = 0.0f, biasSum = 0.0f, morphSum = 0.0f, toneSum = 0.0f;
    const float blockLength = static_cast<float> (numSamples);

    auto addModulation = [&] (float gLast)
    {
        driveSum += gLast * p.driveModDepth;
        biasSum += gLast * p.biasModDepth * 0.1f;
        morphSum += gLast * p.morphModDepth * 0.5f;

        if (p.postFilterOn)
            toneSum += 2.0f * (p.toneFilterCutMod - 0.5f) * gLast;
    };

#if defined(__SSE2__)
    // A stereo bus: both channels through the drive stage together. Every
    // step sees the same inputs as channel by channel, so the output is the
    // same.
    const int numSubBlocks = (numSamples + subBlockSize - 1) / subBlockSize;
    const bool paired = nMain == 2 && numSubBlocks <= maxPairedSubBlocks;
#else
    const bool paired = false;
#endif

    if (paired)
    {
        float* in[2] = { mainBus.getWritePointer (0), mainBus.getWritePointer (1) };
        const float* det[2] = { in[0], in[1] };

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto c = static_cast<std::size_t> (ch);
            boostFilters[c]->set (p.boostFrequency, p.boostAmount, 0.15f);
            auto& detector = *transientShapers[c];
            detector.setSpeed (p.speed);
            detector.setGains (p.punch, p.body);
            detector.setDetectorExponent (p.character);

            if (p.extSideChain && nSide > 0)
                det[ch] = sideBus.getReadPointer (ch < nSide - 1 ? ch : 0);
        }

        int rightRuns = 0;
        // Channel by channel, the ramps and the post filter cutoff are left
        // where the right channel's last run left them (the left channel's
        // when the right one ran none): after non-finite input the two can
        // differ, and the next block starts from them.
        DriveStage::Ramps rampsAfterRight = ramps;
        float toneCutAfterRight = modulatedToneFilterCut;
        bool rightRan = false;

        for (int start = 0; start < numSamples; start += subBlockSize)
        {
            const int length = std::min (subBlockSize, numSamples - start);
            const bool whole = length == subBlockSize;
            const float rampOrigin = static_cast<float> (whole ? start + subBlockSize - 1 : numSamples);
            const bool entered[2] = { enterSubBlock (0, in[0] + start, det[0] + start, length),
                                      enterSubBlock (1, in[1] + start, det[1] + start, length) };

            if (entered[0] && entered[1])
            {
                runDriveStagePair (oversampledBuffers[0].get(), oversampledBuffers[1].get(), length, rampOrigin,
                                   blockLength, p);
            }
            else
            {
                for (int ch = 0; ch < 2; ++ch)
                    if (entered[ch])
                        runDriveStage (ch, oversampledBuffers[static_cast<std::size_t> (ch)].get(), length, rampOrigin,
                                       blockLength, p);
            }

            if (entered[1])
            {
                rampsAfterRight = ramps;
                toneCutAfterRight = modulatedToneFilterCut;
                rightRan = true;
            }

            if (entered[0] && entered[1])
                decimateSubBlockPair (length);
            else
                for (int ch = 0; ch < 2; ++ch)
                    if (entered[ch])
                        decimateSubBlock (ch, length);

            if (entered[0] && finishSubBlock (0, in[0] + start, length, p))
                addModulation (transientShapers[0]->getLastGainDb());

            if (entered[1] && finishSubBlock (1, in[1] + start, length, p))
                pairedRightGains[static_cast<std::size_t> (rightRuns++)] = transientShapers[1]->getLastGainDb();
        }

        for (int i = 0; i < rightRuns; ++i)
            addModulation (pairedRightGains[static_cast<std::size_t> (i)]);

        if (rightRan)
        {
            ramps = rampsAfterRight;
            modulatedToneFilterCut = toneCutAfterRight;
        }
    }

    for (int ch = 0; ch < (paired ? 0 : nMain); ++ch)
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

            addModulation (detector.getLastGainDb());
        }
    }

    driveModDisplay = driveSum;
    biasModDisplay = biasSum;
    morphModDisplay = morphSum;
    toneFilterCutModDisplay = toneSum;
}

// Returns false when the run's output was not finite and was silenced.
bool AnveloraAudioProcessor::processSubBlock (int ch, float* audio, const float* detector, int length, float rampOrigin,
                                              float blockLength, const ChainParameters& p)
{
    if (! enterSubBlock (ch, audio, detector, length))
        return false;

    runDriveStage (ch, oversampledBuffers[static_cast<std::size_t> (ch)].get(), length, rampOrigin, blockLength, p);
    return leaveSubBlock (ch, audio, length, p);
}

// Takes the run into the FIFOs and upsamples it; false when the input was not
// finite and the run was silenced.
bool AnveloraAudioProcessor::enterSubBlock (int ch, float* audio, const float* detector, int length)
{
    const auto c = static_cast<std::size_t> (ch);
    float* inFifo = inputFifo[c].data();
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

    upsamplers[c]->process (inFifo, oversampled, length);
    return true;
}

// Decimates the driven run, filters it and writes it back; false when the
// output was not finite and was silenced.
bool AnveloraAudioProcessor::leaveSubBlock (int ch, float* audio, int length, const ChainParameters& p)
{
    decimateSubBlock (ch, length);
    return finishSubBlock (ch, audio, length, p);
}

// Decimates the driven run into the channel's output block, through the two
// output high-pass filters.
void AnveloraAudioProcessor::decimateSubBlock (int ch, int length)
{
    const auto c = static_cast<std::size_t> (ch);
    float* outBlock = outputBlock[c].data();
    downsamplers[c]->processDirect (oversampledBuffers[c].get(), outBlock, length);
    BiquadFilter::processInSeries (*outputHighPassA[c], *outputHighPassB[c], outBlock, length);
}

// decimateSubBlock for both channels, the four filter recursions side by side.
void AnveloraAudioProcessor::decimateSubBlockPair (int length)
{
#if defined(__SSE2__)
    float* out[2] = { outputBlock[0].data(), outputBlock[1].data() };

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto c = static_cast<std::size_t> (ch);
        downsamplers[c]->processDirect (oversampledBuffers[c].get(), out[ch], length);
    }

    using namespace ChannelPair;
    BiquadPair a, b;
    a.load (*outputHighPassA[0], *outputHighPassA[1]);
    b.load (*outputHighPassB[0], *outputHighPassB[1]);

    biquadsInSeries<Lanes> (a, b, out, length);
    a.store (*outputHighPassA[0], *outputHighPassA[1]);
    b.store (*outputHighPassB[0], *outputHighPassB[1]);
#else
    decimateSubBlock (0, length);
    decimateSubBlock (1, length);
#endif
}

// Applies the output gain to the decimated run and writes it back; false when
// the output was not finite and was silenced.
bool AnveloraAudioProcessor::finishSubBlock (int ch, float* audio, int length, const ChainParameters& p)
{
    const auto c = static_cast<std::size_t> (ch);
    float* outBlock = outputBlock[c].data();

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
        return false;
    }

    for (int m = 0; m < length; ++m)
        audio[m] = outBlock[m] * outputGain.current;

    return true;
}

//==============================================================================
// The drive stage over one run of length host-rate samples (length x factor
// oversampled ones), in place, in chunks of up to maxFrames host-rate samples:
// the values that change once per host-rate sample first, for the whole chunk,
// then the audio through the path (DrivePath.h).
void AnveloraAudioProcessor::runDriveStage (int ch, float* samples, int length, float rampOrigin, float blockLength,
                                            const ChainParameters& p)
{
    using namespace DriveStage;
    const auto c = static_cast<std::size_t> (ch);
    const int factor = activeFactor;
    jassert (factor <= maxFactor);

    const PathSwitches switches (p, instructionSet);
    FrameControl control (p, switches, ramps, modulatedToneFilterCut, cutoffCeiling);
    auto& detector = *transientShapers[c];
    // The per-sample filters work on local copies, written back at the end:
    // their state then stays in registers instead of being reloaded after
    // every store into the sample buffer.
    PeakFilter boost = *boostFilters[c];
    BiquadFilter highPass = *driveHighPass[c];
    Path path (switches, p, factor, boost, *driveFilters[c], highPass, *postFilters[c]);

    float last = lastOutput[ch];
    float lastWet = 0.0f;
    FrameValues* const frames = frameValues[c];
    float scratch[maxFrames * maxFactor];

    for (int k0 = 0; k0 < length; k0 += maxFrames)
    {
        const int numFrames = std::min (maxFrames, length - k0);
        const float* detectorSamples = detectorFifo[c].data() + k0;

        for (int k = 0; k < numFrames; ++k)
        {
            const float t = (static_cast<float> (k0 + k) + rampOrigin) / blockLength;
            control.next (frames[k], detector.processSample (detectorSamples[k]), t);
        }

        float* chunk = samples + k0 * factor;

        if (switches.feedsBack)
            path.run<true> (frames, numFrames, chunk, last, scratch);
        else
            lastWet = path.run<false> (frames, numFrames, chunk, last, scratch);
    }

    // Without feedback only the run's last wet sample needs its soft clip.
    lastOutput[ch] = switches.feedsBack || length == 0 ? last : softClip2 (lastWet);
    *boostFilters[c] = boost;
    *driveHighPass[c] = highPass;
}

#if defined(__SSE2__)
// runDriveStage for both channels at once: both detectors side by side, each
// channel's values per host-rate sample worked out as when it runs alone
// (the ramps once for both), then the audio of both through the paired path.
void AnveloraAudioProcessor::runDriveStagePair (float* left, float* right, int length, float rampOrigin,
                                                float blockLength, const ChainParameters& p)
{
    using namespace DriveStage;
    const int factor = activeFactor;
    jassert (factor <= maxFactor);

    const PathSwitches switches (p, instructionSet);
    FrameControlPair control (p, switches, ramps, modulatedToneFilterCut, cutoffCeiling);
    PeakFilter boost[2] = { *boostFilters[0], *boostFilters[1] };
    BiquadFilter highPass[2] = { *driveHighPass[0], *driveHighPass[1] };
    PairPath path (switches, p, factor, boost[0], boost[1], *driveFilters[0], *driveFilters[1], highPass[0],
                   highPass[1], *postFilters[0], *postFilters[1]);

    PairPath::Lanes last = ChannelPair::pair (lastOutput[0], lastOutput[1]);
    PairPath::Lanes lastWet = _mm_setzero_ps();
    FrameValues* const frames[2] = { frameValues[0], frameValues[1] };
    float scratch[2][maxFrames * maxFactor];
    float* audio[2] = { left, right };

    for (int k0 = 0; k0 < length; k0 += maxFrames)
    {
        const int numFrames = std::min (maxFrames, length - k0);
        float gains[2][maxFrames];
        TransientShaper::processPair (*transientShapers[0], *transientShapers[1], detectorFifo[0].data() + k0,
                                      detectorFifo[1].data() + k0, gains[0], gains[1], numFrames);
        float t[maxFrames];

        for (int k = 0; k < numFrames; ++k)
            t[k] = (static_cast<float> (k0 + k) + rampOrigin) / blockLength;

        const float* const channelGains[2] = { gains[0], gains[1] };
        control.run (frames, channelGains, t, numFrames);

        float* chunkLeft = audio[0] + k0 * factor;
        float* chunkRight = audio[1] + k0 * factor;

        if (switches.feedsBack)
            path.run<true> (frames[0], frames[1], numFrames, chunkLeft, chunkRight, last, scratch[0], scratch[1]);
        else
            lastWet =
                path.run<false> (frames[0], frames[1], numFrames, chunkLeft, chunkRight, last, scratch[0], scratch[1]);
    }

    path.finish();

    if (switches.feedsBack || length == 0)
    {
        lastOutput[0] = ChannelPair::lane0 (last);
        lastOutput[1] = ChannelPair::lane1 (last);
    }
    else
    {
        // Without feedback only the run's last wet sample needs its soft clip.
        lastOutput[0] = softClip2 (ChannelPair::lane0 (lastWet));
        lastOutput[1] = softClip2 (ChannelPair::lane1 (lastWet));
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        *boostFilters[static_cast<std::size_t> (ch)] = boost[ch];
        *driveHighPass[static_cast<std::size_t> (ch)] = highPass[ch];
    }
}
#endif
