#include "ChunkGuard.h"

#include <juce_core/juce_core.h>

#include <string_view>

namespace
{
    using Text = std::string_view;
    constexpr auto npos = Text::npos;

    // The framework's binary XML chunk: magic number, text length, text, zero byte.
    constexpr juce::uint32 kChunkMagic = 0x21324356;
    constexpr int kChunkHeaderSize = 8;

    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
    bool isHexDigit (char c) noexcept { return juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) c) >= 0; }

    bool isUsableCodePoint (juce::int64 value) noexcept
    {
        return value > 0 && value <= 0x10ffff && (value < 0xd800 || value > 0xdfff);
    }

    // A numeric reference as the framework writes it ("#60", "#x3c"), naming a real character.
    bool isNumericReference (Text name)
    {
        if (name.size() < 2 || name[0] != '#')
            return false;

        const auto hex = name[1] == 'x' || name[1] == 'X';
        const auto digits = name.substr (hex ? 2 : 1);

        if (digits.empty() || digits.size() > (hex ? 8u : 12u))
            return false;

        juce::int64 value = 0;

        for (const auto c : digits)
        {
            if (! (hex ? isHexDigit (c) : isDigit (c)))
                return false;

            value = value * (hex ? 16 : 10) + juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) c);
        }

        return isUsableCodePoint (value);
    }

    // Where the parser resumes after the reference starting at pos, or npos for one the guard refuses. An
    // unknown name would be expanded to itself and parsed, and the parser reads the name up to the next ';'
    // across quotes and tags, so only the predefined entities and numeric references pass.
    size_t skipEntity (Text text, size_t pos)
    {
        const auto semicolon = text.find (';', pos);

        if (semicolon == npos)
            return npos;

        const auto name = text.substr (pos + 1, semicolon - pos - 1);
        const auto nameText = juce::String (name.data(), name.size());

        for (const auto* predefined : { "amp", "quot", "apos", "lt", "gt" })
            if (nameText.equalsIgnoreCase (predefined))
                return semicolon + 1;

        return isNumericReference (name) ? semicolon + 1 : npos;
    }

    size_t skipPast (Text text, size_t pos, Text terminator)
    {
        const auto found = text.find (terminator, pos);
        return found == npos ? text.size() : found + terminator.size();
    }

    bool startsWithAt (Text text, size_t pos, Text prefix)
    {
        return text.substr (pos, prefix.size()) == prefix;
    }

    // Follows the parser's reading of tags, quoted values, comments, processing instructions and character data
    // closely enough to count how deep it would nest, never counting less than it.
    bool nestsWithinLimit (Text text)
    {
        auto depth = 0;
        auto inTag = false;
        char quote = 0;
        size_t pos = 0;

        while (pos < text.size())
        {
            const auto c = text[pos];

            if (c == '&' && (quote != 0 || ! inTag))
            {
                pos = skipEntity (text, pos);

                if (pos == npos)
                    return false;

                continue;
            }

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;

                ++pos;
                continue;
            }

            if (startsWithAt (text, pos, "<!--"))
            {
                pos = skipPast (text, pos + 4, "-->");
                continue;
            }

            if (startsWithAt (text, pos, "<?"))
            {
                pos = skipPast (text, pos + 2, "?>");
                continue;
            }

            if (inTag)
            {
                if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    inTag = false;
                else if (startsWithAt (text, pos, "/>"))
                {
                    --depth;
                    inTag = false;
                }

                ++pos;
                continue;
            }

            if (startsWithAt (text, pos, "<![CDATA["))
            {
                pos = skipPast (text, pos + 9, "]]>");
                continue;
            }

            // A document type declaration defines entities that expand into elements; a saved state has none.
            if (startsWithAt (text, pos, "<!"))
                return false;

            if (startsWithAt (text, pos, "</"))
            {
                --depth;
                pos = skipPast (text, pos + 2, ">");
                continue;
            }

            if (c == '<')
            {
                if (++depth > ChunkGuard::kMaxNestingDepth)
                    return false;

                inTag = true;
            }

            ++pos;
        }

        return true;
    }
}

bool ChunkGuard::isSafeToParse (const void* data, int sizeInBytes)
{
    // Mirrors the framework's decoder; whatever it would not parse is safe.
    if (data == nullptr || sizeInBytes <= kChunkHeaderSize || juce::ByteOrder::littleEndianInt (data) != kChunkMagic)
        return true;

    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (storedLength <= 0)
        return true;

    const auto* text = static_cast<const char*> (data) + kChunkHeaderSize;
    const auto length = juce::jmin (sizeInBytes - kChunkHeaderSize, storedLength);

    if (! juce::CharPointer_UTF8::isValidString (text, length))
        return false;

    // The parser stops at the first zero byte.
    const Text whole (text, (size_t) length);
    return nestsWithinLimit (whole.substr (0, whole.find ('\0')));
}
