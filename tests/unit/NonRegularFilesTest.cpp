// Pipes, devices and links where presets and the settings file are expected.
// Opening a named pipe for reading blocks until a writer comes, so a reader
// that regressed would hang the host; these tests catch and release it.

#include "Constants.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "PluginSettings.h"
#include "PresetBrowser.h"
#include "RegularFile.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
bool makePipe (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
}

bool isPipe (const juce::File& file)
{
    struct stat info
    {
    };
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
}

// Opens each pipe for writing, without blocking, again and again while the
// test runs. That succeeds only while someone has the pipe open for reading,
// so a reader is both caught and released (it then reads an empty file): a
// regression fails the test instead of hanging it.
class PipeWatchdog
{
public:
    explicit PipeWatchdog (std::initializer_list<juce::File> pipesToWatch)
        : pipes (pipesToWatch),
          thread ([this] { run(); })
    {
    }

    ~PipeWatchdog() { stop(); }

    // The pipes that someone opened, one per line.
    juce::String stop()
    {
        if (thread.joinable())
        {
            done = true;
            thread.join();
        }

        return opened.joinIntoString ("\n");
    }

private:
    void run()
    {
        while (! done)
        {
            for (const auto& pipe : pipes)
            {
                const int descriptor = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);

                if (descriptor < 0)
                    continue;

                // The code under test may have replaced the pipe by a regular file.
                struct stat info
                {
                };
                if (::fstat (descriptor, &info) == 0 && S_ISFIFO (info.st_mode))
                    opened.addIfNotAlreadyThere (pipe.getFullPathName());

                ::close (descriptor);
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    const juce::Array<juce::File> pipes;
    juce::StringArray opened;
    std::atomic<bool> done { false };
    std::thread thread;
};

// Runs body in a child process that a timer ends after 20 s and, outside
// AddressSanitizer builds, an address-space limit stops from eating the
// machine's memory. True when the child returned true.
template <typename Body>
bool inChildProcess (Body body)
{
    const auto child = ::fork();

    if (child == 0)
    {
        ::alarm (20);
#if ! defined(__SANITIZE_ADDRESS__)
        long pages = 0;
        if (auto* statm = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose (statm);
        }
        const rlim_t limit = (rlim_t) pages * (rlim_t)::sysconf (_SC_PAGESIZE) + ((rlim_t) 1 << 30);
        const rlimit addressSpace { limit, limit };
        ::setrlimit (RLIMIT_AS, &addressSpace);
#endif
        std::_Exit (body() ? 0 : 1);
    }

    int status = 0;
    if (child < 0 || ::waitpid (child, &status, 0) != child)
        return false;

    if (WIFSIGNALED (status))
        ADD_FAILURE() << "child ended by signal " << WTERMSIG (status);

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

class NonRegularFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.deleteFile();
        user.deleteRecursively();
        user.createDirectory();
        PluginSettings().set ("PresetPathUser", user.getFullPathName());
    }

    void TearDown() override
    {
        anvelora::test::installFactoryPresets();
        user.deleteRecursively();
        settings.deleteFile();
    }

    const juce::File settings { settingsFilePath };
    const juce::File factory { factoryPresetsPath };
    const juce::File initialPreset { juce::File (factoryPresetsPath).getChildFile ("Tube/Tube Warmth_2.xml") };
    const juce::File user {
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("pipe presets")
    };
};
} // namespace

TEST_F (NonRegularFiles, ReaderOpensOnlyRegularFilesAndReadsAtMostTheCap)
{
    const auto folder = anvelora::test::freshTestFolder ("regular-file-reader");
    const auto text = folder.getChildFile ("text.xml");
    text.replaceWithText ("0123456789");
    folder.getChildFile ("empty.xml").create();
    const auto pipe = folder.getChildFile ("pipe.xml");
    ASSERT_TRUE (makePipe (pipe));

    auto link = [&] (const char* name, const juce::String& target)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (juce::File (target).createSymbolicLink (file, true)) << name;
        return file;
    };

    // expectedSize -1: nothing read.
    struct Row
    {
        const char* name;
        juce::File file;
        juce::int64 cap;
        bool regular;
        int expectedSize;
    };
    const Row rows[] = {
        { "regular file", text, 100, true, 10 },
        { "exactly the cap", text, 10, true, 10 },
        { "one byte over the cap", text, 9, true, -1 },
        { "empty file", folder.getChildFile ("empty.xml"), 100, true, 0 },
        { "missing file", folder.getChildFile ("missing.xml"), 100, false, -1 },
        { "folder", folder, 100, false, -1 },
        { "named pipe", pipe, 100, false, -1 },
        { "link to a regular file", link ("to-text.xml", text.getFullPathName()), 100, true, 10 },
        { "link to a pipe", link ("to-pipe.xml", pipe.getFullPathName()), 100, false, -1 },
        { "link to /dev/zero", link ("to-zero.xml", "/dev/zero"), 100, false, -1 },
        { "dangling link", link ("dangling.xml", folder.getChildFile ("gone").getFullPathName()), 100, false, -1 },
        { "/dev/null", juce::File ("/dev/null"), 100, false, -1 },
    };

    PipeWatchdog watchdog ({ pipe });
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto bytes = RegularFile::read (row.file, row.cap);
        EXPECT_EQ (bytes.has_value() ? (int) bytes->getSize() : -1, row.expectedSize);
        EXPECT_EQ (RegularFile::exists (row.file.getFullPathName().toStdString()), row.regular);
    }
    EXPECT_EQ (watchdog.stop(), juce::String()) << "pipes that were opened";
}

// The initial preset is read while the host constructs the plug-in.
TEST_F (NonRegularFiles, PipeAsTheInitialPresetLeavesConstructionValues)
{
    ASSERT_TRUE (makePipe (initialPreset));
    const auto userPipe = user.getChildFile ("Piped.xml");
    ASSERT_TRUE (makePipe (userPipe));
    PipeWatchdog watchdog ({ initialPreset, userPipe });

    AnveloraAudioProcessor p;
    EXPECT_EQ (p.presetIndex, 7);
    EXPECT_EQ (p.presetURL.getLocalFile(), initialPreset);
    for (auto* param : p.getParameters())
        EXPECT_FLOAT_EQ (param->getValue(), param->getDefaultValue()) << param->getName (100);

    p.driveParam->setValueNotifyingHost (0.4f);
    EXPECT_FALSE (p.loadPreset (juce::URL (userPipe), false));
    EXPECT_FLOAT_EQ (p.driveParam->getValue(), 0.4f);

    EXPECT_EQ (watchdog.stop(), juce::String()) << "pipes that were opened";
}

// The preset menu lists neither pipes nor links to them, and the preset
// current at construction may be one.
TEST_F (NonRegularFiles, PresetMenuLeavesPipesOut)
{
    const juce::File pipes[] = { initialPreset, factory.getChildFile ("Piped factory.xml"),
                                 user.getChildFile ("Piped user.xml"), user.getChildFile ("Drums/Piped drum.xml") };
    for (const auto& pipe : pipes)
        ASSERT_TRUE (makePipe (pipe));
    ASSERT_TRUE (pipes[2].createSymbolicLink (user.getChildFile ("Linked.xml"), true));
    user.getChildFile ("Drums/Kick.xml").replaceWithText ("<ANVELORAV1SETTINGS driveParam=\"0.5\"/>");

    PipeWatchdog watchdog ({ pipes[0], pipes[1], pipes[2], pipes[3] });
    PresetBrowser browser { juce::URL (initialPreset) };

    juce::StringArray names;
    juce::ComboBox* box = nullptr;
    for (auto* child : browser.getChildren())
        if (auto* found = dynamic_cast<juce::ComboBox*> (child))
            box = found;
    ASSERT_NE (box, nullptr);

    for (juce::PopupMenu::MenuItemIterator it (*box->getRootMenu(), true); it.next();)
        if (it.getItem().itemID > 2)
            names.add (it.getItem().text);

    EXPECT_TRUE (names.contains ("Kick"));
    for (const auto& name : { "Tube Warmth_2", "Piped factory", "Piped user", "Piped drum", "Linked" })
        EXPECT_FALSE (names.contains (name)) << name;

    EXPECT_EQ (watchdog.stop(), juce::String()) << "pipes that were opened";
}

// The editor reads the settings file for the preset menu and the about page.
TEST_F (NonRegularFiles, PipeAsTheSettingsFileReadsAsUnreadable)
{
    ASSERT_TRUE (makePipe (settings));
    PipeWatchdog watchdog ({ settings });

    {
        PluginSettings pluginSettings;
        EXPECT_EQ (pluginSettings.get ("PresetPathUser"), "");
        EXPECT_TRUE (isPipe (settings)) << "construction leaves the file alone";
    }

    AnveloraAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    EXPECT_NE (editor, nullptr);
    editor.reset();

    EXPECT_EQ (watchdog.stop(), juce::String()) << "pipes that were opened";
}

// A link to /dev/zero read without end: gigabytes, then the host died. The
// read runs in a child process so that a regression cannot take the tests down.
TEST_F (NonRegularFiles, SettingsFileLinkedToADeviceReadsAsUnreadable)
{
    for (const char* device : { "/dev/zero", "/dev/urandom" })
    {
        SCOPED_TRACE (device);
        settings.deleteFile();
        ASSERT_TRUE (juce::File (device).createSymbolicLink (settings, true));
        EXPECT_TRUE (inChildProcess ([] { return PluginSettings().get ("PresetPathUser").isEmpty(); }));
        EXPECT_TRUE (settings.isSymbolicLink());
    }
}
