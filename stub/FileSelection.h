#pragma once
// The entries ticked in the pick-files list: a folder takes what is inside
// it along, and the line under the list counts what is ticked. Free of
// Windows headers, so that it is tested on the build machine.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace stubselection {

struct Contents {
    uint64_t files = 0;
    uint64_t bytes = 0;
};

// Entries hold `name` ("/" separators, folders end with "/"),
// `uncompressedSize` and isFolder().
template <class Entry>
void tick(const std::vector<Entry> &entries, std::vector<bool> &selected, std::size_t index, bool ticked)
{
    selected[index] = ticked;
    if (!entries[index].isFolder())
        return;
    const auto &folder = entries[index].name;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name.size() > folder.size() && entries[i].name.compare(0, folder.size(), folder) == 0)
            selected[i] = ticked;
}

// What extracting the ticked entries writes; every entry when there is no
// list to tick in.
template <class Entry>
Contents chosenContents(const std::vector<Entry> &entries, const std::vector<bool> &selected)
{
    const bool all = selected.size() != entries.size();
    Contents contents;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!all && !selected[i])
            continue;
        contents.files += entries[i].isFolder() ? 0 : 1;
        contents.bytes += entries[i].uncompressedSize;
    }
    return contents;
}

} // namespace stubselection
