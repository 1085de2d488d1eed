/*
 * Checks which display bins the reader accepts, judged by the cycle stamp each bin carries. On
 * Linux a memory page is protected so that the reader's own load triggers a writer action in the
 * middle of a read, which makes a race between two threads repeatable on one. The capture is set
 * up first, then armed, then read once with the hook and once without. The last test covers the
 * plain rules for cycle numbers and bin indices on every platform.
 */
#include "engine/DisplayReader.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#if JUCE_LINUX

#include <csignal>
#include <functional>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
    /** A display capture in its own pages, with a hook that runs at the reader's first load from the page that
        holds a chosen bin's input peak: the moment between the reader's two loads of that bin's stamp. The page
        is read-protected; the fault runs the hook, lifts the protection and the load completes. */
    class HookedCapture
    {
    public:
        HookedCapture()
        {
            pageSize = (std::size_t) sysconf (_SC_PAGESIZE);
            // Rounds up to whole pages, since protection works per page: with 4096 byte pages,
            // 5000 bytes become 8192.
            size = (sizeof (DisplayCapture) + pageSize - 1) / pageSize * pageSize;
            // A private mapping keeps unrelated objects off the page that is protected later.
            memory = mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            // Placement new means the destructor has to be called by hand before the memory is
            // unmapped.
            capture = new (memory) DisplayCapture();

            struct sigaction action {};
            action.sa_sigaction = onFault;
            // SA_SIGINFO selects the three-argument handler, which receives the faulting address.
            action.sa_flags = SA_SIGINFO;
            sigemptyset (&action.sa_mask);
            sigaction (SIGSEGV, &action, &previousAction);
        }

        ~HookedCapture()
        {
            sigaction (SIGSEGV, &previousAction, nullptr);
            capture->~DisplayCapture();
            munmap (memory, size);
        }

        /** Runs the hook when the reader first loads the input peak of the bin. */
        void armBefore (int bin, std::function<void (DisplayCapture&)> hook)
        {
            const auto address = reinterpret_cast<std::uintptr_t> (&capture->inputPeaks[(std::size_t) bin]);
            protectedPage = reinterpret_cast<void*> (address / pageSize * pageSize);
            const auto stampAddress = reinterpret_cast<std::uintptr_t> (&capture->binCycle[(std::size_t) bin]);
            // If the stamp shared the page, the first stamp load would already fault and the hook
            // would run too early. A failure here returns before arming, and the caller's hookRan
            // check then fails too.
            ASSERT_NE (stampAddress / pageSize * pageSize, address / pageSize * pageSize);

            pendingHook = std::move (hook);
            // Set before the page is protected, so the handler can find this object as soon as a
            // fault is possible.
            active = this;
            mprotect (protectedPage, pageSize, PROT_NONE);
        }

        bool hookRan() const noexcept { return ran; }

        DisplayCapture* capture = nullptr;

    private:
        static void onFault (int, siginfo_t* info, void*)
        {
            auto* self = active;
            const auto address = reinterpret_cast<std::uintptr_t> (info->si_addr);
            const auto page = self != nullptr ? reinterpret_cast<std::uintptr_t> (self->protectedPage) : 0;

            if (self == nullptr || address < page || address >= page + self->pageSize)
            {
                // A fault elsewhere is a real crash. With the default action restored, returning
                // repeats the faulting instruction and the process ends as usual.
                signal (SIGSEGV, SIG_DFL);
                return;
            }

            // Must come before the hook, which writes to the same capture: a second fault inside
            // the handler would kill the process.
            mprotect (self->protectedPage, self->pageSize, PROT_READ | PROT_WRITE);
            self->pendingHook (*self->capture);
            self->ran = true;
            active = nullptr;
        }

        // A signal handler gets no user pointer, so the armed object is reached through this
        // static; only one can be armed at a time.
        static inline HookedCapture* active = nullptr;

        std::size_t pageSize = 0;
        std::size_t size = 0;
        void* memory = nullptr;
        void* protectedPage = nullptr;
        std::function<void (DisplayCapture&)> pendingHook;
        bool ran = false;
        struct sigaction previousAction {};
    };

    void writeBin (DisplayCapture& capture, int bin, float value)
    {
        capture.writeDisplayBin (((double) bin + 0.5) / DisplayCapture::kNumBins, value, value, value);
    }
}

TEST (DisplayReaderStampRule, ABinRewrittenBetweenTheTwoStampReadsIsSkipped)
{
    struct Case
    {
        const char* name;
        std::function<void (DisplayCapture&)> writerMeanwhile;
        bool expectRead;
    };

    constexpr int kBin = 100;

    const Case cases[] = {
        { "the writer moves the bin into the next cycle",
          [] (DisplayCapture& c) { c.startDisplayCycle (500.0); writeBin (c, kBin, 0.9f); }, false },
        { "a new prepare clears every stamp", [] (DisplayCapture& c) { c.resetDisplayCapture(); }, false },
        { "the writer raises the bin's peak within the same cycle",
          [] (DisplayCapture& c) { writeBin (c, kBin, 0.6f); }, true },
        { "the writer moves on to another bin", [] (DisplayCapture& c) { writeBin (c, kBin + 1, 0.9f); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HookedCapture hooked;
        auto& capture = *hooked.capture;
        capture.startDisplayCycle (500.0);
        writeBin (capture, kBin, 0.25f);

        const DisplayReader reader (capture);
        const auto cycle = reader.getCurrentCycle();
        // Armed last, because the setup writes above would otherwise touch the protected page and
        // use up the hook.
        hooked.armBefore (kBin, c.writerMeanwhile);

        DisplayReader::Bin bin;
        const auto read = reader.readBin (kBin, cycle, bin);

        ASSERT_TRUE (hooked.hookRan());
        EXPECT_EQ (read, c.expectRead);

        // Read again with no writer in between: the bin is drawn exactly when it still belongs to the cycle.
        EXPECT_EQ (reader.readBin (kBin, cycle, bin), c.expectRead);
    }
}

#endif

TEST (DisplayReaderStampRule, OnlyTheGivenNonZeroCycleIsRead)
{
    DisplayCapture capture;
    const DisplayReader reader (capture);
    DisplayReader::Bin bin;

    // Never-written bins carry stamp 0, which is never a cycle.
    EXPECT_EQ (reader.getCurrentCycle(), 0);
    // The bin's stamp equals the requested 0, yet it is refused: matching stamps are not enough
    // when the cycle is 0.
    EXPECT_FALSE (reader.readBin (5, 0, bin));

    capture.startDisplayCycle (500.0);
    // 5.5 / kNumBins is the centre of bin 5, clear of rounding at the bin's edges.
    capture.writeDisplayBin (5.5 / DisplayCapture::kNumBins, 0.5f, 0.25f, 0.125f);

    ASSERT_TRUE (reader.readBin (5, reader.getCurrentCycle(), bin));
    EXPECT_FLOAT_EQ (bin.input, 0.5f);
    EXPECT_FLOAT_EQ (bin.output, 0.25f);
    EXPECT_FLOAT_EQ (bin.sidechain, 0.125f);
    EXPECT_FALSE (reader.readBin (5, reader.getCurrentCycle() + 1, bin));
    // Indices just outside either end return false.
    EXPECT_FALSE (reader.readBin (-1, reader.getCurrentCycle(), bin));
    EXPECT_FALSE (reader.readBin (DisplayCapture::kNumBins, reader.getCurrentCycle(), bin));
}
