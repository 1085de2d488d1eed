/*
 * Converts between WAV files and float vectors. Reading loads the whole file, then walks its
 * chunks up to the audio data, which needs the format chunk before it to know the channel count.
 * Writing puts out one fixed header and then the samples. Header numbers are handled byte by byte,
 * low byte first, while samples are copied as raw floats in the host's byte order.
 */
#include "FloatWav.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace
{
    constexpr std::uint16_t kFloatFormat = 3;
    constexpr std::uint16_t kExtensibleFormat = 0xfffe;

    std::uint32_t readU32 (const std::vector<char>& bytes, size_t at)
    {
        std::uint32_t value = 0;
        // The cast to unsigned char keeps a byte of 0x80 or more from sign-extending into the
        // higher bits.
        for (size_t i = 0; i < 4; ++i)
            value |= (std::uint32_t) (unsigned char) bytes[at + i] << (8 * i);
        return value;
    }

    std::uint16_t readU16 (const std::vector<char>& bytes, size_t at)
    {
        return (std::uint16_t) ((unsigned char) bytes[at] | ((unsigned char) bytes[at + 1] << 8));
    }

    void writeU32 (std::ofstream& out, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out.put ((char) ((value >> (8 * i)) & 0xff));
    }

    void writeU16 (std::ofstream& out, std::uint16_t value)
    {
        out.put ((char) (value & 0xff));
        out.put ((char) (value >> 8));
    }
}

FloatWav FloatWav::read (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    // A file that cannot be opened yields no bytes, so it fails the size check below.
    const std::vector<char> bytes { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };

    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        throw std::runtime_error (path + " is not a WAV file");

    FloatWav wav;
    int numChannels = 0;

    // Each chunk is a four-byte name, a four-byte size and a body; chunks with other names are
    // stepped over.
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const auto size = (size_t) readU32 (bytes, at + 4);
        const auto body = at + 8;

        if (body + size > bytes.size())
            throw std::runtime_error (path + " is truncated");

        if (std::memcmp (bytes.data() + at, "fmt ", 4) == 0)
        {
            const auto format = readU16 (bytes, body);
            numChannels = readU16 (bytes, body + 2);
            wav.sampleRate = (int) readU32 (bytes, body + 4);
            const auto bits = readU16 (bytes, body + 14);

            if ((format != kFloatFormat && format != kExtensibleFormat) || bits != 32 || numChannels < 1)
                throw std::runtime_error (path + " does not hold 32-bit float samples");
        }
        else if (std::memcmp (bytes.data() + at, "data", 4) == 0)
        {
            if (numChannels == 0)
                throw std::runtime_error (path + " has its data before its format");

            // A partial last frame is dropped: 20 bytes of stereo give 2 frames.
            const auto frames = size / (4 * (size_t) numChannels);
            wav.channels.assign ((size_t) numChannels, std::vector<float> (frames));

            // Samples lie interleaved by channel; memcpy works whatever their alignment in the
            // byte buffer.
            for (size_t frame = 0; frame < frames; ++frame)
                for (size_t channel = 0; channel < (size_t) numChannels; ++channel)
                    std::memcpy (&wav.channels[channel][frame], bytes.data() + body + 4 * (frame * (size_t) numChannels + channel), 4);

            return wav;
        }

        // A body of odd size is followed by a pad byte that the size leaves out: 5 bytes take up
        // 6.
        at = body + size + (size & 1);
    }

    throw std::runtime_error (path + " has no audio data");
}

void FloatWav::writeMono (const std::string& path, const std::vector<float>& samples, int sampleRate)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    const auto dataSize = (std::uint32_t) (samples.size() * 4);

    out.write ("RIFF", 4);
    // The RIFF size excludes its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
    // the data header make 36.
    writeU32 (out, 36 + dataSize);
    out.write ("WAVEfmt ", 8);
    writeU32 (out, 16);
    writeU16 (out, kFloatFormat);
    writeU16 (out, 1);
    writeU32 (out, (std::uint32_t) sampleRate);
    writeU32 (out, (std::uint32_t) sampleRate * 4);
    writeU16 (out, 4);
    writeU16 (out, 32);
    out.write ("data", 4);
    writeU32 (out, dataSize);
    out.write (reinterpret_cast<const char*> (samples.data()), (std::streamsize) dataSize);

    // The stream's error state sticks, so a failed open or an earlier failed write still shows
    // here.
    if (! out)
        throw std::runtime_error ("could not write " + path);
}
