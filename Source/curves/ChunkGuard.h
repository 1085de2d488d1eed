#pragma once

/** Screens a state chunk before the framework's XML parser sees it.

    The parser recurses once per nesting level and expands entities into further elements, so a hostile chunk
    could exhaust the stack of whichever thread the host restores on. The guard looks at exactly the text the
    framework's chunk decoder would hand to the parser and accepts it only when it is valid UTF-8, declares no
    document type, uses no entities beyond the predefined and numeric ones, and nests no deeper than
    kMaxNestingDepth elements, far beyond the four levels a saved state uses. It errs on the side of rejecting:
    where it cannot tell what the parser would do, it counts an element as opened. */
namespace ChunkGuard
{
    constexpr int kMaxNestingDepth = 64;

    bool isSafeToParse (const void* data, int sizeInBytes);
}
