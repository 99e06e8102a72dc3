/*
 * Loads the screening corpus's manifest into entries, one per item of its top-level array, and can
 * drop the entries that are folders for tests that simulate a drop. loadDroppable reuses loadAll
 * and only filters its result, so both always agree on the entries and their order.
 */
#include "support/CorpusEntry.h"

namespace qentest
{

    std::vector<CorpusEntry> CorpusEntry::loadAll()
    {
        const juce::File folder (QEN_CORPUS_FOLDER);
        const auto manifest = juce::JSON::parse (folder.getChildFile ("manifest.json"));
        std::vector<CorpusEntry> entries;

        // A manifest that is missing or that does not parse as a JSON array gives no entries, not
        // an error.
        if (const auto* list = manifest.getArray())
        {
            for (const auto& item : *list)
            {
                // A key absent from an item gives a void var, which converts to 0 or an empty
                // string. The three flags are true only for the exact strings they are compared
                // with.
                CorpusEntry entry;
                entry.name = item["file"].toString();
                entry.file = folder.getChildFile (entry.name);
                entry.type = item["type"];
                entry.readable = item["expect"].toString() == "read";
                entry.channels = item["channels"];
                entry.rate = item["rate"];
                entry.bits = item["bits"];
                entry.frames = item["frames"];
                entry.tolerance = item["tolerance"];
                entry.rms = item["rms"];
                entry.hasIntegerReference = item["reference"].toString() == "s32";
                entry.hasUnreadableTags = item["tags"].toString() == "unreadable";
                entries.push_back (entry);
            }
        }

        return entries;
    }

    std::vector<CorpusEntry> CorpusEntry::loadDroppable()
    {
        auto entries = loadAll();
        // A drop walks into folders rather than listing them, so folder entries are removed while
        // the order of the rest is kept.
        entries.erase (std::remove_if (entries.begin(), entries.end(), [] (const CorpusEntry& e) { return e.file.isDirectory(); }),
                       entries.end());
        return entries;
    }

} // namespace qentest
