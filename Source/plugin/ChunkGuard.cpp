#include "ChunkGuard.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace
{
    using Text = std::string_view;

    // The framework's binary XML chunk: magic number, text length, text, zero byte.
    constexpr juce::uint32 kChunkMagic = 0x21324356;
    constexpr int kChunkHeaderSize = 8;

    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
    bool isAsciiLetter (char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    bool isHexDigit (char c) noexcept { return juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) c) >= 0; }
    bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    bool isNameStart (char c) noexcept { return isAsciiLetter (c) || c == '_' || c == ':'; }
    bool isNameChar (char c) noexcept { return isNameStart (c) || isDigit (c) || c == '-' || c == '.'; }

    // The character a numeric reference as the framework writes it ("#60", "#x3c") names, or -1 for one naming
    // no real character.
    juce::int64 numericReference (Text name)
    {
        if (name.size() < 2 || name[0] != '#')
            return -1;

        const auto hex = name[1] == 'x';
        const auto digits = name.substr (hex ? 2 : 1);

        if (digits.empty() || digits.size() > (hex ? 6u : 7u))
            return -1;

        juce::int64 value = 0;

        for (const auto c : digits)
        {
            if (! (hex ? isHexDigit (c) : isDigit (c)))
                return -1;

            value = value * (hex ? 16 : 10) + juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) c);
        }

        return value > 0 && value <= 0x10ffff && (value < 0xd800 || value > 0xdfff) ? value : -1;
    }

    // Characters beyond ASCII count as digits, since some platforms' digit tests accept other scripts' digits.
    bool mayBeDigit (char c) noexcept { return isDigit (c) || (c & 0x80) != 0; }

    // The framework's text-to-number conversions overflow a signed integer on a negative integer of ten or more
    // digits and on an exponent of ten or more digits. No saved value comes anywhere near that.
    bool overflowsConversions (const std::string& value)
    {
        for (size_t i = 0; i < value.size(); ++i)
        {
            const auto c = value[i];
            const auto exponent = c == 'e' || c == 'E';

            if (c != '-' && ! exponent)
                continue;

            auto end = i + 1;

            if (exponent && end < value.size() && (value[end] == '+' || value[end] == '-'))
                ++end;

            while (end < value.size() && value[end] == '0')
                ++end;

            const auto firstDigit = end;

            while (end < value.size() && mayBeDigit (value[end]))
                ++end;

            if (end - firstDigit >= 10)
                return true;
        }

        return false;
    }

    /** Reads the text once from start to end, accepting only well-formed XML of the kind a saved state is: one
        root element, plain ASCII names, quoted attribute values, the predefined entities and numeric references,
        comments, character data, and processing instructions outside the root. On such text the framework's
        parser never takes one of its error paths, so the nesting counted here is exactly the depth it recurses
        to. */
    class Reader
    {
    public:
        explicit Reader (Text textToRead) noexcept : text (textToRead) {}

        bool isWellFormedWithinDepth()
        {
            std::array<Text, (size_t) ChunkGuard::kMaxNestingDepth> open;
            size_t depth = 0;

            if (! skipMisc())
                return false;

            for (;;)
            {
                if (startsWith ("</"))
                {
                    if (depth == 0 || ! endTag (open[depth - 1]))
                        return false;

                    --depth;
                }
                else
                {
                    Text name;
                    auto empty = false;

                    if (depth == open.size() || ! startTag (name, empty))
                        return false;

                    if (! empty)
                        open[depth++] = name;
                }

                if (depth == 0)
                    return skipMisc() && pos == text.size();

                if (! skipContent())
                    return false;
            }
        }

    private:
        bool atEnd() const noexcept { return pos >= text.size(); }
        char current() const noexcept { return atEnd() ? '\0' : text[pos]; }
        bool startsWith (Text prefix) const noexcept { return text.substr (pos, prefix.size()) == prefix; }

        bool consume (Text prefix) noexcept
        {
            if (! startsWith (prefix))
                return false;

            pos += prefix.size();
            return true;
        }

        bool skipSpace() noexcept
        {
            const auto start = pos;

            while (isSpace (current()))
                ++pos;

            return pos > start;
        }

        bool skipPast (Text terminator) noexcept
        {
            const auto found = text.find (terminator, pos);

            if (found == Text::npos)
                return false;

            pos = found + terminator.size();
            return true;
        }

        bool readName (Text& name) noexcept
        {
            if (! isNameStart (current()))
                return false;

            const auto start = pos;

            while (isNameChar (current()))
                ++pos;

            name = text.substr (start, pos - start);
            return true;
        }

        // Names longer than any the guard accepts are refused without searching further for their end. The
        // character referred to is added to decoded.
        bool reference (std::string& decoded)
        {
            constexpr size_t longestName = 8;
            const auto semicolon = text.substr (pos + 1, longestName + 1).find (';');

            if (semicolon == Text::npos)
                return false;

            const auto name = text.substr (pos + 1, semicolon);
            pos += semicolon + 2;

            constexpr std::array<std::pair<Text, char>, 5> predefined {
                { { "amp", '&' }, { "lt", '<' }, { "gt", '>' }, { "quot", '"' }, { "apos", '\'' } }
            };

            for (const auto& [entity, character] : predefined)
            {
                if (name == entity)
                {
                    decoded += character;
                    return true;
                }
            }

            const auto code = numericReference (name);

            if (code < 0)
                return false;

            decoded += code < 0x80 ? (char) code : '\x80';
            return true;
        }

        // Comments, processing instructions and white space, before and after the root element.
        bool skipMisc()
        {
            for (;;)
            {
                skipSpace();

                if (consume ("<!--"))
                {
                    if (! skipPast ("-->"))
                        return false;
                }
                else if (consume ("<?"))
                {
                    if (! skipPast ("?>"))
                        return false;
                }
                else
                {
                    return true;
                }
            }
        }

        bool quotedValue()
        {
            const auto quote = current();

            if (quote != '"' && quote != '\'')
                return false;

            std::string decoded;

            for (++pos; ! atEnd();)
            {
                const auto c = text[pos];

                if (c == '&')
                {
                    if (! reference (decoded))
                        return false;

                    continue;
                }

                if (c == '<')
                    return false;

                ++pos;

                if (c == quote)
                    return ! overflowsConversions (decoded);

                decoded += c;
            }

            return false;
        }

        bool startTag (Text& name, bool& empty)
        {
            if (! consume ("<") || ! readName (name))
                return false;

            // Saving sets curveVersion, editorWidth, snapToGrid, kickStart and noteLengths on the root and value on
            // parameter entries, adding them where they are missing. Their first appearance does not count, so that
            // whatever passes here still passes once saved again.
            std::array<bool, 6> savedAnyway {};
            auto counted = 0;

            // An attribute named twice is not well-formed, and the framework would keep one copy in its XML and
            // the other in the state tree, so what was restored and what is saved again would differ.
            std::array<Text, (size_t) ChunkGuard::kMaxAttributes + 6> names;
            size_t numNames = 0;

            for (;;)
            {
                const auto spaced = skipSpace();

                if (consume ("/>"))
                {
                    empty = true;
                    return true;
                }

                if (consume (">"))
                {
                    empty = false;
                    return true;
                }

                Text attribute;

                if (! spaced || ! readName (attribute))
                    return false;

                if (! takeFirstAppearance (attribute, savedAnyway) && ++counted > ChunkGuard::kMaxAttributes)
                    return false;

                const auto namesEnd = names.begin() + (std::ptrdiff_t) numNames;

                if (std::find (names.begin(), namesEnd, attribute) != namesEnd)
                    return false;

                names[numNames++] = attribute;

                skipSpace();

                if (! consume ("="))
                    return false;

                skipSpace();

                if (! quotedValue())
                    return false;
            }
        }

        static bool takeFirstAppearance (Text attribute, std::array<bool, 6>& seen) noexcept
        {
            constexpr std::array<Text, 6> names { "curveVersion", "editorWidth", "snapToGrid", "kickStart", "noteLengths",
                                                  "value" };

            for (size_t i = 0; i < names.size(); ++i)
            {
                if (attribute == names[i] && ! seen[i])
                {
                    seen[i] = true;
                    return true;
                }
            }

            return false;
        }

        bool endTag (Text expected)
        {
            Text name;

            if (! consume ("</") || ! readName (name) || name != expected)
                return false;

            skipSpace();
            return consume (">");
        }

        // Everything inside an element up to its next tag. A processing instruction followed by character data
        // sends the framework's parser round in circles, and a saved state has none inside its root, so there
        // are none here.
        bool skipContent()
        {
            while (! atEnd())
            {
                if (consume ("<!--"))
                {
                    if (! skipPast ("-->"))
                        return false;
                }
                else if (consume ("<![CDATA["))
                {
                    if (! skipPast ("]]>"))
                        return false;
                }
                else if (current() == '<')
                {
                    return true;
                }
                else if (current() == '&')
                {
                    std::string ignored;

                    if (! reference (ignored))
                        return false;
                }
                else
                {
                    ++pos;
                }
            }

            return false;
        }

        Text text;
        size_t pos = 0;
    };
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
    return Reader (whole.substr (0, whole.find ('\0'))).isWellFormedWithinDepth();
}
