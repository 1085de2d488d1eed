#pragma once

#include <string>
#include <vector>

/** 32-bit float WAV files as Ardour writes its sources and exports: one vector per channel. */
class FloatWav
{
public:
    /** Reads a float WAV; throws std::runtime_error for anything else. */
    static FloatWav read (const std::string& path);

    /** Writes one channel; throws std::runtime_error when the file cannot be written. */
    static void writeMono (const std::string& path, const std::vector<float>& samples, int sampleRate);

    int sampleRate = 0;
    std::vector<std::vector<float>> channels;
};
