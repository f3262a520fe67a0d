// Common ground of the tests that run the real runner: no monitor window is
// left over from an earlier test, and none is left behind.
#pragma once

#include "support/processes.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class RunnerTest : public testing::Test
{
protected:
    void SetUp() override { CloseMonitors(); }
    void TearDown() override
    {
        CloseMonitors();
        EndRecordedMonitors();
    }

    // A folder with the runner, the recording monitor and the analyser, and a
    // script for the analyser as the track.
    std::string PrepareTrack(const std::string& script, unsigned contents = WITH_RECORDING_MONITOR | WITH_ANALYSER)
    {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            c = c == '/' ? '-' : c;
        folder_ = MakeTestFolder(name, contents);
        WriteBytes(Track(), script);
        return folder_;
    }
    std::string Track() const { return JoinPath(folder_, "track.txt"); }
    std::string Report() const { return JoinPath(folder_, "report.out"); }
    std::string TrackArguments() const { return "-i " + Quoted(Track()) + " -o " + Quoted(Report()); }

    // Starts the recording monitor in the test folder and waits for its
    // window, for tests whose subject is not the monitor's start: their
    // runner finds the monitor at once. A runner that starts the monitor
    // itself gives up after about 11 s without a window, which a busy
    // machine can take to start a program.
    void StartMonitorFirst() const;

    // The record without the monitor's own START and WINDOW lines.
    std::vector<std::string> LinkMessages() const;

    std::string folder_;

private:
    // Monitors without a window (started by a test that wants none) are
    // ended through the process id they recorded.
    void EndRecordedMonitors() const;
};
