#include "HostRunner.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace anvelora::e2e
{
namespace
{
std::string quote (const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += (c == '\'') ? std::string ("'\\''") : std::string (1, c);
    return out + "'";
}
} // namespace

std::vector<std::string> HostResult::linesStartingWith (const std::string& prefix) const
{
    std::vector<std::string> lines;
    std::istringstream in (output);
    for (std::string line; std::getline (in, line);)
        if (line.rfind (prefix, 0) == 0)
            lines.push_back (line);
    return lines;
}

std::string workPath (const std::string& name)
{
    // Below the HOME the test main gave this process: copies of one test
    // program running at once never write the same file, and the files go
    // with that HOME when the tests pass (they stay for a look when not).
    const std::string folder = std::string (std::getenv ("HOME")) + "/e2e-work";
    std::filesystem::create_directories (folder);
    return folder + "/" + name;
}

std::string hostHome()
{
    // One HOME per test process: tests run in parallel and must not share settings.
    return std::string (ANVELORA_E2E_HOME) + "/" + std::to_string (getpid());
}

void installFactoryPresets()
{
    static bool done = false;
    if (done)
        return;
    const std::filesystem::path target = hostHome() + "/.config/Corvane/Plugin Presets/Anvelora/Presets/Factory";
    std::filesystem::remove_all (hostHome());
    std::filesystem::create_directories (target);
    std::filesystem::copy (std::string (ANVELORA_SOURCE_DIR) + "/presets/Factory", target,
                           std::filesystem::copy_options::recursive);
    done = true;
}

PrivateDisplay::PrivateDisplay()
{
    int fds[2];
    if (pipe2 (fds, O_CLOEXEC) != 0)
        return;

    const auto child = fork();
    if (child == 0)
    {
        // Stopped with this test process also when it crashes.
        prctl (PR_SET_PDEATHSIG, SIGTERM);

        // Xvfb writes the display number it took to this descriptor once it listens.
        if (fds[1] == 3)
            fcntl (3, F_SETFD, 0);
        else
            dup2 (fds[1], 3); // the copy is not closed on exec
        const int devNull = open ("/dev/null", O_WRONLY);
        dup2 (devNull, 1);
        dup2 (devNull, 2);
        // Large enough for the editor at content scale 2 (1672x900). No reset
        // when the last client leaves: a client that connects while the
        // server resets can wait for its reply for ever.
        execlp ("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1920x1200x24", "-nolisten", "tcp", "-noreset",
                (char*) nullptr);
        _exit (127);
    }

    close (fds[1]);
    if (child < 0)
    {
        close (fds[0]);
        return;
    }
    pid = child;

    std::string number;
    char c = 0;
    while (read (fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close (fds[0]);

    if (! number.empty() && number.find_first_not_of ("0123456789") == std::string::npos)
        name = ":" + number;
}

PrivateDisplay::~PrivateDisplay()
{
    if (pid > 0)
    {
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
    }
}

HostResult runHost (const std::vector<std::string>& arguments, const std::string& display)
{
    installFactoryPresets();

    // The plug-in resolves its folders from HOME: keep it away from the real one.
    std::string command = "env -u XDG_CONFIG_HOME HOME=" + quote (hostHome()) + " ";
    if (! display.empty())
        command += "DISPLAY=" + quote (display) + " ";
    command += quote (ANVELORA_HOST) + " --plugin " + quote (ANVELORA_BUNDLE);
    for (const auto& a : arguments)
        command += " " + quote (a);
    command = "cd " + quote (workPath ("")) + " && " + command + " 2>&1";

    HostResult result;
    FILE* pipe = popen (command.c_str(), "r");
    if (pipe == nullptr)
        return result;

    std::array<char, 4096> chunk {};
    while (const auto n = std::fread (chunk.data(), 1, chunk.size(), pipe))
        result.output.append (chunk.data(), n);

    const int status = pclose (pipe);
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return result;
}

std::vector<std::vector<float>> readFloatWav (const std::string& path, double* sampleRate)
{
    std::ifstream in (path, std::ios::binary);
    std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0
        || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        throw std::runtime_error ("not a WAV file: " + path);

    auto u16 = [&] (size_t at)
    {
        std::uint16_t v;
        std::memcpy (&v, bytes.data() + at, 2);
        return v;
    };
    auto u32 = [&] (size_t at)
    {
        std::uint32_t v;
        std::memcpy (&v, bytes.data() + at, 4);
        return v;
    };

    int channels = 0, bits = 0;
    for (size_t pos = 12; pos + 8 <= bytes.size();)
    {
        const std::string id (bytes.data() + pos, 4);
        const auto size = u32 (pos + 4);
        if (id == "fmt ")
        {
            channels = u16 (pos + 10);
            if (sampleRate != nullptr)
                *sampleRate = u32 (pos + 12);
            bits = u16 (pos + 22);
        }
        else if (id == "data")
        {
            if (bits != 32 || channels < 1)
                throw std::runtime_error ("not 32-bit float: " + path);
            const size_t frames = size / (4u * (size_t) channels);
            std::vector<std::vector<float>> out ((size_t) channels, std::vector<float> (frames));
            for (size_t f = 0; f < frames; ++f)
                for (size_t c = 0; c < (size_t) channels; ++c)
                    std::memcpy (&out[c][f], bytes.data() + pos + 8 + (f * (size_t) channels + c) * 4, 4);
            return out;
        }
        pos += 8 + size + (size & 1);
    }
    throw std::runtime_error ("no data chunk: " + path);
}
} // namespace anvelora::e2e
