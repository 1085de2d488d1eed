/*
 * Copies display values out of a DisplayCapture's atomics without locking or changing them. A
 * caller takes the cycle from getCurrentCycle and passes it to readBin and readMarker, which
 * accept a slot only while its stamp equals that cycle. The other values carry no stamp and are
 * read as they stand.
 */
#include "DisplayReader.h"

// Keeps a reference, so the capture must outlive the reader.
DisplayReader::DisplayReader (const DisplayCapture& captureToRead) noexcept
    : capture (captureToRead)
{
}

int DisplayReader::getCurrentCycle() const noexcept
{
    return capture.publishedCycle.load (std::memory_order_acquire);
}

bool DisplayReader::readBin (int index, int cycle, Bin& out) const noexcept
{
    // Cycle 0 means nothing to draw, so it must not match a slot stamped 0.
    if (cycle == 0 || index < 0 || index >= DisplayCapture::kNumBins)
        return false;

    const auto i = (std::size_t) index;

    if (capture.binCycle[i].load (std::memory_order_acquire) != cycle)
        return false;

    // Acquire loads keep the second stamp load after them, and see the unstamping that precedes new peaks.
    out.input = capture.inputPeaks[i].load (std::memory_order_acquire);
    out.output = capture.outputPeaks[i].load (std::memory_order_acquire);
    out.sidechain = capture.sidechainPeaks[i].load (std::memory_order_acquire);
    // By now out is overwritten even if the stamp has changed, so callers may use it only on true.
    return capture.binCycle[i].load (std::memory_order_relaxed) == cycle;
}

bool DisplayReader::readMarker (int index, int cycle, Marker& out) const noexcept
{
    if (cycle == 0 || index < 0 || index >= DisplayCapture::kMaxMarkers)
        return false;

    const auto i = (std::size_t) index;

    if (capture.markerCycle[i].load (std::memory_order_acquire) != cycle)
        return false;

    out.bin = capture.markerBin[i].load (std::memory_order_acquire);
    out.kind = (DisplayCapture::MarkerKind) capture.markerKind[i].load (std::memory_order_acquire);
    out.shortfallDb = capture.markerShortfallDb[i].load (std::memory_order_acquire);
    return capture.markerCycle[i].load (std::memory_order_relaxed) == cycle;
}

DisplayReader::TriggerSource DisplayReader::getTriggerSource() const noexcept
{
    TriggerSource source;
    // Acquiring the mode first keeps the load of the missing flag from moving ahead of it.
    source.mode = capture.triggerSourceMode.load (std::memory_order_acquire);
    source.missing = capture.triggerSourceMissing.load (std::memory_order_relaxed);
    return source;
}

float DisplayReader::getCycleLengthMs() const noexcept
{
    return capture.cycleLengthMs.load (std::memory_order_relaxed);
}

float DisplayReader::getCycleSidechainMax() const noexcept
{
    return capture.cycleSidechainMax.load (std::memory_order_relaxed);
}

float DisplayReader::getPlayheadPhase() const noexcept
{
    return capture.playheadPhase.load (std::memory_order_relaxed);
}

std::uint32_t DisplayReader::getInputHistoryPosition() const noexcept
{
    return capture.inputHistoryWritePos.load (std::memory_order_acquire);
}

void DisplayReader::readInputHistory (History& out) const noexcept
{
    // Loaded once, so that every slot is placed against the same position.
    const auto written = capture.inputHistoryWritePos.load (std::memory_order_acquire);
    const auto size = (std::uint32_t) DisplayCapture::kHistorySize;

    for (std::uint32_t k = 0; k < size; ++k)
    {
        // The unwritten slots come first: with a size of 8 and 3 samples written, k = 0 to 4 give
        // 0, and k = 5 reads slot (3 + 5) % 8 = 0, the oldest sample.
        const auto everWritten = written >= size || written >= size - k;
        out[k] = everWritten ? capture.inputHistory[(written + k) % size].load (std::memory_order_relaxed) : 0.0f;
    }
}
