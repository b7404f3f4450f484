#pragma once

#include <string>
#include <vector>

namespace anvelora::e2e
{
struct HostResult
{
    int exitCode = -1;
    std::string output;

    // The lines of output that start with the given prefix.
    std::vector<std::string> linesStartingWith (const std::string& prefix) const;
};

// The HOME the test host runs with in this test process.
std::string hostHome();

// Installs the repository's factory presets below the test host's HOME (once per run).
void installFactoryPresets();

// An Xvfb server of this test's own, on a display number the server picks
// itself (-displayfd), stopped on destruction. Host runs that grab or click the
// screen use one: on a shared display another test's window may lie on top.
class PrivateDisplay
{
public:
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay (const PrivateDisplay&) = delete;
    PrivateDisplay& operator= (const PrivateDisplay&) = delete;

    bool started() const { return ! name.empty(); }
    // ":N", or empty when Xvfb could not be started.
    const std::string& displayName() const { return name; }

private:
    int pid = -1;
    std::string name;
};

// Runs the test host on the built bundle with the given extra arguments, in the e2e work folder;
// on the given X display when one is named, else on the test's own DISPLAY.
HostResult runHost (const std::vector<std::string>& arguments, const std::string& display = {});

// A path inside this test process's e2e work folder (created on first use).
std::string workPath (const std::string& name);

// Reads a 32-bit float stereo WAV written by the host; returns interleaved-free channels.
std::vector<std::vector<float>> readFloatWav (const std::string& path, double* sampleRate = nullptr);
} // namespace anvelora::e2e
