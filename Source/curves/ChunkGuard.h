#pragma once

/** Screens a state chunk before the framework's XML parser sees it.

    The parser recurses once per nesting level, carries on after syntax errors, and expands entities into further
    elements, so a hostile chunk could exhaust the stack of whichever thread the host restores on. The guard
    reads exactly the text the framework's chunk decoder would hand to the parser and accepts it only when it is
    valid UTF-8 and well-formed XML of the kind a saved state is (plain ASCII names, quoted values, the predefined
    entities and numeric references, no document type), nesting no deeper than kMaxNestingDepth elements, far
    beyond the four levels a saved state uses. On such text the parser takes none of its error paths. */
namespace ChunkGuard
{
    constexpr int kMaxNestingDepth = 64;

    bool isSafeToParse (const void* data, int sizeInBytes);
}
