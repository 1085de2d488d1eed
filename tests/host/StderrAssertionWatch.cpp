/*
 * Sends the process's stderr through a pipe that a reader thread drains line by line, echoing it
 * to the saved original descriptor and keeping the lines that mention a framework assertion. To
 * learn when the pipe has been drained, the taking side writes a numbered marker into it and
 * sleeps until the reader reports that number. One mutex guards the kept lines, the marker numbers
 * and the closed flag, which the two threads share.
 */
#include "StderrAssertionWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <unistd.h>
#include <utility>

namespace
{
    const std::string markerPrefix = "@@stderr-watch-marker ";
    const std::string assertionText = "JUCE Assertion failure";

    StderrAssertionWatch* currentWatch = nullptr;

    void writeAll (int fd, const std::string& text)
    {
        auto remaining = text.size();
        const char* data = text.data();

        while (remaining > 0)
        {
            // write may accept only part of the text: if it takes 4 of 10 bytes, the next pass
            // sends the remaining 6 from data + 4.
            const auto written = ::write (fd, data, remaining);

            if (written <= 0)
                return;

            data += written;
            remaining -= (size_t) written;
        }
    }
}

StderrAssertionWatch::StderrAssertionWatch()
{
    int fds[2];

    if (::pipe (fds) != 0)
        return;

    // Text still buffered from before the switch has to leave now, or it would end up in the pipe.
    std::cerr.flush();
    std::fflush (stderr);
    originalStderr = ::dup (STDERR_FILENO);
    ::dup2 (fds[1], STDERR_FILENO);
    ::close (fds[1]);
    // Set before the thread starts, because readUntilClosed reads from it. If pipe failed it stays
    // -1, which makes takeAssertions and the destructor return early.
    pipeRead = fds[0];

    reader = std::thread ([this] { readUntilClosed(); });
    currentWatch = this;
}

StderrAssertionWatch::~StderrAssertionWatch()
{
    if (currentWatch == this)
        currentWatch = nullptr;

    if (pipeRead < 0)
        return;

    // Putting the original stderr back closes the pipe's last writer, which ends the reader.
    std::cerr.flush();
    std::fflush (stderr);
    ::dup2 (originalStderr, STDERR_FILENO);
    reader.join();
    ::close (pipeRead);
    ::close (originalStderr);
}

std::vector<std::string> StderrAssertionWatch::takeAssertions()
{
    if (pipeRead < 0)
        return {};

    std::cerr.flush();
    std::fflush (stderr);

    long marker = 0;

    {
        const std::lock_guard<std::mutex> guard (lock);
        marker = ++lastMarkerSent;
    }

    // Written without the lock: the reader may need it to make room in the pipe.
    writeAll (STDERR_FILENO, markerPrefix + std::to_string (marker) + "\n");

    // Waiting releases this lock, so the reader can store lines and the marker number meanwhile.
    std::unique_lock<std::mutex> guard (lock);

    // The pipe keeps order, so once the marker is back everything written before it has been read.
    if (! markerSeen.wait_for (guard, std::chrono::seconds (30), [&] { return closed || lastMarkerRead >= marker; }))
        ADD_FAILURE() << "The stderr watch lost track of the output";

    return std::exchange (assertions, {});
}

void StderrAssertionWatch::failOnNewAssertions()
{
    if (currentWatch == nullptr)
        return;

    for (const auto& line : currentWatch->takeAssertions())
        ADD_FAILURE() << "The plug-in reported: " << line;
}

void StderrAssertionWatch::readUntilClosed()
{
    std::string pending;
    char buffer[4096];

    for (;;)
    {
        const auto count = ::read (pipeRead, buffer, sizeof (buffer));

        if (count <= 0)
            break;

        pending.append (buffer, (size_t) count);

        // One read can hold several lines or stop inside one: "ab\ncd" hands over "ab" and keeps
        // "cd" until its newline arrives.
        for (auto end = pending.find ('\n'); end != std::string::npos; end = pending.find ('\n'))
        {
            handleLine (pending.substr (0, end));
            pending.erase (0, end + 1);
        }
    }

    if (! pending.empty())
        handleLine (pending);

    // Setting closed wakes a waiting takeAssertions even though its marker did not come back.
    const std::lock_guard<std::mutex> guard (lock);
    closed = true;
    markerSeen.notify_all();
}

void StderrAssertionWatch::handleLine (const std::string& line)
{
    if (line.rfind (markerPrefix, 0) == 0)
    {
        const std::lock_guard<std::mutex> guard (lock);
        lastMarkerRead = std::stol (line.substr (markerPrefix.size()));
        markerSeen.notify_all();
        return;
    }

    writeAll (originalStderr, line + "\n");

    if (line.find (assertionText) != std::string::npos)
    {
        const std::lock_guard<std::mutex> guard (lock);
        assertions.push_back (line);
    }
}
