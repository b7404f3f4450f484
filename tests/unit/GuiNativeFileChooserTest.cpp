// JUCE's native file chooser on Linux runs zenity (or kdialog) and takes the
// path it prints. A path that is not UTF-8 selects nothing: as a String and a
// File, JUCE would misread it. Stand-in dialogs print the bytes we give them.

#include "GuiTestSupport.h"
#include "TestEnvironment.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace
{
// zenity and kdialog (JUCE picks one by the desktop session) first on PATH,
// both printing the same answer and exiting at once. Restores PATH and the
// working directory, which JUCE's zenity chooser moves to the start folder.
class StandInDialogs
{
public:
    explicit StandInDialogs (const juce::File& folder)
        : bin (folder.getChildFile ("bin")),
          answer (folder.getChildFile ("answer").getFullPathName().toStdString())
    {
        bin.createDirectory();

        for (const auto* name : { "zenity", "kdialog" })
        {
            const auto script = bin.getChildFile (name);
            script.replaceWithText ("#!/bin/sh\nexec cat '" + juce::String (answer) + "'\n", false, false, "\n");
            script.setExecutePermission (true);
        }

        if (const auto* path = std::getenv ("PATH"))
            oldPath = path;

        setenv ("PATH", (bin.getFullPathName().toStdString() + ":" + oldPath.value_or ("/usr/bin:/bin")).c_str(), 1);
    }

    ~StandInDialogs()
    {
        if (oldPath)
            setenv ("PATH", oldPath->c_str(), 1);
        else
            unsetenv ("PATH");

        oldWorkingDirectory.setAsCurrentWorkingDirectory();
    }

    void answerWith (const std::string& bytes) const { std::ofstream (answer, std::ios::binary) << bytes; }

private:
    juce::File bin;
    std::string answer;
    std::optional<std::string> oldPath;
    juce::File oldWorkingDirectory = juce::File::getCurrentWorkingDirectory();
};

// Runs this test alone in a fresh process of this program (with a HOME of its
// own, as the test main gives it), and tells whether it passed there.
::testing::AssertionResult passesAlone()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto filter = juce::String ("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const auto* isolated = std::getenv ("ANVELORA_TEST_ISOLATED");
    const std::string wasIsolated = isolated != nullptr ? isolated : "";

    unsetenv ("ANVELORA_TEST_ISOLATED");
    juce::ChildProcess alone;
    const auto started = alone.start (juce::StringArray {
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(), filter });
    if (isolated != nullptr)
        setenv ("ANVELORA_TEST_ISOLATED", wasIsolated.c_str(), 1);

    if (! started)
        return ::testing::AssertionFailure() << "could not start " << filter;

    const auto output = alone.readAllProcessOutput();
    alone.waitForProcessToFinish (-1);

    if (alone.getExitCode() == 0 && output.contains ("[  PASSED  ] 1 test"))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << output;
}

void checkAnswers (const juce::File& folder, const StandInDialogs& dialogs)
{
    struct Answer
    {
        const char* what;
        std::string name;
        bool selected;
    };

    std::string overlongSlashes;
    for (int i = 0; i < 40; ++i)
        overlongSlashes += "\xc0\xaf";

    const Answer answers[] = {
        { "a UTF-8 path", "caf\xc3\xa9 \xf0\x9f\x8e\xb8.xml", true },
        { "an overlong '/'",
          "a\xc0\xaf"
          "b.xml",
          false },
        { "40 overlong '/'", overlongSlashes + ".xml", false },
        { "Latin-1", "Bj\xf8rn.xml", false },
        { "lone continuation bytes",
          "a\xae\xae\xaf"
          "b.xml",
          false },
    };

    for (const auto& answer : answers)
    {
        SCOPED_TRACE (answer.what);
        const auto path = folder.getFullPathName().toStdString() + "/" + answer.name;
        dialogs.answerWith (path + "\n");

        juce::FileChooser save ("Save Preset As", folder, {}, true);
        EXPECT_EQ (save.browseForFileToSave (true), answer.selected);

        juce::FileChooser browse ("Choose the user preset folder", folder, {}, true);
        EXPECT_EQ (browse.browseForDirectory(), answer.selected);

        for (const auto* chooser : { &save, &browse })
        {
            if (answer.selected)
            {
                ASSERT_EQ (chooser->getResults().size(), 1);
                EXPECT_EQ (chooser->getResult().getFullPathName().toStdString(), path);
            }
            else
            {
                EXPECT_TRUE (chooser->getResults().isEmpty());
            }
        }
    }
}
} // namespace

TEST (NativeFileChooser, SelectsNothingWhenTheDialogAnswersWithBytesThatAreNotUtf8)
{
    const auto folder = anvelora::test::freshTestFolder ("native-file-chooser");
    auto checked = false;

    {
        const StandInDialogs dialogs (folder);

        if (juce::FileChooser::isPlatformDialogAvailable())
        {
            checkAnswers (folder, dialogs);
            checked = true;
        }
    }

    // JUCE asks once per process whether zenity or kdialog exists: where an
    // earlier test in this process made it ask without the stand-ins, the
    // native chooser is out of reach here, so the test runs again alone.
    if (! checked)
    {
        EXPECT_TRUE (passesAlone());
    }

    folder.deleteRecursively();
}
