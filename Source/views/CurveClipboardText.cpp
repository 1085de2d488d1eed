/*
 * Writes a curve as one line of text and reads such a line back. Both directions share the same
 * header, and numbers pass through std::to_chars and std::from_chars. Reading is all or nothing:
 * the header is matched first, then each piece between semicolons must give three finite numbers,
 * and sanitizeCurve decides last, so the caller gets a whole curve or none.
 */
#include "CurveClipboardText.h"

#include <charconv>
#include <cmath>

namespace
{
    constexpr const char* kHeader = "marlune-curve 1";

    // The shortest text that reads back as the same float, and the same in every locale.
    juce::String formatNumber (float value)
    {
        // The shortest form of any float fits easily in 32 characters, so the error code is not
        // looked at. to_chars writes no terminator; result.ptr marks the end of the text.
        char buffer[32] {};
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
        return juce::String (buffer, (size_t) (result.ptr - buffer));
    }

    std::optional<float> parseNumber (const juce::String& token)
    {
        const auto text = token.toStdString();
        float value = 0.0f;
        const auto* end = text.data() + text.size();
        const auto result = std::from_chars (text.data(), end, value);

        // The whole token must be a number: "0.5x" stops short of the end, "1e99" is out of a
        // float's range, and "inf" or "nan" parse but are not finite.
        if (text.empty() || result.ec != std::errc() || result.ptr != end || ! std::isfinite (value))
            return std::nullopt;

        return value;
    }

    std::optional<CurvePoint> parsePoint (const juce::String& text)
    {
        // Any run of spaces, tabs or line ends separates two numbers.
        auto tokens = juce::StringArray::fromTokens (text, " \t\r\n", {});
        tokens.removeEmptyStrings();

        // An empty piece, as between two semicolons in a row, has no tokens and so refuses the
        // whole text.
        if (tokens.size() != 3)
            return std::nullopt;

        const auto x = parseNumber (tokens[0]);
        const auto y = parseNumber (tokens[1]);
        const auto bend = parseNumber (tokens[2]);

        if (! x || ! y || ! bend)
            return std::nullopt;

        return CurvePoint { *x, *y, *bend };
    }
}

namespace CurveClipboardText
{
    juce::String toText (const Curve& curve)
    {
        juce::StringArray points;

        for (int i = 0; i < curve.count; ++i)
        {
            const auto& p = curve.points[(size_t) i];
            points.add (formatNumber (p.x) + " " + formatNumber (p.y) + " " + formatNumber (p.bend));
        }

        return juce::String (kHeader) + (curve.linked ? " linked: " : " unlinked: ") + points.joinIntoString ("; ");
    }

    std::optional<Curve> fromText (const juce::String& text)
    {
        const auto trimmed = text.trim();
        const auto colon = trimmed.indexOfChar (':');

        if (colon < 0)
            return std::nullopt;

        const auto header = trimmed.substring (0, colon);
        const auto linked = header == juce::String (kHeader) + " linked";

        // Header and link word must match exactly, including case and the single space between
        // them.
        if (! linked && header != juce::String (kHeader) + " unlinked")
            return std::nullopt;

        auto buffer = makeDefaultCurve();
        buffer.linked = linked;
        const auto points = juce::StringArray::fromTokens (trimmed.substring (colon + 1), ";", {});

        for (const auto& pointText : points)
        {
            const auto point = parsePoint (pointText.trim());

            // The count is tested before the write below, so a text with too many points is
            // refused rather than written past the array.
            if (! point || buffer.count >= kMaxCurvePoints)
                return std::nullopt;

            buffer.points[(size_t) buffer.count++] = *point;
        }

        Curve checked;

        if (! sanitizeCurve (buffer, checked))
            return std::nullopt;

        return checked;
    }
}
