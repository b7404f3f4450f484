#pragma once

// Helpers for the GUI tests: stand-alone parameters, a recorder of what the
// host would see, real mouse input through a desktop window, and pixel probes.

#include "ParameterLayout.h"
#include "StubProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace guitest
{
// A processor that only owns parameters, so that host notifications and
// gestures reach its listeners as they would reach a host. The controls see
// the parameters as the plug-in hands them over: RangedAudioParameter.
class ParameterHost : public anvelora::test::StubProcessor
{
public:
    ParameterHost()
    {
        // the same kinds, ranges and defaults as the plug-in's own
        addParameter (drive = new juce::AudioParameterFloat (juce::ParameterID { ParameterIDs::drive, 1 }, "Drive",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f, 0.7f),
                                                             0.001f));
        addParameter (x2 = new juce::AudioParameterBool (juce::ParameterID { ParameterIDs::x2, 1 }, "x2", false));
        addParameter (bypassDrive = new juce::AudioParameterBool (juce::ParameterID { ParameterIDs::bypassDrive, 1 },
                                                                  "Bypass Drive Circuit", false));
        addParameter (driveModel = new juce::AudioParameterInt (juce::ParameterID { ParameterIDs::driveModel, 1 },
                                                                "Drive Model", 0, 1, 0));
        addParameter (sideChain = new juce::AudioParameterBool (juce::ParameterID { ParameterIDs::extSideChain, 1 },
                                                                "Ext. Sidechain", false));
        addParameter (
            alt = new juce::AudioParameterBool (juce::ParameterID { ParameterIDs::enablePuncher2, 1 }, "Alt.", false));
        addParameter (playbackQuality = new juce::AudioParameterInt (juce::ParameterID { ParameterIDs::playbackQ, 1 },
                                                                     "--Playback Quality--", 0, 1, 0));
    }

    juce::RangedAudioParameter* drive;
    juce::RangedAudioParameter* x2;
    juce::RangedAudioParameter* bypassDrive;
    juce::RangedAudioParameter* driveModel;
    juce::RangedAudioParameter* sideChain;
    juce::RangedAudioParameter* alt;
    juce::RangedAudioParameter* playbackQuality;
};

// What a host learns about one parameter.
struct HostRecorder : public juce::AudioProcessorParameter::Listener
{
    explicit HostRecorder (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }
    ~HostRecorder() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float newValue) override
    {
        ++notifications;
        lastValue = newValue;
        notifiedInsideGesture = notifiedInsideGesture || openGestures > 0;
        notifiedOutsideGesture = notifiedOutsideGesture || openGestures == 0;
    }

    void parameterGestureChanged (int, bool starting) override
    {
        if (starting)
        {
            ++gestureBegins;
            ++openGestures;
        }
        else
        {
            ++gestureEnds;
            --openGestures;
        }
    }

    void reset()
    {
        notifications = 0;
        lastValue = -1.0f;
        gestureBegins = gestureEnds = openGestures = 0;
        notifiedInsideGesture = notifiedOutsideGesture = false;
    }

    juce::AudioProcessorParameter& parameter;
    int notifications = 0;
    float lastValue = -1.0f;
    int gestureBegins = 0;
    int gestureEnds = 0;
    int openGestures = 0;
    bool notifiedInsideGesture = false;
    bool notifiedOutsideGesture = false;
};

struct ChangeCounter : public juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b)
        : broadcaster (b)
    {
        broadcaster.addChangeListener (this);
    }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    // Delivers the broadcaster's pending (asynchronous) message now.
    int deliver()
    {
        broadcaster.dispatchPendingMessages();
        return count;
    }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

// Runs the message loop until the condition holds or a generous limit passes:
// sanitized builds on a loaded machine run the editor's timers several times
// slower, and only a failing test ever waits the whole limit.
inline bool runUntil (const std::function<bool()>& condition, int limitMs = 15000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

// Counts the repaints that a window's component and its children ask for.
// JUCE hands every Component::repaint up the parents to the window's
// component, which tells its cached image before its peer; the X server's
// expose events (another program's window moved off ours) go to the peer
// alone. So this counts our code's requests, never what the display caused.
class RepaintRequests
{
public:
    explicit RepaintRequests (juce::Component& c)
        : component (c)
    {
        jassert (component.getCachedComponentImage() == nullptr);
        component.setCachedComponentImage (new Hook (*this)); // the component owns it
    }

    ~RepaintRequests() { component.setCachedComponentImage (nullptr); }

    int count() const { return (int) areas.size(); }
    void reset() { areas.clear(); }

    // The first areas asked for, in the component's coordinates, for a failure message.
    juce::String describe() const
    {
        juce::StringArray list;
        for (size_t i = 0; i < areas.size() && i < 6; ++i)
            list.add (areas[i].toString());
        if (areas.size() > 6)
            list.add ("...");
        return list.joinIntoString ("; ");
    }

private:
    // Passes everything on: the peer still repaints, and painting is unchanged.
    struct Hook : public juce::CachedComponentImage
    {
        explicit Hook (RepaintRequests& o)
            : owner (o)
        {
        }

        void paint (juce::Graphics& g) override { owner.component.paintEntireComponent (g, false); }

        bool invalidateAll() override
        {
            owner.areas.push_back (owner.component.getLocalBounds());
            return true;
        }

        bool invalidate (const juce::Rectangle<int>& area) override
        {
            owner.areas.push_back (area);
            return true;
        }

        void releaseResources() override {}

        RepaintRequests& owner;
    };

    juce::Component& component;
    std::vector<juce::Rectangle<int>> areas;

    JUCE_DECLARE_NON_COPYABLE (RepaintRequests)
};

// Puts a component in a window of its own and feeds it real mouse input
// through the window's peer, so that JUCE's mouse sources know that a button
// is down over it (Component::isMouseButtonDown).
class MouseRig
{
public:
    explicit MouseRig (juce::Component& c)
        : component (c)
    {
        component.setVisible (true);
        component.addToDesktop (0);
        peer = component.getPeer();
    }

    ~MouseRig()
    {
        if (buttonDown)
            release();

        juce::ModifierKeys::currentModifiers = {};
        component.removeFromDesktop();
    }

    bool ready() const { return peer != nullptr; }

    void press (juce::Point<float> at, juce::ModifierKeys keys = {})
    {
        position = at;
        juce::ModifierKeys::currentModifiers = keys;
        send (keys.withFlags (juce::ModifierKeys::leftButtonModifier));
        buttonDown = true;
    }

    void dragTo (juce::Point<float> at)
    {
        position = at;
        send (juce::ModifierKeys::currentModifiers.withFlags (juce::ModifierKeys::leftButtonModifier));
    }

    void release()
    {
        send (juce::ModifierKeys::currentModifiers.withoutMouseButtons());
        buttonDown = false;
        juce::ModifierKeys::currentModifiers = {};
        time += 1000; // the next press starts a new click, not a double-click
    }

    void click (juce::Point<float> at, juce::ModifierKeys keys = {})
    {
        press (at, keys);
        release();
    }

    void doubleClick (juce::Point<float> at)
    {
        press (at);
        send ({});
        buttonDown = false;
        time += 50;
        press (at);
        release();
    }

    void wheel (juce::Point<float> at, float deltaY, juce::ModifierKeys keys = {})
    {
        position = at;
        juce::ModifierKeys::currentModifiers = keys;
        send (keys); // move there first
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        time += 20;
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, position, time, details);
        juce::ModifierKeys::currentModifiers = {};
    }

private:
    void send (juce::ModifierKeys mods)
    {
        time += 20;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time);
    }

    juce::Component& component;
    juce::ComponentPeer* peer = nullptr;
    juce::Point<float> position;
    juce::int64 time = juce::Time::currentTimeMillis();
    bool buttonDown = false;
};

// The display scale that isHiDpiDisplay sees, for the lifetime of the object.
class ScopedDisplayScale
{
public:
    explicit ScopedDisplayScale (float scale) { juce::Desktop::getInstance().setGlobalScaleFactor (scale); }
    ~ScopedDisplayScale() { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }
};

// Point at JUCE's angle (radians clockwise from 12 o'clock) and radius.
inline juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// Pixel at a logical position of an image rendered at the given scale.
inline juce::Colour pixelAt (const juce::Image& image, juce::Point<float> logical, float scale = 1.0f)
{
    return image.getPixelAt ((int) std::floor (logical.x * scale), (int) std::floor (logical.y * scale));
}

inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (
        std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
        std::abs ((int) a.getBlue() - (int) b.getBlue()), std::abs ((int) a.getAlpha() - (int) b.getAlpha()));
}

inline ::testing::AssertionResult looksLike (juce::Colour actual, juce::Colour expected, int tolerance = 24)
{
    if (colourDistance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not close to "
                                         << expected.toDisplayString (true);
}

// Mean absolute difference of the premultiplied channels (0..255) of two
// images of one size; faint pixels count as little as they show.
inline double meanDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return 255.0;

    double sum = 0.0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);
            const auto pa = p.getFloatAlpha();
            const auto qa = q.getFloatAlpha();
            sum += std::abs (p.getFloatRed() * pa - q.getFloatRed() * qa)
                   + std::abs (p.getFloatGreen() * pa - q.getFloatGreen() * qa)
                   + std::abs (p.getFloatBlue() * pa - q.getFloatBlue() * qa) + std::abs (pa - qa);
        }

    return 255.0 * sum / (4.0 * a.getWidth() * a.getHeight());
}

inline juce::Image snapshot (juce::Component& c, float scale = 1.0f)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
}
} // namespace guitest
