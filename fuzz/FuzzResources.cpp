// Fuzz target: read the resource table of whatever bytes arrive, as from a
// hostile stub, and rewrite it. A table read once must be written into an
// image that reads back to the same resources. Also built with
// ReplayMain.cpp for the tests.

#include "PeImage.h"
#include "PeResourceTree.h"
#include "PeResourceWriter.h"
#include "VersionResource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<PeImage> pe = PeImage::parse(bytes);
    PeResourceFault why = PeResourceFault::None;
    const std::optional<PeResourceTree> tree = pe ? PeResourceTree::read(*pe, &why) : std::nullopt;
    if (!tree)
        return 0;
    for (const PeResourceTree::Resource &r : tree->resources())
        if (r.type == PeResourceTree::Key::number(PeResourceTree::kVersion))
            (void)VersionResource::strings(r.data);
    const std::optional<QByteArray> rewritten = PeResourceWriter::withResources(bytes, *tree, &why);
    if (!rewritten)
        return 0;
    const std::optional<PeImage> after = PeImage::parse(*rewritten);
    const std::optional<PeResourceTree> back = after ? PeResourceTree::read(*after, &why) : std::nullopt;
    if (!back || back->resources().size() != tree->resources().size())
        std::abort(); // what was read must survive the rewrite
    return 0;
}
