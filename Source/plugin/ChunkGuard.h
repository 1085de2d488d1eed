#pragma once

/** Screens a state chunk before the framework's XML parser sees it.

    The parser recurses once per nesting level, carries on after syntax errors, expands entities into further
    elements and loops forever on some inputs, so a hostile chunk could exhaust the stack of whichever thread the
    host restores on, or hang it. The guard reads exactly the text the framework's chunk decoder would hand to the
    parser and accepts it only when it is valid UTF-8 and well-formed XML of the kind a saved state is: plain
    ASCII names, quoted values, the predefined entities and numeric references, no document type, processing
    instructions only outside the root, no attribute named twice in one element, no attribute value the
    framework's number conversions would overflow on, and no more than kMaxNestingDepth levels of elements, far
    beyond the four a saved state uses. On such text the parser takes none of its error paths.

    Saving looks each attribute up among those already written, so an element with a huge number of attributes
    would stall every later save; elements may carry at most kMaxAttributes besides the ones saving sets itself,
    where a saved state uses five. */
namespace ChunkGuard
{
    constexpr int kMaxNestingDepth = 64;
    constexpr int kMaxAttributes = 64;

    bool isSafeToParse (const void* data, int sizeInBytes);
}
