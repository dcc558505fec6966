#pragma once

#include "Platform/Core/MemoryCache.h"

namespace essentials {

// The most entries each repository's memory cache keeps; past them the least recently used
// go. Every class tree a sync stores passes through these caches, so without a bound a long
// sync would keep the whole catalogue in memory. The bounds hold a few dozen classes' trees
// (a class has some routines of some exercises each): the classes a member opens in a
// while, whose detail screen and routine pages read from them.
namespace cacheLimits {
inline constexpr qsizetype classes = 32;
inline constexpr qsizetype summaries = 1024;
inline constexpr qsizetype routines = 256;
inline constexpr qsizetype exercises = 1024;
inline constexpr qsizetype exerciseLists = 256;
inline constexpr qsizetype guides = 256;
} // namespace cacheLimits

// The options of a repository cache of at most `count` entries.
inline pt::MemoryCacheOptions cacheOfAtMost(qsizetype count)
{
    return {.limits = {.count = count}, .clearOnMemoryWarning = false};
}

} // namespace essentials
