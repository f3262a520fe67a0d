// Tests against the real monitor, started fresh for each test in a folder of
// its own (with the runner and the scripted analyser beside it) and closed
// after it.
#pragma once

#include "support/monitor_probe.h"
#include "support/runner_fixture.h"

class RealMonitorTest : public RunnerTest
{
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        PrepareTrack("", WITH_MONITOR | WITH_ANALYSER);
        monitor_ = StartMonitor(folder_);
        ASSERT_NE(monitor_.window, nullptr);
    }
    void TearDown() override
    {
        CloseMonitor(&monitor_); // nothing to do if the test closed it
        RunnerTest::TearDown();
    }

    RunningMonitor monitor_ = {};
};
