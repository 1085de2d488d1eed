#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/** Catches the plug-in's own assertions.

    The plug-in carries its own copy of the framework, whose Debug assertions are written to stderr rather than
    to the test's logger. While a watch exists, the process's stderr runs through a pipe: everything is passed
    on unchanged, and lines that report a framework assertion are kept until they are taken. */
class StderrAssertionWatch
{
public:
    StderrAssertionWatch();
    ~StderrAssertionWatch();

    /** Returns the assertion lines written since the last call, once everything written to stderr before this
        call has been read. */
    std::vector<std::string> takeAssertions();

    /** Adds a failure to the running test for every assertion the plug-in wrote since the last check; does
        nothing when no watch exists. */
    static void failOnNewAssertions();

    StderrAssertionWatch (const StderrAssertionWatch&) = delete;
    StderrAssertionWatch& operator= (const StderrAssertionWatch&) = delete;

private:
    void readUntilClosed();
    void handleLine (const std::string& line);

    int originalStderr = -1;
    int pipeRead = -1;
    std::thread reader;
    std::mutex lock;
    std::condition_variable markerSeen;
    std::vector<std::string> assertions;
    long lastMarkerSent = 0;
    long lastMarkerRead = 0;
    bool closed = false;
};
