#pragma once

#include "tags/TagMapping.h"

#include <utility>
#include <vector>

/** The key and value pairs that a scheme writes for a set of tags, in the
    order of the set's fields, with keys from TagMapping's one table: several
    values of a field give several pairs, and a scheme that joins a position
    writes "3/12" under the number's key.
*/
namespace TagFields
{
    using Pair = std::pair<juce::String, juce::String>;

    std::vector<Pair> of (const TagSet& tags, TagMapping::Scheme scheme);
}
