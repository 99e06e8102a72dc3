/*
 * Flattens a tag set into the key and value pairs one scheme writes. It walks the set's fields in
 * order, skips those the scheme has no key for, and gives one pair per value.
 */
#include "output/TagFields.h"

namespace
{
    using Field = TagSet::Field;

    // Dereferences totalOf unchecked, so it is only called for fields the scheme joins. Track "3"
    // with total "12" gives "3/12"; an empty total leaves "3".
    juce::String joined (const TagSet& tags, Field number, const juce::String& value)
    {
        const auto total = tags.getFirst (*TagMapping::totalOf (number));
        return total.isEmpty() ? value : value + "/" + total;
    }
}

std::vector<TagFields::Pair> TagFields::of (const TagSet& tags, TagMapping::Scheme scheme)
{
    std::vector<Pair> pairs;

    for (int index = 0; index < TagSet::numFields; ++index)
    {
        const auto field = (Field) index;
        const auto key = TagMapping::keyOf (field, scheme);

        if (key.isEmpty())
            continue;

        const auto joins = TagMapping::joinsPosition (field, scheme);

        for (const auto& value : tags.getValues (field))
            pairs.emplace_back (key, joins ? joined (tags, field, value) : value);
    }

    return pairs;
}
